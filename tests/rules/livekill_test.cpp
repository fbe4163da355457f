// A rule closes a real loopback connection that the refresh found in the system tables.
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RulesFixture.h"
#include "core/ConnectionTable.h"
#include "core/NameSource.h"
#include "platform/Processes.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/TestSettings.h"
#include "rules/RuleEngine.h"

namespace {

using namespace LiveSockets;

TEST_F(RulesTest, KillRuleAbortsALiveLoopbackConnection)
{
    // Without the privilege the kill cannot succeed, so the test is skipped instead of failing.
    if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        GTEST_SKIP() << "closing connections needs CAP_NET_ADMIN";
    Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    // Port 0 lets the kernel pick a free port, which localPort then reads back so the client can
    // connect to it.
    sockaddr_in any = loopback(0);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    const int lport = localPort(listener.get());
    Fd client(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in to = loopback(quint16(lport));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Fd server(::accept(listener.get(), nullptr, nullptr));
    ASSERT_GE(server.get(), 0);
    // A second connection that no rule names must survive.
    Fd bystander(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(::connect(bystander.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Fd bystanderPeer(::accept(listener.get(), nullptr, nullptr));
    const int clientPort = localPort(client.get());

    Clock::resetClock(); // the refresh stamps rows with the real clock
    TestSettings().showlistens = false;
    // The program's kill: the connection table's.
    AddressesOnly names;
    ConnectionTable table(Settings(), names, events);
    // Routing the rule engine's kill through the table makes the rule close the real socket
    // instead of a fake one.
    actions.KillConnection = [&](const TConnKey& key) { return table.KillConnection(key); };
    // The refresh must run before the rules are checked, so the table already holds rows for both
    // loopback connections.
    table.RefreshConnections();
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = u"127.0.0.1"_s;
    // Matching the client's local port and the listener's remote port picks out only the
    // client-side row, not the server's mirror row or the bystander.
    rule->lportTrig = clientPort;
    rule->rportTrig = lport;
    rule->killConn = true;
    rule->enabled = true;
    RuleList().Add(std::move(rule));
    CheckRules(table.list(), data(), Settings(), actions, events);

    int killedRows = 0;
    for (const auto& row : table.list()) {
        // A RuleIcon of -1 marks a row that no rule matched, and 0 marks a kill that succeeded.
        if (row->RuleIcon == -1)
            continue;
        ++killedRows;
        EXPECT_EQ(row->LocalPort, clientPort);
        EXPECT_EQ(row->RuleIcon, 0) << "the kill failed";
    }
    EXPECT_EQ(killedRows, 1);
    EXPECT_TRUE(status.contains(u"Successfully killed 127.0.0.1"_s)) << status.join(u'|').toStdString();

    // The abort resets the peer: the server end becomes readable within two seconds, and recv
    // fails with ECONNRESET.
    pollfd p { server.get(), POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(server.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // The other connection is untouched.
    EXPECT_EQ(::send(bystander.get(), "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(::recv(bystanderPeer.get(), &byte, 1, 0), 1);
}

} // namespace
