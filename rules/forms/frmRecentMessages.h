#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TRecentMessages;

// The recent-messages window: the newest events, read-only, and OK. Hidden on close.
class TfrmRecentMessages final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRecentMessages)

public:
    // The memo shows at most this many characters: the newest whole events that fit.
    static constexpr qsizetype kMemoLimit = 50000;

    explicit TfrmRecentMessages(QWidget* parent = nullptr);
    // Puts the newest events of messages into the memo.
    void setMessages(const TRecentMessages& messages);

    QPlainTextEdit* log = nullptr;
    QPushButton* btnOK = nullptr;
};

extern TfrmRecentMessages* frmRecentMessages;

// Shows the recent-messages window with the current text.
void ShowRecentMessages();
