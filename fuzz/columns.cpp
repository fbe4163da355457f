// Fuzz target for the stored column values (section Columns: eleven flags, eleven widths, eleven
// positions), one text per line of the input, read back as the program reads them at start and
// applied to a list whose header moves columns as a real header does. Whatever the texts: every
// column gets one width, its stored one when shown and 0 when hidden, the header always holds each
// column once, and an order stored whole comes back exactly.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "core/Columns.h"
#include "core/Settings.h"
#include "framework/Owned.h"
#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"

namespace {

// A header of eleven columns: setColumnPosition moves a section, the others shift (the list view
// clamps the place into the header, as QHeaderView::moveSection needs).
class Header final : public ColumnSink {
public:
    Header()
    {
        for (int i = 0; i < kColumnCount; ++i)
            order.push_back(i);
    }
    int findColumn(const QString& caption) const override
    {
        for (int i = 0; i < kColumnCount; ++i) {
            if (caption == QString::fromUtf16(ColumnInfoOf(i).caption))
                return i;
        }
        return -1;
    }
    int columnWidth(int index) const override { return widths[size_t(index)]; }
    void setColumnWidth(int index, int width) override
    {
        widths[size_t(index)] = width;
        ++widthCalls[size_t(index)];
    }
    int columnPosition(int index) const override
    {
        for (size_t v = 0; v < order.size(); ++v) {
            if (order[v] == index)
                return int(v);
        }
        return -1;
    }
    void setColumnPosition(int index, int position) override
    {
        position = std::clamp(position, 0, kColumnCount - 1);
        order.erase(order.begin() + columnPosition(index));
        order.insert(order.begin() + position, index);
    }

    std::vector<int> order; // column index at each visual place
    std::array<int, kColumnCount> widths {};
    std::array<int, kColumnCount> widthCalls {};
};

void setUpOnce()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("QRV_CONFIG", d->path().toLocal8Bit());
        Paths::resetForTesting();
        Registry::resetForTesting();
        return d;
    }();
    (void)dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUpOnce();
    const QList<QByteArray> lines
        = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    const QString columnsKey = QString::fromUtf16(kSettingsKeyPath) + QStringLiteral("\\Columns");
    Registry::Key::deleteKey(Registry::Hive::CurrentUser, columnsKey);
    {
        Registry::Batch batch(Registry::Hive::CurrentUser);
        auto key = Registry::Key::open(Registry::Hive::CurrentUser, columnsKey, true);
        if (!key)
            std::abort();
        for (int i = 0; i < kColumnCount * 3 && i < lines.size(); ++i) {
            const ColumnInfo& info = ColumnInfoOf(i % kColumnCount);
            const char16_t* name = i < kColumnCount ? info.visibleName
                : i < 2 * kColumnCount              ? info.widthName
                                                    : info.positionName;
            key->writeString(QString::fromUtf16(name), QString::fromUtf8(lines[i]));
        }
    }
    Owned<ColumnValues> values { DefaultColumnValues(true) };
    LoadColumns(values.get(), true, SettingsReg());
    Header header;
    ApplyColumns(values.get(), header);

    const ColumnValues& stored = ColumnSettings();
    std::array<bool, kColumnCount> seen {};
    for (const int index : header.order) {
        if (index < 0 || index >= kColumnCount || seen[size_t(index)])
            std::abort();
        seen[size_t(index)] = true;
    }
    bool whole = true; // the stored positions are 0..10, each once
    std::array<bool, kColumnCount> taken {};
    for (int i = 0; i < kColumnCount; ++i) {
        if (header.widthCalls[size_t(i)] != 1
            || header.widths[size_t(i)] != (stored.visible[size_t(i)] ? stored.width[size_t(i)] : 0))
            std::abort();
        const int p = stored.position[size_t(i)];
        if (p < 0 || p >= kColumnCount || taken[size_t(p)])
            whole = false;
        else
            taken[size_t(p)] = true;
    }
    if (whole) {
        for (int i = 0; i < kColumnCount; ++i) {
            if (header.columnPosition(i) != stored.position[size_t(i)])
                std::abort();
        }
    }
    return 0;
}
