/*
 * Checks the simple message form: an empty caption becomes the title "Message", the window takes
 * the requested design size scaled with the font, and the memo shows the text as read-only plain
 * text with its vertical scroll bar always on. The second test shows that ShowSimpleMessage runs
 * the form modally and that the form is freed once OK closes it.
 */
#include "ui/unSimpleMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "framework/widgets/DesignScale.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SimpleMessage, CaptionTextAndSize)
{
    struct Case {
        QString caption;
        QString shown;
        QSize size;
    };
    // The first case passes an empty caption and expects the fallback title; the second expects
    // its own caption back, and each has its own size.
    for (const Case& c : { Case { QString(), u"Message"_s, QSize(473, 400) },
             Case { u"Routing Table"_s, u"Routing Table"_s, QSize(570, 350) } }) {
        TfrmSimpleMessage form;
        // The text holds a tag, so the check below can tell plain text from rendered markup.
        form.setMessage(u"line 1\n<b>line 2</b>"_s, c.caption, c.size.width(), c.size.height());
        EXPECT_EQ(form.windowTitle(), c.shown);
        EXPECT_EQ(form.size(), DesignScale::scaled(c.size)); // the design size, grown with the font
        // Outside text is shown as it stands, never as markup.
        EXPECT_EQ(form.Memo1->toPlainText(), u"line 1\n<b>line 2</b>"_s);
        EXPECT_TRUE(form.Memo1->isReadOnly());
        EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(form.btnOK->text(), u"OK"_s);
    }
}

TEST(SimpleMessage, ShowSimpleMessageIsModalAndOkClosesIt)
{
    QString seenTitle;
    QString seenText;
    bool wasModal = false;
    QPointer<TfrmSimpleMessage> shown;
    // ShowSimpleMessage blocks until the form closes, so the checks and the OK click are queued on
    // a zero-delay timer that runs inside its modal loop; ASSERT_NE here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TfrmSimpleMessage*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seenTitle = form->windowTitle();
        seenText = form->Memo1->toPlainText();
        wasModal = form->isModal();
        // QPointer clears itself when the form is deleted, which lets the end of the test see
        // whether it was freed.
        shown = form;
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
    ShowSimpleMessage(u"Kernel IP routing table"_s, QString(), 473, 400);
    EXPECT_EQ(seenTitle, u"Message"_s);
    EXPECT_EQ(seenText, u"Kernel IP routing table"_s);
    EXPECT_TRUE(wasModal);
    // Closing frees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

} // namespace
