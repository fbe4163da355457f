#pragma once

#include <functional>
#include <vector>

#include <QLocale>
#include <QString>

// Comparison styles of the list's item sort, chosen per comparison by OnGetFormat.
enum class TSortStyle : int {
    ssNone = 0, // every comparison answers "greater"
    ssAlphabetic = 1, // ordinal, case-sensitive
    ssNumeric = 2, // number after removing prefix and suffix
    ssDate = 3, // date and time in the locale's short format
    ssAlphaNoCase = 4,
    ssAlphaCase = 5,
    ssShortDateEU = 6, // day, month, year
    ssShortDateUS = 7, // month, day, year
    ssCustom = 8, // OnCustomCompare
    ssFinancial = 9, // number, thousands separators removed too
    ssRaw = 10, // OnRawCompare
};

// The pure parts of the item sort: text comparison by style, number and date parsing, and a
// merge sort that stays safe with comparisons that are not orderings.
namespace AdvSort {

// The number in text for styles 2 and 9: the first occurrence of prefix and suffix removed (when
// not empty), every group separator of locale removed when removeThousands, the first decimal
// separator replaced by ".", then the whole trimmed text read as a double. An empty text is 0.
// Returns false when the text is not a number.
bool parseNumber(QString text, const QString& prefix, const QString& suffix, bool removeThousands,
    const QLocale& locale, double* value);

// A date written day-month-year (dayFirst) or month-day-year, separated by "-", "/" or ".",
// as days since 1899-12-30. Two-digit years up to 25 are 20xx, other two-digit years 19xx;
// years of three or more digits are taken as written. 0 for an impossible or malformed date.
double parseShortDate(const QString& text, bool dayFirst);

// A date and time in the locale's short format (then date only, then time only) as days since
// 1899-12-30 plus the day fraction; 0 when nothing matches.
double parseLocaleDateTime(const QString& text, const QLocale& locale);

// The style's answer for two texts (1 greater, 0 equal, -1 less), before the direction sign.
// Styles 8 and 10 are the program's and are not handled here (they answer 1).
int compareByStyle(TSortStyle style, const QString& a, const QString& b, const QString& prefix,
    const QString& suffix, const QLocale& locale);

// Sorts a permutation of 0..n-1 by a comparison that answers <0, 0 or >0 for (a, b).
// Stable bottom-up merge sort: it only asks whether a later element goes before an earlier
// one, so it stays in bounds, terminates in O(n log n) calls and keeps every element, whatever
// the comparison answers (inconsistent, asymmetric or random).
std::vector<int> mergeSortOrder(int n, const std::function<int(int a, int b)>& compare);

} // namespace AdvSort
