// The socket component's error texts, the strict dotted-address form, and the process-wide
// library share with the utility calls that hold it.
#include "names/WSocket.h"

#include <mutex>

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// One code with its fixed description, as searched by WSocketErrorDesc.
struct ErrorText {
    int code;
    const char* text;
};

// Scanned linearly. A code not listed here, such as 12000, gives "Not a WinSock error".
constexpr ErrorText kErrorTexts[] = {
    { 0, "No Error" },
    { 10004, "Interrupted system call" },
    { 10009, "Bad file number" },
    { 10013, "Permission denied" },
    { 10014, "Bad address" },
    { 10022, "Invalid argument" },
    { 10024, "Too many open files" },
    { 10035, "Operation would block" },
    { 10036, "Operation now in progress" },
    { 10037, "Operation already in progress" },
    { 10038, "Socket operation on non-socket" },
    { 10039, "Destination address required" },
    { 10040, "Message too long" },
    { 10041, "Protocol wrong type for socket" },
    { 10042, "Protocol not available" },
    { 10043, "Protocol not supported" },
    { 10044, "Socket type not supported" },
    { 10045, "Operation not supported on socket" },
    { 10046, "Protocol family not supported" },
    { 10047, "Address family not supported by protocol family" },
    { 10048, "Address already in use" },
    { 10049, "Address not available" },
    { 10050, "Network is down" },
    { 10051, "Network is unreachable" },
    { 10052, "Network dropped connection on reset" },
    { 10053, "Connection aborted" },
    { 10054, "Connection reset by peer" },
    { 10055, "No buffer space available" },
    { 10056, "Socket is already connected" },
    { 10057, "Socket is not connected" },
    { 10058, "Can't send after socket shutdown" },
    { 10059, "Too many references: can't splice" },
    { 10060, "Connection timed out" },
    { 10061, "Connection refused" },
    { 10062, "Too many levels of symbolic links" },
    { 10063, "File name too long" },
    { 10064, "Host is down" },
    { 10065, "No route to host" },
    { 10066, "Directory not empty" },
    { 10067, "Too many processes" },
    { 10068, "Too many users" },
    { 10069, "Disc quota exceeded" },
    { 10070, "Stale NFS file handle" },
    { 10071, "Too many levels of remote in path" },
    { 10091, "Network sub-system is unusable" },
    { 10092, "WinSock DLL cannot support this application" },
    { 10093, "WinSock not initialized" },
    { 11001, "Host not found" },
    { 11002, "Non-authoritative host not found" },
    { 11003, "Non-recoverable error" },
    { 11004, "No Data" },
};

// Shared by every thread using the utility calls. g_liveCount is the number of shares held now,
// while g_loads and g_unloads count how often it rose from 0 and fell back to 0.
std::mutex g_libraryMutex;
int g_liveCount = 0; // guarded by g_libraryMutex
int g_loads = 0; // guarded by g_libraryMutex
int g_unloads = 0; // guarded by g_libraryMutex

// Holds a share of the library for a utility call.
struct LibraryShare {
    // Each conversion call holds one share for its duration, taken on construction and given back
    // on return. Copying is deleted so that each share is released exactly once.
    LibraryShare() { WSocketLibrary::Acquire(); }
    ~LibraryShare() { WSocketLibrary::Release(); }
    LibraryShare(const LibraryShare&) = delete;
    LibraryShare& operator=(const LibraryShare&) = delete;
};

} // namespace

QString WSocketErrorDesc(int errCode)
{
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == errCode)
            return QString::fromLatin1(e.text);
    }
    return u"Not a WinSock error"_s;
}

QString WSocketErrorText(int errCode, const QString& funcName)
{
    // For example, code 10061 with function "connect" gives "Error 10061 in function connect",
    // then a CR LF, then "Connection refused".
    return u"Error "_s + QString::number(errCode) + u" in function "_s + funcName + u"\r\n"_s
        + WSocketErrorDesc(errCode);
}

bool WSocketIsDottedIP(const QString& text, quint32* addr)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    quint32 value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text.at(i) != u'.')
                return false;
            ++i;
        }
        int digits = 0;
        int n = 0;
        while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
            n = n * 10 + (text.at(i).unicode() - u'0');
            if (++digits > 3)
                return false;
            ++i;
        }
        if (digits == 0 || n > 255)
            return false;
        value = (value << 8) | quint32(n);
    }
    if (i != text.size())
        return false;
    // addr may be null to test the form only. It is written only when the text passes.
    if (addr)
        *addr = qToBigEndian(value);
    return true;
}

quint16 WSocket_ntohs(quint16 netshort)
{
    LibraryShare share;
    return qFromBigEndian(netshort);
}

quint32 WSocket_ntohl(quint32 netlong)
{
    LibraryShare share;
    return qFromBigEndian(netlong);
}

quint16 WSocket_htons(quint16 hostshort)
{
    LibraryShare share;
    return qToBigEndian(hostshort);
}

quint32 WSocket_htonl(quint32 hostlong)
{
    LibraryShare share;
    return qToBigEndian(hostlong);
}

QString WSocket_inet_ntoa(quint32 addrNetworkOrder)
{
    LibraryShare share;
    return SocketCalls::addressText(addrNetworkOrder);
}

namespace WSocketLibrary {

void Acquire()
{
    std::lock_guard lock(g_libraryMutex);
    // The first share loads the library; sockets need nothing loaded on Linux.
    if (g_liveCount++ == 0)
        ++g_loads;
}

void Release()
{
    std::lock_guard lock(g_libraryMutex);
    // A release with no matching acquire leaves the count at 0 and counts no unload.
    if (g_liveCount > 0 && --g_liveCount == 0)
        ++g_unloads;
}

int LiveCount()
{
    // Each counter is read under the same lock, so a reader sees the value between whole acquire
    // or release steps.
    std::lock_guard lock(g_libraryMutex);
    return g_liveCount;
}

int LoadCount()
{
    std::lock_guard lock(g_libraryMutex);
    return g_loads;
}

int UnloadCount()
{
    std::lock_guard lock(g_libraryMutex);
    return g_unloads;
}

} // namespace WSocketLibrary
