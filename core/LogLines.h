#pragma once

#include <QDateTime>
#include <QString>

#include "core/Connection.h"

struct SettingsValues;

// The texts of the daily log's line kinds, aligned with the padding routines of core/LogPad.h.
// The lines that depend on the Logging settings (llPorts, llProcess, llTimestamp) and useAdvApi
// take the values to follow.
// Host, process and state texts are outside data: their control characters become blanks.
namespace LogLines {

// PadTo13("<" + local + "/" + remote + ">") when llPorts is on, else empty.
QString ports(const SettingsValues& settings, int localPort, int remotePort);

// "*   " line of a new file's snapshot.
QString snapshot(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& state, const QString& process);
QString snapshot(const SettingsValues& settings, const TConnection& row);
// "New   : " line.
QString newConnection(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& state, const QString& process);
// "Change: " line.
QString change(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& oldState, const QString& newState, const QString& process);
// "Closed: " line.
QString closed(const SettingsValues& settings, const QString& host, int localPort, int remotePort,
    const QString& process);
// "Kill  : " line; " (Failed)" when the close failed.
QString kill(const QString& address, bool failed);
// A rule's line: PadTo6("Rule" + n) + ": " + host ...; the process part needs only llProcess.
QString rule(const SettingsValues& settings, int ruleNumber, const QString& host, int localPort,
    int remotePort, const QString& process);
// The HTTP server's lines.
QString serverGet(const QString& clientAddress);
QString serverBadLogin();
QString serverAuthorizedLogin();
// "Started Recording" and "Quorvel shutdown", with the date and time when llTimestamp is off.
QString started(const SettingsValues& settings, const QDateTime& now);
QString shutdown(const SettingsValues& settings, const QDateTime& now);

} // namespace LogLines
