/*
 * Text helpers for the main window: time spans, program uptime, quote stripping and a row's
 * information block, plus a toggle for a row's mark. The age form and the plain clock form come
 * from AgeText and ClockText. Only the compact clock form is worked out here. Uptime is the
 * clamped tick difference divided by 1000.
 */
#include "ui/MainHelpers.h"

#include "core/Connection.h"
#include "core/ProgramState.h"
#include "core/RowTexts.h"
#include "framework/Clock.h"
#include "framework/DateTimeText.h"

using namespace Qt::StringLiterals;

QString SecondsToAgeStr(qint64 seconds)
{
    return AgeText(seconds);
}

QString SecondsToClockStr(qint64 seconds, bool flagForm)
{
    if (!flagForm)
        return ClockText(seconds);
    // Clamping first keeps every field non-negative. Example: 90061 gives 1 day, 1 hour, 1 minute
    // and 1 second, so "1d 1h 1m"; 3725 gives 0 days, so "1h2m5s".
    seconds = qMax<qint64>(0, seconds);
    const qint64 days = seconds / 86400;
    const qint64 hrs = seconds / 3600 % 24;
    const qint64 min = seconds / 60 % 60;
    const qint64 sec = seconds % 60;
    if (days > 0)
        return u"%1d %2h %3m"_s.arg(days).arg(hrs).arg(min);
    return u"%1h%2m%3s"_s.arg(hrs).arg(min).arg(sec);
}

QString GetProgramUptime(qint64 startTick)
{
    return SecondsToAgeStr(qMax<qint64>(0, Clock::tickCount() - startTick) / 1000);
}

QString RemoveQuotes(const QString& text)
{
    if (text.startsWith(u'"') && text.endsWith(u'"'))
        return text.size() <= 2 ? QString() : text.mid(1, text.size() - 2);
    return text;
}

void MarkConnection(TConnection& connection)
{
    // Any value other than 10, including a rule's 0 or 1, becomes 10.
    connection.RuleIcon = connection.RuleIcon == 10 ? -1 : 10;
}

QString ConnectionInfoText(const TConnection& c, const QLocale& locale)
{
    const QString crlf = u"\r\n"_s;
    return u"Hostname: "_s + c.ResolvedRemoteHost() + crlf + u"IP: "_s + c.RemoteIP + crlf + u"Local port: "_s
        + QString::number(c.LocalPort) + crlf + u"Remote port: "_s + QString::number(c.RemotePort) + crlf
        + u"Protocol: "_s + c.Protocol() + crlf + u"Status: "_s + c.StateText() + crlf + u"Aware since: "_s
        + DateTimeText::dateTime(c.FirstSeen, locale) + crlf + u"Age: "_s + CopyFieldText(c, CopyField::Age)
        + crlf + u"Recognized as: "_s + c.Recognized + crlf + u"Local Addr: "_s + c.LocalHost + crlf
        + u"Process: "_s + c.ProcessName + crlf;
}
