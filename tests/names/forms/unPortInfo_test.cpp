/*
 * Exercises the port information window against a small port database built in a temporary
 * directory, with URL opening routed to a recording launcher. The fixture writes ports 8, 80 and
 * 31337 to a file. Each test builds a TfrmPortInfo on that path and drives it through
 * ShowPortInfo, button clicks and typed keys. It then checks the heading, the memo lines, the
 * trojan list and the window width. The launcher instance is installed before any form exists and
 * cleared in the destructor, so every opened address lands in launcher.urls.
 */
#include "names/forms/unPortInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "framework/Launcher.h"
#include "tests/names/PortDbBuilder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

class PortInfoTest : public ::testing::Test {
protected:
    PortInfoTest()
    {
        PortDbBuilder db;
        // Each record holds seven strings; by what the tests read back, the first is the short
        // name, the third the description ("|" splits it into lines), the fourth the "**name%%url"
        // trojan list and the last the note.
        db.add(8, { "p8", "", "Port eight", "", "", "", "" });
        db.add(80,
            { "http", "", "World Wide Web HTTP|Hypertext Transfer Protocol", "", "", "",
                "\"Most web traffic\"" });
        // The three trojans cover a plain http address, a quoted https address and a javascript:
        // address, which later tests expect to be listed but never opened.
        db.add(31337,
            { "Elite", "", "Back door",
                "**Back Orifice%%http://troj.example/bo**Baron "
                "Night%%\"https://troj.example/bn\"**Evil%%javascript:alert(1)",
                "", "", "" });
        dbPath = dir.filePath(u"portdb.ppd"_s);
        // ASSERT_* cannot be used in a constructor, so a failed write is only recorded here and
        // shows up again as failed lookups in the test.
        EXPECT_TRUE(PortDbBuilder::write(dbPath, db.bytes()));
        // Set before any form is built so every URL a form opens is recorded; the destructor
        // removes it so no later test sees a pointer into this dead fixture.
        Launcher::setInstance(&launcher);
    }
    ~PortInfoTest() override { Launcher::setInstance(nullptr); }

    // Splitting keeps empty lines, so the blank separator before the note and an empty note both
    // appear as empty strings, as in the 31337 case.
    QStringList memoLines(const TfrmPortInfo& form) const { return form.Memo1->toPlainText().split(u'\n'); }
    QStringList listItems(const TfrmPortInfo& form) const
    {
        QStringList items;
        for (int i = 0; i < form.tlb->count(); ++i)
            items << form.tlb->item(i)->text();
        return items;
    }

    // The temporary directory and the database file inside it are removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString dbPath;
    RecordingLauncher launcher;
};

TEST_F(PortInfoTest, KnownPortWithoutTrojans)
{
    TfrmPortInfo form(nullptr, dbPath);
    EXPECT_EQ(form.windowTitle(), u"Port Info"_s);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // A fresh form starts at the collapsed width before any port is shown.
    EXPECT_EQ(form.width(), form.collapsedWidth());
    ASSERT_TRUE(form.ShowPortInfo(80));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.label2->text(), u"Port Info: 80"_s);
    // The "|" gives two lines; the quoted note loses its quotes.
    EXPECT_EQ(memoLines(form),
        QStringList({ u"[http]"_s, u"World Wide Web HTTP"_s, u"Hypertext Transfer Protocol"_s, QString(),
            u"Most web traffic"_s }));
    // Port 80 has no trojan string, so the toggle stays disabled and unchecked and the panel stays
    // shut.
    EXPECT_FALSE(form.butTrojInfo->isEnabled());
    EXPECT_FALSE(form.butTrojInfo->isChecked());
    EXPECT_EQ(form.butTrojInfo->text(), u"&Trojan horse information     >>"_s);
    EXPECT_EQ(form.width(), form.collapsedWidth());
    EXPECT_EQ(form.tlb->count(), 0);
}

TEST_F(PortInfoTest, TrojanPortListsTheTrojansAndTheToggleOpensThePanel)
{
    TfrmPortInfo form(nullptr, dbPath);
    ASSERT_TRUE(form.ShowPortInfo(31337));
    EXPECT_EQ(memoLines(form), QStringList({ u"[Elite]"_s, u"Back door"_s, QString(), QString() }));
    EXPECT_EQ(listItems(form), QStringList({ u"Back Orifice"_s, u"Baron Night"_s, u"Evil"_s }));
    EXPECT_EQ(form.trojURLS->Strings(),
        QStringList(
            { u"http://troj.example/bo"_s, u"\"https://troj.example/bn\""_s, u"javascript:alert(1)"_s }));
    EXPECT_EQ(form.Label3->text(), u"These trojans are associated with port 31337."_s);
    EXPECT_TRUE(form.tlb->isVisibleTo(&form));
    ASSERT_TRUE(form.butTrojInfo->isEnabled());

    // Each click toggles the panel: the width moves between collapsedWidth and expandedWidth and
    // the arrows in the caption flip.
    QTest::mouseClick(form.butTrojInfo, Qt::LeftButton);
    EXPECT_EQ(form.width(), form.expandedWidth());
    EXPECT_EQ(form.butTrojInfo->text(), u"<< Trojan horse information"_s);
    QTest::mouseClick(form.butTrojInfo, Qt::LeftButton);
    EXPECT_EQ(form.width(), form.collapsedWidth());
    EXPECT_EQ(form.butTrojInfo->text(), u"Trojan horse information >>"_s);

    // Opened again, then a port without trojans collapses the window.
    QTest::mouseClick(form.butTrojInfo, Qt::LeftButton);
    ASSERT_EQ(form.width(), form.expandedWidth());
    // Showing a port without trojans while the panel is open collapses it and restores the first
    // caption, with its accelerator and spacing.
    form.ShowPortInfo(80);
    EXPECT_EQ(form.width(), form.collapsedWidth());
    EXPECT_FALSE(form.butTrojInfo->isEnabled());
    EXPECT_EQ(form.butTrojInfo->text(), u"&Trojan horse information     >>"_s);
}

TEST_F(PortInfoTest, ClickingATrojanOpensOnlyItsWebAddress)
{
    TfrmPortInfo form(nullptr, dbPath);
    int minimised = 0;
    // Counts minimizeProgram emissions; the expected 2 matches the two addresses that are actually
    // opened.
    QObject::connect(&form, &TfrmPortInfo::minimizeProgram, [&minimised] { ++minimised; });
    ASSERT_TRUE(form.ShowPortInfo(31337));
    QTest::mouseClick(form.butTrojInfo, Qt::LeftButton);
    // The window must be on screen so that visualItemRect gives real coordinates for the clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Clicks each of the three rows at its centre, in order, on the viewport, which is where the
    // list takes mouse events.
    for (int row = 0; row < 3; ++row) {
        const QRect rect = form.tlb->visualItemRect(form.tlb->item(row));
        QTest::mouseClick(form.tlb->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The quotes are stripped; the javascript: address is never opened.
    EXPECT_EQ(launcher.urls, QStringList({ u"http://troj.example/bo"_s, u"https://troj.example/bn"_s }));
    EXPECT_EQ(minimised, 2);
}

TEST_F(PortInfoTest, UnknownPortAndInvalidDatabaseSayNotFound)
{
    TfrmPortInfo form(nullptr, dbPath);
    // Opening the panel for 31337 first shows that a port that is not found clears the list, the
    // URL store and the panel left behind.
    ASSERT_TRUE(form.ShowPortInfo(31337));
    QTest::mouseClick(form.butTrojInfo, Qt::LeftButton);
    ASSERT_TRUE(form.ShowPortInfo(81));
    EXPECT_EQ(form.label2->text(), u"Port Info: 81"_s);
    EXPECT_EQ(memoLines(form), QStringList({ u"Port 81 not found."_s }));
    EXPECT_FALSE(form.butTrojInfo->isEnabled());
    // No trojans of the previous port stay on show.
    EXPECT_EQ(form.width(), form.collapsedWidth());
    EXPECT_EQ(form.tlb->count(), 0);
    EXPECT_EQ(form.trojURLS->Count(), 0);

    std::string bytes = PortDbBuilder().add(80, { "http", "", "", "", "", "", "" }).bytes();
    // Changing the first byte breaks the signature; the file still opens, so ShowPortInfo returns
    // true yet the port reads as not found.
    bytes[0] = 'X';
    const QString broken = dir.filePath(u"broken.ppd"_s);
    ASSERT_TRUE(PortDbBuilder::write(broken, bytes));
    TfrmPortInfo other(nullptr, broken);
    ASSERT_TRUE(other.ShowPortInfo(80));
    EXPECT_EQ(memoLines(other), QStringList({ u"Port 80 not found."_s }));
    // A port past the table is not found either.
    ASSERT_TRUE(form.ShowPortInfo(70000));
    EXPECT_EQ(memoLines(form), QStringList({ u"Port 70000 not found."_s }));
}

// Regression: without the database the window and its entry did nothing, in silence.
TEST_F(PortInfoTest, AMissingDatabaseIsSaidInTheWindow)
{
    const QString missing = dir.filePath(u"missing.ppd"_s);
    TfrmPortInfo form(nullptr, missing);
    // false reports that the file could not be opened, but the window is still shown with the
    // reason in the memo.
    EXPECT_FALSE(form.ShowPortInfo(80));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.label2->text(), u"Port Info: 80"_s);
    EXPECT_EQ(
        memoLines(form), QStringList { u"The port database \""_s + missing + u"\" could not be opened."_s });
    EXPECT_FALSE(form.butTrojInfo->isEnabled());
    // Typing a port says it again.
    form.Memo1->clear();
    form.cbPort->setEditText(u"443"_s);
    EXPECT_EQ(form.label2->text(), u"Port Info: 443"_s);
    EXPECT_FALSE(form.Memo1->toPlainText().isEmpty());
}

// Keys go where a user's typing goes: to the focus widget of the active window, which for the
// editable combo box is the box itself (it hands them on to its line edit). A filter on the line
// edit alone let letters in.
TEST_F(PortInfoTest, TypingShowsEachPrefixAndLettersAreIgnored)
{
    TfrmPortInfo form(nullptr, dbPath);
    ASSERT_TRUE(form.ShowPortInfo(31337));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.cbPort->setFocus();
    // Keys are sent to the widget that holds focus, as real typing would be, rather than straight
    // to the line edit.
    QWidget* typed = QApplication::focusWidget();
    ASSERT_NE(typed, nullptr);
    QLineEdit* entry = form.cbPort->lineEdit();
    QTest::keyClick(typed, Qt::Key_8);
    EXPECT_EQ(form.label2->text(), u"Port Info: 8"_s);
    EXPECT_EQ(memoLines(form).value(0), u"[p8]"_s);
    // The letter is dropped, leaving the entry at "8".
    QTest::keyClicks(typed, u"x"_s);
    EXPECT_EQ(entry->text(), u"8"_s);
    QTest::keyClick(typed, Qt::Key_0);
    EXPECT_EQ(entry->text(), u"80"_s);
    EXPECT_EQ(form.label2->text(), u"Port Info: 80"_s);
    EXPECT_EQ(memoLines(form).value(0), u"[http]"_s);
    QTest::keyClicks(typed, u"ab-+ "_s);
    EXPECT_EQ(entry->text(), u"80"_s);
    // Backspace reaches the entry.
    QTest::keyClick(typed, Qt::Key_Backspace);
    EXPECT_EQ(entry->text(), u"8"_s);
    EXPECT_EQ(form.label2->text(), u"Port Info: 8"_s);
    // Enter shows the port again and selects the whole entry.
    QTest::keyClick(typed, Qt::Key_0);
    // Clearing the heading shows that Return runs the lookup again even though the text did not
    // change.
    form.label2->clear();
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(form.label2->text(), u"Port Info: 80"_s);
    EXPECT_EQ(entry->selectedText(), u"80"_s);
    // Text put in by other ways than keys is held to digits as well.
    entry->clear();
    // insert bypasses key handling; text holding any non-digit is refused whole, leaving the entry
    // empty, while all-digit text goes in.
    entry->insert(u"8a0"_s);
    EXPECT_EQ(entry->text(), QString());
    entry->insert(u"443"_s);
    EXPECT_EQ(entry->text(), u"443"_s);
}

TEST_F(PortInfoTest, EscapeAndCloseHideTheWindowButKeepIt)
{
    TfrmPortInfo form(nullptr, dbPath);
    ASSERT_TRUE(form.ShowPortInfo(80));
    // Button1 only hides the form: the same object can show a port again right after.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    ASSERT_TRUE(form.ShowPortInfo(80));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PortInfoTest, TheProgramsWindowReadsTheShippedDatabase)
{
    // TempHome provides the home directory from which the free ShowPortInfo reads portdb.ppd.
    TempHome home;
    ASSERT_TRUE(QFile::copy(dbPath, home.home() + u"portdb.ppd"_s));
    ASSERT_TRUE(ShowPortInfo(31337));
    // PortInfoForm returns the window shared by the free functions; the address comparison below
    // checks that ShowPortInfoWindow reuses it.
    TfrmPortInfo& form = PortInfoForm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.label2->text(), u"Port Info: 31337"_s);
    EXPECT_EQ(form.tlb->count(), 3);
    // "Port Information" shows the window as it was left.
    form.hide();
    ShowPortInfoWindow();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.label2->text(), u"Port Info: 31337"_s);
    EXPECT_EQ(&PortInfoForm(), &form);
    // Hidden again so the shared window is not left on screen for later tests.
    form.hide();
}

} // namespace
