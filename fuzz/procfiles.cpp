// Fuzzes the readers of the /proc files: the lines of net/tcp, tcp6, udp and udp6, <pid>/stat,
// self/status (capabilities) and net/route. Any text parses without a crash or an out-of-bounds
// read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "platform/Capabilities.h"
#include "platform/LocalIdentity.h"
#include "platform/ProcNet.h"
#include "platform/Processes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        NetTables::TcpRow tcp;
        if (ProcNet::parseTcpLine(line, tcp) && tcp.state > 12)
            std::abort();
        NetTables::UdpRow udp;
        (void)ProcNet::parseUdpLine(line, udp);
        start = end + 1;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    quint64 startTime = 0;
    QByteArray comm;
    if (Processes::parseStat(bytes.constData(), size_t(bytes.size()), startTime, comm)
        && comm.size() > bytes.size())
        std::abort();
    (void)Capabilities::parseCapEff(bytes);
    (void)LocalIdentity::defaultRouteInterface(bytes);
    return 0;
}
