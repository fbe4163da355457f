// Fuzzes the netlink dump walker and the sock_diag reply parsers: any buffer, as the kernel (or
// something posing as it) might send, walks and parses without a crash or an out-of-bounds read.
// The dump's sequence number and port id are taken from the first message, so the walker looks
// at every message of the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <linux/netlink.h>

#include "platform/Netlink.h"
#include "platform/SockDiag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The receive buffer is aligned for nlmsghdr, as the socket's own buffer is.
    std::vector<uint32_t> aligned((size + 3) / 4 + 1, 0);
    std::memcpy(aligned.data(), data, size);
    uint32_t seq = 0;
    uint32_t portId = 0;
    if (size >= sizeof(nlmsghdr)) {
        const auto* first = reinterpret_cast<const nlmsghdr*>(aligned.data());
        seq = first->nlmsg_seq;
        portId = first->nlmsg_pid;
    }
    int messages = 0;
    Netlink::DumpWalker walker(seq, portId, [&](const nlmsghdr& m) {
        ++messages;
        if (m.nlmsg_len < sizeof(nlmsghdr) || m.nlmsg_len > size)
            std::abort(); // the walker hands over whole messages only
        NetTables::TcpRow tcp;
        if (SockDiag::parseTcp(m, tcp) == SockDiag::Parsed::Row && tcp.state > 12)
            std::abort();
        NetTables::UdpRow udp;
        (void)SockDiag::parseUdp(m, udp);
    });
    walker.feed(aligned.data(), size);
    if (size_t(messages) > size / sizeof(nlmsghdr))
        std::abort();
    return 0;
}
