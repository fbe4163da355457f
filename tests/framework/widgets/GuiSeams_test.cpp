/*
 * Tests the desktop handlers that GuiSeams installs behind MsgBox, InputBox and Launcher.
 * createMessageBox is checked per flag value for plain-text display, caption, icon and buttons,
 * and answerOf for its mapping of buttons to ids. The installed handlers are then driven end to
 * end. A zero-delay timer finds the modal dialog once it is shown and clicks a button, accepts it
 * or rejects it, while the blocking call waits for the answer.
 */
#include "framework/widgets/GuiSeams.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

TEST(GuiMessageBox, PlainTextCaptionIconAndButtons)
{
    struct Case {
        unsigned flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };
    const Case cases[] = {
        { MsgBox::kIconError, QMessageBox::Critical, QMessageBox::Ok },
        { 33, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel },
        { 49, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel },
        { MsgBox::kYesNo | MsgBox::kIconQuestion, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No },
        { MsgBox::kIconInformation, QMessageBox::Information, QMessageBox::Ok },
        { MsgBox::kOk, QMessageBox::NoIcon, QMessageBox::Ok },
    };
    // The markup and the link must show literally. A box that rendered rich text would not show
    // these characters, and the text checks below would fail.
    const QString hostile = u"<b>evil</b> <a href=\"http://x\">link</a>"_s;
    for (const Case& c : cases) {
        std::unique_ptr<QMessageBox> box(GuiSeams::createMessageBox(hostile, u"Error"_s, c.flags, nullptr));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), hostile);
        EXPECT_EQ(box->windowTitle(), u"Error"_s);
        EXPECT_EQ(box->icon(), c.icon) << c.flags;
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.flags;
        // The label really shows the markup as text.
        bool plainLabel = false;
        // The box's own textFormat is already checked above; this loop also checks the child label
        // that actually shows the text.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == hostile)
                plainLabel = label->textFormat() == Qt::PlainText;
        }
        EXPECT_TRUE(plainLabel);
    }
}

TEST(GuiMessageBox, AnswersAreTheClassicIds)
{
    EXPECT_EQ(GuiSeams::answerOf(QMessageBox::Ok), MsgBox::kIdOk);
    EXPECT_EQ(GuiSeams::answerOf(QMessageBox::Cancel), MsgBox::kIdCancel);
    EXPECT_EQ(GuiSeams::answerOf(QMessageBox::Yes), MsgBox::kIdYes);
    EXPECT_EQ(GuiSeams::answerOf(QMessageBox::No), MsgBox::kIdNo);
}

// Through the installed handler: the shown box is answered by pressing its buttons.
TEST(GuiMessageBox, InstalledHandlerShowsTheBoxAndReturnsThePress)
{
    // Clearing the handler and the launcher first makes install() the call that sets both; the old
    // message handler is put back at the end.
    const MsgBox::Handler old = MsgBox::setHandler({});
    Launcher::setInstance(nullptr);
    const Launcher* processLauncher = &Launcher::instance();
    GuiSeams::install();
    EXPECT_NE(&Launcher::instance(), processLauncher); // the desktop launcher took over
    struct Case {
        unsigned flags;
        QMessageBox::StandardButton press; // NoButton: Escape
        int answer;
    };
    // Rejecting without a button gives each button set's fallback: No for Yes/No, Cancel for the
    // flag 33 box, and OK when the box has only OK.
    const Case cases[] = { { 33, QMessageBox::Cancel, MsgBox::kIdCancel },
        { 33, QMessageBox::Ok, MsgBox::kIdOk }, { MsgBox::kYesNo, QMessageBox::No, MsgBox::kIdNo },
        { MsgBox::kYesNo, QMessageBox::Yes, MsgBox::kIdYes },
        { MsgBox::kYesNo, QMessageBox::NoButton, MsgBox::kIdNo },
        { 33, QMessageBox::NoButton, MsgBox::kIdCancel },
        { MsgBox::kIconError, QMessageBox::NoButton, MsgBox::kIdOk } };
    for (const Case& c : cases) {
        QString shownText;
        // The timer is queued before show() blocks in the dialog's own event loop, so it runs once
        // the modal box is active.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            if (c.press == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(MsgBox::show(u"Question?"_s, u"Confirm"_s, c.flags), c.answer) << c.flags << ' ' << c.press;
        EXPECT_EQ(shownText, u"Question?"_s);
    }
    // The installed launcher refuses a javascript: URL and reports false.
    EXPECT_FALSE(Launcher::instance().openUrl(QUrl(u"javascript:alert(1)"_s)));
    MsgBox::setHandler(old);
    Launcher::setInstance(nullptr);
}

// The input box: caption, prompt and prefilled line; OK gives the edited line, Cancel nothing.
TEST(GuiInputBox, InstalledHandlerShowsTheBoxAndReturnsTheLine)
{
    const InputBox::Handler old = InputBox::setHandler({});
    GuiSeams::install();
    struct Seen {
        QString title, label, text;
    } seen;
    for (const bool accept : { true, false }) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = { box->windowTitle(), box->labelText(), box->textValue() };
            // The & and # must come back unchanged in value when the box is accepted.
            box->setTextValue(u"a&b #c"_s);
            if (accept)
                box->accept();
            else
                box->reject();
        });
        QString value = u"rwhois://"_s;
        EXPECT_EQ(InputBox::query(u"RWHOIS"_s, u"Enter RWHOIS server"_s, value), accept);
        EXPECT_EQ(seen.title, u"RWHOIS");
        EXPECT_EQ(seen.label, u"Enter RWHOIS server");
        EXPECT_EQ(seen.text, u"rwhois://");
        // On cancel, the caller's value keeps its prefilled text.
        EXPECT_EQ(value, accept ? u"a&b #c"_s : u"rwhois://"_s);
    }
    InputBox::setHandler(old);
    MsgBox::setHandler({});
    Launcher::setInstance(nullptr);
}

} // namespace
