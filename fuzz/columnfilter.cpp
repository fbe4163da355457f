// Fuzz target for the filter row's texts: the first byte picks the column, the rest is the typed
// text (UTF-8). Any text parses without a crash into a filter of the form its column allows, and
// applying it to a small connection list hides exactly the entries the filter fails, removing none.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/ConnectionFilter.h"
#include "core/ConnectionList.h"
#include "core/NameSource.h"
#include "core/Settings.h"

namespace {

void fill(TConnectionList& list)
{
    const char16_t* hosts[] = { u"alpha.example", u"BETA-ab", u"", u"10.0.0.4", u"%x%" };
    const int ports[] = { 0, 80, 443, 1000, 65535 };
    for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<TConnection>();
        c->Key = TConnKey { quint32(i + 1), quint16(ports[i]), quint16(i), 0,
            i == 2 ? TConnKey::kUdp : TConnKey::kTcp };
        c->RemoteHost = QString::fromUtf16(hosts[i]);
        c->LocalPort = ports[4 - i];
        c->RemotePort = ports[i];
        c->setState(i % 2 ? 5 : 2); // "Established", "Listening"
        c->ProcessName = QString::fromUtf16(hosts[4 - i]);
        list.Add(std::move(c));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int column = int(data[0] % 13) - 1; // -1 .. 11: outside numbers included
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const ColumnFilter f = ParseColumnFilter(column, text);
    switch (f.kind) {
    case ColumnFilter::Kind::None:
        break;
    case ColumnFilter::Kind::PortRange:
        if ((column != 2 && column != 3) || !text.contains(u'-'))
            std::abort();
        break;
    case ColumnFilter::Kind::Hide:
        if (column < 1 || column > 10 || f.text.isEmpty() || f.text.contains(u'%') || !text.startsWith(u'%'))
            std::abort();
        break;
    case ColumnFilter::Kind::Contains:
        if (column < 1 || column > 10 || f.text != text || text.startsWith(u'%'))
            std::abort();
        break;
    }

    Owned<SettingsValues> settings; // the column texts follow the settings: the defaults here
    AddressesOnly names;
    TConnectionList list;
    fill(list);
    ConnectionFilter filter;
    filter.setText(column, text);
    filter.apply(list, names, settings.get());
    if (list.Count() != 5 || filter.rowCount() + filter.hiddenCount() != 5)
        std::abort();
    int row = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TConnection& entry = *list.Items(i);
        const bool passes
            = column < 0 || column > 10 || ColumnFilterPasses(f, column, entry, names, settings.get());
        if (entry.InList != passes)
            std::abort();
        if (passes) {
            if (filter.entryOfRow(row) != i || filter.rowOfEntry(i) != row)
                std::abort();
            ++row;
        } else if (filter.rowOfEntry(i) != -1) {
            std::abort();
        }
    }
    return 0;
}
