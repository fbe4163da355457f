// Fuzzes the port database reader and the trojan-list parser.
// An input that starts with the signature is taken as a whole database file. Any other input
// describes one record: two bytes of port number, four bytes of table entry, then the record bytes,
// which are placed right after a valid signature and table, so short inputs reach the record code.
#include <cstdint>
#include <cstring>
#include <string>

#include "names/PortDbFormat.h"
#include "names/readport.h"

namespace {

void exercise(QByteArrayView file, qint64 port)
{
    const PortRecord rec = readPortRecordFrom(file, port);
    (void)readPortShortNameFrom(file, port);
    if (rec.Found) {
        for (const TrojanLink& link : ParseTrojans(rec.Trojans()))
            (void)trojanUrlToOpen(link.url);
        (void)portInfoTexts(rec, port);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size >= PortDb::kSignatureSize
        && std::memcmp(bytes, PortDb::kSignature, PortDb::kSignatureSize) == 0) {
        const QByteArrayView file(bytes, static_cast<qsizetype>(size));
        for (const qint64 port : { 0, 1, 80, 65535, 65536, -1 })
            exercise(file, port);
        return 0;
    }
    if (size < 6)
        return 0;
    const uint32_t port = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
    uint32_t entry = 0;
    std::memcpy(&entry, data + 2, 4); // little-endian hosts only, as the format
    static std::string file;
    file.assign(PortDb::kSignature, PortDb::kSignatureSize);
    file.resize(PortDb::kTableEnd, '\0');
    std::memcpy(file.data() + PortDb::kSignatureSize + 4 * size_t(port), &entry, 4);
    file.append(bytes + 6, size - 6);
    exercise(QByteArrayView(file.data(), static_cast<qsizetype>(file.size())), port);
    ParseTrojans(QString::fromLatin1(bytes + 6, static_cast<qsizetype>(size - 6)));
    return 0;
}
