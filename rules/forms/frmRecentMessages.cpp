/*
 * A single window, reached through the global frmRecentMessages, shows the newest recorded events.
 * ShowRecentMessages refills the memo on every showing, then shows the window and raises it.
 */
#include "rules/forms/frmRecentMessages.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "rules/unRecentMessages.h"

using namespace Qt::StringLiterals;

TfrmRecentMessages* frmRecentMessages = nullptr;

TfrmRecentMessages::TfrmRecentMessages(const TRecentMessages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_messages(messages)
{
    setObjectName(u"frmRecentMessages"_s);
    setWindowTitle(u"Recent Messages"_s);
    log = new QPlainTextEdit(this);
    log->setReadOnly(true);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    resize(460, 360);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmRecentMessages::fillMemo()
{
    QString text = m_messages.newest(kMemoLimit);
    text.replace(u"\r\n"_s, u"\n"_s);
    log->setPlainText(text);
    // Puts the cursor at the start, so the window opens at the top of the text rather than at its
    // end.
    log->moveCursor(QTextCursor::Start);
}

void ShowRecentMessages()
{
    // Does nothing while the global window has not been made.
    if (!frmRecentMessages)
        return;
    frmRecentMessages->fillMemo();
    frmRecentMessages->show();
    frmRecentMessages->raise();
}
