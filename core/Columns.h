#pragma once

#include <array>

#include <QString>

class SectionStorage;

// The eleven columns of the connection list: captions, the stored visibility, widths and positions
// (registry section "Columns" under the settings key), and how the list view follows them.

constexpr int kColumnCount = 11;

struct ColumnInfo {
    const char16_t* caption;
    const char16_t* visibleName;
    const char16_t* widthName;
    const char16_t* positionName;
    int defaultWidth; // -2: sized to the header and contents
};
// The columns in creation order: their number is their index here.
const ColumnInfo& ColumnInfoOf(int number);

// The stored column values, in column-number order.
struct ColumnValues {
    std::array<bool, kColumnCount> visible {};
    std::array<int, kColumnCount> width {};
    std::array<int, kColumnCount> position {};
};
// The column values of the current owner: the newest SettingsStore (or Owned<ColumnValues>) still
// alive, as for Settings(). There must be one.
const ColumnValues& ColumnSettings();
// The values of a fresh settings key (the Process column shows when owning processes can be found).
ColumnValues DefaultColumnValues(bool processVisible);

// The list view's side of the columns. A column is reached by its index in the column collection;
// its number (above) is told by its caption.
class ColumnSink {
public:
    virtual ~ColumnSink() = default;
    // Index of the column with exactly this caption, or -1.
    virtual int findColumn(const QString& caption) const = 0;
    virtual int columnWidth(int index) const = 0;
    virtual void setColumnWidth(int index, int width) = 0; // 0 hides, -2 sizes to contents
    // Display position of the column (0 = leftmost).
    virtual int columnPosition(int index) const = 0;
    virtual void setColumnPosition(int index, int position) = 0;
};

// Reads the 33 values of section Columns of settings (the settings key's sections, which the
// settings store hands in) into columns (defaults where missing; the Process column is shown by
// default when advApi: owning processes can be found).
void LoadColumns(ColumnValues& columns, bool advApi, const SectionStorage& settings);
// Takes the widths (of the shown columns only, so a hidden one keeps its last width) and the
// positions from view into columns.
void TakeColumnPlaces(ColumnValues& columns, const ColumnSink& view);
// Takes the widths and positions from view when given (TakeColumnPlaces), then writes the 33
// values to section Columns of settings. False when they could not be written.
bool SaveColumns(ColumnValues& columns, const ColumnSink* view, SectionStorage& settings);
// Makes view follow columns: widths (0 for hidden columns), then positions.
void ApplyColumns(const ColumnValues& columns, ColumnSink& view);
// Index of the column with caption; -1 after reporting "Col <caption>not found! ..." (Problems).
int ColumnIndexOf(const ColumnSink& view, const QString& caption);
