// Real writes of the tuner's values and of an interface MTU, each inside a network namespace the
// test makes for itself. The parent checks afterwards that the machine's own values are untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include "platform/Capabilities.h"
#include "platform/NetLinks.h"
#include "platform/Netlink.h"
#include "platform/Sysctl.h"
#include "tests/support/CiSkips.h"
#include "tests/tuner/NetnsChild.h"
#include "tuner/NicList.h"
#include "tuner/TcpipValues.h"

using namespace TcpipValues;

namespace {

// Reads the raw text of a net.ipv4 sysctl from the real /proc. A missing or unreadable file gives
// an empty array, so comparisons still run. In a namespace child this shows that namespace's
// values, because /proc/sys/net follows the reader's network namespace.
QByteArray procValue(const char* name)
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The machine's own values that no test may change: compared before and after each test.
struct HostState {
    // These initialisers capture the host's values when the fixture is built in the parent, before
    // runInNetns forks any child.
    QByteArray ttl = procValue("ip_default_ttl");
    QByteArray rmem = procValue("tcp_rmem");
    QByteArray timestamps = procValue("tcp_timestamps");
    // Holds each interface's name with its MTU, with -1 for one that reports none. The order is
    // the order list returns them in.
    std::vector<std::pair<QString, int>> mtus;
    HostState()
    {
        NetLinks::LinuxLinkTable table;
        std::vector<NetLinks::LinkInfo> links;
        // The list's error is ignored. A failed list leaves mtus empty, and two empty lists
        // compare equal.
        table.list(links);
        for (const auto& l : links)
            mtus.emplace_back(l.name, l.mtu.value_or(-1));
    }
    bool operator==(const HostState& o) const
    {
        return ttl == o.ttl && rmem == o.rmem && timestamps == o.timestamps && mtus == o.mtus;
    }
};

class NetnsTest : public ::testing::Test {
protected:
    // Builds a fresh HostState after the test and compares it with the one taken when the fixture
    // was made, so any sysctl or MTU write that escaped the namespace fails the test here.
    void TearDown() override { EXPECT_TRUE(HostState() == m_host) << "the machine's own values changed"; }
    HostState m_host;
};

// Appends an attribute to a message built in `buf`; returns it for nesting.
rtattr* addAttr(std::vector<char>& buf, unsigned short type, const void* data, size_t len)
{
    // Each attribute starts on the netlink alignment boundary. For "kst0" plus its NUL (5 bytes),
    // RTA_LENGTH gives 4+5=9, which is stored in rta_len, and RTA_SPACE reserves 12, so the next
    // attribute stays aligned.
    const size_t at = NLMSG_ALIGN(buf.size());
    buf.resize(at + RTA_SPACE(len));
    // The returned pointer points into buf and is invalidated by the next resize. That is why
    // createVethPair keeps offsets for its nests rather than pointers.
    auto* a = reinterpret_cast<rtattr*>(buf.data() + at);
    a->rta_type = type;
    a->rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
    if (len)
        std::memcpy(RTA_DATA(a), data, len);
    return a;
}

// Closes a nested attribute opened at offset `at`.
void endNest(std::vector<char>& buf, size_t at)
{
    // A nest's length covers everything appended since it opened. It must close after its last
    // inner attribute, and inner nests must close before outer ones.
    reinterpret_cast<rtattr*>(buf.data() + at)->rta_len = static_cast<unsigned short>(buf.size() - at);
}

// Creates a veth pair through RTM_NEWLINK (kind "veth", the peer in VETH_INFO_PEER).
int createVethPair(const char* name, const char* peer)
{
    // Starts with room for the netlink header and a zero-filled ifinfomsg, which the request sends
    // with every field left at zero.
    std::vector<char> buf(NLMSG_LENGTH(sizeof(ifinfomsg)));
    addAttr(buf, IFLA_IFNAME, name, std::strlen(name) + 1);
    const size_t linkinfo = NLMSG_ALIGN(buf.size());
    addAttr(buf, IFLA_LINKINFO, nullptr, 0);
    // The kind string is sent with its terminating NUL, hence 5 bytes.
    addAttr(buf, IFLA_INFO_KIND, "veth", 5);
    const size_t data = NLMSG_ALIGN(buf.size());
    addAttr(buf, IFLA_INFO_DATA, nullptr, 0);
    const size_t peerAt = NLMSG_ALIGN(buf.size());
    addAttr(buf, VETH_INFO_PEER, nullptr, 0);
    // The peer's payload starts with its own ifinfomsg, zero-filled like the first, before the
    // peer's name attribute.
    buf.resize(buf.size() + sizeof(ifinfomsg));
    addAttr(buf, IFLA_IFNAME, peer, std::strlen(peer) + 1);
    // Nests close innermost first: peer, then info data, then link info.
    endNest(buf, peerAt);
    endNest(buf, data);
    endNest(buf, linkinfo);
    auto* h = reinterpret_cast<nlmsghdr*>(buf.data());
    // nlmsg_len is set only after the last resize, when both the header pointer and the total size
    // are final.
    h->nlmsg_len = uint32_t(buf.size());
    h->nlmsg_type = RTM_NEWLINK;
    // NLM_F_EXCL makes the request fail if a link of that name already exists, instead of changing
    // it.
    h->nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL;
    Netlink::Socket socket;
    if (const int err = socket.open(NETLINK_ROUTE); err != 0)
        return err;
    // The request's result goes back unchanged; the test reads it as an errno value.
    return socket.request(*h);
}

} // namespace

TEST_F(NetnsTest, ReadValuesMatchTheKernel)
{
    // runInNetns' result is not needed: when it returns false the test has already been marked
    // skipped.
    runInNetns([] {
        // The tuner and procValue read the same namespace, so they must agree whatever values the
        // kernel starts with.
        const Snapshot s = read(SysctlTree());
        const std::pair<Knob, const char*> knobs[] = {
            { TcpReordering, "tcp_reordering" },
            { IpDefaultTtl, "ip_default_ttl" },
            { TcpWindowScaling, "tcp_window_scaling" },
            { TcpTimestamps, "tcp_timestamps" },
            { TcpSack, "tcp_sack" },
            { IpNoPmtuDisc, "ip_no_pmtu_disc" },
            { TcpMtuProbing, "tcp_mtu_probing" },
        };
        for (const auto& [knob, file] : knobs) {
            // The ASSERT leaves the lambda at the first absent value, so a missing reading is
            // never compared.
            ASSERT_TRUE(s[knob].present) << file;
            EXPECT_EQ(s[knob].v[0], procValue(file).trimmed().toLongLong()) << file;
        }
        // simplified turns tabs and the trailing newline into single spaces, so
        // "4096\t131072\t6291456\n" splits into exactly three numbers.
        const QList<QByteArray> rmem = procValue("tcp_rmem").simplified().split(' ');
        ASSERT_EQ(rmem.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s[TcpRmem].v[size_t(i)], rmem[i].toLongLong());
    });
}

TEST_F(NetnsTest, ApplyPresetReadBackAndRestore)
{
    runInNetns([] {
        const SysctlTree tree;
        const Snapshot original = read(tree);
        TuningValues before;
        toTuning(original, before);

        TuningValues preset = tuningPresets()[0].values; // DirecPC 1-Way: no window scaling, no time stamps
        preset.DefaultTTL = 100;
        preset.EnablePMTUBHDetect = 1;
        const Plan p = plan(original, preset);
        ASSERT_TRUE(p.refused.isEmpty()) << p.refused.join(u'\n').toStdString();
        ASSERT_FALSE(p.writes.empty());
        for (const WriteResult& r : apply(tree, p))
            EXPECT_EQ(r.error, 0) << knobName(r.knob).toStdString() << ": " << std::strerror(r.error);

        TuningValues after;
        // MTU is not a sysctl and read back never fills it. Copying it from the preset lets the
        // whole struct compare equal.
        after.MTU = preset.MTU;
        toTuning(read(tree), after);
        EXPECT_EQ(after, preset);
        EXPECT_EQ(procValue("ip_default_ttl"), QByteArray("100\n"));
        // Only the middle rmem number follows the window size. The first number stays the
        // namespace's own, so the expected prefix is built from the value read at the start.
        EXPECT_TRUE(procValue("tcp_rmem")
                        .simplified()
                        .startsWith(QByteArray(QByteArray::number(original[TcpRmem].v[0]) + " 64000 ")));

        // The original settings brought back.
        before.MTU = 0;
        // Plans from the current readings back to the values read at the start, then checks every
        // one of the KnobCount knobs, not only those the preset touched.
        for (const WriteResult& r : apply(tree, plan(read(tree), before)))
            EXPECT_EQ(r.error, 0) << knobName(r.knob).toStdString();
        const Snapshot restored = read(tree);
        for (int k = 0; k < KnobCount; ++k)
            EXPECT_EQ(restored.knobs[size_t(k)].v, original.knobs[size_t(k)].v)
                << knobName(Knob(k)).toStdString();
    });
}

TEST_F(NetnsTest, VethMtuSetReadBackAndRefused)
{
    runInNetns([] {
        // The namespace is new, so no earlier run can have left these names behind for NLM_F_EXCL
        // to refuse.
        const int made = createVethPair("kst0", "kst1");
        // Only EOPNOTSUPP falls back to loopback-only checks; any other failure stops the test.
        if (made == EOPNOTSUPP) {
            std::printf("veth is not available in this kernel; MTU checks on loopback only\n");
        } else {
            ASSERT_EQ(made, 0) << std::strerror(made);
        }
        NetLinks::LinuxLinkTable links;
        QStringList trace;
        TNicList nics(links, SysctlTree(), [&](const QString& l) { trace << l; });
        const QStringList listed = nics.FindNICS_Linux();
        ASSERT_FALSE(listed.isEmpty());
        // Loopback comes last whatever its index.
        EXPECT_EQ(listed.last(), QStringLiteral("lo"));
        if (made != 0)
            return;
        EXPECT_TRUE(listed.first().startsWith(QStringLiteral("kst"))); // the peer may come first
        EXPECT_TRUE(listed.contains(QStringLiteral("kst0")));
        EXPECT_TRUE(listed.contains(QStringLiteral("kst1")));
        const QString name = QStringLiteral("kst0");
        // The test expects a new veth to start at an MTU of 1500.
        EXPECT_EQ(nics.GetMTU(name), std::optional<QString>(QStringLiteral("1500")));

        // An empty string means the MTU was set; on failure SetMTU returns a message.
        EXPECT_EQ(nics.SetMTU(name, 1400), QString());
        // Read back through the link table rather than the tuner, to see the kernel's value.
        EXPECT_EQ(links.find(name)->mtu, 1400);
        EXPECT_EQ(nics.GetMTU(name), std::optional<QString>(QStringLiteral("1400")));

        // Refused before the kernel is asked: IPv4 stays on the interface.
        const QString low = nics.SetMTU(name, 67);
        // The range named is 68..65535, the limits a veth reports (as in the recorded dump), not
        // the fake table's 68..9000.
        EXPECT_TRUE(low.contains(QStringLiteral("68..65535"))) << low.toStdString();
        const QString high = nics.SetMTU(name, 70000);
        EXPECT_TRUE(high.contains(QStringLiteral("68..65535"))) << high.toStdString();
        // Neither refused value reached the kernel: the MTU is still 1400.
        EXPECT_EQ(links.find(name)->mtu, 1400);
        // The interface's conf directory is how IPv4 on it is seen, so its presence shows IPv4
        // stayed.
        EXPECT_TRUE(SysctlTree().isDirectory(
            QStringList { QStringLiteral("net"), QStringLiteral("ipv4"), QStringLiteral("conf"), name }));
    });
}

TEST_F(NetnsTest, WithoutRightsEveryValueIsRefusedByName)
{
    runInNetns([] {
        // Give up root: no CAP_NET_ADMIN from here on. In a user namespace of one mapped user
        // there is no other user to become, and its root may always write its own sysctls.
        if (::geteuid() != 0 || ::setresgid(65534, 65534, 65534) != 0
            || ::setresuid(65534, 65534, 65534) != 0)
            skipInNetnsChild(
                std::string("cannot become another user in the namespace: ") + std::strerror(errno));
        // Everything below depends on this: after becoming user 65534 the process must hold no
        // CAP_NET_ADMIN.
        EXPECT_FALSE(Capabilities::holds(Capabilities::Cap::NetAdmin));

        const SysctlTree tree;
        const Snapshot now = read(tree);
        TuningValues want;
        toTuning(now, want);
        // Planning needs readable values. A zero TTL would mean the read itself failed, since a
        // failed read shows 0.
        ASSERT_NE(want.DefaultTTL, 0) << "values stay readable without rights";
        // Each wanted value is the opposite of the current one, so the plan holds exactly two
        // writes whatever the namespace starts with; for example, a TTL of 64 becomes 100 and 100
        // becomes 101.
        want.DefaultTTL = want.DefaultTTL == 100 ? 101 : 100;
        want.SackOpts = want.SackOpts ? 0 : 1;
        const auto results = apply(tree, plan(now, want));
        ASSERT_EQ(results.size(), 2u);
        for (const WriteResult& r : results)
            EXPECT_TRUE(r.error == EACCES || r.error == EPERM)
                << knobName(r.knob).toStdString() << ": " << r.error;
        // The refused write left the TTL as it was read.
        EXPECT_EQ(read(tree)[IpDefaultTtl].v, now[IpDefaultTtl].v);

        NetLinks::LinuxLinkTable links;
        TNicList nics(links, tree, [](const QString&) {});
        // The card list must be built before SetMTU can find "lo" by name.
        nics.FindNICS_Linux();
        const QString refused = nics.SetMTU(QStringLiteral("lo"), 1500);
        // The message carries strerror's text for EPERM, the code for the refused MTU change.
        EXPECT_TRUE(refused.contains(QString::fromLocal8Bit(std::strerror(EPERM)))) << refused.toStdString();
    });
}

int main(int argc, char** argv)
{
    // No QCoreApplication: the namespace children are forked from a single-threaded process.
    ::testing::InitGoogleTest(&argc, argv);
    FailSkipsUnderCi();
    return RUN_ALL_TESTS();
}
