#include "rules/RuleText.h"

#include <QLocale>

namespace RuleText {

namespace {

bool isBreakingChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

QString replaceControls(const QString& text, bool keepBreaks)
{
    QString out = text;
    for (QChar& c : out) {
        if (keepBreaks && (c == u'\r' || c == u'\n'))
            continue;
        if (isBreakingChar(c))
            c = u' ';
    }
    return out;
}

} // namespace

QString oneLine(const QString& text) { return replaceControls(text, false); }

QString keepLineBreaks(const QString& text) { return replaceControls(text, true); }

QString noBrackets(const QString& text)
{
    if (!text.contains(u"[["))
        return text;
    return text.mid(1, text.size() - 2);
}

QString shortDate(const QDate& date)
{
    const QLocale locale;
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
}

QString longTime(const QTime& time)
{
    const QLocale locale;
    // The long format of Qt's locales ends in a time-zone name ("t"); the program's long time has none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return locale.toString(time, format.trimmed());
}

QString dateTime(const QDateTime& dt) { return shortDate(dt.date()) + u' ' + longTime(dt.time()); }

} // namespace RuleText
