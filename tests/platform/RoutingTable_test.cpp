// The routing table through the program's own query, in a private network namespace that the test
// makes, with a route the test adds. The test runs its own binary again inside the namespace, for
// the tests of RoutingTableInNamespaceChild below (not registered with CTest: see CHILD_TESTS).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "platform/ConsoleCommands.h"
#include "platform/RoutingTable.h"
#include "tests/support/PrivateNetwork.h"

using namespace Qt::StringLiterals;

namespace {

// Runs inside the namespace: $1 test program.
const QString kScript = uR"(
ip link add qrv0 type veth peer name qrv1 || exit 77
ip addr add 10.77.0.1/24 dev qrv0 || exit 77
ip link set qrv0 up || exit 77
ip link set qrv1 up || exit 77
ip route add 10.88.0.0/16 via 10.77.0.2 dev qrv0 || exit 77
exec "$1" --gtest_filter='RoutingTableInNamespaceChild.*'
)"_s;

QString runQuery(int timeoutMs, const QList<CommandRunner::Command>& commands = {})
{
    RoutingTableQuery query;
    QString text;
    bool done = false;
    QObject::connect(&query, &RoutingTableQuery::finished, [&](const QString& t) {
        text = t;
        done = true;
    });
    query.start(timeoutMs, commands);
    QDeadlineTimer deadline(15000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(done);
    return text;
}

} // namespace

TEST(RoutingTableInNamespace, ShowsARouteTheTestAdded)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s };
    child.script = kScript;
    child.arguments = { QCoreApplication::applicationFilePath() };
    child.timeoutMs = 60000;
    PrivateNetwork::expectChildTestsPass(child, 1);
}

TEST(RoutingTable, TimesOutAndTakesOutRouteTable)
{
    EXPECT_EQ(runQuery(200, { { u"sleep"_s, { u"20"_s }, {} } }), u"Operation timed out."_s);
    EXPECT_EQ(runQuery(5000, { { u"echo"_s, { u"IPv4 Route Table"_s }, {} } }), u"IPv4"_s);
    const QString missing = runQuery(5000, { { u"/nonexistent/ip"_s, { u"route"_s }, u"iproute2"_s } });
    EXPECT_TRUE(missing.startsWith(u"Could not start /nonexistent/ip: "_s)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(u"iproute2"_s));
}

// BEGIN: inside the namespace

TEST(RoutingTableInNamespaceChild, ShowsTheAddedRoute)
{
    const QString text = runQuery(RoutingTableQuery::kTimeoutMs);
    EXPECT_TRUE(text.contains(u"10.88.0.0/16 via 10.77.0.2 dev qrv0"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"10.77.0.0/24 dev qrv0"_s)) << text.toStdString();
    // Then the IPv6 table (when the kernel has IPv6), after a blank line.
    if (text.contains(u"fe80::"_s)) {
        EXPECT_TRUE(text.contains(u"\n\nfe80::/64 dev qrv"_s)) << text.toStdString();
    }
}
