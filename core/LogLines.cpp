/*
 * Builds each kind of daily-log line as one string: a fixed prefix, the host padded to 30 columns,
 * then optional ports, state and process parts, each switched by the settings passed in. Outside
 * text goes through OneLineText before padding. Padding never cuts, so an overlong field pushes
 * the later columns right instead of being shortened. The helpers in the unnamed namespace build
 * the shared pieces, so the snapshot, new, change, closed and rule lines put the same data in the
 * same columns.
 */
#include "core/LogLines.h"

#include "core/LogPad.h"
#include "core/Settings.h"
#include "core/stools.h"
#include "framework/DateTimeText.h"

using namespace Qt::StringLiterals;

namespace LogLines {

namespace {

    QString host30(const QString& host)
    {
        return PadTo30(OneLineText(host));
    }

    QString state(const QString& text)
    {
        return OneLineText(text);
    }

    // NoBrackets("[" + process + "]") when llProcess and useAdvApi are on.
    QString processPart(const SettingsValues& settings, const QString& process)
    {
        // Both switches must be on here, unlike in rule(), which checks only llProcess; with
        // either one off the part is empty and the line ends after the state column.
        if (!settings.llProcess || !settings.useAdvApi)
            return {};
        return NoBrackets(u'[' + OneLineText(process) + u']');
    }

    QString withTime(const SettingsValues& settings, const QString& text, const QDateTime& now)
    {
        // With llTimestamp on, the text comes back bare; with it off, " [" + date and time + "]"
        // is appended.
        if (settings.llTimestamp)
            return text;
        return text % u" ["_s % DateTimeText::dateTime(now) % u']';
    }

} // namespace

QString ports(const SettingsValues& settings, int localPort, int remotePort)
{
    if (!settings.llPorts)
        return {};
    // Example: ports 8080 and 443 give "<8080/443>", 10 characters, padded with three blanks to
    // 13; with llPorts off the state column follows the host column directly.
    return PadTo13(u'<' % QString::number(localPort) % u'/' % QString::number(remotePort) % u'>');
}

QString snapshot(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& stateText, const QString& process)
{
    return u"*   "_s % host30(host) % ports(settings, localPort, remotePort)
        % PadTo14(u'(' % state(stateText) % u')') % processPart(settings, process);
}

QString snapshot(const SettingsValues& settings, const TConnection& row)
{
    // Passes a table row's host, ports, state text and process name to the field-by-field
    // overload, so both give the same layout.
    return snapshot(
        settings, row.RemoteHost, row.LocalPort, row.RemotePort, row.StateText(), row.ProcessName);
}

QString newConnection(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& stateText, const QString& process)
{
    return u"New   : "_s % host30(host) % ports(settings, localPort, remotePort)
        % PadTo14(u'(' % state(stateText) % u')') % processPart(settings, process);
}

QString change(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& oldState, const QString& newState, const QString& process)
{
    // The old and new states share one 27-column field: "(SYN_SENT->ESTABLISHED)" is 23 characters
    // and gets four blanks, while a longer pair pushes the process part right.
    return u"Change: "_s % host30(host) % ports(settings, localPort, remotePort)
        % PadTo27(u'(' % state(oldState) % u"->"_s % state(newState) % u')') % processPart(settings, process);
}

QString closed(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& process)
{
    QString line = u"Closed: "_s % host30(host) % ports(settings, localPort, remotePort);
    if (settings.llProcess && settings.useAdvApi)
        // 13 blanks, then the bracketed name with one blank before it. The blank stays outside the
        // bracket removal, so a name that comes in brackets ("[kernel]") is not doubled on one side.
        line += QString(14, u' ') + NoBrackets(u'[' + OneLineText(process) + u']');
    return line;
}

QString kill(const QString& address, bool failed)
{
    // The address is padded to 30 like the host column of the other lines, so " (Failed)" starts
    // at the 39th character when the address fits.
    return u"Kill  : "_s % host30(address) % (failed ? u" (Failed)"_s : QString());
}

QString rule(const SettingsValues& settings, int ruleNumber, const QString& host, int localPort,
    int remotePort, const QString& process)
{
    // "Rule1" to "Rule9" are 5 characters and gain one blank, giving "Rule1 : "; "Rule10" fills
    // the 6 columns exactly, and from "Rule100" on the host column shifts right.
    QString line = PadTo6(u"Rule"_s + QString::number(ruleNumber)) % u": "_s % host30(host)
        % ports(settings, localPort, remotePort);
    if (settings.llProcess)
        line += PadTo14(QString()) + NoBrackets(u'[' + OneLineText(process) + u']');
    return line;
}

QString serverGet(const QString& clientAddress)
{
    return u"Server: GET from "_s + OneLineText(clientAddress);
}

QString serverBadLogin()
{
    return u"Server: BAD LOGIN, ACCESS DENIED"_s;
}

QString serverAuthorizedLogin()
{
    return u"Server: Authorized Login"_s;
}

QString started(const SettingsValues& settings, const QDateTime& now)
{
    return withTime(settings, u"Started Recording"_s, now);
}

QString shutdown(const SettingsValues& settings, const QDateTime& now)
{
    return withTime(settings, u"Quorvel shutdown"_s, now);
}

} // namespace LogLines
