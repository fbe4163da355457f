#include "rules/RuleText.h"

#include "framework/DateTimeText.h"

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

QString shortDate(const QDate& date) { return DateTimeText::shortDate(date); }

QString longTime(const QTime& time) { return DateTimeText::longTime(time); }

QString dateTime(const QDateTime& dt) { return DateTimeText::dateTime(dt); }

} // namespace RuleText
