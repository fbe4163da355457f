/*
 * Keeps the fixed description of each list column and moves its visibility, width and position
 * between the settings section "Columns", a ColumnValues record and the view. Loading falls back
 * to the default for each missing value, saving first takes the view's current widths and places,
 * and applying sets the widths before reordering. Each column is found in the view by its caption,
 * with a report when it is absent.
 */
#include "core/Columns.h"

#include <algorithm>

#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "framework/Owned.h"
#include "framework/Problems.h"
#include "framework/SettingsStorage.h"

using namespace Qt::StringLiterals;

const ColumnValues& ColumnSettings()
{
    ColumnValues* values = Owned<ColumnValues>::current();
    // A missing current record is fatal: qFatal ends the program rather than hand back a null
    // reference.
    if (!values)
        qFatal("the column settings were reached with no settings store alive");
    return *values;
}

namespace {

// Row i describes column number i; ConnectionFilter's column numbers index this table, and
// captions must match the view's headers exactly since columns are found by caption.
const ColumnInfo kColumns[kColumnCount] = {
    { u"#", u"indexCol", u"wi", u"li", 36 },
    { u"Remote Addr", u"remoteAddr", u"w0", u"l0", 250 },
    { u"Local Port", u"lport", u"w1", u"l1", 60 },
    { u"Remote Port", u"rport", u"w2", u"l2", 76 },
    { u"Status", u"status", u"w3", u"l3", 66 },
    { u"Time", u"time", u"w4", u"l4", 50 },
    { u"Recognized", u"recog", u"w5", u"l5", -2 },
    { u"Protocol", u"proto", u"w6", u"l6", 50 },
    { u"Local Addr", u"localAddr", u"w7", u"l7", 100 }, // an address whole: "255.255.255.255"
    { u"Age", u"age", u"w8", u"l8", 57 },
    { u"Process", u"process", u"w9", u"l9", 75 },
};

const QString kSection = u"Columns"_s;

// Builds a QString from one of the table's null-terminated UTF-16 literals.
QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

const ColumnInfo& ColumnInfoOf(int number)
{
    return kColumns[number];
}

ColumnValues DefaultColumnValues(bool processVisible)
{
    ColumnValues v;
    for (int i = 0; i < kColumnCount; ++i) {
        v.width[size_t(i)] = kColumns[i].defaultWidth;
        v.position[size_t(i)] = i;
    }
    // Time, Protocol and Local Addr start hidden; Process follows processVisible.
    v.visible = { true, true, true, true, true, false, true, false, false, true, processVisible };
    return v;
}

void LoadColumns(ColumnValues& columns, bool advApi, const SectionStorage& ini)
{
    const ColumnValues def = DefaultColumnValues(advApi);
    for (size_t i = 0; i < kColumnCount; ++i) {
        const ColumnInfo& info = kColumns[i];
        columns.visible[i] = ini.readBool(kSection, str(info.visibleName), def.visible[i]);
        // Widths and positions are kept as signed 16-bit values.
        columns.width[i] = static_cast<qint16>(ini.readInteger(kSection, str(info.widthName), def.width[i]));
        columns.position[i]
            = static_cast<qint16>(ini.readInteger(kSection, str(info.positionName), def.position[i]));
    }
}

void TakeColumnPlaces(ColumnValues& columns, const ColumnSink& view)
{
    for (size_t i = 0; i < kColumnCount; ++i) {
        const int index = ColumnIndexOf(view, str(kColumns[i].caption));
        // A column the view lacks keeps its stored values; ColumnIndexOf has already reported it.
        if (index < 0)
            continue;
        const int width = view.columnWidth(index);
        // A zero width means hidden, so it is not taken and the column comes back at its last
        // width when shown again.
        if (width > 0)
            columns.width[i] = width;
        columns.position[i] = view.columnPosition(index);
    }
}

bool SaveColumns(ColumnValues& columns, const ColumnSink* view, SectionStorage& ini)
{
    if (view)
        TakeColumnPlaces(columns, *view);
    // Results are combined with &= so every value is still written after a failed write, and any
    // single failure makes the result false.
    bool ok = true;
    for (size_t i = 0; i < kColumnCount; ++i)
        ok &= ini.writeBool(kSection, str(kColumns[i].visibleName), columns.visible[i]);
    for (size_t i = 0; i < kColumnCount; ++i)
        ok &= ini.writeInteger(kSection, str(kColumns[i].widthName), static_cast<qint16>(columns.width[i]));
    for (size_t i = 0; i < kColumnCount; ++i)
        ok &= ini.writeInteger(
            kSection, str(kColumns[i].positionName), static_cast<qint16>(columns.position[i]));
    return ok;
}

void ApplyColumns(const ColumnValues& columns, ColumnSink& view)
{
    // Indexes are looked up once; a missing column is -1 and is skipped in both passes.
    int index[kColumnCount];
    for (size_t i = 0; i < kColumnCount; ++i)
        index[i] = ColumnIndexOf(view, str(kColumns[i].caption));
    for (size_t i = 0; i < kColumnCount; ++i) {
        if (index[i] >= 0)
            view.setColumnWidth(index[i], columns.visible[i] ? columns.width[i] : 0);
    }
    // Each move shifts the columns between its two places, so positions are applied from the
    // leftmost up: a column put in place is never moved again, and any stored order comes back
    // exactly (a damaged one still gives a whole order).
    std::array<size_t, kColumnCount> byPosition {};
    for (size_t i = 0; i < kColumnCount; ++i)
        byPosition[i] = i;
    // Example: positions {2, 0, 1} for columns 0..2 give the order 1, 2, 0: column 1 goes to place
    // 0, column 2 to place 1, then column 0 lands at 2. The stable sort keeps equal positions in
    // column-number order.
    std::stable_sort(byPosition.begin(), byPosition.end(),
        [&columns](size_t a, size_t b) { return columns.position[a] < columns.position[b]; });
    for (size_t i : byPosition) {
        if (index[i] >= 0)
            view.setColumnPosition(index[i], columns.position[i]);
    }
}

int ColumnIndexOf(const ColumnSink& view, const QString& caption)
{
    const int index = view.findColumn(caption);
    // Each failed lookup is reported, so a missing column is reported on every TakeColumnPlaces or
    // ApplyColumns call.
    if (index < 0)
        Problems::report(u"Col "_s + caption + u"not found! This is really bad."_s);
    return index;
}
