// Fuzz target for the list view's typed item sort: cell texts (number, date and plain texts from
// any source) never crash the comparison, the consistent styles answer antisymmetrically, and the
// merge sort returns a permutation that is ordered for them and intact for the others.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QLocale>
#include <QStringList>

#include "toolkit/listsort/AdvSort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto style = static_cast<TSortStyle>(data[0] % 12);
    const QLocale locale = (data[1] & 1) ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::C);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    QStringList cells = text.split(u'\n');
    if (cells.size() > 200)
        cells = cells.mid(0, 200);
    const QString prefix = cells.isEmpty() ? QString() : cells.takeFirst().left(3);
    const QString suffix = cells.isEmpty() ? QString() : cells.takeFirst().left(3);
    const bool consistent = style == TSortStyle::ssAlphabetic || style == TSortStyle::ssAlphaCase
        || style == TSortStyle::ssNumeric || style == TSortStyle::ssFinancial || style == TSortStyle::ssDate
        || style == TSortStyle::ssShortDateEU || style == TSortStyle::ssShortDateUS;
    auto compare = [&](int a, int b) {
        return AdvSort::compareByStyle(style, cells[a], cells[b], prefix, suffix, locale);
    };
    const int n = static_cast<int>(cells.size());
    if (consistent) {
        for (int a = 0; a + 1 < n; ++a) {
            if (compare(a, a + 1) != -compare(a + 1, a))
                std::abort();
        }
    }
    const std::vector<int> order = AdvSort::mergeSortOrder(n, compare);
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int i : order) {
        if (i < 0 || i >= n || seen[static_cast<size_t>(i)])
            std::abort();
        seen[static_cast<size_t>(i)] = true;
    }
    if (order.size() != static_cast<size_t>(n))
        std::abort();
    if (consistent) {
        for (size_t i = 1; i < order.size(); ++i) {
            if (compare(order[i - 1], order[i]) > 0)
                std::abort();
        }
    }
    return 0;
}
