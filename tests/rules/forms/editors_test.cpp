// Offscreen tests of the rule editor and the program editor: what they show, what OK stores, what
// they refuse.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "tests/rules/RulesFixture.h"
#include "controls/spin/ExSpin.h"
#include "controls/extended/ToolEdit.h"
#include "core/ProgramsIni.h"
#include "rules/forms/frmAddProg.h"
#include "rules/forms/frmEditRule.h"
#include "tests/support/ModalDialogs.h"

namespace {

using EditorsTest = RulesTest;

// Starts from a default TRule and applies the lambda, so each case names only the fields it
// changes.
TRule editedRuleWith(const std::function<void(TRule&)>& set)
{
    TRule rule;
    set(rule);
    return rule;
}

TEST_F(EditorsTest, TheEditorShowsAndGivesBackTheFieldsOfEachRule)
{
    // Covers an "anyone" address; negative ports with a fixed address; every field set, including
    // a quoted program with arguments and a sound file with blanks and brackets; and a null
    // address.
    const TRule rules[] = {
        editedRuleWith([](TRule& r) { r.ipTrig = u"anyone"_s; }),
        editedRuleWith([](TRule& r) {
            r.ipTrig = u"10.0.0.1"_s;
            r.connectionsTrig = 1;
            r.lportTrig = -1;
            r.rportTrig = -1;
            r.timeTrig = 10;
            r.msgAlertTxt = u"notFOUND!"_s;
        }),
        editedRuleWith([](TRule& r) {
            r.ipTrig = u"example.com"_s;
            r.prcTrig = u"firefox"_s;
            r.connectionsTrig = 999;
            r.lportTrig = 8080;
            r.rportTrig = 65535;
            r.timeTrig = 99999;
            r.runProg = u"\"/opt/my tools/alarm\" --loud"_s;
            r.runURL = u"https://example.com/"_s;
            r.playWav = u"/music/Song [Live].wav"_s;
            r.msgAlertTxt = u"Look"_s;
            r.sendEmailTo = u"a@example.com; b@example.com"_s;
            r.killConn = true;
            r.lookup = true;
        }),
        editedRuleWith([](TRule& r) { r.ipTrig = QString(); }),
    };
    for (const TRule& rule : rules) {
        SCOPED_TRACE(rule.ipTrig.toStdString());
        TfrmEditRule editor;
        editor.FillFromRule(rule);
        // RuleEditFieldsOf gives the fields the editor is expected to show, which are then
        // compared with what the filled editor reports.
        const RuleEditFields shown = RuleEditFieldsOf(rule);
        EXPECT_EQ(editor.Fields(), shown);
        // The controls say the same.
        EXPECT_EQ(editor.rbAnyAddress->isChecked(), rule.ipTrig == u"anyone"_s);
        EXPECT_EQ(editor.edtAddress->isEnabled(), rule.ipTrig != u"anyone"_s);
        EXPECT_EQ(editor.chkLport->isChecked(), rule.lportTrig > 0);
        EXPECT_EQ(editor.edtLport->isEnabled(), rule.lportTrig > 0);
        EXPECT_EQ(editor.chkEmail->isChecked(), !rule.sendEmailTo.isEmpty());
        EXPECT_EQ(editor.chkKillConn->isChecked(), rule.killConn);
        if (!rule.playWav.isEmpty()) {
            // The sound file name is shown in quotes, because it contains blanks.
            EXPECT_EQ(editor.edtPlayWav->text(), u"\"/music/Song [Live].wav\""_s);
        }
        // Stored back unchanged.
        if (!CheckRuleEditFields(editor.Fields())) {
            TRule back = rule;
            StoreRuleEditFields(editor.Fields(), back);
            // A negative port comes back as 0 and a positive one unchanged: -1 gives 0, 8080 gives
            // 8080.
            EXPECT_EQ(back.lportTrig, rule.lportTrig > 0 ? rule.lportTrig : 0);
            EXPECT_EQ(back.runProg, rule.runProg);
            EXPECT_EQ(back.playWav, rule.playWav);
            EXPECT_EQ(back.sendEmailTo, rule.sendEmailTo);
            EXPECT_EQ(back.ipTrig, rule.ipTrig);
        }
    }
}

TEST_F(EditorsTest, OkStoresTheEditedRule)
{
    TRule rule = editedRuleWith([](TRule& r) {
        r.ipTrig = u"anyone"_s;
        r.enabled = true;
    });
    QString header;
    QPoint centre, screenCentre;
    // onModal is set up before ExecRuleEditor, and its lambda works the dialog while the modal
    // dialog is open.
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        header = editor->header->text();
        centre = editor->frameGeometry().center();
        screenCentre = editor->screen()->availableGeometry().center();
        editor->rbAddrMustContain->setChecked(true);
        // Focus can only be checked while the window is active, so an inactive window also passes.
        EXPECT_TRUE(editor->edtAddress->hasFocus() || !editor->isActiveWindow());
        editor->edtAddress->setText(u"127.0.0.1"_s);
        editor->chkRport->setChecked(true);
        editor->edtRport->setText(u"443"_s);
        editor->chkKillConn->setChecked(true);
        editor->chkRunProg->setChecked(true);
        editor->edtRunProg->setText(u"notify-send \"rule met\""_s);
        editor->btnOK->click();
    });
    QWidget opener; // a window in a corner: the editor still opens in the middle of the screen
    opener.setGeometry(0, 0, 160, 90);
    opener.show();
    // The opener is placed in the screen corner so that centring on the opener and centring on the
    // screen would give different results.
    ASSERT_TRUE(ExecRuleEditor(&opener, rule, u"Edit Rule #0"_s));
    EXPECT_EQ(header, u"Edit Rule #0"_s);
    // A margin of two pixels allows for rounding of the frame geometry.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2); // in the middle of the screen
    EXPECT_EQ(rule.ipTrig, u"127.0.0.1"_s);
    EXPECT_EQ(rule.rportTrig, 443);
    EXPECT_TRUE(rule.killConn);
    EXPECT_EQ(rule.runProg, u"notify-send \"rule met\""_s); // the arguments kept
    EXPECT_TRUE(rule.enabled);
    // boxes records every message box shown; a valid OK must show none.
    EXPECT_TRUE(boxes.lines.isEmpty());
}

// Regression: a sound file typed with a blank, for a file that does not exist yet, was stored cut
// at the blank ("/x/No Such.wav" became "/x/No"). What was typed is kept; a name the edit or the
// user quoted loses its quotes; the stored name comes back quoted and is kept by the next OK.
TEST_F(EditorsTest, ATypedSoundFileIsKeptWhole)
{
    // Quotes around a typed name are removed; blanks and brackets are kept as typed.
    const struct {
        const char16_t* typed;
        const char16_t* stored;
    } cases[] = {
        { u"/x/No Such.wav", u"/x/No Such.wav" },
        { u"\"/x/No Such.wav\"", u"/x/No Such.wav" },
        { u"/x/Song [Live] 2.wav", u"/x/Song [Live] 2.wav" },
        { u"/x/plain.wav", u"/x/plain.wav" },
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        TRule rule = editedRuleWith([](TRule& r) { r.ipTrig = u"anyone"_s; });
        onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
            editor->chkPlayWav->setChecked(true);
            editor->edtPlayWav->setText(typed);
            editor->btnOK->click();
        });
        ASSERT_TRUE(ExecRuleEditor(nullptr, rule, u"Edit Rule #0"_s));
        EXPECT_EQ(rule.playWav, QString::fromUtf16(c.stored));
        // Opened again and confirmed: the same name.
        onModal<TfrmEditRule>([&](TfrmEditRule* editor) { editor->btnOK->click(); });
        ASSERT_TRUE(ExecRuleEditor(nullptr, rule, u"Edit Rule #0"_s));
        EXPECT_EQ(rule.playWav, QString::fromUtf16(c.stored));
    }
}

TEST_F(EditorsTest, ABadFieldIsNamedAndNothingIsStored)
{
    TRule rule = editedRuleWith([](TRule& r) {
        r.ipTrig = u"host"_s;
        r.lportTrig = 22;
        r.prcTrig = u"ssh"_s;
    });
    const TRule before = rule;
    bool stayedOpen = false;
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        // Starts on page 1, so the check below can see the editor switch to page 0, where the bad
        // port field is.
        editor->pages->setCurrentIndex(1);
        editor->chkProcess->setChecked(false); // changed before the bad field
        editor->chkLport->setChecked(true);
        // A ticked port box with an empty edit is refused.
        editor->edtLport->clear();
        editor->btnOK->click();
        // Read right after OK: a refused OK leaves the dialog open.
        stayedOpen = editor->isVisible();
        EXPECT_EQ(editor->pages->currentIndex(), 0);
        EXPECT_TRUE(editor->edtLport->hasFocus() || !editor->isActiveWindow());
        editor->edtLport->setText(u"65536"_s); // the edit takes five digits, the range is checked
        editor->btnOK->click();
        EXPECT_TRUE(editor->isVisible());
        // Cancel ends the modal loop, so ExecRuleEditor returns false.
        editor->btnCancel->click();
    });
    EXPECT_FALSE(ExecRuleEditor(nullptr, rule, u"Edit Rule #0"_s));
    EXPECT_TRUE(stayedOpen);
    // Both refused OKs showed a box. The first names the local port range and carries the
    // exclamation icon.
    ASSERT_EQ(boxes.lines.size(), 2);
    EXPECT_EQ(boxes.lines[0], u"Edit Rule: The local port must be a number from 1 to 65535."_s);
    EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kIconExclamation));
    EXPECT_EQ(rule.lportTrig, before.lportTrig);
    EXPECT_EQ(rule.prcTrig, before.prcTrig); // no half-stored rule
}

TEST_F(EditorsTest, AnEmptyAddressIsNeverTurnedIntoAnyone)
{
    TRule rule = editedRuleWith([](TRule& r) {
        r.ipTrig = QString();
        r.killConn = true;
    });
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        // A null address shows "must contain", not "anyone". OK with the empty edit is refused,
        // and Cancel then closes the dialog.
        EXPECT_TRUE(editor->rbAddrMustContain->isChecked());
        editor->btnOK->click();
        editor->btnCancel->click();
    });
    EXPECT_FALSE(ExecRuleEditor(nullptr, rule, u"Edit Rule #0"_s));
    EXPECT_EQ(rule.ipTrig, QString());
    ASSERT_EQ(boxes.lines.size(), 1);
    EXPECT_TRUE(boxes.lines[0].contains(u"must contain"_s)) << boxes.lines[0].toStdString();
}

TEST_F(EditorsTest, EscapePressesCancel)
{
    TRule rule = editedRuleWith([](TRule& r) { r.ipTrig = u"kept"_s; });
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        editor->edtAddress->setText(u"changed"_s);
        // Escape acts as Cancel: ExecRuleEditor returns false, and the typed address is not
        // stored.
        QTest::keyClick(editor->edtAddress, Qt::Key_Escape);
    });
    EXPECT_FALSE(ExecRuleEditor(nullptr, rule, u"Edit Rule #0"_s));
    EXPECT_EQ(rule.ipTrig, u"kept"_s);
}

TEST_F(EditorsTest, ClicksOnTheAddressAndTheEmailEdits)
{
    TfrmEditRule editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A click on the disabled address edit chooses "must contain".
    ASSERT_TRUE(editor.rbAnyAddress->isChecked());
    ASSERT_FALSE(editor.edtAddress->isEnabled());
    // A click reaches the disabled edit and switches the radio buttons, which enables the edit.
    QTest::mouseClick(editor.edtAddress, Qt::LeftButton);
    EXPECT_TRUE(editor.rbAddrMustContain->isChecked());
    EXPECT_TRUE(editor.edtAddress->isEnabled());

    // The first click in the e-mail edit clears the sample; later ones leave the text.
    editor.pages->setCurrentIndex(1);
    // A rule with no addresses shows kEmailSample. Only the first click clears it.
    EXPECT_EQ(editor.edtEmails->text(), RuleEditFields::kEmailSample);
    editor.chkEmail->setChecked(true);
    QTest::mouseClick(editor.edtEmails, Qt::LeftButton);
    EXPECT_EQ(editor.edtEmails->text(), QString());
    editor.edtEmails->setText(u"me@example.com"_s);
    QTest::mouseClick(editor.edtEmails, Qt::LeftButton);
    EXPECT_EQ(editor.edtEmails->text(), u"me@example.com"_s);

    // A rule's own addresses are never taken for the sample.
    TfrmEditRule other;
    // This rule's own address must survive the first click, unlike the sample.
    other.FillFromRule(editedRuleWith([](TRule& r) { r.sendEmailTo = u"boss@example.com"_s; }));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.pages->setCurrentIndex(1);
    QTest::mouseClick(other.edtEmails, Qt::LeftButton);
    EXPECT_EQ(other.edtEmails->text(), u"boss@example.com"_s);
}

TEST_F(EditorsTest, AddAppendsAnEnabledRuleOnOkOnly)
{
    // With one rule already in the list, the new rule gets index 1, so the header reads "Add Rule
    // #1".
    RuleList().Add(std::make_unique<TRule>());
    QString header;
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        header = editor->header->text();
        editor->chkTimeReq->setChecked(true);
        editor->spinTime->setAsInteger(30);
        editor->btnOK->click();
    });
    // AddRuleWithEditor returns the new index on OK, and -1 on Cancel with the list left as it
    // was.
    EXPECT_EQ(AddRuleWithEditor(nullptr, RuleList()), 1);
    EXPECT_EQ(header, u"Add Rule #1"_s);
    ASSERT_EQ(RuleList().Count(), 2);
    const TRule& added = *RuleList()[1];
    EXPECT_TRUE(added.enabled);
    // A new rule starts enabled, with the address "anyone" and no connection count.
    EXPECT_EQ(added.ipTrig, u"anyone"_s);
    EXPECT_EQ(added.timeTrig, 30);
    EXPECT_EQ(added.connectionsTrig, 0);

    onModal<TfrmEditRule>([](TfrmEditRule* editor) { editor->btnCancel->click(); });
    EXPECT_EQ(AddRuleWithEditor(nullptr, RuleList()), -1);
    EXPECT_EQ(RuleList().Count(), 2);
}

// ---- The program editor ----

class ProgramEditorTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // Each test gets a programs.ini in the fixture's home directory, holding two entries in a
        // [Programs] section with CR LF line ends.
        path = home.path() + u"/programs.ini"_s;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Programs]\r\nEditor=/usr/bin/editor\r\nWeb=http://example.org/\r\n");
    }
    // Reads the file again on each call, so the checks see what the editor actually wrote to disk.
    QList<ProgramEntry> entries() const
    {
        QList<ProgramEntry> list;
        LoadProgramEntries(path, list);
        return list;
    }
    QString path;
};

TEST_F(ProgramEditorTest, OkNeedsBothFields)
{
    TfrmAddProg editor(path);
    EXPECT_EQ(editor.header->text(), u"Add a program"_s);
    EXPECT_EQ(editor.windowTitle(), u"Add/Edit External Program"_s);
    // OK is enabled only while both the name and the program are non-empty.
    EXPECT_FALSE(editor.btnOK->isEnabled());
    QTest::keyClicks(editor.edtName, u"Top"_s);
    EXPECT_FALSE(editor.btnOK->isEnabled());
    QTest::keyClicks(editor.edtEXE, u"/usr/bin/top"_s);
    EXPECT_TRUE(editor.btnOK->isEnabled());
    editor.edtName->clear();
    EXPECT_FALSE(editor.btnOK->isEnabled());
    // Enter with a field empty writes nothing.
    editor.accept();
    EXPECT_EQ(entries().size(), 2);
    EXPECT_EQ(editor.edtEXE->Filter(), TfrmAddProg::kFilter);
    EXPECT_EQ(editor.edtEXE->FilterIndex(), 4);
}

TEST_F(ProgramEditorTest, AnExistingNameIsOverwrittenInPlace)
{
    QPoint centre, screenCentre;
    onModal<TfrmAddProg>([&](TfrmAddProg* editor) {
        centre = editor->frameGeometry().center();
        screenCentre = editor->screen()->availableGeometry().center();
        // "editor" matches the existing "Editor" regardless of case: the entry is replaced in
        // place, keeping its spelling and its position.
        editor->edtName->setText(u"editor"_s);
        editor->edtEXE->setText(u"\"/opt/My Editor/ed\" --new"_s);
        editor->btnOK->click();
    });
    ASSERT_TRUE(ExecProgramEditor(nullptr, path, u"Add Program"_s));
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2); // in the middle of the screen
    const QList<ProgramEntry> expected { { u"Editor"_s, u"\"/opt/My Editor/ed\" --new"_s },
        { u"Web"_s, u"http://example.org/"_s } };
    EXPECT_EQ(entries(), expected);

    // A new name goes last; the dialog is filled for an edit.
    QString shownName;
    onModal<TfrmAddProg>([&](TfrmAddProg* editor) {
        shownName = editor->edtName->text();
        editor->edtName->setText(u"Monitor"_s);
        editor->btnOK->click();
    });
    // The extra arguments fill the name and program for an edit. Renaming to "Monitor" puts that
    // entry last.
    ASSERT_TRUE(ExecProgramEditor(nullptr, path, u"Edit Program"_s, u"Web"_s, u"htop"_s));
    EXPECT_EQ(shownName, u"Web"_s);
    EXPECT_EQ(entries().last(), (ProgramEntry { u"Monitor"_s, u"htop"_s }));
}

TEST_F(ProgramEditorTest, EscapeClosesWithoutWriting)
{
    onModal<TfrmAddProg>([](TfrmAddProg* editor) {
        editor->edtName->setText(u"Top"_s);
        editor->edtEXE->setText(u"/usr/bin/top"_s);
        // Escape in the program edit closes the dialog without writing the file or showing a box.
        QTest::keyClick(editor->edtEXE, Qt::Key_Escape);
    });
    EXPECT_FALSE(ExecProgramEditor(nullptr, path, QString()));
    EXPECT_EQ(entries().size(), 2);
    EXPECT_TRUE(boxes.lines.isEmpty());
}

TEST_F(ProgramEditorTest, NamesThatWouldCorruptTheFileAreRefused)
{
    // A name containing "=", a section header, or a leading ";" is refused with a box, and the
    // file keeps its two entries.
    for (const QString& bad : { u"a=b"_s, u"[Programs]"_s, u";x"_s }) {
        SCOPED_TRACE(bad.toStdString());
        boxes.clear();
        bool stayedOpen = false;
        onModal<TfrmAddProg>([&](TfrmAddProg* editor) {
            editor->edtName->setText(bad);
            editor->edtEXE->setText(u"/usr/bin/true"_s);
            editor->btnOK->click();
            // Read right after OK: a refusal keeps the dialog open. Cancel then closes it, so
            // ExecProgramEditor returns false.
            stayedOpen = editor->isVisible();
            editor->btnCancel->click();
        });
        EXPECT_FALSE(ExecProgramEditor(nullptr, path, QString()));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.lines.size(), 1);
        EXPECT_TRUE(boxes.lines[0].startsWith(u"Add/Edit External Program: A program name cannot"_s))
            << boxes.lines[0].toStdString();
        EXPECT_EQ(entries().size(), 2);
    }
}

} // namespace
