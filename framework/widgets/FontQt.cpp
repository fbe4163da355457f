/*
 * Converts between the toolkit's font description and QFont. toQFont overlays a description on a
 * base font; fromQFont reads one back with a colour and character set the caller supplies.
 * installedFamily asks the font database, then QFontInfo, which family the desktop really draws.
 */
#include "framework/widgets/FontQt.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>

#include "framework/widgets/ColorsQt.h"

namespace FontQt {

QFont toQFont(const TFontDesc& desc, const QFont& base)
{
    QFont font = base;
    // An empty name keeps the base font's families.
    if (!desc.name.isEmpty())
        font.setFamilies({ desc.name });
    if (desc.size > 0)
        font.setPointSize(desc.size);
    // The style flags are always written, unlike name and size, so a base font's bold or italic
    // does not survive.
    font.setBold(desc.bold);
    font.setItalic(desc.italic);
    font.setUnderline(desc.underline);
    font.setStrikeOut(desc.strikeOut);
    return font;
}

QColor colorOf(const TFontDesc& desc)
{
    return ColorsQt::toQColor(desc.color);
}

TFontDesc fromQFont(const QFont& font, TColor color, int charset)
{
    TFontDesc desc;
    const QStringList families = font.families();
    desc.name = families.isEmpty() ? font.family() : families.first();
    // A non-positive point size falls back to pointSizeF rounded.
    desc.size = font.pointSize() > 0 ? font.pointSize() : int(std::lround(font.pointSizeF()));
    desc.bold = font.bold();
    desc.italic = font.italic();
    desc.underline = font.underline();
    desc.strikeOut = font.strikeOut();
    desc.color = color;
    desc.charset = charset;
    return desc;
}

QString installedFamily(const QString& family)
{
    if (family.isEmpty())
        return family;
    const QStringList installed = QFontDatabase::families();
    // A case-insensitive match returns the name in the caller's spelling.
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    QFont font;
    font.setFamilies({ family });
    // QFontInfo reports the family the font matcher actually chose for the requested one.
    return QFontInfo(font).family();
}

} // namespace FontQt
