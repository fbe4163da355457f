// A rule closes a real loopback connection that the refresh found in the system tables.
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RulesFixture.h"
#include "core/ConnectionTable.h"
#include "platform/Processes.h"
#include "rules/RuleEngine.h"

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

int localPortOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

TEST_F(RulesTest, KillRuleAbortsALiveLoopbackConnection)
{
    if (!Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        GTEST_SKIP() << "closing connections needs CAP_NET_ADMIN";
    Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in any = loopback(0);
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listener.fd, 4), 0);
    const int lport = localPortOf(listener.fd);
    Fd client(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in to = loopback(quint16(lport));
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Fd server(::accept(listener.fd, nullptr, nullptr));
    ASSERT_GE(server.fd, 0);
    // A second connection that no rule names must survive.
    Fd bystander(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(::connect(bystander.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Fd bystanderPeer(::accept(listener.fd, nullptr, nullptr));
    const int clientPort = localPortOf(client.fd);

    Clock::resetClock(); // the refresh stamps rows with the real clock
    Settings.showlistens = false;
    RefreshConnections();
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = u"127.0.0.1"_s;
    rule->lportTrig = clientPort;
    rule->rportTrig = lport;
    rule->killConn = true;
    rule->enabled = true;
    RuleList.Add(std::move(rule));
    CheckRules();

    int killedRows = 0;
    for (const auto& row : ConnectionList) {
        if (row->RuleIcon == -1)
            continue;
        ++killedRows;
        EXPECT_EQ(row->LocalPort, clientPort);
        EXPECT_EQ(row->RuleIcon, 0) << "the kill failed";
    }
    EXPECT_EQ(killedRows, 1);
    EXPECT_TRUE(status.contains(u"Succesfully killed 127.0.0.1"_s)) << status.join(u'|').toStdString();

    pollfd p{server.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(server.fd, &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // The other connection is untouched.
    EXPECT_EQ(::send(bystander.fd, "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(::recv(bystanderPeer.fd, &byte, 1, 0), 1);
}

} // namespace
