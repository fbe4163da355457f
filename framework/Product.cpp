/*
 * Builds the version and title text from the build's version macros, and writes dates in English
 * with ordinal suffixes.
 */
#include "framework/Product.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace Product {

QString version()
{
    return QString::number(QRV_VERSION_MAJOR) + u'.' + QString::number(QRV_VERSION_MINOR);
}

QString title()
{
    return u"Quorvel Professional "_s + version();
}

QString buildDateText()
{
    return dateText(buildDate());
}

QString dateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    const int day = date.day();
    // 1st, 2nd, 3rd, but 11th, 12th and 13th; 21st, 22nd, 23rd, 31st.
    const char16_t* suffix = u"th";
    // 11 to 13 keep "th"; other days take their suffix from the last digit: 22 gives 22 % 10 = 2,
    // so "nd".
    if (day < 11 || day > 13) {
        switch (day % 10) {
        case 1:
            suffix = u"st";
            break;
        case 2:
            suffix = u"nd";
            break;
        case 3:
            suffix = u"rd";
            break;
        default:
            break;
        }
    }
    // QLocale::c() gives the English month name whatever the user's locale.
    return QLocale::c().monthName(date.month(), QLocale::LongFormat) + u' ' + QString::number(day)
        + QString::fromUtf16(suffix) + u", "_s + QString::number(date.year());
}

} // namespace Product
