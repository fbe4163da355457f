/*
 * Each RuleText helper is a thin forward: it passes its argument to the matching routine of
 * core/stools or framework/DateTimeText and returns that result unchanged.
 */
#include "rules/RuleText.h"

#include "core/stools.h"
#include "framework/DateTimeText.h"

namespace RuleText {

QString oneLine(const QString& text)
{
    return OneLineText(text);
}

QString keepLineBreaks(const QString& text)
{
    return KeepLineBreaksText(text);
}

QString noBrackets(const QString& text)
{
    return NoBrackets(text);
}

QString shortDate(const QDate& date)
{
    return DateTimeText::shortDate(date);
}

QString longTime(const QTime& time)
{
    return DateTimeText::longTime(time);
}

QString dateTime(const QDateTime& dt)
{
    return DateTimeText::dateTime(dt);
}

} // namespace RuleText
