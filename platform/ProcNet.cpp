#include "platform/ProcNet.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "platform/SockDiag.h"

// Implementation notes.
// Layout of net/tcp (net/ipv4/tcp_ipv4.c, get_tcp4_sock) and net/udp (net/ipv4/udp.c):
//   (1) sl: "%4d:"  (2) local "%08X:%04X"  (3) remote "%08X:%04X"  (4) st "%02X"
//   (5) tx_queue:rx_queue  (6) tr:tm->when  (7) retrnsmt  (8) uid  (9) timeout  (10) inode ...
// An address is the raw 32-bit word as stored (network order) printed as a host number, so parsing
// the hex gives back the network-order word on this machine. Ports are printed in host order.
// The tcp6/udp6 tables print the four raw words of the IPv6 address the same way.

namespace ProcNet {

namespace {

    struct Cursor {
        const char* p;
        const char* end;

        void skipBlanks()
        {
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
        }
        void skipField()
        {
            skipBlanks();
            while (p < end && *p != ' ' && *p != '\t')
                ++p;
        }
        // Exactly `digits` hex digits.
        bool hex(int digits, uint32_t& value)
        {
            if (end - p < digits)
                return false;
            uint32_t v = 0;
            for (int i = 0; i < digits; ++i) {
                const char c = *p++;
                uint32_t d;
                if (c >= '0' && c <= '9')
                    d = uint32_t(c - '0');
                else if (c >= 'A' && c <= 'F')
                    d = uint32_t(c - 'A' + 10);
                else if (c >= 'a' && c <= 'f')
                    d = uint32_t(c - 'a' + 10);
                else
                    return false;
                v = (v << 4) | d;
            }
            value = v;
            return true;
        }
        bool expect(char c)
        {
            if (p >= end || *p != c)
                return false;
            ++p;
            return true;
        }
        bool decimal(uint64_t& value)
        {
            skipBlanks();
            if (p >= end || *p < '0' || *p > '9')
                return false;
            uint64_t v = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                const uint64_t next = v * 10 + uint64_t(*p - '0');
                if (next / 10 != v)
                    return false; // overflow
                v = next;
                ++p;
            }
            value = v;
            return true;
        }
    };

    // An address field: 8 hex digits (IPv4) or 32 (IPv6), then ":" and 4 hex digits of the port.
    // Gives the IPv4 address in network order; false for a pure IPv6 address.
    bool endpoint(Cursor& c, uint32_t& addr, uint16_t& port, bool& mapped, bool& zero)
    {
        c.skipBlanks();
        const char* start = c.p;
        while (c.p < c.end && *c.p != ':')
            ++c.p;
        const long digits = c.p - start;
        c.p = start;
        uint32_t words[4] = {};
        if (digits == 8) {
            if (!c.hex(8, words[0]))
                return false;
            addr = words[0];
            mapped = false;
            zero = addr == 0;
        } else if (digits == 32) {
            for (uint32_t& w : words)
                if (!c.hex(8, w))
                    return false;
            zero = (words[0] | words[1] | words[2] | words[3]) == 0;
            mapped = words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff);
            addr = words[3];
        } else {
            return false;
        }
        uint32_t p = 0;
        if (!c.expect(':') || !c.hex(4, p))
            return false;
        port = htons(uint16_t(p));
        return true;
    }

    // Reads fields (1) to (4) and (10) of a line. `six` is true for a 32-digit address.
    struct LineFields {
        uint32_t local = 0;
        uint32_t remote = 0;
        uint16_t localPort = 0;
        uint16_t remotePort = 0;
        uint32_t state = 0;
        uint64_t inode = 0;
        bool mapped = false;
    };

    bool parseLine(std::string_view line, LineFields& f)
    {
        Cursor c { line.data(), line.data() + line.size() };
        c.skipField(); // (1) sl
        bool localMapped = false;
        bool localZero = false;
        bool remoteMapped = false;
        bool remoteZero = false;
        const char* afterSl = c.p;
        if (!endpoint(c, f.local, f.localPort, localMapped, localZero))
            return false;
        const bool six = (c.p - afterSl) > 20;
        if (!endpoint(c, f.remote, f.remotePort, remoteMapped, remoteZero))
            return false;
        if (six) {
            // An IPv6 socket counts only when it is IPv4-mapped (a listener's remote side is all zero).
            if (!localMapped || !(remoteMapped || remoteZero))
                return false;
            if (remoteZero)
                f.remote = 0;
        }
        f.mapped = six;
        c.skipBlanks();
        if (!c.hex(2, f.state))
            return false;
        for (int i = 0; i < 5; ++i) // (5) to (9)
            c.skipField();
        return c.decimal(f.inode);
    }

    template <class Row, class Parse>
    int readFile(const QString& procRoot, const char* name, std::vector<Row>& out, std::vector<char>& buffer,
        Parse parse)
    {
        const QByteArray path = QFile::encodeName(procRoot) + "/net/" + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        if (buffer.size() < 64 * 1024)
            buffer.resize(64 * 1024);
        size_t filled = 0;
        bool heading = true;
        int err = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            filled += size_t(n);
            const char* p = buffer.data();
            const char* end = p + filled;
            for (;;) {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                if (!nl) {
                    if (n == 0 && p < end)
                        nl = end; // a last line without a line break
                    else
                        break;
                }
                if (heading)
                    heading = false;
                else {
                    Row row;
                    if (parse(std::string_view(p, size_t(nl - p)), row))
                        out.push_back(row);
                }
                p = nl < end ? nl + 1 : end;
            }
            const size_t rest = size_t(end - p);
            std::memmove(buffer.data(), p, rest);
            filled = rest;
            if (n == 0)
                break;
            if (filled == buffer.size())
                buffer.resize(buffer.size() * 2); // a line longer than the buffer
        }
        ::close(fd);
        return err;
    }

} // namespace

bool parseTcpLine(std::string_view line, NetTables::TcpRow& row)
{
    LineFields f;
    if (!parseLine(line, f))
        return false;
    const quint32 state = SockDiag::mapTcpState(f.state);
    if (state == 0)
        return false;
    row = {};
    row.state = state;
    row.localAddr = f.local;
    row.remoteAddr = f.remote;
    row.localPort = f.localPort;
    row.remotePort = f.remotePort;
    row.inode = f.inode;
    row.mapped = f.mapped;
    return true;
}

bool parseUdpLine(std::string_view line, NetTables::UdpRow& row)
{
    LineFields f;
    if (!parseLine(line, f))
        return false;
    row = {};
    row.localAddr = f.local;
    row.localPort = f.localPort;
    row.inode = f.inode;
    row.mapped = f.mapped;
    return true;
}

int readTcpFile(
    const QString& procRoot, const char* name, std::vector<NetTables::TcpRow>& out, std::vector<char>& buffer)
{
    return readFile(procRoot, name, out, buffer, parseTcpLine);
}

int readUdpFile(
    const QString& procRoot, const char* name, std::vector<NetTables::UdpRow>& out, std::vector<char>& buffer)
{
    return readFile(procRoot, name, out, buffer, parseUdpLine);
}

} // namespace ProcNet
