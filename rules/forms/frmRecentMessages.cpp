#include "rules/forms/frmRecentMessages.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "rules/unRecentMessages.h"

using namespace Qt::StringLiterals;

TfrmRecentMessages* frmRecentMessages = nullptr;

TfrmRecentMessages::TfrmRecentMessages(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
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

void TfrmRecentMessages::setMessages(const TRecentMessages& messages)
{
    QString text = messages.newest(kMemoLimit);
    text.replace(u"\r\n"_s, u"\n"_s);
    log->setPlainText(text);
    log->moveCursor(QTextCursor::Start);
}

void ShowRecentMessages()
{
    if (!frmRecentMessages)
        return;
    frmRecentMessages->setMessages(RecentMessages());
    frmRecentMessages->show();
    frmRecentMessages->raise();
}
