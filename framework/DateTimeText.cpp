/*
 * Builds the program's date and time texts. The fixed forms are assembled by hand from an English
 * month abbreviation and a 12-hour clock. The locale forms come from QLocale, with the zone fields
 * stripped from the long time format before use. dateTime joins shortDate and longTime with a
 * blank. dateTime, monthDayYear and both am/pm functions return an empty text for an invalid
 * input.
 */
#include "framework/DateTimeText.h"

namespace DateTimeText {

namespace {

    int hour12(const QTime& time)
    {
        // Midnight and noon give 0 here and are shown as 12, so 0:30:00 becomes "12:30:00" and
        // 13:05:00 becomes "1:05:00".
        const int h = time.hour() % 12;
        return h == 0 ? 12 : h;
    }

    QString clockPart(const QTime& time)
    {
        return QStringLiteral("%1:%2:%3")
            .arg(hour12(time))
            .arg(time.minute(), 2, 10, QLatin1Char('0'))
            .arg(time.second(), 2, 10, QLatin1Char('0'));
    }

    // Drops the time-zone fields ("t" to "tttt") of a Qt time format, with the blanks that
    // separated them, leaving quoted literal text alone.
    QString withoutZone(const QString& format)
    {
        QString out;
        bool quoted = false;
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i];
            if (c == u'\'') {
                quoted = !quoted;
                out += c;
                continue;
            }
            // A run of t's counts as one zone field, and the blanks already copied before it are
            // chopped, so "h:mm:ss AP t" becomes "h:mm:ss AP".
            if (!quoted && c == u't') {
                while (i + 1 < format.size() && format[i + 1] == u't')
                    ++i;
                while (!out.isEmpty() && out.back().isSpace())
                    out.chop(1);
                continue;
            }
            out += c;
        }
        // A zone at the start leaves blanks in front of the time.
        while (!out.isEmpty() && out.front().isSpace())
            out.remove(0, 1);
        return out;
    }

} // namespace

QString monthDayYear(const QDate& date)
{
    static const char* const kMonths[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // The validity check keeps month() from being 0, which would index kMonths at -1.
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(kMonths[date.month() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(((date.year() % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

QString timeAmPm(const QTime& time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    return clockPart(time) + u' ' + (time.hour() < 12 ? locale.amText() : locale.pmText());
}

QString timeAmPmLower(const QTime& time)
{
    if (!time.isValid())
        return {};
    return clockPart(time) + (time.hour() < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

QString shortDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString longTimeFormat(const QLocale& locale)
{
    // Both longTime and dateTime format through this stripped form, so neither shows a zone.
    return withoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString longTime(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, longTimeFormat(locale));
}

QString dateTime(const QDateTime& value, const QLocale& locale)
{
    if (!value.isValid())
        return {};
    return shortDate(value.date(), locale) + u' ' + longTime(value.time(), locale);
}

} // namespace DateTimeText
