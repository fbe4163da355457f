/*
 * Builds a modal window that shows a long plain text in a read-only memo above a centred OK
 * button. ShowSimpleMessage creates one per call, sets its text, caption and design-scaled size
 * through setMessage, then runs it modally. OK closes the window, and closing frees it.
 */
#include "ui/unSimpleMessage.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "framework/widgets/DesignScale.h"

using namespace Qt::StringLiterals;

TfrmSimpleMessage::TfrmSimpleMessage(QWidget* parent)
    : TForm(parent, Qt::Dialog)
{
    setWindowTitle(u"Message"_s);
    setFreeOnClose(true);
    // This default size matches ShowSimpleMessage's default width and height; setMessage resizes
    // the window again in any case.
    resize(DesignScale::scaled(QSize(473, 394)));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSimpleMessage::close);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(Memo1, 1);
    layout->addLayout(bottom);
}

void TfrmSimpleMessage::setMessage(const QString& text, const QString& caption, int width, int height)
{
    Memo1->setPlainText(text);
    setWindowTitle(caption.isEmpty() ? u"Message"_s : caption);
    resize(DesignScale::scaled(QSize(width, height)));
}

void ShowSimpleMessage(const QString& text, const QString& caption, int width, int height, QWidget* parent)
{
    // The guard turns null when the form frees itself on close, instead of being left dangling.
    QPointer<TfrmSimpleMessage> form = new TfrmSimpleMessage(parent);
    form->setMessage(text, caption, width, height);
    form->exec();
}
