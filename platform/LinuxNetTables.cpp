#include "platform/NetTables.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include "platform/Netlink.h"
#include "platform/ProcNet.h"
#include "platform/SockDiag.h"
#include "platform/SocketOwners.h"

// Implementation notes.
// Each table is the AF_INET dump followed by the IPv4-mapped sockets of the AF_INET6 dump. The rows
// are then sorted by local address, local port, remote address and remote port (as numbers), the
// order the code above expects of a sorted table. Netlink refused (EPERM in a locked-down sandbox,
// EPROTONOSUPPORT without the diag modules) switches this source to the /proc/net files for good.
// Owners come from SocketOwners, which only walks /proc/<pid>/fd when an unknown inode shows up.

namespace NetTables {

namespace {

bool netlinkRefused(int error)
{
    return error == EPERM || error == EACCES || error == EPROTONOSUPPORT || error == EAFNOSUPPORT
        || error == ENOENT || error == EOPNOTSUPP;
}

bool tcpLess(const TcpRow& a, const TcpRow& b)
{
    const auto key = [](const TcpRow& r) {
        return std::tuple(ntohl(r.localAddr), ntohs(r.localPort), ntohl(r.remoteAddr), ntohs(r.remotePort));
    };
    return key(a) < key(b);
}

bool udpLess(const UdpRow& a, const UdpRow& b)
{
    return std::pair(ntohl(a.localAddr), ntohs(a.localPort)) < std::pair(ntohl(b.localAddr), ntohs(b.localPort));
}

class LinuxSource final : public NetTableSource {
public:
    explicit LinuxSource(const LinuxOptions& options)
        : m_options(options)
        , m_owners(options.procRoot)
        , m_useNetlink(options.useNetlink)
    {
    }

    void readTcp(TcpTable& out, bool withOwners) override
    {
        read(out, IPPROTO_TCP, withOwners, SockDiag::parseTcp, ProcNet::readTcpFile, "tcp", "tcp6");
        std::sort(out.rows.begin(), out.rows.end(), tcpLess);
    }

    void readUdp(UdpTable& out, bool withOwners) override
    {
        read(out, IPPROTO_UDP, withOwners, SockDiag::parseUdp, ProcNet::readUdpFile, "udp", "udp6");
        std::sort(out.rows.begin(), out.rows.end(), udpLess);
    }

    CloseResult closeTcp(const TcpRow& row) override;

    bool hasAdvApi() const override
    {
        // Owners are found when the /proc root can be listed.
        return ::access(QFile::encodeName(m_options.procRoot).constData(), R_OK | X_OK) == 0;
    }

private:
    template <class TableT, class Parse, class ReadFile>
    void read(TableT& out, int protocol, bool withOwners, Parse parse, ReadFile readFile, const char* name4,
              const char* name6);
    template <class TableT, class Parse>
    int dumpFamily(TableT& out, int family, int protocol, Parse parse);
    int ensureSocket();

    LinuxOptions m_options;
    SocketOwners m_owners;
    Netlink::Socket m_socket;
    bool m_useNetlink;
    std::vector<char> m_fileBuffer;
};

int LinuxSource::ensureSocket()
{
    if (m_socket.isOpen())
        return 0;
    return m_socket.open(NETLINK_SOCK_DIAG);
}

template <class TableT, class Parse>
int LinuxSource::dumpFamily(TableT& out, int family, int protocol, Parse parse)
{
    SockDiag::Request req;
    SockDiag::buildDump(req, family, protocol);
    typename decltype(out.rows)::value_type row;
    const Netlink::DumpStatus st = m_socket.dump(req.header(), [&](const nlmsghdr& m) {
        if (parse(m, row) == SockDiag::Parsed::Row)
            out.rows.push_back(row);
    });
    if (st.interrupted)
        out.interrupted = true;
    return st.error;
}

template <class TableT, class Parse, class ReadFile>
void LinuxSource::read(TableT& out, int protocol, bool withOwners, Parse parse, ReadFile readFile,
                       const char* name4, const char* name6)
{
    out.rows.clear();
    out.error = 0;
    out.interrupted = false;
    out.origin = Origin::None;
    int err = 0;
    if (m_useNetlink) {
        err = ensureSocket();
        if (err == 0) {
            err = dumpFamily(out, AF_INET, protocol, parse);
            // A kernel without IPv6 refuses the second dump: the IPv4 rows still stand.
            if (err == 0) {
                const int err6 = dumpFamily(out, AF_INET6, protocol, parse);
                if (err6 != 0 && err6 != ENOENT && err6 != EAFNOSUPPORT && err6 != EOPNOTSUPP)
                    err = err6;
            }
        }
        if (err == 0)
            out.origin = Origin::Netlink;
        else if (netlinkRefused(err)) {
            m_useNetlink = false;
            m_socket.close();
            out.rows.clear();
            out.interrupted = false;
        } else {
            // A transport failure (ENOBUFS, EBADMSG...): the socket may hold stale replies.
            m_socket.close();
        }
    }
    if (!m_useNetlink) {
        err = readFile(m_options.procRoot, name4, out.rows, m_fileBuffer);
        if (err == 0) {
            const int err6 = readFile(m_options.procRoot, name6, out.rows, m_fileBuffer);
            if (err6 != 0 && err6 != ENOENT)
                err = err6;
        }
        if (err == 0)
            out.origin = Origin::Proc;
    }
    if (err != 0) {
        out.rows.clear();
        out.error = err;
        return;
    }
    if (!withOwners)
        return;
    m_owners.begin();
    bool unknown = false;
    for (auto& r : out.rows) {
        r.pid = m_owners.lookup(r.inode);
        unknown |= r.pid == 0 && r.inode != 0;
    }
    if (unknown && m_owners.resolve())
        for (auto& r : out.rows)
            if (r.pid == 0 && r.inode != 0)
                r.pid = m_owners.lookup(r.inode);
    m_owners.end();
}

CloseResult LinuxSource::closeTcp(const TcpRow& row)
{
    // A listening socket is not a connection: closing one would stop a service.
    if (row.remoteAddr == 0 && row.remotePort == 0)
        return {EOPNOTSUPP};
    if (!m_useNetlink)
        return {EOPNOTSUPP};
    if (const int err = ensureSocket(); err != 0)
        return {err};
    TcpRow target = row;
    if (target.cookie == 0) {
        // The kernel's look-up by tuple falls back to a listener on the local port; fetch the exact
        // socket's cookie first so that only the connection itself can be destroyed.
        SockDiag::Request find;
        SockDiag::buildFind(find, row);
        TcpRow found;
        bool matched = false;
        const int err = m_socket.request(find.header(), [&](const nlmsghdr& m) {
            matched = SockDiag::parseTcp(m, found) == SockDiag::Parsed::Row && found.localAddr == row.localAddr
                && found.localPort == row.localPort && found.remoteAddr == row.remoteAddr
                && found.remotePort == row.remotePort && found.state != kTcpListen;
        });
        if (err != 0)
            return {err};
        if (!matched || found.cookie == 0)
            return {ENOENT};
        target.cookie = found.cookie;
    }
    SockDiag::Request destroy;
    SockDiag::buildDestroy(destroy, target);
    return {m_socket.request(destroy.header())};
}

} // namespace

std::unique_ptr<NetTableSource> makeLinuxSource(const LinuxOptions& options)
{
    return std::make_unique<LinuxSource>(options);
}

} // namespace NetTables
