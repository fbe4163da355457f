/*
 * Tests TExSpinEdit, a line edit that holds an integer, hex or float number and has a step button.
 * Text and value are converted both ways: value() parses the text without clamping and falls back
 * to MinValue, while setValue clamps to MinValue..MaxValue, unless both are 0, and formats for the
 * value type and Decimal. Typed, pasted and composed input is filtered one character at a time,
 * and each refused character beeps once. Steps come through upClick and downClick from the arrow
 * keys and the button. The fixture fixes the C locale so that "." is the decimal separator unless
 * a test sets another.
 */
#include "controls/spin/ExSpin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "controls/spin/ExSpinButton.h"
#include "tests/controls/spin/SpinFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Counts beeps for the life of the fixture, with the C locale's "." as decimal separator.
class SpinTest : public SpinEditTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so every edit the test creates sees the C locale.
        QLocale::setDefault(QLocale::c());
        SpinEditTest::SetUp();
    }
    void TearDown() override
    {
        SpinEditTest::TearDown();
        // Restored after the base TearDown; this also undoes the German default that
        // FloatSeparatorFollowsTheLocale sets.
        QLocale::setDefault(QLocale::system());
    }
    static void focusOut(QWidget& w)
    {
        // Sends only the event, so the edit runs its focus-out correction without any widget
        // actually taking the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &out);
    }
};

} // namespace

TEST_F(SpinTest, CreationDefaults)
{
    TExSpinEdit e;
    EXPECT_EQ(e.text(), u"0"_s);
    EXPECT_EQ(e.valueType(), vtInteger);
    EXPECT_EQ(e.decimal(), 2);
    EXPECT_EQ(e.increment(), 1.0);
    EXPECT_TRUE(e.editorEnabled());
    EXPECT_TRUE(e.arrowKeys());
    EXPECT_EQ(e.buttonKind(), bkDiagonal);
    EXPECT_EQ(e.value(), 0.0);
}

TEST_F(SpinTest, TypedCharactersByValueType)
{
    // Each case types into an empty edit; result is what stays and beeps counts the refused
    // characters, for example "1e3" as an integer keeps "13" and beeps once, for the "e".
    struct Case {
        TValueType type;
        const char* start;
        const char* typed;
        const char* result;
        int beeps;
    } cases[] = {
        { vtInteger, "", "+-0189", "+-0189", 0 },
        { vtInteger, "", "1e3", "13", 1 }, // refused at the "e"
        { vtInteger, "", "12.5", "125", 1 },
        { vtInteger, "", "abcF", "", 4 },
        { vtInteger, "", "1 2", "12", 1 },
        { vtHex, "", "09afAF", "09afAF", 0 },
        { vtHex, "", "g.x", "", 3 },
        { vtFloat, "", "1.5e3", "1.5e3", 0 },
        { vtFloat, "", "1.5.2", "1.52", 1 }, // one separator only
        { vtFloat, "", "1e2E3", "1e23", 1 }, // one exponent only, whatever its case
        { vtFloat, "", "a,", "", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " type " + std::to_string(c.type));
        TExSpinEdit e;
        e.setValueType(c.type);
        e.setText(QString::fromLatin1(c.start));
        // Reset for each case, since the fixture counts beeps over the whole test.
        beeps = 0;
        QTest::keyClicks(&e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.result));
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(SpinTest, FloatSeparatorFollowsTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TExSpinEdit e;
    e.setValueType(vtFloat);
    e.setText(QString());
    QTest::keyClicks(&e, u"1,5."_s);
    // Under the German locale the comma is the separator and "." is refused with one beep; value()
    // reads with the comma and setValue writes with it.
    EXPECT_EQ(e.text(), u"1,5"_s);
    EXPECT_EQ(beeps, 1);
    EXPECT_DOUBLE_EQ(e.value(), 1.5);
    e.setValue(2.25);
    EXPECT_EQ(e.text(), u"2,25"_s);
}

TEST_F(SpinTest, ReadParsesWithoutClamping)
{
    // Unparseable, empty or overflowing text reads as MinValue, truncated toward zero for integer
    // and hex, so 2.9 gives 2 and -2.9 gives -2. Hex reads as 32-bit two's complement, so
    // "ffffffff" is -1, while the nine digits of "123456789" overflow and read as MinValue 3.
    struct Case {
        TValueType type;
        const char* text;
        double min, max;
        double expected;
    } cases[] = {
        { vtInteger, "5000", 1, 999, 5000 }, // no clamp on read
        { vtInteger, "-42", 0, 0, -42 },
        { vtInteger, "+7", 0, 0, 7 },
        { vtInteger, "", 50, 1000, 50 },
        { vtInteger, "5-3", 1, 999, 1 },
        { vtInteger, "abc", 2.9, 10, 2 }, // MinValue truncated for the integer types
        { vtInteger, "-abc", -2.9, 10, -2 },
        { vtInteger, "12345678901", 1, 999, 1 },
        { vtHex, "1F", 0, 0, 31 },
        { vtHex, "ffffffff", 0, 0, -1 }, // 32-bit two's complement
        { vtHex, "-1", 3, 9, 3 },
        { vtHex, "123456789", 3, 9, 3 },
        { vtFloat, "2.5", 0, 0, 2.5 },
        { vtFloat, "1e3", 0, 10, 1000 },
        { vtFloat, "1,000", 0.5, 10, 0.5 },
        { vtFloat, "", 0.5, 10, 0.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TExSpinEdit e;
        e.setValueType(c.type);
        e.setMinValue(c.min);
        e.setMaxValue(c.max);
        e.setText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(e.value(), c.expected);
    }
}

TEST_F(SpinTest, WriteClampsAndFormats)
{
    // Min and max both 0 means no limits. Integers round half to even and saturate at the int
    // range, hex writes the 32-bit pattern in uppercase, and float writes exactly Decimal places,
    // so -0.001 at two places shows "0.00" with no sign.
    struct Case {
        TValueType type;
        int decimals;
        double min, max;
        double value;
        const char* text;
    } cases[] = {
        { vtInteger, 2, 1, 999, 5000, "999" },
        { vtInteger, 2, 1, 999, -3, "1" },
        { vtInteger, 2, 0, 0, -123456, "-123456" }, // no limits
        { vtInteger, 2, 0, 0, 2.5, "2" }, // half to even
        { vtInteger, 2, 0, 0, 3.5, "4" },
        { vtInteger, 2, 0, 0, -2.5, "-2" },
        { vtInteger, 2, 0, 0, 2.6, "3" },
        { vtInteger, 2, 0, 0, 1e30, "2147483647" }, // saturated, not undefined
        { vtInteger, 2, 0, 0, -1e30, "-2147483648" },
        { vtHex, 2, 0, 0, 255, "FF" },
        { vtHex, 2, 0, 0, 0, "0" },
        { vtHex, 2, 0, 0, -1, "FFFFFFFF" },
        { vtHex, 2, 0, 0, 10.5, "A" },
        { vtFloat, 2, 0, 0, 1.005, "1.01" }, // rounded on its 15 significant digits
        { vtFloat, 3, 0, 0, 2.5, "2.500" },
        { vtFloat, 0, 0, 0, 2.5, "3" },
        { vtFloat, 2, 0, 0, -0.001, "0.00" },
        { vtFloat, 2, 0, 0, -1.234, "-1.23" },
        { vtFloat, 2, 0, 0, 9.999, "10.00" },
        { vtFloat, 4, 0, 0, 0.00015, "0.0002" },
        { vtFloat, 2, 0, 0, 123456789012345.0, "123456789012345.00" },
        { vtFloat, 2, 0, 10, 12.25, "10.00" },
        { vtFloat, 2, 0, 0, 60000, "60000.00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TExSpinEdit e;
        e.setValueType(c.type);
        e.setDecimal(c.decimals);
        e.setMinValue(c.min);
        e.setMaxValue(c.max);
        e.setValue(c.value);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.text));
    }
}

TEST_F(SpinTest, NegativeHexRoundTrips)
{
    TExSpinEdit e;
    e.setValueType(vtHex);
    e.setValue(-255);
    // 0xFFFFFF01 is 2^32 - 255, so reading it back as 32-bit two's complement yields -255.
    EXPECT_EQ(e.text(), u"FFFFFF01"_s);
    EXPECT_EQ(e.value(), -255.0);
}

TEST_F(SpinTest, AsIntegerTruncatesAndSaturates)
{
    TExSpinEdit e;
    e.setValueType(vtFloat);
    e.setValue(-2.7);
    // asInteger truncates toward zero, unlike the integer write, which rounds half to even.
    EXPECT_EQ(e.asInteger(), -2);
    e.setValue(2.7);
    EXPECT_EQ(e.asInteger(), 2);
    e.setText(u"1e20"_s);
    EXPECT_EQ(e.asInteger(), std::numeric_limits<int>::max());
    e.setAsInteger(42);
    // setAsInteger writes through the current float type, so the default two decimals appear.
    EXPECT_EQ(e.text(), u"42.00"_s);
}

TEST_F(SpinTest, StepAtTheLimits)
{
    auto spin1 = spin(1, 999, 1, 999);
    int changes = 0, tops = 0, bottoms = 0;
    QObject::connect(spin1.get(), &TExSpinEdit::OnChange, spin1.get(), [&] { ++changes; });
    QObject::connect(spin1.get(), &TExSpinEdit::OnTopClick, spin1.get(), [&] { ++tops; });
    QObject::connect(spin1.get(), &TExSpinEdit::OnBottomClick, spin1.get(), [&] { ++bottoms; });
    // At MaxValue a step still raises OnTopClick but leaves the text unchanged, so OnChange stays
    // silent.
    spin1->upClick();
    EXPECT_EQ(spin1->text(), u"999"_s);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tops, 1);
    spin1->downClick();
    EXPECT_EQ(spin1->text(), u"998"_s);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bottoms, 1);
    // A step that changes the text sets the modified flag.
    EXPECT_TRUE(spin1->isModified());

    // An empty edit reads MinValue, so a step up shows MinValue + Increment.
    auto led = spin(50, 1000, 50, 250);
    led->setText(QString());
    led->upClick();
    // 50 + 50 gives 100; the earlier 250 is gone with the emptied text.
    EXPECT_EQ(led->text(), u"100"_s);

    // 0..999 clamps; a default edit (0..0) never does.
    auto meta = spin(0, 999, 1, 0);
    meta->downClick();
    EXPECT_EQ(meta->text(), u"0"_s);
    TExSpinEdit plain;
    plain.downClick();
    EXPECT_EQ(plain.text(), u"-1"_s);
}

TEST_F(SpinTest, ChangeIsComparedWithoutCase)
{
    TExSpinEdit e;
    e.setValueType(vtHex);
    e.setMinValue(0);
    e.setMaxValue(255);
    e.setText(u"ff"_s);
    int changes = 0;
    QObject::connect(&e, &TExSpinEdit::OnChange, &e, [&] { ++changes; });
    e.upClick(); // "ff" becomes "FF": the same text to the user
    EXPECT_EQ(e.text(), u"FF"_s);
    // OnChange compares old and new text without case, so "ff" becoming "FF" is no change.
    EXPECT_EQ(changes, 0);
}

TEST_F(SpinTest, ArrowKeysStep)
{
    auto e = spin(1, 999, 1, 5);
    QTest::keyClick(e.get(), Qt::Key_Up);
    EXPECT_EQ(e->text(), u"6"_s);
    QTest::keyClick(e.get(), Qt::Key_Down);
    QTest::keyClick(e.get(), Qt::Key_Down);
    EXPECT_EQ(e->text(), u"4"_s);
    e->setArrowKeys(false);
    QTest::keyClick(e.get(), Qt::Key_Up);
    // With arrow keys turned off, Up no longer steps.
    EXPECT_EQ(e->text(), u"4"_s);
}

TEST_F(SpinTest, ReadOnlyStepOnlyBeeps)
{
    auto e = spin(1, 999, 1, 5);
    e->setReadOnly(true);
    int tops = 0;
    QObject::connect(e.get(), &TExSpinEdit::OnTopClick, e.get(), [&] { ++tops; });
    e->upClick();
    QTest::keyClick(e.get(), Qt::Key_Up);
    EXPECT_EQ(e->text(), u"5"_s);
    // Both blocked steps, from upClick and from the Up key, beep once each and raise no
    // OnTopClick.
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(tops, 0);
}

TEST_F(SpinTest, FocusOutCorrectsRangeButKeepsGarbage)
{
    auto e = spin(1, 999, 1, 5);
    e->setText(u"5000"_s);
    focusOut(*e);
    // Focus out clamps parseable text into the range: 5000 becomes 999, 0 becomes 1.
    EXPECT_EQ(e->text(), u"999"_s);
    e->setText(u"0"_s);
    focusOut(*e);
    EXPECT_EQ(e->text(), u"1"_s);
    e->setText(u"5-3"_s);
    focusOut(*e);
    // Unparseable text stays as typed, while value() reads it as MinValue.
    EXPECT_EQ(e->text(), u"5-3"_s);
    EXPECT_EQ(e->value(), 1.0);
}

// Enter presses the dialog's default button without the focus leaving the edit; the value the dialog
// reads must be in range (a 0 ms lights timer or a 99999 statistics time would reach the settings).
TEST_F(SpinTest, EnterCorrectsTheValueBeforeTheDialogSeesIt)
{
    SpinDialog form;
    QDialog& dialog = form.dialog;
    TExSpinEdit* e = form.edit;
    QPushButton* ok = form.ok;
    QString seen;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        seen = e->text();
        dialog.accept();
    });
    dialog.show();
    e->setFocus();
    e->setText(u"5"_s);
    QTest::keyClick(e, Qt::Key_Return);
    // The text 5 has become 50 before the default button's handler reads it, although the focus
    // never left the edit.
    EXPECT_EQ(seen, u"50"_s);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SpinTest, EditorDisabledBlocksEveryEditButStillSteps)
{
    auto e = spin(1, 999, 1, 5);
    e->setEditorEnabled(false);
    QApplication::clipboard()->setText(u"77"_s);
    e->selectAll();
    QTest::keyClicks(e.get(), u"12"_s);
    // Each of the two typed characters beeps once, and Backspace beeps a third time.
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(e.get(), Qt::Key_Backspace);
    EXPECT_EQ(beeps, 3);
    QTest::keyClick(e.get(), Qt::Key_Delete);
    QTest::keyClick(e.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(e.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(e.get(), Qt::Key_Z, Qt::ControlModifier);
    // Delete, paste, cut and undo all leave the text unchanged.
    EXPECT_EQ(e->text(), u"5"_s);
    EXPECT_FALSE(e->acceptDrops());

    // The context menu offers no editing.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(e.get(), &ev);
    QMenu* menu = nullptr;
    // The context menu opens as a top-level widget, so it is found as the visible QMenu among
    // them.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    }
    ASSERT_NE(menu, nullptr);
    int named = 0;
    for (QAction* a : menu->actions()) {
        const QString n = a->objectName();
        // All five named edit actions must be in the menu, and each of them disabled.
        if (n == u"edit-undo"_s || n == u"edit-redo"_s || n == u"edit-cut"_s || n == u"edit-paste"_s
            || n == u"edit-delete"_s) {
            ++named;
            EXPECT_FALSE(a->isEnabled()) << n.toStdString();
        }
    }
    EXPECT_EQ(named, 5);
    // Closing the menu keeps it from staying open during the steps below.
    menu->close();

    // The arrows and the button still step.
    QTest::keyClick(e.get(), Qt::Key_Up);
    EXPECT_EQ(e->text(), u"6"_s);
    // (2,2) lies in the button's upper-left half, which steps up.
    QTest::mouseClick(e->button(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(e->text(), u"7"_s);
}

TEST_F(SpinTest, MaxLengthLimitsTypingAndPasteButNotWrites)
{
    auto e = spin(500, 60000, 500, 5000);
    e->setMaxLength(5);
    e->setText(QString());
    QTest::keyClicks(e.get(), u"123456"_s);
    EXPECT_EQ(e->text(), u"12345"_s);
    // The sixth typed character is refused with one beep.
    EXPECT_EQ(beeps, 1);
    e->setText(u"1"_s);
    e->end(false);
    QApplication::clipboard()->setText(u"987654\n321"_s);
    QTest::keyClick(e.get(), Qt::Key_V, Qt::ControlModifier);
    // The cursor is after "1", so only four pasted characters fit under the limit of five: "1"
    // plus "9876".
    EXPECT_EQ(e->text(), u"19876"_s);
    e->setValueType(vtFloat);
    e->setValue(60000);
    // The written "60000.00" has 8 characters, more than MaxLength 5, since the limit holds only
    // for input.
    EXPECT_EQ(e->text(), u"60000.00"_s);
}

TEST_F(SpinTest, ComposedInputIsFilteredToo)
{
    TExSpinEdit e;
    e.setText(QString());
    QInputMethodEvent ev;
    ev.setCommitString(u"1x2"_s);
    QApplication::sendEvent(&e, &ev);
    // The committed string is filtered like typed keys: the "x" is dropped with one beep.
    EXPECT_EQ(e.text(), u"12"_s);
    EXPECT_EQ(beeps, 1);
    e.setEditorEnabled(false);
    QInputMethodEvent ev2;
    ev2.setCommitString(u"3"_s);
    QApplication::sendEvent(&e, &ev2);
    // With the editor disabled, the committed "3" is not inserted.
    EXPECT_EQ(e.text(), u"12"_s);
}

TEST_F(SpinTest, ValueTypeAndDecimalChangesRewrite)
{
    TExSpinEdit e;
    e.setValueType(vtFloat);
    e.setIncrement(0.4);
    e.setValue(31.5);
    EXPECT_EQ(e.text(), u"31.50"_s);
    // Changing Decimal rewrites the text from the value at the new precision.
    e.setDecimal(1);
    EXPECT_EQ(e.text(), u"31.5"_s);
    e.setValueType(vtHex);
    EXPECT_EQ(e.text(), u"20"_s); // 31.5 rounds half to even: 32
    EXPECT_EQ(e.increment(), 1.0); // 0.4 rounds to 0, which becomes 1
    e.setIncrement(2.6);
    e.setValueType(vtInteger);
    EXPECT_EQ(e.text(), u"32"_s);
    // Switching to integer rounds the increment 2.6 to 3 and rewrites the value 32 in decimal.
    EXPECT_EQ(e.increment(), 3.0);
}
