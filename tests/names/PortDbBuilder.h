/*
 * Collects port entries, each a port and seven strings, and turns them into database bytes through
 * PortDb::build. The static helpers read and write little-endian 32-bit values, so a test can find
 * a port's slot and overwrite bytes wherever it chooses.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFile>
#include <QString>

#include "names/PortDbFormat.h"

// Builds small port databases for tests, with helpers to damage them in chosen places.
class PortDbBuilder final {
public:
    PortDbBuilder& add(uint32_t port, std::array<std::string, 7> strings)
    {
        m_entries.push_back(PortDb::Entry { port, std::move(strings) });
        return *this;
    }
    std::string bytes() const { return PortDb::build(m_entries); }

    // Byte at+3 is shifted in first, so bytes 01 02 03 04 read as 0x04030201.
    static uint32_t getU32(const std::string& b, size_t at)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
        return v;
    }
    static void setU32(std::string& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // Slots start after the signature, four bytes per port: port 80 sits at kSignatureSize + 320.
    static size_t slotOf(uint32_t port) { return PortDb::kSignatureSize + 4 * size_t(port); }
    static uint32_t recordOf(const std::string& b, uint32_t port) { return getU32(b, slotOf(port)); }

    static bool write(const QString& path, const std::string& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    }

private:
    std::vector<PortDb::Entry> m_entries;
};
