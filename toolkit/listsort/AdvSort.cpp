/*
 * Compares two cell texts by a sort style and orders rows with a merge sort driven by a comparison
 * callback. Numbers are parsed after stripping prefix, suffix and locale separators into the C
 * format; dates, whether short day-month-year, month-day-year or in the locale's short format,
 * become a double counting days since 1899-12-30 plus the fraction of the day. Parse failures map
 * to 0, so such texts compare as equal numbers or as the epoch date.
 */
#include "toolkit/listsort/AdvSort.h"

#include <charconv>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace AdvSort {

namespace {

    // Day 0 of the date scale; 1900-01-01 is day 2.
    const QDate kEpoch(1899, 12, 30);

    double toDays(const QDate& date, const QTime& time)
    {
        double v = static_cast<double>(kEpoch.daysTo(date));
        // A null QTime adds nothing, and 12:00 adds 0.5.
        if (time.isValid())
            v += time.msecsSinceStartOfDay() / 86400000.0;
        return v;
    }

    // The index of the first "-", else the first "/", else the first "." in text from "from"; -1 none.
    qsizetype findSeparator(const QString& text, qsizetype from)
    {
        // The separators are tried in order, not by position: in "1/2-2024" the "-" at index 3 is
        // found first, the first field "1/2" then fails toInt and the date becomes 0.
        for (QChar sep : { u'-', u'/', u'.' }) {
            const qsizetype at = text.indexOf(sep, from);
            if (at >= 0)
                return at;
        }
        return -1;
    }

    bool toInt(const QString& text, int* value)
    {
        bool ok = false;
        *value = text.trimmed().toInt(&ok);
        return ok;
    }

    int sign(double a, double b)
    {
        return a > b ? 1 : (a < b ? -1 : 0);
    }

} // namespace

bool parseNumber(QString text, const QString& prefix, const QString& suffix, bool removeThousands,
    const QLocale& locale, double* value)
{
    // Only the first occurrence is removed: prefix "$" turns "$$5" into "$5", which then fails to
    // parse.
    if (!prefix.isEmpty()) {
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0)
            text.remove(at, prefix.size());
    }
    if (!suffix.isEmpty()) {
        const qsizetype at = text.indexOf(suffix);
        if (at >= 0)
            text.remove(at, suffix.size());
    }
    if (removeThousands) {
        const QString group = locale.groupSeparator();
        if (!group.isEmpty())
            text.remove(group);
    }
    const QString decimal = locale.decimalPoint();
    // Only the first decimal separator is replaced: in a comma-decimal locale without thousands
    // removal, "1.234,5" becomes "1.234.5", and parsing stops at the second point, so it is
    // rejected.
    if (!decimal.isEmpty() && decimal != u".") {
        const qsizetype at = text.indexOf(decimal);
        if (at >= 0)
            text.replace(at, decimal.size(), QStringLiteral("."));
    }
    text = text.trimmed();
    // Empty or whitespace-only text counts as 0, so blank cells sort with zeros rather than
    // failing.
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    // Plain ASCII in the C locale; anything else (letters, a second point) is not a number.
    const QByteArray latin = text.toLatin1();
    // toLatin1 turns every character it cannot represent into '?', so such characters, and a
    // literal '?', make the text not a number.
    if (latin.contains('?'))
        return false;
    const char* first = latin.constData();
    const char* last = first + latin.size();
    // from_chars accepts a leading '-' but not '+', so one '+' is skipped; a lone "+" leaves an
    // empty range and fails.
    if (*first == '+')
        ++first;
    double parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // The whole range must be consumed: "12abc" stops early and is rejected, while exponent forms
    // such as "1e3" read as 1000.
    if (ec != std::errc() || end != last)
        return false;
    *value = parsed;
    return true;
}

double parseShortDate(const QString& text, bool dayFirst)
{
    const qsizetype sep1 = findSeparator(text, 0);
    if (sep1 < 0)
        return 0;
    // The second separator is searched after the first, with the same order of preference.
    const qsizetype sep2 = findSeparator(text, sep1 + 1);
    if (sep2 < 0)
        return 0;
    int first = 0;
    int second = 0;
    int year = 0;
    // All three fields must be integers after trimming, or the date is 0.
    if (!toInt(text.left(sep1), &first) || !toInt(text.mid(sep1 + 1, sep2 - sep1 - 1), &second)
        || !toInt(text.mid(sep2 + 1), &year))
        return 0;
    // Two-digit years pivot at 25; longer years are taken as written.
    const QString yearText = text.mid(sep2 + 1).trimmed();
    // "1.2.25" gives 2025 and "1.2.26" gives 1926, but "1.2.0025" has four digits and stays year
    // 25.
    if (year >= 0 && year < 100 && yearText.size() <= 2)
        year += year <= 25 ? 2000 : 1900;
    const int day = dayFirst ? first : second;
    const int month = dayFirst ? second : first;
    // QDate rejects impossible days and months, so "31.02.2024" is 0, which ties with the epoch
    // date itself.
    const QDate date(year, month, day);
    if (!date.isValid())
        return 0;
    return toDays(date, QTime());
}

double parseLocaleDateTime(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // A full date and time is tried first, then a date alone, then a time alone; a bare time gives
    // only a fraction below 1, such as 06:00 giving 0.25, so it sorts before any later date.
    const QDateTime dt = locale.toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid())
        return toDays(dt.date(), dt.time());
    const QDate d = locale.toDate(t, QLocale::ShortFormat);
    if (d.isValid())
        return toDays(d, QTime());
    const QTime tm = locale.toTime(t, QLocale::ShortFormat);
    if (tm.isValid())
        return tm.msecsSinceStartOfDay() / 86400000.0;
    return 0;
}

int compareByStyle(TSortStyle style, const QString& a, const QString& b, const QString& prefix,
    const QString& suffix, const QLocale& locale)
{
    switch (style) {
    case TSortStyle::ssAlphabetic:
    case TSortStyle::ssAlphaCase: {
        // Both styles compare ordinally and case-sensitively, so they give the same answers.
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    }
    case TSortStyle::ssAlphaNoCase:
        // Greater when the upper-cased first text is greater, otherwise "less" whenever the texts
        // differ at all: not antisymmetric (abc/ABC is -1 both ways), kept as the lists expect.
        if (QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive) > 0)
            return 1;
        return QString::compare(a, b, Qt::CaseSensitive) != 0 ? -1 : 0;
    case TSortStyle::ssNumeric:
    case TSortStyle::ssFinancial: {
        const bool thousands = style == TSortStyle::ssFinancial;
        double x = 0;
        double y = 0;
        // When either text fails to parse the pair is equal, so one non-numeric cell ties with
        // every other cell.
        if (!parseNumber(a, prefix, suffix, thousands, locale, &x)
            || !parseNumber(b, prefix, suffix, thousands, locale, &y))
            return 0;
        return sign(x, y);
    }
    case TSortStyle::ssDate:
        return sign(parseLocaleDateTime(a, locale), parseLocaleDateTime(b, locale));
    case TSortStyle::ssShortDateEU:
        return sign(parseShortDate(a, true), parseShortDate(b, true));
    case TSortStyle::ssShortDateUS:
        return sign(parseShortDate(a, false), parseShortDate(b, false));
    default:
        // ssNone, ssCustom, ssRaw and any other value answer 1.
        return 1;
    }
}

std::vector<int> mergeSortOrder(int n, const std::function<int(int, int)>& compare)
{
    // A negative n gives an empty order.
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::vector<int> buffer(order.size());
    // Each pass merges neighbouring runs of width 1, 2, 4 and so on; a last run without a partner
    // is copied over by the tail loops, so every index of buffer is written before the swap.
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, order.size());
            const size_t hi = std::min(lo + 2 * width, order.size());
            size_t i = lo;
            size_t j = mid;
            size_t k = lo;
            while (i < mid && j < hi) {
                // The right element goes first only when it compares strictly before the left.
                if (compare(order[j], order[i]) < 0)
                    buffer[k++] = order[j++];
                else
                    buffer[k++] = order[i++];
            }
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < hi)
                buffer[k++] = order[j++];
        }
        order.swap(buffer);
    }
    return order;
}

} // namespace AdvSort
