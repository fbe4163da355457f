/*
 * Checks the locale's short date pattern for a four-digit year, caching the answer.
 */
#include "toolkit/extended/DateUtil.h"

#include <QLocale>

namespace DateUtil {

bool FourDigitYear()
{
    static const bool value
        = QLocale().dateFormat(QLocale::ShortFormat).toUpper().contains(QStringLiteral("YYYY"));
    return value;
}

} // namespace DateUtil
