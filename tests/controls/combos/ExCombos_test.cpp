// The font combo box on a list of families of its own: the filters, the order, the choice and its
// change events, typing, rebuilding, and the fonts the items are drawn in.
#include "controls/combos/ExCombos.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QPainter>
#include <QLineEdit>
#include <QTest>

#include "controls/extended/CtlUtils.h"

using namespace Qt::StringLiterals;
using namespace ExCombos;

namespace {

// Returns whatever lists the test has put into screen and printer; an edit to them takes effect at
// the box's next rebuild.
class FakeFonts final : public FontSource {
public:
    QList<FontFamilyInfo> screenFamilies() override { return screen; }
    QList<FontFamilyInfo> printerFamilies() override { return printer; }
    QList<FontFamilyInfo> screen;
    QList<FontFamilyInfo> printer;
};

// Each family differs from the others in type, character set or pitch, so each filter drops a
// known set; the lower-case "mono" shows that sorting ignores case.
const FontFamilyInfo kSans { u"Sans"_s, kTrueTypeFontType, kAnsiCharset, false };
const FontFamilyInfo kMono { u"mono"_s, kTrueTypeFontType, kAnsiCharset, true };
const FontFamilyInfo kFixedBitmap { u"Fixed"_s, kRasterFontType, kAnsiCharset, true };
const FontFamilyInfo kSymbol { u"Symbols"_s, kTrueTypeFontType, kSymbolCharset, false };
const FontFamilyInfo kCjk { u"Han Serif"_s, kTrueTypeFontType, kDefaultCharset, false };
const FontFamilyInfo kDevice { u"Printer Font"_s, kDeviceFontType, kOemCharset, true };

QStringList names(const QList<FontListEntry>& entries)
{
    QStringList list;
    for (const FontListEntry& e : entries)
        list << e.name;
    return list;
}

TEST(FontList, EachOptionFiltersItsKind)
{
    FakeFonts fonts;
    fonts.screen = { kSans, kMono, kFixedBitmap, kSymbol, kCjk, kDevice };
    struct Case {
        TFontListOptions options;
        QStringList expected;
    };
    // Options combine as an AND of filters. For example, foAnsiOnly drops Han Serif (default
    // charset), Printer Font (OEM) and Symbols, while foScalableOnly drops only the raster Fixed;
    // together, TrueType and fixed pitch leave just mono.
    const Case cases[] = {
        { {}, { u"Fixed"_s, u"Han Serif"_s, u"mono"_s, u"Printer Font"_s, u"Sans"_s, u"Symbols"_s } },
        { foAnsiOnly, { u"Fixed"_s, u"mono"_s, u"Sans"_s } },
        { foTrueTypeOnly, { u"Han Serif"_s, u"mono"_s, u"Sans"_s, u"Symbols"_s } },
        { foFixedPitchOnly, { u"Fixed"_s, u"mono"_s, u"Printer Font"_s } },
        { foNoOEMFonts, { u"Fixed"_s, u"Han Serif"_s, u"mono"_s, u"Sans"_s, u"Symbols"_s } },
        { foOEMFontsOnly, { u"Printer Font"_s } },
        { foScalableOnly, { u"Han Serif"_s, u"mono"_s, u"Printer Font"_s, u"Sans"_s, u"Symbols"_s } },
        { foNoSymbolFonts, { u"Fixed"_s, u"Han Serif"_s, u"mono"_s, u"Printer Font"_s, u"Sans"_s } },
        { foTrueTypeOnly | foFixedPitchOnly, { u"mono"_s } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(FontListOf(fonts, TFontDevice::fdScreen, c.options)), c.expected) << int(c.options);
}

TEST(FontList, ValuesAndDevices)
{
    FakeFonts fonts;
    fonts.screen = { kSans, kSymbol };
    fonts.printer = { { u"SANS"_s, kDeviceFontType, kAnsiCharset, false }, kDevice };
    // A family's value is its font type, with kNotSymbolMark added unless its character set is the
    // symbol one, so Symbols gets kTrueTypeFontType alone.
    const QList<FontListEntry> screen = FontListOf(fonts, TFontDevice::fdScreen, {});
    EXPECT_EQ(screen,
        (QList<FontListEntry> {
            { u"Sans"_s, kTrueTypeFontType | kNotSymbolMark }, { u"Symbols"_s, kTrueTypeFontType } }));
    EXPECT_EQ(
        names(FontListOf(fonts, TFontDevice::fdPrinter, {})), (QStringList { u"Printer Font"_s, u"SANS"_s }));
    // A family offered by both appears once, as the screen gives it.
    EXPECT_EQ(names(FontListOf(fonts, TFontDevice::fdBoth, {})),
        (QStringList { u"Printer Font"_s, u"Sans"_s, u"Symbols"_s }));
    fonts.printer.clear(); // no printer: nothing from it
    EXPECT_TRUE(FontListOf(fonts, TFontDevice::fdPrinter, {}).isEmpty());
}

// Regression: symbol fonts that also claim Latin letters (dingbats, "Standard Symbols PS") were
// taken for text fonts, so the list font's box offered them. A symbol encoding makes a symbol font.
TEST(FontList, TheWritingSystemsGiveTheCharacterSet)
{
    using WS = QFontDatabase;
    const struct {
        const char* name;
        QList<QFontDatabase::WritingSystem> systems;
        int charset;
    } cases[] = {
        { "icon font", { WS::Symbol }, kSymbolCharset },
        { "dingbats claiming Latin", { WS::Latin, WS::Symbol }, kSymbolCharset },
        { "text font", { WS::Latin, WS::Greek, WS::Cyrillic }, kAnsiCharset },
        { "Latin only", { WS::Latin }, kAnsiCharset },
        { "no Latin", { WS::Japanese }, kDefaultCharset },
        { "nothing known", {}, kDefaultCharset },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharsetOfWritingSystems(c.systems), c.charset) << c.name;
}

class FontComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts.screen = { kSans, kMono, kFixedBitmap, kSymbol };
        // The fixture has four screen families and no printer ones; OnChange is counted so that
        // each test can check how often a change was reported.
        box = std::make_unique<TFontComboBox>(nullptr, &fonts);
        QObject::connect(box.get(), &TFontComboBox::OnChange, [this] { ++changes; });
    }
    FakeFonts fonts;
    std::unique_ptr<TFontComboBox> box;
    int changes = 0;
};

TEST_F(FontComboTest, StartsWithNoChoiceAndTheSortedList)
{
    // The box starts list-only with no selection, so FontName is empty until something is chosen.
    EXPECT_EQ(box->Style(), TOwnerDrawComboBox::csDropDownList);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->FontName(), QString());
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), u"Fixed"_s);
    EXPECT_EQ(box->itemText(1), u"mono"_s);
    // Fixed is a raster font with a non-symbol character set, while Symbols, last in sorted order,
    // has only the TrueType bit.
    EXPECT_EQ(box->ItemValue(0), kRasterFontType | kNotSymbolMark);
    EXPECT_EQ(box->ItemValue(3), kTrueTypeFontType);
    EXPECT_EQ(changes, 0);
}

TEST_F(FontComboTest, FontNameSelectsIgnoringCaseAndReportsOnce)
{
    box->SetFontName(u"MONO"_s);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->FontName(), u"mono"_s);
    EXPECT_EQ(changes, 1);
    // Setting the name that is already shown emits nothing.
    box->SetFontName(u"mono"_s); // the text already: nothing
    EXPECT_EQ(changes, 1);
    // Unknown: no choice in a list-only box, still reported.
    box->SetFontName(u"Nowhere"_s);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->FontName(), QString());
    EXPECT_EQ(changes, 2);
    // Unknown in an editable box: the text stays.
    box->SetStyle(TOwnerDrawComboBox::csDropDown);
    box->SetFontName(u"Nowhere"_s);
    EXPECT_EQ(box->FontName(), u"Nowhere"_s);
    EXPECT_EQ(changes, 3);
}

TEST_F(FontComboTest, RebuildKeepsTheChoiceWhileItsFamilyIsThere)
{
    box->SetFontName(u"Sans"_s);
    changes = 0;
    fonts.screen.append({ u"Added"_s, kTrueTypeFontType, kAnsiCharset, false });
    // The rebuild finds the chosen family by name in the new list, so the choice survives and no
    // change is reported.
    box->RebuildFontList();
    EXPECT_EQ(box->FontName(), u"Sans"_s);
    EXPECT_EQ(box->count(), 5);
    EXPECT_EQ(changes, 0);
    // An option that drops the family clears the choice, once.
    box->SetOptions(foFixedPitchOnly);
    EXPECT_EQ(box->FontName(), QString());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box->Options().testFlag(foFixedPitchOnly));
    box->SetOptions({});
    EXPECT_EQ(changes, 1); // no choice before, none after

    // In an editable box the vanished family stays as text, unreported.
    box->SetStyle(TOwnerDrawComboBox::csDropDown);
    box->SetFontName(u"Added"_s);
    changes = 0;
    fonts.screen.removeLast();
    // The editable box keeps "Added" as typed text even though no item carries it any longer.
    box->RebuildFontList();
    EXPECT_EQ(box->FontName(), u"Added"_s);
    EXPECT_EQ(box->findText(u"Added"_s), -1);
    EXPECT_EQ(changes, 0);

    // TrueTypeOnly is the option; the device is another rebuild.
    box->SetTrueTypeOnly(true);
    EXPECT_TRUE(box->Options().testFlag(foTrueTypeOnly));
    EXPECT_EQ(box->findText(u"Fixed"_s), -1);
    fonts.printer = { { u"Printer Only"_s, kDeviceFontType, kAnsiCharset, false } };
    box->SetTrueTypeOnly(false);
    // Switching the device to both screen and printer rebuilds the list and pulls in the
    // printer-only family.
    box->SetDevice(TFontDevice::fdBoth);
    EXPECT_GE(box->findText(u"Printer Only"_s), 0);
}

TEST_F(FontComboTest, TypingAWholeNameSelectsIt)
{
    box->SetStyle(TOwnerDrawComboBox::csDropDown);
    box->setCurrentIndex(-1);
    box->lineEdit()->clear();
    changes = 0;
    box->lineEdit()->setFocus();
    // Typing a complete name, in any case, selects the matching item and reports a single change.
    QTest::keyClicks(box->lineEdit(), u"sans"_s);
    EXPECT_EQ(box->currentIndex(), box->findText(u"Sans"_s));
    EXPECT_EQ(box->FontName(), u"Sans"_s);
    EXPECT_EQ(changes, 1);
    // A part of a name selects nothing new.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), u"mon"_s);
    EXPECT_EQ(changes, 1);
    // No new item from Enter.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->count(), 4);
}

TEST_F(FontComboTest, ChoosingFromTheListReports)
{
    // An activated signal counts as a choice from the list and is reported like any other.
    emit box->activated(2);
    EXPECT_EQ(changes, 1);
}

TEST_F(FontComboTest, ItemsUseTheirOwnFaceExceptSymbolFonts)
{
    const int sans = box->findText(u"Sans"_s);
    const int symbols = box->findText(u"Symbols"_s);
    // Until SetUseFonts(true), every item is drawn in the box's own font.
    EXPECT_EQ(box->ItemFont(sans).family(), box->font().family());
    box->SetUseFonts(true);
    EXPECT_EQ(box->ItemFont(sans).families(), QStringList { u"Sans"_s });
    // Symbols keeps the box's font even with UseFonts on, so its item does not show symbol glyphs
    // in place of its name.
    EXPECT_EQ(box->ItemFont(symbols).family(), box->font().family());
    EXPECT_EQ(box->ItemFont(sans).pointSizeF(), box->font().pointSizeF());
}

TEST_F(FontComboTest, ItemHeightAndDrawing)
{
    const int height = box->GetItemHeight();
    // The item height is at least the box's text height plus one, at least nine, and at least the
    // glyph bitmap's height minus one; the view's delegate reports this same height.
    EXPECT_GE(height, QFontMetrics(box->font()).height() + 1);
    EXPECT_GE(height, 9);
    EXPECT_GE(height, CtlUtils::LoadBitmapResource(u"TRUETYPE_FNT"_s).height() - 1);
    const QModelIndex index = box->model()->index(box->findText(u"Sans"_s), 0);
    EXPECT_EQ(box->view()->itemDelegate()->sizeHint(QStyleOptionViewItem(), index).height(), height);
    // An outline font's item shows the glyph in its first columns; a bitmap font's does not.
    QImage outline(200, height, QImage::Format_RGB32);
    QImage bitmap(200, height, QImage::Format_RGB32);
    {
        QPainter p(&outline);
        box->DrawItem(p, outline.rect(), index, false);
    }
    {
        QPainter p(&bitmap);
        box->DrawItem(p, bitmap.rect(), box->model()->index(box->findText(u"Fixed"_s), 0), false);
    }
    // Pixels are compared with the Base colour, so the bitmap-font checks pass only if DrawItem
    // fills the whole unselected rect with Base.
    const QRgb base = box->palette().color(QPalette::Base).rgb();
    auto inked = [&](const QImage& image, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != base)
                    return true;
        return false;
    };
    // The TrueType glyph lies within columns 2 to 17; for the raster font those columns stay
    // empty, and its name begins by column 26.
    EXPECT_TRUE(inked(outline, 2, 18));
    EXPECT_FALSE(inked(bitmap, 0, 20));
    EXPECT_TRUE(inked(bitmap, 26, 120)); // the text after the empty glyph column
}

} // namespace
