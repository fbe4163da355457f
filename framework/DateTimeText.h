#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// The program's date and time texts. Functions that take a locale default to QLocale()
// (the process default, which tests pin with QLocale::setDefault).
namespace DateTimeText {

// "mmm-dd-yy" with fixed English month abbreviations ("Dec-12-26"), so names built from it
// (the daily log files) stay the same when the locale changes.
QString monthDayYear(const QDate& date);

// "h:mm:ss ampm": 12-hour clock, hour without a leading zero, then the locale's AM or PM designator
// ("9:05:07 PM" in en_US).
QString timeAmPm(const QTime& time, const QLocale& locale = QLocale());
// "h:nn:ss am/pm": 12-hour clock, hour without a leading zero, then a literal "am" or "pm".
QString timeAmPmLower(const QTime& time);

// The locale's short date ("12/12/26" in en_US).
QString shortDate(const QDate& date, const QLocale& locale = QLocale());
// The locale's long time: with seconds and without a time zone ("9:05:07 PM" in en_US).
QString longTime(const QTime& time, const QLocale& locale = QLocale());
// The locale's long time format string without its time-zone part.
QString longTimeFormat(const QLocale& locale = QLocale());
// Short date, a blank, long time.
QString dateTime(const QDateTime& value, const QLocale& locale = QLocale());

} // namespace DateTimeText
