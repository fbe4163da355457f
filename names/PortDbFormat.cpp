/*
 * Turns port entries into the binary port database. The file starts with a signature, then a table
 * of 32-bit little-endian offsets indexed by port, then one record per port: the port, the block
 * length and the NUL-ended strings. build checks every entry before writing, and it throws
 * std::invalid_argument on bad input.
 */
#include "names/PortDbFormat.h"

#include <algorithm>
#include <stdexcept>

namespace PortDb {

// Little-endian, so 0x01020304 is appended as 04 03 02 01.
void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Overwrites four bytes in place, so at + 3 must already lie inside out.
static void setU32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string build(std::vector<Entry> entries)
{
    // Sorting puts duplicates next to each other and writes the records in rising port order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.port < b.port; });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].port >= kPortCount)
            throw std::invalid_argument("port out of range: " + std::to_string(entries[i].port));
        if (i > 0 && entries[i].port == entries[i - 1].port)
            throw std::invalid_argument("port given twice: " + std::to_string(entries[i].port));
        for (const std::string& s : entries[i].strings) {
            if (s.find('\0') != std::string::npos)
                throw std::invalid_argument("NUL inside a string of port " + std::to_string(entries[i].port));
        }
    }
    std::string out(kSignature, kSignatureSize);
    // Table slots of ports that have no entry stay zero.
    out.resize(kTableEnd, '\0');
    for (const Entry& e : entries) {
        std::string block;
        for (const std::string& s : e.strings) {
            block += s;
            block.push_back('\0');
        }
        if (block.size() > kMaxBlock)
            throw std::invalid_argument("record too long: port " + std::to_string(e.port));
        // The 8 counts the port and length words. The check keeps every offset within 32 bits.
        if (out.size() + 8 + block.size() > UINT32_MAX)
            throw std::invalid_argument("database too large");
        // The slot gets the current end of out, which is where this record's port word is about to
        // go.
        setU32(out, kSignatureSize + 4 * static_cast<size_t>(e.port), static_cast<uint32_t>(out.size()));
        putU32(out, e.port);
        putU32(out, static_cast<uint32_t>(block.size()));
        out += block;
    }
    return out;
}

} // namespace PortDb
