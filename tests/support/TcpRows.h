#pragma once

#include <QtEndian>

#include "platform/NetTables.h"

// A TCP table row for the tests that script the connection table: from 127.0.0.1:(40000+host) to
// <network>.<host>:remotePort, 10.0.0.<host> by default.
inline NetTables::TcpRow TestTcpRow(
    int host, int remotePort, quint32 network = 0x0A000000u, quint32 state = NetTables::kTcpEstablished)
{
    NetTables::TcpRow r;
    r.state = state;
    r.localAddr = qToBigEndian<quint32>(0x7F000001);
    r.localPort = qToBigEndian<quint16>(quint16(40000 + host));
    r.remoteAddr = qToBigEndian<quint32>(network + quint32(host));
    r.remotePort = qToBigEndian<quint16>(quint16(remotePort));
    return r;
}
