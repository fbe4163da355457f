#pragma once

#include <QDateTime>
#include <QString>

#include "core/Connection.h"

// The texts of the daily log's line kinds, aligned with the padding routines of core/LogPad.h.
// They read the Logging settings (llPorts, llProcess, llTimestamp) and useAdvApi at call time.
// Host, process and state texts are outside data: their control characters become blanks.
namespace LogLines {

// PadTo13("<" + local + "/" + remote + ">") when llPorts is on, else empty.
QString ports(int localPort, int remotePort);

// "*   " line of a new file's snapshot.
QString snapshot(
    const QString& host, int localPort, int remotePort, const QString& state, const QString& process);
QString snapshot(const TConnection& row);
// "New   : " line.
QString newConnection(
    const QString& host, int localPort, int remotePort, const QString& state, const QString& process);
// "Change: " line.
QString change(const QString& host, int localPort, int remotePort, const QString& oldState,
    const QString& newState, const QString& process);
// "Closed: " line.
QString closed(const QString& host, int localPort, int remotePort, const QString& process);
// "Kill  : " line; " (Failed)" when the close failed.
QString kill(const QString& address, bool failed);
// A rule's line: PadTo6("Rule" + n) + ": " + host ...; the process part needs only llProcess.
QString rule(int ruleNumber, const QString& host, int localPort, int remotePort, const QString& process);
// The HTTP server's lines.
QString serverGet(const QString& clientAddress);
QString serverBadLogin();
QString serverAuthorizedLogin();
// "Started Recording" and "Quorvel shutdown", with the date and time when llTimestamp is off.
QString started(const QDateTime& now);
QString shutdown(const QDateTime& now);

} // namespace LogLines
