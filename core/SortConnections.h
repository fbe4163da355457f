#pragma once

class TConnectionList;
struct SettingsValues;

// Sorting of the connection list by a column of the list view.
// Column numbers: 1 Remote Addr, 2 Local Port, 3 Remote Port, 4 Status, 5 Time, 6 Recognized,
// 7 Protocol, 8 Local Addr, 9 Age, 10 Process. A sort column is signed: the absolute value is the
// column number, negative sorts descending, 0 means unsorted.

// Sorts list by sortColumn. The sort is stable: entries with equal keys keep their order, in both
// directions. A sortColumn of 0 or beyond +-10 leaves the list as it is. Cost O(n log n).
void SortConnections(TConnectionList& list, int sortColumn);
// Sorts list by the setting lastCol.
void SortConnectionList(TConnectionList& list, const SettingsValues& settings);
// The sort column after a header click on column number: the same column again reverses the order,
// another column sorts ascending; "#" (0) and unknown numbers never sort and change nothing.
int SortColumnAfterClick(int lastCol, int number);
