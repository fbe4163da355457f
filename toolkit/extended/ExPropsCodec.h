#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The texts of stored properties by kind (pure functions).
namespace ExPropsCodec {

// Significant digits of the float kinds: single 7, double 15, extended and comp 18, currency 19.
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;
constexpr int kExtendedDigits = 18;
constexpr int kCurrencyDigits = 19;

// Decimal; a text that is not a number gives 0.
qint64 TextToInteger(const QString& text);
// General format with the given significant digits and "." as separator: fixed-point while the
// integer part has at most that many digits and the value is at least 0.00001, else scientific
// ("1.5E20", "1E-7"). Trailing zeros are dropped.
QString FloatToText(double value, int digits);
// "." as separator; nullopt when the text is not a number.
std::optional<double> TextToFloat(const QString& text);
// The value whose name equals the text without regard to case; nullopt when none does.
std::optional<int> TextToEnum(const QString& text, const QStringList& names);
// "[" + names of the members (bit i = ordinal i) in ascending order, joined by "," + "]".
QString SetToText(quint32 members, const QStringList& names);
// Words split at space, ",", "[" and "]"; each word naming a member of ordinal 0..31 is included.
quint32 TextToSet(const QString& text, const QStringList& names);
// Booleans are enumerations: "False", "True".
const QStringList& BooleanNames();

} // namespace ExPropsCodec
