/*
 * Hands back copies of the tables held in its public fields, clearing owner details unless owners
 * are asked for; closeTcp logs each request, then fails with closeError or drops the matching row
 * from tcp, so a later readTcp no longer lists it.
 */
#include "tests/support/FakeNetTableSource.h"

#include <algorithm>
#include <cerrno>

namespace NetTables {

void FakeNetTableSource::readTcp(TcpTable& out, bool withOwners)
{
    ++tcpReads;
    out = tcp;
    if (!withOwners)
        for (TcpRow& r : out.rows) {
            r.pid = 0;
            r.ownerHidden = false;
        }
}

void FakeNetTableSource::readUdp(UdpTable& out, bool withOwners)
{
    out = udp;
    if (!withOwners)
        for (UdpRow& r : out.rows) {
            r.pid = 0;
            r.ownerHidden = false;
        }
}

CloseResult FakeNetTableSource::closeTcp(const TcpRow& row)
{
    // Logged before the error check, so failed closes also appear in closed.
    closed.push_back(row);
    if (closeError != 0)
        return { closeError };
    // Rows match on the four address and port fields only; pid and the row's other fields are not
    // compared.
    const auto same = [&row](const TcpRow& r) {
        return r.localAddr == row.localAddr && r.localPort == row.localPort && r.remoteAddr == row.remoteAddr
            && r.remotePort == row.remotePort;
    };
    // Only the first matching row is erased; a missing row gives ENOENT.
    const auto it = std::find_if(tcp.rows.begin(), tcp.rows.end(), same);
    if (it == tcp.rows.end())
        return { ENOENT };
    tcp.rows.erase(it);
    return {};
}

} // namespace NetTables
