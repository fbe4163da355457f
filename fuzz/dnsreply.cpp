// Fuzzes the DNS component's reply decoding. Whatever the bytes: a refused reply offers no
// record; an accepted one has at least its header, and every record in its index decodes, with
// the type the index gave and no text that holds a control character.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "names/DnsQueryDecode.h"

namespace {

void checkText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const quint8> bytes(data, size);
    const DnsReply reply = DecodeDnsReply(bytes);
    if (reply.Error != 0) {
        if (!reply.Records.isEmpty() || !reply.QuestionName.isEmpty())
            std::abort();
        return 0;
    }
    if (size < 12)
        std::abort();
    checkText(reply.QuestionName);
    for (int i = 0; i < reply.Records.size(); ++i) {
        DnsRecord rec;
        if (!DecodeDnsRecord(bytes, reply, i, rec) || rec.Type != reply.Records.at(i).Type)
            std::abort();
        for (const QString* text : { &rec.Name, &rec.DomainName, &rec.MName, &rec.RName, &rec.HInfoCPU,
                 &rec.HInfoOS, &rec.RMailBx, &rec.EMailBx, &rec.Exchange, &rec.IPText, &rec.AAAAText })
            checkText(*text);
    }
    return 0;
}
