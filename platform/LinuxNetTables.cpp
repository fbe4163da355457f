#include "platform/NetTables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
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
// Each table is the AF_INET dump plus the IPv4-mapped sockets of the AF_INET6 dump (for TCP both come
// from one dump of all families where the kernel offers it, saving a second walk of its table). The rows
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

    // Sort keys: the local and the remote endpoint (address and port in host order, 48 bits each)
    // packed into 80 bits, so rows compare as two numbers, and the row's place in the read.
    struct SortKey {
        uint64_t high; // the local endpoint, then the remote endpoint's top 16 bits
        uint32_t low; // the remote endpoint's low 32 bits
        uint32_t index;
        bool operator<(const SortKey& o) const { return high != o.high ? high < o.high : low < o.low; }
        bool sameEndpoints(const SortKey& o) const { return high == o.high && low == o.low; }
    };
    static_assert(sizeof(SortKey) == 16);

    uint64_t endpointKey(uint32_t addr, uint16_t port)
    {
        return (uint64_t(ntohl(addr)) << 16) | ntohs(port);
    }

    SortKey packKey(uint64_t local, uint64_t remote, uint32_t i)
    {
        return { (local << 16) | (remote >> 32), uint32_t(remote), i };
    }

    SortKey keyOf(const TcpRow& r, uint32_t i)
    {
        return packKey(endpointKey(r.localAddr, r.localPort), endpointKey(r.remoteAddr, r.remotePort), i);
    }

    SortKey keyOf(const UdpRow& r, uint32_t i)
    {
        return packKey(endpointKey(r.localAddr, r.localPort), 0, i);
    }

    // The sorted order of one table, kept between reads.
    struct SortState {
        std::vector<SortKey> keys; // sorted; index = the row's position in the read
        std::vector<SortKey> lastRead; // the keys in the order the last read gave them
    };

    // Puts rows in the order of keys (row k becomes the one at keys[k].index) in place, one cycle of
    // the permutation at a time: no second table is kept.
    template <class Row> void permute(std::vector<Row>& rows, const std::vector<SortKey>& keys)
    {
        std::vector<bool> placed(rows.size(), false);
        for (size_t start = 0; start < rows.size(); ++start) {
            if (placed[start])
                continue;
            Row held = rows[start];
            size_t k = start;
            for (;;) {
                placed[k] = true;
                const size_t from = keys[k].index;
                if (from == start) {
                    rows[k] = held;
                    break;
                }
                rows[k] = rows[from];
                k = from;
            }
        }
    }

    // Sorts rows by local address, local port, remote address, remote port (as numbers). Sorting small
    // keys and moving each row once is about twice as fast as sorting the rows themselves.
    // The kernel walks its socket tables in the same order while no socket comes or goes, so when a
    // read gives the same endpoints in the same order as the last one, the last sorted order still
    // holds and the sort is skipped: the steady refresh of a large table pays only for the moves.
    template <class Row> void sortRows(std::vector<Row>& rows, SortState& state)
    {
        // A first read grows the buffer by doubling: what it did not fill goes (the next read
        // reserves from the count it leaves).
        if (rows.capacity() > rows.size() + rows.size() / 4 + 64)
            rows.shrink_to_fit();
        // Compared with the last read and written over it in one pass.
        bool sameOrder = state.keys.size() == rows.size() && state.lastRead.size() == rows.size();
        state.lastRead.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const SortKey k = keyOf(rows[i], uint32_t(i));
            sameOrder = sameOrder && k.sameEndpoints(state.lastRead[i]);
            state.lastRead[i] = k;
        }
        if (!sameOrder) {
            state.keys = state.lastRead;
            std::sort(state.keys.begin(), state.keys.end());
        }
        permute(rows, state.keys);
    }

    class LinuxSource final : public NetTableSource {
    public:
        explicit LinuxSource(const LinuxOptions& options)
            : m_options(options)
            , m_owners(options.procRoot)
            , m_useNetlink(options.useNetlink)
            , m_allFamilies(options.oneTcpDump)
        {
        }

        void readTcp(TcpTable& out, bool withOwners) override
        {
            read(out, IPPROTO_TCP, withOwners, SockDiag::parseTcp, ProcNet::readTcpFile, "tcp", "tcp6");
            sortRows(out.rows, m_tcpSort);
        }

        void readUdp(UdpTable& out, bool withOwners) override
        {
            read(out, IPPROTO_UDP, withOwners, SockDiag::parseUdp, ProcNet::readUdpFile, "udp", "udp6");
            sortRows(out.rows, m_udpSort);
        }

        CloseResult closeTcp(const TcpRow& row) override;

        bool hasAdvApi() const override
        {
            // Owners are found when the /proc root can be listed.
            return ::access(QFile::encodeName(m_options.procRoot).constData(), R_OK | X_OK) == 0;
        }

    private:
        template <class TableT, class Parse, class ReadFile>
        void read(TableT& out, int protocol, bool withOwners, Parse parse, ReadFile readFile,
            const char* name4, const char* name6);
        template <class TableT, class Parse>
        int dumpRequest(TableT& out, SockDiag::Request& req, Parse parse);
        template <class TableT, class Parse>
        int dumpNetlink(TableT& out, int protocol, Parse parse, const char* label6);
        bool ipv6InUse(const char* label);
        int ensureSocket();

        LinuxOptions m_options;
        SocketOwners m_owners;
        Netlink::Socket m_socket;
        bool m_useNetlink;
        bool m_allFamilies; // the one-walk TCP dump is wanted and works here
        std::vector<char> m_fileBuffer;
        SortState m_tcpSort;
        SortState m_udpSort;
    };

    int LinuxSource::ensureSocket()
    {
        if (m_socket.isOpen())
            return 0;
        return m_socket.open(NETLINK_SOCK_DIAG);
    }

    template <class TableT, class Parse>
    int LinuxSource::dumpRequest(TableT& out, SockDiag::Request& req, Parse parse)
    {
        typename decltype(out.rows)::value_type row;
        const Netlink::DumpStatus st = m_socket.dump(req.header(), [&](const nlmsghdr& m) {
            if (parse(m, row) == SockDiag::Parsed::Row)
                out.rows.push_back(row);
        });
        if (st.interrupted)
            out.interrupted = true;
        return st.error;
    }

    // True unless <proc>/net/sockstat6 says no IPv6 socket of `label` ("UDP6") exists. The kernel walks
    // its whole table for an IPv6 dump even when it holds no IPv6 socket, so an empty family is skipped.
    bool LinuxSource::ipv6InUse(const char* label)
    {
        char buf[1024];
        const QByteArray path = QFile::encodeName(m_options.procRoot) + "/net/sockstat6";
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n <= 0)
            return true;
        buf[n] = '\0';
        // Lines such as "UDP6: inuse 0".
        const size_t labelLen = std::strlen(label);
        for (const char* line = buf; line && *line;
             line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
            if (std::strncmp(line, label, labelLen) == 0 && std::strncmp(line + labelLen, ": inuse ", 8) == 0)
                return line[labelLen + 8] != '0' || (line[labelLen + 9] >= '0' && line[labelLen + 9] <= '9');
        }
        return true;
    }

    template <class TableT, class Parse>
    int LinuxSource::dumpNetlink(TableT& out, int protocol, Parse parse, const char* label6)
    {
        if (const int err = ensureSocket(); err != 0)
            return err;
        if (protocol == IPPROTO_TCP && m_allFamilies) {
            // One walk of the kernel's table for both families.
            SockDiag::Request req;
            SockDiag::buildTcpDumpAllFamilies(req);
            const int err = dumpRequest(out, req, parse);
            if (err == 0 || !(err == EINVAL || err == ENOENT || err == EOPNOTSUPP))
                return err;
            m_allFamilies = false; // not offered by this kernel: two dumps from now on
            out.rows.clear();
            out.interrupted = false;
        }
        SockDiag::Request req;
        SockDiag::buildDump(req, AF_INET, protocol);
        int err = dumpRequest(out, req, parse);
        // A kernel without IPv6 refuses the second dump: the IPv4 rows still stand.
        if (err == 0 && ipv6InUse(label6)) {
            SockDiag::buildDump(req, AF_INET6, protocol);
            const int err6 = dumpRequest(out, req, parse);
            if (err6 != 0 && err6 != ENOENT && err6 != EAFNOSUPPORT && err6 != EOPNOTSUPP)
                err = err6;
        }
        return err;
    }

    template <class TableT, class Parse, class ReadFile>
    void LinuxSource::read(TableT& out, int protocol, bool withOwners, Parse parse, ReadFile readFile,
        const char* name4, const char* name6)
    {
        // Room for the last read's rows and a little growth, so a steady refresh does not grow the
        // buffer, and one that shrank a lot gives its memory back (it is kept between refreshes).
        const size_t room = out.rows.size() + out.rows.size() / 8 + 64;
        out.rows.clear();
        if (out.rows.capacity() > 2 * room)
            out.rows.shrink_to_fit();
        out.rows.reserve(room);
        out.error = 0;
        out.interrupted = false;
        out.origin = Origin::None;
        int err = 0;
        if (m_useNetlink) {
            err = dumpNetlink(out, protocol, parse, protocol == IPPROTO_TCP ? "TCP6" : "UDP6");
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
        for (auto& r : out.rows)
            r.ownerHidden = r.pid == 0 && m_owners.ownerHidden(r.inode);
        m_owners.end();
    }

    CloseResult LinuxSource::closeTcp(const TcpRow& row)
    {
        // A listening socket is not a connection: closing one would stop a service.
        if (row.remoteAddr == 0 && row.remotePort == 0)
            return { EOPNOTSUPP };
        if (!m_useNetlink)
            return { EOPNOTSUPP };
        if (const int err = ensureSocket(); err != 0)
            return { err };
        TcpRow target = row;
        if (target.cookie == 0) {
            // The kernel's look-up by tuple falls back to a listener on the local port; fetch the exact
            // socket's cookie first so that only the connection itself can be destroyed.
            SockDiag::Request find;
            SockDiag::buildFind(find, row);
            TcpRow found;
            bool matched = false;
            const int err = m_socket.request(find.header(), [&](const nlmsghdr& m) {
                matched = SockDiag::parseTcp(m, found) == SockDiag::Parsed::Row
                    && found.localAddr == row.localAddr && found.localPort == row.localPort
                    && found.remoteAddr == row.remoteAddr && found.remotePort == row.remotePort
                    && found.state != kTcpListen;
            });
            if (err != 0)
                return { err };
            if (!matched || found.cookie == 0)
                return { ENOENT };
            target.cookie = found.cookie;
        }
        SockDiag::Request destroy;
        SockDiag::buildDestroy(destroy, target);
        return { m_socket.request(destroy.header()) };
    }

} // namespace

std::unique_ptr<NetTableSource> makeLinuxSource(const LinuxOptions& options)
{
    return std::make_unique<LinuxSource>(options);
}

QString errorText(int error)
{
    char buf[256];
    // GNU strerror_r returns the text (maybe not in buf).
    const char* text = strerror_r(error, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

} // namespace NetTables
