// Value texts of the spin edit: parsing and formatting per value type.
#include "controls/spin/ExSpin.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <QLocale>

#include "controls/spin/ExSpinValue.h"

using namespace Qt::StringLiterals;

namespace ExSpinValue {

// Round half to even, done explicitly rather than through the floating-point environment, and
// saturated to the 32-bit range the text is read back in.
qint32 roundToInt(double v)
{
    if (std::isnan(v))
        return 0;
    double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(r);
}

// Truncation toward zero, saturated.
qint32 truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (t <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(t);
}

QLocale numberLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return loc;
}

QChar decimalSeparator()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? u'.' : dp.at(0);
}

// The value in fixed form with the given decimals, the way the settings dialogs always showed it:
// first taken to 15 significant decimal digits, then rounded half away from zero on those digits
// (so 1.005 shows 1.01, as typed). Beyond 15 integer digits the exponent form is used.
QString fixedText(double value, int decimals)
{
    if (std::fabs(value) >= 1e15)
        return numberLocale().toString(value, 'E', 14);
    const QString sig = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    QString digits = sig.left(1) + sig.mid(2, 14);
    int point = sig.mid(sig.indexOf(u'e') + 1).toInt() + 1; // digits before the decimal point
    if (point <= 0) {
        digits.prepend(QString(1 - point, u'0'));
        point = 1;
    }
    const int keep = point + decimals;
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), u'0');
    const bool roundUp = keep < digits.size() && digits.at(keep) >= u'5';
    digits.truncate(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits.at(i) == u'9')
            digits[i--] = u'0';
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            digits.prepend(u'1');
            ++point;
        }
    }
    QString out = digits.left(point);
    if (decimals > 0)
        out += decimalSeparator() + digits.mid(point);
    const bool nonZero = std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    return value < 0 && nonZero ? u'-' + out : out;
}

bool isIntegerType(TValueType t)
{
    return t == vtInteger || t == vtHex;
}

} // namespace ExSpinValue

using namespace ExSpinValue;

std::optional<double> TExSpinEdit::parseValue(const QString& text, TValueType type)
{
    bool ok = false;
    switch (type) {
    case vtInteger: {
        const int v = text.toInt(&ok, 10);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    case vtHex: {
        // Hex digits only (no sign, no prefix), read as 32-bit two's complement.
        if (text.isEmpty() || text.size() > 8)
            return std::nullopt;
        for (QChar c : text) {
            if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
                return std::nullopt;
        }
        const uint v = text.toUInt(&ok, 16);
        return ok ? std::optional<double>(qint32(v)) : std::nullopt;
    }
    case vtFloat: {
        const double v = numberLocale().toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    }
    return std::nullopt;
}

QString TExSpinEdit::formatValue(double value, TValueType type, int decimals)
{
    switch (type) {
    case vtInteger:
        return QString::number(roundToInt(value));
    case vtHex:
        return QString::number(quint32(roundToInt(value)), 16).toUpper();
    case vtFloat:
        return fixedText(value, std::clamp(decimals, 0, 18));
    }
    return QString();
}
