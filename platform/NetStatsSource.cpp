/*
 * Reads the kernel's network counters from files under the proc and sys roots, from getifaddrs and
 * from routing netlink, and hands the text to the NetStats parsers. Whole files go through readAt,
 * which grows a buffer, retries on EINTR and stops at 16 MiB. Interface attributes are read with
 * readSmall into stack buffers, opened relative to one Dir descriptor of the interface's
 * directory. readByteCounters keeps <proc>/net/dev open in a KeptDev across calls and reads only
 * as far as the wanted line, so that descriptor and buffer are state shared by every call on one
 * Source. queueLength dumps the queueing disciplines over netlink and keeps the first root length
 * parseRootQdiscLength finds.
 */
#include "platform/NetStats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/gen_stats.h>
#include <linux/netlink.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "platform/LocalIdentity.h"
#include "platform/Netlink.h"

namespace NetStats {

namespace {

    // Reads a whole file with read() until its end, retrying on EINTR. Returns 0 or the errno.
    int readAt(int dirFd, const char* path, std::string& out, size_t limit = 16 << 20)
    {
        // Cleared first, so a failed open leaves `out` empty.
        out.clear();
        const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        int err = 0;
        size_t used = 0;
        // The buffer starts at 4096 bytes and doubles each time it fills, for example 4096, 8192,
        // 16384, until `limit` is reached and EFBIG ends the loop.
        out.resize(4096);
        for (;;) {
            if (used == out.size()) {
                if (out.size() >= limit) {
                    err = EFBIG;
                    break;
                }
                out.resize(out.size() * 2);
            }
            // Reads into the unused tail of the buffer; n == 0 marks the end of the file.
            const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            if (n == 0)
                break;
            used += size_t(n);
        }
        ::close(fd);
        // On any error the partial text is dropped, so callers see either the whole file or
        // nothing.
        out.resize(err == 0 ? used : 0);
        return err;
    }

    int readFile(const QString& path, std::string& out)
    {
        // AT_FDCWD makes openat resolve the path as open() would, relative to the working
        // directory.
        return readAt(AT_FDCWD, path.toLocal8Bit().constData(), out);
    }

    // A small sysfs attribute: one read() into a stack buffer, the trailing newline dropped.
    std::optional<std::string_view> readSmall(int dirFd, const char* name, char* buffer, size_t size)
    {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        // A single read: any text beyond `size` bytes is not seen.
        ssize_t n;
        do
            n = ::read(fd, buffer, size);
        while (n < 0 && errno == EINTR);
        ::close(fd);
        if (n < 0)
            return std::nullopt;
        // The view points into the caller's buffer and is valid only while that buffer lives.
        std::string_view text(buffer, size_t(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.remove_suffix(1);
        return text;
    }

    std::optional<Counter> readCounterAt(int dirFd, const char* name)
    {
        char buffer[64];
        const auto text = readSmall(dirFd, name, buffer, sizeof buffer);
        // For example "1500" gives magnitude 1500, and "-1" gives magnitude 1 with negative set.
        return text ? parseCounter(*text) : std::nullopt;
    }

    std::optional<quint64> readUnsignedAt(int dirFd, const char* name)
    {
        const auto counter = readCounterAt(dirFd, name);
        // A negative value, such as speed's -1, reads as missing.
        if (!counter || counter->negative)
            return std::nullopt;
        return counter->magnitude;
    }

    std::optional<unsigned> readHexAt(int dirFd, const char* name)
    {
        char buffer[64];
        auto text = readSmall(dirFd, name, buffer, sizeof buffer);
        if (!text)
            return std::nullopt;
        std::string_view t = *text;
        // An optional 0x prefix is dropped, and at most 8 digits are accepted so the value fits 32
        // bits. For example "0x1003" gives ((1·16+0)·16+0)·16+3 = 4099.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
            t.remove_prefix(2);
        if (t.empty() || t.size() > 8)
            return std::nullopt;
        unsigned value = 0;
        for (const char c : t) {
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                return std::nullopt;
            value = value << 4 | digit;
        }
        return value;
    }

    QString readTextAt(int dirFd, const char* name)
    {
        char buffer[256];
        const auto text = readSmall(dirFd, name, buffer, sizeof buffer);
        // An unreadable attribute gives an empty string, which InterfaceInfo treats as not set.
        return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
    }

    // Owns one directory descriptor so every attribute is opened relative to the same interface
    // directory; fd() is negative when the open failed. Copying is deleted so the descriptor is
    // closed once.
    class Dir final {
    public:
        explicit Dir(const QString& path)
            : m_fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        {
        }
        ~Dir()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Dir(const Dir&) = delete;
        Dir& operator=(const Dir&) = delete;
        int fd() const { return m_fd; }

    private:
        int m_fd;
    };

    // The header and the tcmsg are sent as one buffer, with nlmsg_len covering both.
    struct QdiscRequest {
        nlmsghdr header;
        tcmsg message;
    };

} // namespace

std::optional<quint32> parseRootQdiscLength(const nlmsghdr& message, int ifindex)
{
    // RTM_NEWQDISC (net/sched/sch_api.c, tc_fill_qdisc): a tcmsg, then attributes. The queue length
    // is in TCA_STATS2's nested TCA_STATS_QUEUE (struct gnet_stats_queue, qlen first), or in the
    // older TCA_STATS (struct tc_stats).
    if (message.nlmsg_type != RTM_NEWQDISC || message.nlmsg_len < NLMSG_LENGTH(sizeof(tcmsg)))
        return std::nullopt;
    // Safe to read only because the length check above guarantees a whole tcmsg.
    const auto* tc = static_cast<const tcmsg*>(NLMSG_DATA(&message));
    // Messages for another interface or for a child discipline are skipped, so only the root
    // discipline of `ifindex` counts.
    if (tc->tcm_ifindex != ifindex || tc->tcm_parent != TC_H_ROOT)
        return std::nullopt;
    std::optional<quint32> legacy;
    // `left` counts the attribute bytes after the tcmsg; RTA_OK stops the walk at an attribute
    // that does not fit in it.
    int left = int(message.nlmsg_len - NLMSG_LENGTH(sizeof(tcmsg)));
    for (auto* a
         = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(tc) + NLMSG_ALIGN(sizeof(tcmsg)));
         RTA_OK(a, left); a = RTA_NEXT(a, left)) {
        // TCA_STATS2 wins whatever the order: its queue length returns at once. TCA_STATS is only
        // remembered in `legacy` and returned when no nested queue was found.
        if (a->rta_type == TCA_STATS2) {
            int nestedLeft = int(RTA_PAYLOAD(a));
            for (auto* n = static_cast<const rtattr*>(RTA_DATA(a)); RTA_OK(n, nestedLeft);
                 n = RTA_NEXT(n, nestedLeft)) {
                if (n->rta_type == TCA_STATS_QUEUE && RTA_PAYLOAD(n) >= sizeof(gnet_stats_queue)) {
                    gnet_stats_queue queue;
                    // Copied rather than cast, so no alignment of the attribute payload is
                    // assumed.
                    std::memcpy(&queue, RTA_DATA(n), sizeof queue);
                    return queue.qlen;
                }
            }
        } else if (a->rta_type == TCA_STATS && RTA_PAYLOAD(a) >= sizeof(tc_stats)) {
            tc_stats stats;
            std::memcpy(&stats, RTA_DATA(a), sizeof stats);
            legacy = stats.qlen;
        }
    }
    return legacy;
}

Source::Source(QString procRoot, QString sysRoot)
    : m_procRoot(std::move(procRoot))
    , m_sysRoot(std::move(sysRoot))
{
}

bool Source::isSafeName(const QString& name)
{
    // IFNAMSIZ counts the terminating NUL, so at most IFNAMSIZ - 1 characters pass.
    if (name.isEmpty() || name.size() >= IFNAMSIZ || name == u"." || name == u"..")
        return false;
    // Rejecting '/', control characters below 0x20 and DEL keeps the name a single path component.
    for (const QChar c : name)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

int Source::readProtocols(ProtoTable& out) const
{
    // Cleared first, so a failed snmp read leaves an empty table.
    out.clear();
    std::string text;
    const int err = readFile(m_procRoot + u"/net/snmp", text);
    if (err != 0)
        return err;
    out.parse(std::move(text));
    std::string extended;
    // A netstat failure is ignored; the snmp sections stand alone.
    if (readFile(m_procRoot + u"/net/netstat", extended) == 0)
        out.parse(std::move(extended));
    return 0;
}

int Source::readInterfaces(std::vector<InterfaceCounters>& out) const
{
    out.clear();
    std::string text;
    if (const int err = readFile(m_procRoot + u"/net/dev", text); err != 0)
        return err;
    // EINVAL when the second heading line lacks its two '|' marks.
    return parseDev(text, out) ? 0 : EINVAL;
}

InterfaceInfo Source::readInterfaceInfo(const QString& name) const
{
    InterfaceInfo info;
    info.name = name;
    // Checked before any path is built from the name.
    if (!isSafeName(name))
        return info;
    const Dir dir(m_sysRoot + u"/class/net/" + name);
    if (dir.fd() < 0)
        return info;
    info.alias = readTextAt(dir.fd(), "ifalias");
    // Bounded so the cast to int cannot wrap; the same holds for mtu below it.
    if (const auto type = readUnsignedAt(dir.fd(), "type"); type && *type <= 0xffff)
        info.type = int(*type);
    if (const auto mtu = readUnsignedAt(dir.fd(), "mtu"); mtu && *mtu <= 0x7fffffff)
        info.mtu = int(*mtu);
    // "speed" is -1 or refused with EINVAL when the link has no speed (down, virtual).
    if (const auto speed = readCounterAt(dir.fd(), "speed");
        speed && !speed->negative && speed->magnitude <= quint64(INT64_MAX) / 1000000)
        info.speedMbps = qint64(speed->magnitude);
    info.flags = readHexAt(dir.fd(), "flags");
    info.operState = readTextAt(dir.fd(), "operstate");
    info.address = readTextAt(dir.fd(), "address");
    // A nested path resolved under the directory descriptor; it is nullopt where the file does not
    // exist.
    info.rxNoHandler = readUnsignedAt(dir.fd(), "statistics/rx_nohandler");
    // A virtual call, so a replacement Source answers here.
    info.queueLength = queueLength(name);
    return info;
}

InterfaceInfo Source::readInterfaceKind(const QString& name) const
{
    InterfaceInfo info;
    info.name = name;
    if (!isSafeName(name))
        return info;
    const Dir dir(m_sysRoot + u"/class/net/" + name);
    if (dir.fd() < 0)
        return info;
    if (const auto type = readUnsignedAt(dir.fd(), "type"); type && *type <= 0xffff)
        info.type = int(*type);
    info.flags = readHexAt(dir.fd(), "flags");
    return info;
}

namespace {

    // Whether text holds the whole line of interface `wanted` ("name:" at the start of a line, after
    // the blanks that right-align the names, up to its line feed).
    bool holdsLineOf(std::string_view text, std::string_view wanted)
    {
        // Each occurrence of `wanted` is tried. One inside a longer name is rejected: in "
        // veth0:" the match of "eth0:" is preceded by 'v', not by a blank, a line start or the
        // text start.
        for (size_t at = text.find(wanted); at != std::string_view::npos; at = text.find(wanted, at + 1)) {
            size_t start = at;
            while (start > 0 && text[start - 1] == ' ')
                --start;
            if (start == 0 || text[start - 1] == '\n')
                return text.find('\n', at) != std::string_view::npos;
        }
        return false;
    }

} // namespace

// The open descriptor and a buffer that only grows, kept between calls; the descriptor is closed
// when the Source goes.
struct Source::KeptDev {
    int fd = -1;
    std::string text;
    ~KeptDev()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Defined after KeptDev is complete, since unique_ptr's deleter needs the full type where the
// destructor is defined.
Source::~Source() = default;

std::optional<ByteCounters> Source::readByteCounters(const QString& name) const
{
    // /proc/net/dev follows the reading thread's network namespace, as the connection table does;
    // /sys/class/net shows the namespace sysfs was mounted in, which may be another one's.
    if (!isSafeName(name))
        return std::nullopt;
    // The lights read this several times a second, mostly after the processor had other work: the
    // file stays open and is read again from its start (procfs makes its text anew for a read from
    // offset 0), and only as far as the interface's line, which is one read where an open, reads
    // to the end and a close were four calls into the kernel.
    if (!m_dev)
        m_dev = std::make_unique<KeptDev>();
    KeptDev& dev = *m_dev;
    // This also reopens the file after a failed read closed it.
    if (dev.fd < 0)
        dev.fd = ::open((m_procRoot + u"/net/dev").toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (dev.fd < 0)
        return std::nullopt;
    // "eth0" becomes "eth0:", the form that starts the interface's line.
    const QByteArray wanted = name.toLocal8Bit() + ':';
    const std::string_view wantedView(wanted.constData(), size_t(wanted.size()));
    size_t used = 0;
    for (;;) {
        // At least 4096 free bytes are kept before each pread. The first growth is to 16384 bytes,
        // then the size doubles; at 16 MiB the call gives up.
        if (dev.text.size() - used < 4096) {
            if (dev.text.size() >= (16u << 20))
                return std::nullopt;
            dev.text.resize(std::max<size_t>(dev.text.size() * 2, 16384));
        }
        // Each call starts again at offset 0 with used = 0, so bytes left over from an earlier,
        // longer read are never parsed.
        const ssize_t n = ::pread(dev.fd, dev.text.data() + used, dev.text.size() - used, off_t(used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(dev.fd); // opened again at the next call
            dev.fd = -1;
            return std::nullopt;
        }
        used += size_t(n);
        // The loop stops at the end of the file or once the wanted line is complete. parseDev then
        // sees the headings and the lines up to it.
        if (n == 0 || holdsLineOf(std::string_view(dev.text.data(), used), wantedView))
            break;
    }
    std::vector<InterfaceCounters> interfaces;
    if (!parseDev(std::string_view(dev.text.data(), used), interfaces))
        return std::nullopt;
    for (const InterfaceCounters& i : interfaces) {
        if (i.name != name)
            continue;
        // Both byte counts are needed; a heading lacking either gives nullopt.
        if (!i.rxBytes || !i.txBytes)
            return std::nullopt;
        return ByteCounters { *i.rxBytes, *i.txBytes };
    }
    return std::nullopt;
}

SocketCounts Source::readSocketCounts() const
{
    std::string text;
    if (readFile(m_procRoot + u"/net/sockstat", text) != 0)
        return {};
    return parseSockstat(text);
}

std::optional<QString> Source::defaultRouteInterface() const
{
    std::string text;
    if (readFile(m_procRoot + u"/net/route", text) != 0)
        return std::nullopt;
    // The route table's text is handed to LocalIdentity to pick the interface.
    return LocalIdentity::defaultRouteInterface(QByteArray::fromStdString(text));
}

std::optional<int> Source::routeCount() const
{
    std::string text;
    if (readFile(m_procRoot + u"/net/route", text) != 0)
        return std::nullopt;
    return countRoutes(text);
}

std::optional<int> Source::ipv4AddressCount() const
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    int count = 0;
    // Entries without an address are skipped, and an interface with several IPv4 addresses counts
    // once for each.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            ++count;
    ::freeifaddrs(list);
    return count;
}

std::optional<quint32> Source::queueLength(const QString& name) const
{
    if (!isSafeName(name))
        return std::nullopt;
    const int index = int(::if_nametoindex(name.toLocal8Bit().constData()));
    // if_nametoindex returns 0 for an unknown name.
    if (index <= 0)
        return std::nullopt;
    Netlink::Socket socket;
    if (socket.open(NETLINK_ROUTE) != 0)
        return std::nullopt;
    QdiscRequest r {};
    r.header.nlmsg_len = NLMSG_LENGTH(sizeof(tcmsg));
    r.header.nlmsg_type = RTM_GETQDISC;
    r.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    r.message.tcm_family = AF_UNSPEC;
    r.message.tcm_ifindex = index;
    std::optional<quint32> length;
    // The dump delivers every message; only the first non-empty result is kept.
    const Netlink::DumpStatus status = socket.dump(r.header, [&](const nlmsghdr& m) {
        if (!length)
            length = parseRootQdiscLength(m, index);
    });
    // A failed dump discards any length found before the error.
    return status.error == 0 ? length : std::nullopt;
}

} // namespace NetStats
