// Regression: with the cursor in a filter field, Alt+C and Alt+F typed "cf" into it, which then hid
// every row: Qt's edits take the character of an Alt-modified key as typed text. A key pressed with
// Alt or Ctrl never types into an edit of the program, while typing and the editing keys work as
// before. The edits of the program's own windows, in its own wiring.
#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "controls/spin/ExSpin.h"
#include "controls/listview/AdvHeader.h"
#include "names/forms/unLookup.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/options/AdvancedPage.h"
#include "ui/options/ConnectionTablePage.h"
#include "ui/options/GeneralPage.h"
#include "ui/unOptions.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;
using MainWindowParts::listView;

namespace {

class EditKeysTest : public MainWindowTest { };

struct EditCase {
    const char* name;
    std::function<QWidget*(Program&)> edit; // the widget that has the focus
    std::function<QString(QWidget*)> text; // what it shows
};

QString lineText(QWidget* w)
{
    return static_cast<QLineEdit*>(w)->text();
}

QString comboText(QWidget* w)
{
    return static_cast<QComboBox*>(w)->currentText();
}

TfrmOptions& optionsOf(Program& program)
{
    if (!program.optionsWindow())
        program.ShowOptions(TfrmOptions::GeneralPage, false);
    return *program.optionsWindow();
}

const EditCase kEdits[] = {
    { "filter row",
        [](Program& p) -> QWidget* {
            TAdvListView* lv = listView(&p.mainWindow());
            return lv->advHeader()->filterEdit(lv->ColumnIndexOfCaption(u"Protocol"_s));
        },
        lineText },
    { "line edit", [](Program& p) -> QWidget* { return optionsOf(p).page<TAdvancedPage>()->edtEmailServer; },
        lineText },
    { "spin edit", [](Program& p) -> QWidget* { return optionsOf(p).page<TGeneralPage>()->spin1; },
        lineText },
    { "editable combo box",
        [](Program& p) -> QWidget* { return optionsOf(p).page<TConnectionTablePage>()->cboFontSize; },
        comboText },
    { "lookup query", [](Program& p) -> QWidget* { return p.lookupWindow().cboWhoisQuery; }, comboText },
};

} // namespace

TEST_F(EditKeysTest, AltAndCtrlKeysNeverTypeIntoAnEdit)
{
    SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, u"1"_s); // no first-use box
    window->show();
    window->listPane().ShowFilterBar(true);
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        QWidget* edit = c.edit(*program);
        ASSERT_NE(edit, nullptr);
        edit->window()->show();
        edit->setFocus();
        // A plain key types; keys with Alt, Ctrl+Alt or Ctrl (whose text some keyboards give) do not.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(edit, '1');
        EXPECT_EQ(c.text(edit), u"1"_s);
        QTest::keyClick(edit, '2', Qt::AltModifier);
        QTest::keyClick(edit, '3', Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(edit, '4', Qt::ControlModifier);
        EXPECT_EQ(c.text(edit), u"1"_s);
        // The editing keys still work: Ctrl+A selects all, so the next digit replaces it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, '5');
        EXPECT_EQ(c.text(edit), u"5"_s);
    }
}
