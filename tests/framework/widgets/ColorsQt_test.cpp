/*
 * Tests the conversion between TColor values and QColor. System colours resolve through a
 * palette's roles and groups, and plain RGB and named colours convert both ways. clNone becomes a
 * fully transparent colour and clDefault an invalid one. FontQt is tested here as well: it
 * converts between a font description and QFont, with the description's colour and charset kept
 * outside the QFont.
 */
#include "framework/widgets/ColorsQt.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "framework/widgets/FontQt.h"

using namespace Qt::StringLiterals;

namespace {

// A palette whose every role has its own colour, so a wrong mapping cannot pass by accident.
QPalette distinctPalette()
{
    QPalette palette;
    // n counts each colour set, so every group and role gets its own channels: n = 1 gives (1, 7,
    // 13) and n = 2 gives (2, 14, 26), with each channel wrapping at 256.
    int n = 1;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole names no colour and is skipped, and n does not advance for it.
            if (role == QPalette::NoRole)
                continue;
            palette.setColor(
                group, QPalette::ColorRole(role), QColor(n % 256, (n * 7) % 256, (n * 13) % 256));
            ++n;
        }
    }
    return palette;
}

TEST(ColorsQt, SystemColoursComeFromPaletteRoles)
{
    const QPalette palette = distinctPalette();
    struct Case {
        TColor color;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // Some colours share a role but read it from another group: clActiveCaption and
    // clInactiveCaption both use Highlight, from Active and Inactive, and clGrayText uses Text
    // from the Disabled group.
    const Case cases[] = {
        { clBtnFace, QPalette::Active, QPalette::Button },
        { clBtnShadow, QPalette::Active, QPalette::Dark },
        { clBtnHighlight, QPalette::Active, QPalette::Light },
        { clWindow, QPalette::Active, QPalette::Base },
        { clWindowText, QPalette::Active, QPalette::Text },
        { clHighlight, QPalette::Active, QPalette::Highlight },
        { clHighlightText, QPalette::Active, QPalette::HighlightedText },
        { clActiveCaption, QPalette::Active, QPalette::Highlight },
        { clCaptionText, QPalette::Active, QPalette::HighlightedText },
        { clInactiveCaption, QPalette::Inactive, QPalette::Highlight },
        { clBtnText, QPalette::Active, QPalette::ButtonText },
        { clGrayText, QPalette::Disabled, QPalette::Text },
        { clInfoBk, QPalette::Active, QPalette::ToolTipBase },
        { clInfoText, QPalette::Active, QPalette::ToolTipText },
        { cl3DDkShadow, QPalette::Active, QPalette::Shadow },
        { cl3DLight, QPalette::Active, QPalette::Midlight },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorsQt::toQColor(c.color, palette), palette.color(c.group, c.role))
            << ColorToString(c.color).toStdString();
    // A system-colour flag with an index that none of the cases above maps gives an invalid QColor
    // instead of a palette entry.
    EXPECT_FALSE(ColorsQt::toQColor(kSystemColorFlag | 200, palette).isValid());
}

TEST(ColorsQt, PlainNoneAndDefault)
{
    EXPECT_EQ(ColorsQt::toQColor(RGB(10, 20, 30)), QColor(10, 20, 30));
    EXPECT_EQ(ColorsQt::toQColor(clRed), QColor(255, 0, 0));
    // clNone keeps its place as a colour with zero alpha, whereas clDefault on the next line gives
    // no valid colour at all.
    EXPECT_EQ(ColorsQt::toQColor(clNone).alpha(), 0);
    EXPECT_FALSE(ColorsQt::toQColor(clDefault).isValid());
    EXPECT_EQ(ColorsQt::fromQColor(QColor(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(ColorsQt::fromQColor(QColor(Qt::blue)), clBlue);
    // Without a palette argument the application's palette is used.
    EXPECT_EQ(
        ColorsQt::toQColor(clBtnFace), QApplication::palette().color(QPalette::Active, QPalette::Button));
}

TEST(FontQt, DescriptionToQFontAndBack)
{
    TFontDesc desc;
    desc.name = u"Tahoma"_s;
    desc.size = 8;
    desc.bold = true;
    desc.italic = true;
    desc.color = clRed;
    desc.charset = 0;
    const QFont font = FontQt::toQFont(desc);
    EXPECT_EQ(font.families().value(0), u"Tahoma"_s);
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(FontQt::colorOf(desc), QColor(255, 0, 0));
    // The colour and charset have no place in a QFont, so fromQFont takes them back as arguments
    // to rebuild a description equal to the original.
    EXPECT_EQ(FontQt::fromQFont(font, desc.color, desc.charset), desc);

    desc.bold = desc.italic = false;
    desc.underline = desc.strikeOut = true;
    desc.size = 0; // not a size: the base font's is kept
    QFont base;
    base.setPointSize(11);
    // The base font supplies what desc leaves unset, so only its point size of 11 survives. The
    // underline, strike-out and bold flags all come from desc.
    const QFont other = FontQt::toQFont(desc, base);
    EXPECT_EQ(other.pointSize(), 11);
    EXPECT_TRUE(other.underline());
    EXPECT_TRUE(other.strikeOut());
    EXPECT_FALSE(other.bold());
}

} // namespace
