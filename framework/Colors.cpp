/*
 * Converts colour values to and from text. Writing uses the first name in the table that has the
 * value, else "$" and eight upper-case hex digits; reading accepts any table name in any case, "$"
 * or "0x" hex, or signed decimal, and refuses anything outside 32 bits.
 */
#include "framework/Colors.h"

#include <limits>

namespace {

// One entry of the name table, pairing a value with its spelling.
struct NamedColor {
    TColor value;
    const char* name;
};

// In this order a value with two names (clSilver and clLtGray) gets the first one.
const NamedColor kNamedColors[] = {
    { clBlack, "clBlack" },
    { clMaroon, "clMaroon" },
    { clGreen, "clGreen" },
    { clOlive, "clOlive" },
    { clNavy, "clNavy" },
    { clPurple, "clPurple" },
    { clTeal, "clTeal" },
    { clGray, "clGray" },
    { clSilver, "clSilver" },
    { clRed, "clRed" },
    { clLime, "clLime" },
    { clYellow, "clYellow" },
    { clBlue, "clBlue" },
    { clFuchsia, "clFuchsia" },
    { clAqua, "clAqua" },
    { clWhite, "clWhite" },
    { clMoneyGreen, "clMoneyGreen" },
    { clSkyBlue, "clSkyBlue" },
    { clCream, "clCream" },
    { clMedGray, "clMedGray" },
    { clActiveBorder, "clActiveBorder" },
    { clActiveCaption, "clActiveCaption" },
    { clAppWorkSpace, "clAppWorkSpace" },
    { clBackground, "clBackground" },
    { clBtnFace, "clBtnFace" },
    { clBtnHighlight, "clBtnHighlight" },
    { clBtnShadow, "clBtnShadow" },
    { clBtnText, "clBtnText" },
    { clCaptionText, "clCaptionText" },
    { clDefault, "clDefault" },
    { clGradientActiveCaption, "clGradientActiveCaption" },
    { clGradientInactiveCaption, "clGradientInactiveCaption" },
    { clGrayText, "clGrayText" },
    { clHighlight, "clHighlight" },
    { clHighlightText, "clHighlightText" },
    { clHotLight, "clHotLight" },
    { clInactiveBorder, "clInactiveBorder" },
    { clInactiveCaption, "clInactiveCaption" },
    { clInactiveCaptionText, "clInactiveCaptionText" },
    { clInfoBk, "clInfoBk" },
    { clInfoText, "clInfoText" },
    { clMenu, "clMenu" },
    { clMenuBar, "clMenuBar" },
    { clMenuHighlight, "clMenuHighlight" },
    { clMenuText, "clMenuText" },
    { clNone, "clNone" },
    { clScrollBar, "clScrollBar" },
    { cl3DDkShadow, "cl3DDkShadow" },
    { cl3DLight, "cl3DLight" },
    { clWindow, "clWindow" },
    { clWindowFrame, "clWindowFrame" },
    { clWindowText, "clWindowText" },
    // Accepted when read, never written.
    { clLtGray, "clLtGray" },
    { clDkGray, "clDkGray" },
};

} // namespace

QString ColorToString(TColor color)
{
    for (const NamedColor& named : kNamedColors) {
        if (named.value == color)
            return QLatin1String(named.name);
    }
    // Example: 0x123456, which has no name, gives "$00123456".
    return u'$' + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> IdentToColor(const QString& name)
{
    // Matched case-insensitively, so "CLRED" reads as clRed; the read-only names at the end are
    // found here too.
    for (const NamedColor& named : kNamedColors) {
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.value;
    }
    return std::nullopt;
}

std::optional<TColor> StringToColor(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Names are tried before numbers, and only after trimming, so " clRed " works.
    if (auto named = IdentToColor(trimmed))
        return named;
    QStringView digits(trimmed);
    int base = 10;
    if (digits.startsWith(u'$')) {
        digits = digits.mid(1);
        base = 16;
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    // Signs are refused before conversion: "+5", "$-1" and a bare "$" or "0x" all give nullopt.
    if (digits.isEmpty() || digits.front() == u'+' || (base == 16 && digits.front() == u'-'))
        return std::nullopt;
    bool ok = false;
    if (base == 16) {
        const qulonglong value = digits.toULongLong(&ok, 16);
        // Hex over 32 bits, such as "$100000000", is rejected.
        if (!ok || value > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return TColor(value);
    }
    const qlonglong value = digits.toLongLong(&ok, 10);
    // Decimal allows negative 32-bit values too; they wrap into the unsigned range, so "-1" gives
    // 4294967295.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return TColor(quint32(value));
}
