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

    // Shows the newest events of messages (not owned).
    explicit TfrmRecentMessages(const TRecentMessages& messages, QWidget* parent = nullptr);
    // Puts the newest events of the messages into the memo.
    void fillMemo();

    QPlainTextEdit* log = nullptr;
    QPushButton* btnOK = nullptr;

private:
    const TRecentMessages& m_messages;
};

extern TfrmRecentMessages* frmRecentMessages;

// Shows the recent-messages window (made by CreateRulesWindows) with the current text.
void ShowRecentMessages();
