#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/widgets/Form.h"

// A window that shows a long text (the routing table, the local NetBIOS table) in a read-only,
// scrolling memo with an OK button below. It frees itself when closed.
class TfrmSimpleMessage final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSimpleMessage)

public:
    explicit TfrmSimpleMessage(QWidget* parent = nullptr);

    // Puts the text into the memo (as plain text) and sets the caption ("Message" when empty)
    // and the size.
    void setMessage(const QString& text, const QString& caption, int width, int height);

    QPlainTextEdit* Memo1;
    QPushButton* btnOK;
};

// Shows text in a new simple message window, modally; returns when it is closed.
// An empty caption gives "Message".
void ShowSimpleMessage(const QString& text, const QString& caption, int width = 473, int height = 394,
    QWidget* parent = nullptr);
