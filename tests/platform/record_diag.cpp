// Records sock_diag dumps for the parser tests.
//
// Run as root: qrv_record_diag <output folder>. The tool moves into a fresh network namespace, so the
// dumps hold exactly the sockets it opens below, then writes tcp4.bin, tcp6.bin, udp4.bin and
// udp6.bin: each datagram the kernel sent, as a 32-bit length (host order) followed by its bytes,
// and copies the same tables as text from /proc/self/net to net/tcp, tcp6, udp and udp6.
// The sockets (all on fixed ports, see tests/platform/sockdiag_test.cpp):
//   TCP 127.0.0.1:40001 listening, with an accepted connection from 127.0.0.1:40101
//   TCP [::]:40002 listening (dual stack), with an accepted connection from 127.0.0.1:40102, which
//       the kernel keeps as an IPv4-mapped IPv6 socket
//   TCP [::1]:40003 listening, with a connection from [::1]:40103 (pure IPv6)
//   TCP 127.0.0.1:40104 -> 127.0.0.1:40001 closed first by this side: TIME_WAIT
//   UDP 127.0.0.1:40010, [::1]:40011 (pure IPv6), [::ffff:127.0.0.1]:40012 (mapped)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "qrv_record_diag: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void bringUpLoopback()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr {};
    std::strcpy(ifr.ifr_name, "lo");
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        fail("lo flags");
    ifr.ifr_flags |= IFF_UP;
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        fail("lo up");
    close(s);
}

sockaddr_in v4(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

sockaddr_in6 v6(const char* addr, uint16_t port)
{
    sockaddr_in6 a {};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, addr, &a.sin6_addr);
    return a;
}

template <class Addr> int boundSocket(int family, int type, const Addr& a)
{
    const int s = socket(family, type, 0);
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (s < 0 || bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        fail("bind");
    return s;
}

template <class Addr> void connectTo(int s, const Addr& a)
{
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        fail("connect");
}

void record(const std::string& file, int family, int protocol)
{
    const int nl = socket(AF_NETLINK, SOCK_RAW, NETLINK_SOCK_DIAG);
    if (nl < 0)
        fail("netlink");
    struct {
        nlmsghdr h;
        inet_diag_req_v2 r;
    } req {};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.h.nlmsg_seq = 7;
    req.r.sdiag_family = uint8_t(family);
    req.r.sdiag_protocol = uint8_t(protocol);
    req.r.idiag_states = ~0u;
    if (send(nl, &req, sizeof req, 0) != ssize_t(sizeof req))
        fail("send");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        fail(file.c_str());
    std::vector<char> buf(1 << 16);
    for (bool done = false; !done;) {
        const ssize_t n = recv(nl, buf.data(), buf.size(), 0);
        if (n <= 0)
            fail("recv");
        const uint32_t len = uint32_t(n);
        std::fwrite(&len, sizeof len, 1, out);
        std::fwrite(buf.data(), 1, size_t(n), out);
        for (size_t at = 0; at + sizeof(nlmsghdr) <= size_t(n);) {
            const auto* h = reinterpret_cast<const nlmsghdr*>(buf.data() + at);
            if (h->nlmsg_len < sizeof(nlmsghdr))
                break;
            done |= h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR;
            at += NLMSG_ALIGN(h->nlmsg_len);
        }
    }
    std::fclose(out);
    close(nl);
}

void copyProcTable(const std::string& dir, const char* name)
{
    const std::string from = std::string("/proc/self/net/") + name;
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen((dir + "/net/" + name).c_str(), "wb");
    if (!in || !out)
        fail(name);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        std::fwrite(buf, 1, n, out);
    std::fclose(in);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrv_record_diag <output folder>\n");
        return 2;
    }
    if (unshare(CLONE_NEWNET) != 0)
        fail("unshare (needs root)");
    bringUpLoopback();

    const int l1 = boundSocket(AF_INET, SOCK_STREAM, v4(40001));
    listen(l1, 8);
    const int c1 = boundSocket(AF_INET, SOCK_STREAM, v4(40101));
    connectTo(c1, v4(40001));
    const int a1 = accept(l1, nullptr, nullptr);

    const int l2 = socket(AF_INET6, SOCK_STREAM, 0);
    const int zero = 0;
    setsockopt(l2, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    const sockaddr_in6 any = v6("::", 40002);
    if (bind(l2, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        fail("bind [::]");
    listen(l2, 8);
    const int c2 = boundSocket(AF_INET, SOCK_STREAM, v4(40102));
    connectTo(c2, v4(40002));
    const int a2 = accept(l2, nullptr, nullptr);

    const int l3 = boundSocket(AF_INET6, SOCK_STREAM, v6("::1", 40003));
    listen(l3, 8);
    const int c3 = boundSocket(AF_INET6, SOCK_STREAM, v6("::1", 40103));
    connectTo(c3, v6("::1", 40003));
    const int a3 = accept(l3, nullptr, nullptr);

    const int c4 = boundSocket(AF_INET, SOCK_STREAM, v4(40104));
    connectTo(c4, v4(40001));
    const int a4 = accept(l1, nullptr, nullptr);
    close(c4); // active close: this side ends in TIME_WAIT once the peer closes too
    close(a4);
    usleep(200 * 1000);

    const int u1 = boundSocket(AF_INET, SOCK_DGRAM, v4(40010));
    const int u2 = boundSocket(AF_INET6, SOCK_DGRAM, v6("::1", 40011));
    const int u3 = boundSocket(AF_INET6, SOCK_DGRAM, v6("::ffff:127.0.0.1", 40012));

    const std::string dir = argv[1];
    record(dir + "/tcp4.bin", AF_INET, IPPROTO_TCP);
    record(dir + "/tcp6.bin", AF_INET6, IPPROTO_TCP);
    record(dir + "/udp4.bin", AF_INET, IPPROTO_UDP);
    record(dir + "/udp6.bin", AF_INET6, IPPROTO_UDP);
    mkdir((dir + "/net").c_str(), 0755);
    for (const char* name : { "tcp", "tcp6", "udp", "udp6" })
        copyProcTable(dir, name);
    for (const int fd : { l1, c1, a1, l2, c2, a2, l3, c3, a3, u1, u2, u3 })
        close(fd);
    return 0;
}
