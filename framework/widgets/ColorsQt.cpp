/*
 * Converts the toolkit's TColor values to Qt colours and back. toQColor sorts a value into clNone,
 * clDefault, a system colour or a plain colour value. A system colour's index goes through
 * systemColorRole to a palette group and role, and the given palette supplies the colour. The
 * one-argument toQColor reads the application palette only for system colours. fromQColor goes
 * through toRgb, so a colour held in any Qt spec yields its red, green and blue.
 */
#include "framework/widgets/ColorsQt.h"

#include <QApplication>

namespace ColorsQt {

// The table's position is the system colour index, so inserting or reordering entries changes what
// every index means.
bool systemColorRole(int index, QPalette::ColorGroup* group, QPalette::ColorRole* role)
{
    struct Entry {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // Index order of the system colours, from clScrollBar (0) to clMenuBar (30).
    static const Entry kRoles[] = {
        { QPalette::Active, QPalette::Button }, // clScrollBar
        { QPalette::Active, QPalette::Window }, // clBackground (desktop)
        { QPalette::Active, QPalette::Highlight }, // clActiveCaption
        { QPalette::Inactive, QPalette::Highlight }, // clInactiveCaption
        { QPalette::Active, QPalette::Window }, // clMenu
        { QPalette::Active, QPalette::Base }, // clWindow
        { QPalette::Active, QPalette::Shadow }, // clWindowFrame
        { QPalette::Active, QPalette::WindowText }, // clMenuText
        { QPalette::Active, QPalette::Text }, // clWindowText
        { QPalette::Active, QPalette::HighlightedText }, // clCaptionText
        { QPalette::Active, QPalette::Window }, // clActiveBorder
        { QPalette::Inactive, QPalette::Window }, // clInactiveBorder
        { QPalette::Active, QPalette::Dark }, // clAppWorkSpace
        { QPalette::Active, QPalette::Highlight }, // clHighlight
        { QPalette::Active, QPalette::HighlightedText }, // clHighlightText
        { QPalette::Active, QPalette::Button }, // clBtnFace
        { QPalette::Active, QPalette::Dark }, // clBtnShadow
        { QPalette::Disabled, QPalette::Text }, // clGrayText
        { QPalette::Active, QPalette::ButtonText }, // clBtnText
        { QPalette::Inactive, QPalette::HighlightedText }, // clInactiveCaptionText
        { QPalette::Active, QPalette::Light }, // clBtnHighlight
        { QPalette::Active, QPalette::Shadow }, // cl3DDkShadow
        { QPalette::Active, QPalette::Midlight }, // cl3DLight
        { QPalette::Active, QPalette::ToolTipText }, // clInfoText
        { QPalette::Active, QPalette::ToolTipBase }, // clInfoBk
        { QPalette::Active, QPalette::Window }, // 25: not used by the toolkit
        { QPalette::Active, QPalette::Link }, // clHotLight
        { QPalette::Active, QPalette::Highlight }, // clGradientActiveCaption
        { QPalette::Inactive, QPalette::Highlight }, // clGradientInactiveCaption
        { QPalette::Active, QPalette::Highlight }, // clMenuHighlight
        { QPalette::Active, QPalette::Window }, // clMenuBar
    };
    // An index below 0 or past the last entry (for example 31) returns false and leaves *group and
    // *role unwritten.
    if (index < 0 || index >= int(std::size(kRoles)))
        return false;
    *group = kRoles[index].group;
    *role = kRoles[index].role;
    return true;
}

QColor toQColor(TColor color, const QPalette& palette)
{
    // The two special values are tested before isSystemColor, so neither reaches the palette or
    // the plain-colour path.
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    if (isSystemColor(color)) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        // An index with no table entry ends like clDefault: an invalid colour, so the caller's own
        // default applies.
        if (!systemColorRole(systemColorIndex(color), &group, &role))
            return QColor();
        return palette.color(group, role);
    }
    // Any value that is not special and not a system colour is read as its red, green and blue
    // parts; the palette is not consulted.
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QColor toQColor(TColor color)
{
    // Only system colours read a palette; for the rest an empty QPalette is passed and never used.
    if (isSystemColor(color))
        return toQColor(color, QApplication::palette());
    return toQColor(color, QPalette());
}

TColor fromQColor(const QColor& color)
{
    // toRgb first, so a colour held as HSV or CMYK still gives its RGB components.
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace ColorsQt
