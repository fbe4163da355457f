#pragma once

#include <vector>

#include "platform/NetTables.h"

namespace NetTables {

// A source that returns the tables given to it, for the tests and benchmarks of the code that reads
// the tables.
class FakeNetTableSource final : public NetTableSource {
public:
    void readTcp(TcpTable& out, bool withOwners) override;
    void readUdp(UdpTable& out, bool withOwners) override;
    CloseResult closeTcp(const TcpRow& row) override;
    bool hasAdvApi() const override { return advApi; }

    TcpTable tcp; // returned by readTcp (pids cleared when owners are not asked for)
    UdpTable udp; // returned by readUdp
    bool advApi = true;
    int closeError = 0; // errno closeTcp reports (0: success, the row leaves `tcp`)
    std::vector<TcpRow> closed; // every row closeTcp was asked to close
    int tcpReads = 0; // how many times readTcp was called
};

} // namespace NetTables
