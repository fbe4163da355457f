// The main window's shared helpers: time spans, uptime, quotes, combo history, marking a row and
// the "All information fields" copy block.
#include "ui/MainHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "core/Connection.h"
#include "framework/Clock.h"

using namespace Qt::StringLiterals;

namespace {

struct ClockGuard {
    ~ClockGuard() { Clock::resetClock(); }
};

} // namespace

TEST(MainHelpers, ClockForms)
{
    const struct {
        qint64 seconds;
        const char16_t* longForm;
        const char16_t* flagForm;
    } cases[] = {
        { 0, u"00:00:00", u"0h0m0s" },
        { 59, u"00:00:59", u"0h0m59s" },
        { 3599, u"00:59:59", u"0h59m59s" },
        { 86399, u"23:59:59", u"23h59m59s" },
        { 86400, u"1 day 0 hrs 0 min", u"1d 0h 0m" },
        { 172799, u"1 day 23 hrs 59 min", u"1d 23h 59m" },
        { 172800, u"2 days 0 hrs 0 min", u"2d 0h 0m" },
        { 90061, u"1 day 1 hrs 1 min", u"1d 1h 1m" },
        { -5, u"00:00:00", u"0h0m0s" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToClockStr(c.seconds), QString::fromUtf16(c.longForm)) << c.seconds;
        EXPECT_EQ(SecondsToClockStr(c.seconds, true), QString::fromUtf16(c.flagForm)) << c.seconds;
    }
}

TEST(MainHelpers, AgeForm)
{
    const struct {
        qint64 seconds;
        const char16_t* text;
    } cases[] = {
        { 0, u"0 sec" },
        { 59, u"59 sec" },
        { 60, u"1 min 0 sec" },
        { 3599, u"59 min 59 sec" },
        { 3600, u"1 hrs 0 min 0 sec" },
        { 86400, u"1 days 0 hrs 0 min 0 sec" },
        { 86400LL * 400 + 61, u"400 days 0 hrs 1 min 1 sec" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToAgeStr(c.seconds), QString::fromUtf16(c.text)) << c.seconds;
}

TEST(MainHelpers, UptimeIsSixtyFourBitMonotonic)
{
    ClockGuard guard;
    // Sixty days after a start near the 32-bit tick wrap: a 32-bit count would have wrapped.
    const qint64 start = 0xFFFFF000LL;
    const qint64 later = start + 60LL * 86400 * 1000 + 3723 * 1000 + 999;
    Clock::setClockForTesting({ {}, [&] { return later; } });
    EXPECT_EQ(GetProgramUptime(start), u"60 days 1 hrs 2 min 3 sec");
    // A start in the future (should never happen) is no negative age.
    EXPECT_EQ(GetProgramUptime(later + 5000), u"0 sec");
}

TEST(MainHelpers, RemoveQuotes)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"\"a\"", u"a" },
        { u"\"", u"" },
        { u"\"\"", u"" },
        { u"a\"", u"a\"" },
        { u"\"a", u"\"a" },
        { u"", u"" },
        { u"\"a b\" c\"", u"a b\" c" },
        { u"plain", u"plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveQuotes(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(MainHelpers, ComboHistory)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setMaxVisibleItems(3);
    combo.addItems({ u"one"_s, u"two"_s, u"three"_s });

    // The same text as the first item: no change.
    combo.setEditText(u"one"_s);
    AddComboHistory(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), u"one");

    // A new text goes first, the list is cut at the drop-down count, the box keeps the text.
    combo.setEditText(u"four"_s);
    AddComboHistory(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), u"four");
    EXPECT_EQ(combo.itemText(1), u"one");
    EXPECT_EQ(combo.itemText(2), u"two");
    EXPECT_EQ(combo.currentText(), u"four");

    // An empty box gets its first item; an empty text adds nothing.
    QComboBox empty;
    empty.setEditable(true);
    empty.setEditText(u"first"_s);
    AddComboHistory(&empty);
    ASSERT_EQ(empty.count(), 1);
    EXPECT_EQ(empty.itemText(0), u"first");
    empty.setEditText(QString());
    AddComboHistory(&empty);
    EXPECT_EQ(empty.count(), 1);
    AddComboHistory(nullptr);
}

TEST(MainHelpers, MarkConnection)
{
    const struct {
        int before;
        int after;
    } cases[] = { { 10, -1 }, { -1, 10 }, { 0, 10 }, { 1, 10 } };
    for (const auto& c : cases) {
        TConnection row;
        row.RuleIcon = c.before;
        MarkConnection(row);
        EXPECT_EQ(row.RuleIcon, c.after) << c.before;
    }
}

TEST(MainHelpers, ConnectionInfoBlock)
{
    ClockGuard guard;
    const QDateTime first(QDate(2026, 12, 13), QTime(21, 5, 7));
    Clock::setClockForTesting({ [&] { return first.addSecs(3723); }, {} });

    TConnection c;
    c.setResolvedRemoteHost(u"host.example"_s);
    c.RemoteIP = u"192.0.2.7"_s;
    c.LocalPort = 50123;
    c.RemotePort = 443;
    c.Key.protocol = TConnKey::kTcp;
    c.setState(5); // "Established"
    c.FirstSeen = first;
    c.Recognized = u"Web"_s;
    c.LocalHost = u"box.local"_s;
    c.ProcessID = 0x7FFFFFF0; // no such process: the block keeps the row's own name
    c.ProcessName = u"firefox-esr"_s;

    const QString expected = u"Hostname: host.example\r\n"
                             u"IP: 192.0.2.7\r\n"
                             u"Local port: 50123\r\n"
                             u"Remote port: 443\r\n"
                             u"Protocol: TCP\r\n"
                             u"Status: Established\r\n"
                             u"Aware since: 12/13/26 9:05:07\u202FPM\r\n"
                             u"Age: 01:02:03\r\n"
                             u"Recognized as: Web\r\n"
                             u"Local Addr: box.local\r\n"
                             u"Process: firefox-esr\r\n"_s;
    const QString block = ConnectionInfoText(c, QLocale(QLocale::English, QLocale::UnitedStates));
    // Qt's en_US long time uses a narrow no-break space before AM/PM on newer CLDR data; accept
    // either blank there, and nothing else.
    QString normalized = block;
    normalized.replace(u"9:05:07 PM"_s, u"9:05:07\u202FPM"_s);
    EXPECT_EQ(normalized, expected);
    EXPECT_EQ(block.count(u"\r\n"_s), 11);
    EXPECT_EQ(block.count(u'\n'), 11);
}
