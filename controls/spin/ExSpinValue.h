#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include "controls/spin/ExSpin.h"

// Number helpers of the spin edit, shared by its value texts and its character filter.
namespace ExSpinValue {

// Round half to even, saturated to the 32-bit range the text is read back in.
qint32 roundToInt(double v);
// Truncation toward zero, saturated.
qint32 truncToInt(double v);
// The default locale without group separators.
QLocale numberLocale();
// The locale's decimal separator.
QChar decimalSeparator();
// The value in fixed form with the given decimals.
QString fixedText(double value, int decimals);
bool isIntegerType(TValueType t);

} // namespace ExSpinValue
