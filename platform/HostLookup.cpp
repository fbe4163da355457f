/*
 * Resolves a host name with getaddrinfo under a deadline and a cancel flag. resolve creates a
 * Shared block with an eventfd and starts a detached thread that runs runGetaddrinfo, stores the
 * Answer under the mutex, and writes to the eventfd. The caller waits on that eventfd through
 * NetWait::waitFor, then moves the answer out. A numeric host, a failed eventfd or a failed thread
 * start resolves on the calling thread instead. ipv4Of and textOf read back the sockaddr bytes
 * that resolve returns.
 */
#include "platform/HostLookup.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/CancelFlag.h"

namespace HostLookup {

namespace {

    struct Answer {
        int status = EAI_FAIL;
        std::vector<QByteArray> addresses;
    };

    // Passing the port as decimal text with AI_NUMERICSERV skips any service-name lookup. IPv4
    // asks for AF_INET and Any for AF_UNSPEC. Each kept sockaddr is copied whole into a QByteArray
    // before freeaddrinfo releases the list, and families other than IPv4 and IPv6 are dropped.
    Answer runGetaddrinfo(const QByteArray& host, quint16 port, Family family)
    {
        addrinfo hints {};
        hints.ai_family = family == Family::IPv4 ? AF_INET : AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        const QByteArray service = QByteArray::number(port);
        addrinfo* list = nullptr;
        Answer answer;
        answer.status = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
        if (answer.status != 0)
            return answer;
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
                answer.addresses.emplace_back(
                    reinterpret_cast<const char*>(entry->ai_addr), qsizetype(entry->ai_addrlen));
        }
        ::freeaddrinfo(list);
        return answer;
    }

    // What the resolving thread and the waiting caller share: whoever lets go last frees it.
    struct Shared {
        std::mutex mutex;
        Answer answer; // guarded by mutex
        // Closed by the destructor, so it stays open until both the thread and the caller have
        // dropped their shared_ptr.
        int doneFd = -1;
        ~Shared()
        {
            if (doneFd >= 0)
                ::close(doneFd);
        }
    };

    bool isNumeric(const QByteArray& host)
    {
        unsigned char buffer[sizeof(in6_addr)];
        return ::inet_pton(AF_INET, host.constData(), buffer) == 1
            || ::inet_pton(AF_INET6, host.constData(), buffer) == 1;
    }

    QString gaiText(int status)
    {
        return QString::fromLocal8Bit(::gai_strerror(status));
    }

} // namespace

Result resolve(
    const QString& host, quint16 port, Family family, QDeadlineTimer deadline, const CancelFlag* cancel)
{
    Result result;
    const QByteArray name = host.toUtf8();
    // An empty name, or one with an embedded NUL that constData() would cut short, is answered
    // with EAI_NONAME text without resolving.
    if (name.isEmpty() || name.contains('\0')) {
        result.errorText = gaiText(EAI_NONAME);
        return result;
    }
    Answer answer;
    auto shared = std::make_shared<Shared>();
    // A numeric host gets -1, which skips the thread, because getaddrinfo parses it without a
    // lookup.
    shared->doneFd = isNumeric(name) ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool threaded = false;
    if (shared->doneFd >= 0) {
        try {
            // The lambda captures shared by value, which keeps the block alive after the caller
            // returns on timeout or cancel. The eventfd write happens under the lock, after the
            // answer is stored.
            std::thread([shared, name, port, family] {
                Answer found = runGetaddrinfo(name, port, family);
                std::lock_guard lock(shared->mutex);
                shared->answer = std::move(found);
                const quint64 one = 1;
                [[maybe_unused]] const ssize_t written = ::write(shared->doneFd, &one, sizeof one);
            }).detach();
            threaded = true;
        } catch (const std::system_error&) {
            // No thread to be had: resolve here, without the deadline.
        }
    }
    if (threaded) {
        // A failed wait is reported the same way as a timeout.
        switch (NetWait::waitFor(shared->doneFd, POLLIN, deadline, cancel)) {
        case NetWait::Outcome::Ready:
            break;
        case NetWait::Outcome::Cancelled:
            result.status = Result::Status::Cancelled;
            return result;
        case NetWait::Outcome::TimedOut:
        case NetWait::Outcome::Failed:
            result.status = Result::Status::TimedOut;
            result.errorText = NetWait::errorText(ETIMEDOUT);
            return result;
        }
        // Ready means the thread has written, and taking the lock orders this read after the
        // thread's store.
        std::lock_guard lock(shared->mutex);
        answer = std::move(shared->answer);
    } else {
        answer = runGetaddrinfo(name, port, family);
    }
    // A success with no IPv4 or IPv6 entries gets EAI_NONAME text, and status stays NotFound.
    if (answer.status != 0 || answer.addresses.empty()) {
        result.errorText = gaiText(answer.status != 0 ? answer.status : EAI_NONAME);
        return result;
    }
    result.status = Result::Status::Ok;
    result.addresses = std::move(answer.addresses);
    return result;
}

std::optional<quint32> ipv4Of(const QByteArray& address)
{
    // An entry shorter than sockaddr_in yields nullopt. memcpy avoids relying on the alignment of
    // the QByteArray's data. The address is returned in network byte order.
    if (address.size() < qsizetype(sizeof(sockaddr_in)))
        return std::nullopt;
    sockaddr_in in {};
    std::memcpy(&in, address.constData(), sizeof in);
    if (in.sin_family != AF_INET)
        return std::nullopt;
    return in.sin_addr.s_addr;
}

QString textOf(const QByteArray& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    sockaddr_storage storage {};
    // Copies at most sizeof storage bytes into a zeroed sockaddr_storage. A short entry therefore
    // reads as zeros, and an unknown family leaves the text empty.
    std::memcpy(&storage, address.constData(), qMin<size_t>(sizeof storage, size_t(address.size())));
    if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

} // namespace HostLookup
