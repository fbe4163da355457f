// Fuzz target for the reader of the links under /proc/<pid>/fd: a link's text gives a socket inode
// exactly when it is "socket:[" + decimal digits + "]" and the number fits 64 bits, and then the
// inode is that number; any other text (another kind of fd, a truncated or overlong number) gives 0.
#include <cstdint>
#include <cstdlib>

#include "platform/SocketOwners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const uint64_t inode = SocketOwners::inodeOfLink(text, size);

    // The same reading, done the long way: 128-bit arithmetic cannot wrap within 40 digits.
    static constexpr char kPrefix[] = "socket:[";
    constexpr size_t kPrefixLen = sizeof kPrefix - 1;
    bool form = size >= kPrefixLen + 2 && text[size - 1] == ']';
    for (size_t i = 0; form && i < kPrefixLen; ++i)
        form = text[i] == kPrefix[i];
    unsigned __int128 value = 0;
    for (size_t i = kPrefixLen; form && i + 1 < size; ++i) {
        form = text[i] >= '0' && text[i] <= '9';
        if (form && value <= UINT64_MAX)
            value = value * 10 + unsigned(text[i] - '0');
    }
    const uint64_t expected = form && value <= UINT64_MAX ? uint64_t(value) : 0;
    if (inode != expected)
        std::abort();
    return 0;
}
