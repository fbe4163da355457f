#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Small text helpers shared by the events, the daily log, the rules and the alerts.
namespace RuleText {

// Outside text (host and process names, state texts) made safe for one line: every control
// character, CR and LF included, and the Unicode line and paragraph separators become a blank.
QString oneLine(const QString& text);
// The same, but CR and LF are kept (multi-line event texts).
QString keepLineBreaks(const QString& text);

// A text holding "[[" loses its first and last characters; any other text is returned unchanged.
QString noBrackets(const QString& text);

// The date in the locale's short date format and the time in its long time format
// (without a time-zone name), as the program shows them (framework/DateTimeText).
QString shortDate(const QDate& date);
QString longTime(const QTime& time);
// Short date, a blank, long time.
QString dateTime(const QDateTime& dt);

} // namespace RuleText
