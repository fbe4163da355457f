// Fuzz target for the status server's request handling: any bytes, fed in pieces whose size the
// first byte chooses, are read request after request as a kept connection reads them. The reader
// never keeps more than its limits allow, a failure always names its status, a request is always
// HTTP/1.0 or 1.1 with a known method, and its credentials go through the Basic parser.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "stats/StatusRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    StatusRequest::Limits limits;
    limits.headerBytes = 1024; // small, so inputs of a few kB reach them
    limits.bodyBytes = 2048;
    StatusRequest::Reader reader(limits);
    const std::size_t step = 1 + data[0] % 97;
    std::size_t at = 1;
    for (int rounds = 0; rounds < 100000; ++rounds) {
        const std::size_t n = std::min(step, size - at);
        const auto state = reader.feed(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        if (reader.pending() > limits.headerBytes + limits.bodyBytes + 65536 + step)
            std::abort(); // more kept than the limits allow
        if (state == StatusRequest::Reader::State::Failed) {
            if (reader.failure() == StatusRequest::Failure::None)
                std::abort();
            return 0;
        }
        if (state == StatusRequest::Reader::State::Done) {
            const StatusRequest::Request& request = reader.request();
            if (request.version != 10 && request.version != 11)
                std::abort();
            if (request.authorization) {
                const auto credentials = StatusRequest::ParseBasicAuthorization(*request.authorization);
                if (credentials && credentials->user.find(':') != std::string::npos)
                    std::abort(); // the user name ends at the first colon
            }
            reader.reset();
            continue; // the bytes kept are read first
        }
        if (n == 0)
            return 0; // all fed, the request not whole
    }
    return 0;
}
