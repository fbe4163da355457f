#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The port database file "portdb.ppd". All integers are unsigned 32-bit little-endian, unaligned:
//   0          15 bytes  signature "PelCarrow PPD 2", no terminator
//   15 + 4*p   4         file offset of port p's record, 0 when p has none (p = 0..65535)
//   rec + 0    4         the port number again
//   rec + 4    4         L, the length of the text block
//   rec + 8    L         seven NUL-terminated strings: short name, unused, description ("|" is a
//                        line break), trojans ("**name%%url..."), unused, unused, note
// The table covers all 65,536 ports, so records start at kTableEnd at the earliest.
// Plain C++ only: the build-time generator uses it as well.
namespace PortDb {

inline constexpr char kSignature[] = "PelCarrow PPD 2";
inline constexpr uint32_t kSignatureSize = 15;
inline constexpr uint32_t kPortCount = 65536;
inline constexpr uint32_t kTableEnd = kSignatureSize + 4 * kPortCount;
inline constexpr int kStringCount = 7;
// Longest text block a reader accepts.
inline constexpr uint32_t kMaxBlock = 1u << 20;

enum StringIndex {
    kShortName = 0,
    kUnused2 = 1,
    kDescription = 2,
    kTrojans = 3,
    kUnused5 = 4,
    kUnused6 = 5,
    kNote = 6,
};

struct Entry {
    uint32_t port = 0;
    std::array<std::string, kStringCount> strings; // UTF-8, no NUL inside
};

// Builds the file bytes; records are written sorted by port. Throws std::invalid_argument for a
// port above 65535, a port given twice or a string holding a NUL.
std::string build(std::vector<Entry> entries);

// Appends v as 4 little-endian bytes.
void putU32(std::string& out, uint32_t v);

} // namespace PortDb
