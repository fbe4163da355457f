#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct nlmsghdr;

// A small netlink transport: open, send, a checked dump loop and a single acknowledged request.
// It knows nothing of the messages it carries; the sock_diag request builder and parser sit above.
namespace Netlink {

// Outcome of a dump: `error` is 0 or a positive errno; `interrupted` says the kernel flagged
// NLM_F_DUMP_INTR (the table changed while it was dumped, rows may be missing or doubled).
struct DumpStatus {
    int error = 0;
    bool interrupted = false;
};

// Walks buffers of netlink messages belonging to one dump. Messages of another sequence number or
// port id are skipped. Used by the socket's dump loop and by tests that replay recorded dumps.
class DumpWalker final {
public:
    using Callback = std::function<void(const nlmsghdr& message)>;

    DumpWalker(uint32_t seq, uint32_t portId, Callback callback);

    // Processes one received buffer. Returns true while more buffers are expected; false once the
    // dump ended (NLMSG_DONE, NLMSG_ERROR, or a malformed buffer: see status()).
    bool feed(const void* data, size_t length);
    const DumpStatus& status() const { return m_status; }

private:
    uint32_t m_seq;
    uint32_t m_portId;
    Callback m_callback;
    DumpStatus m_status;
};

class Socket final {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Opens and binds a netlink socket of `protocol` (NETLINK_SOCK_DIAG). Returns 0 or the errno.
    int open(int protocol);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Sends a dump request (the header's seq and pid are set here) and calls `callback` for each
    // reply message until NLMSG_DONE. Cost: one recv per kernel batch (about 32 KiB) plus a peek.
    DumpStatus dump(nlmsghdr& request, const DumpWalker::Callback& callback);

    // Sends one request with NLM_F_ACK and waits for the kernel's answer. When `reply` is given, the
    // first non-error reply message is passed to it. Returns 0 or the errno the kernel reported.
    int request(nlmsghdr& request, const DumpWalker::Callback& reply = {});

private:
    int sendRequest(nlmsghdr& request);
    // Receives one datagram into m_buffer, growing it when the datagram is larger (MSG_PEEK|MSG_TRUNC).
    // Returns its length, or -errno.
    long receive();

    int m_fd = -1;
    uint32_t m_portId = 0;
    uint32_t m_seq = 0;
    std::vector<char> m_buffer;
};

} // namespace Netlink
