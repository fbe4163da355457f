/*
 * Converts stored property values to and from text. It covers integers, floats with a chosen
 * number of significant digits, enumerations matched by name, and sets held as bit masks over a
 * name list. The functions keep no state and can be called in any order. The set functions build
 * on the enumeration lookup, and booleans reuse it through BooleanNames.
 */
#include "toolkit/extended/ExPropsCodec.h"

#include <cmath>

#include "toolkit/extended/exStrUtils.h"

namespace ExPropsCodec {

qint64 TextToInteger(const QString& text)
{
    bool ok = false;
    // Base-10 parse of the trimmed text. Stray characters, an empty text or a value outside the
    // qint64 range leave ok false, so the result is 0.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString FloatToText(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    // Clamps the digits to 1..19. For example, 0 becomes 1 and 25 becomes 19.
    digits = std::max(1, std::min(digits, 19));
    // The exponent after rounding to the significant digits.
    const QString sci = QString::number(value, 'e', digits - 1);
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    // The exponent is taken from the rounded text, so rounding can carry it up. For example,
    // 99999.5 at 5 digits prints as "1.0000e+05", which gives exponent 5, so the scientific branch
    // is chosen and the result is "1E5".
    const int exponent = sci.mid(ePos + 1).toInt();
    // Values under 0.00001 in magnitude go scientific whatever their exponent, so 0.000001 at 15
    // digits gives "1E-6".
    if (exponent >= digits || std::fabs(value) < 0.00001) {
        QString mantissa = sci.left(ePos);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        return mantissa + QLatin1Char('E') + QString::number(exponent);
    }
    // Decimals equal digits-1-exponent, which keeps the total significant digits at digits. For
    // example, 123.456 at 5 digits has exponent 2, so it gets 2 decimals and prints "123.46".
    // 0.0123 at 3 digits has exponent -2, so it gets 4 decimals and prints "0.0123".
    QString fixed = QString::number(value, 'f', std::max(0, digits - 1 - exponent));
    // Zeros are trimmed only after a '.', so the integer zeros of "100" stay.
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}

std::optional<double> TextToFloat(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> TextToEnum(const QString& text, const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The first matching name wins when names repeat, and its list index is the ordinal.
        if (names[i].compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return std::nullopt;
}

QString SetToText(quint32 members, const QStringList& names)
{
    QStringList parts;
    // Bits past the end of the name list, or past bit 31, are ignored.
    for (int i = 0; i < 32 && i < names.size(); ++i) {
        if (members & (1u << i))
            parts.append(names[i]);
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

quint32 TextToSet(const QString& text, const QStringList& names)
{
    const QString delimiters = QStringLiteral(" ,[]");
    quint32 members = 0;
    const int count = exStrUtils::WordCount(text, delimiters);
    // Words are numbered from 1. A word that names no member is skipped, and a repeated word just
    // sets the same bit again.
    for (int n = 1; n <= count; ++n) {
        const auto ordinal = TextToEnum(exStrUtils::ExtractWord(n, text, delimiters), names);
        if (ordinal && *ordinal < 32)
            members |= 1u << *ordinal;
    }
    return members;
}

const QStringList& BooleanNames()
{
    // Built once, on the first call, and shared by every caller after that.
    static const QStringList names { QStringLiteral("False"), QStringLiteral("True") };
    return names;
}

} // namespace ExPropsCodec
