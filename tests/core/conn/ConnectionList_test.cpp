/*
 * Tests the connection list's keyed lookup, deletion, reordering and per-host and per-IP counting,
 * then the connection age and its text, and finally a flat index container. The list tests build
 * entries with a local helper. They check that the position found for a key is always the first
 * match in list order, and that it stays right after Reorder, Delete, DeleteIndexes and Clear. The
 * flat index test runs a long seeded sequence of sets and erases against std::unordered_map and
 * compares every key after each round. It then clears both and grows them again.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "ConnFixture.h"
#include "core/FlatIndex.h"
#include "core/RowTexts.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a heap-owned entry with only the key, remote IP and remote host set; Add takes over
// ownership of the unique_ptr.
std::unique_ptr<TConnection> entry(TConnKey key, const QString& ip, const QString& host)
{
    auto c = std::make_unique<TConnection>();
    c->Key = key;
    c->RemoteIP = ip;
    c->RemoteHost = host;
    return c;
}

// The fixture supplies key() and the clock value now, which the age test measures against.
class ConnectionListTest : public ConnFixture { };

TEST_F(ConnectionListTest, FindsTheFirstEntryOfAKeyInListOrder)
{
    TConnectionList list;
    const TConnKey a = key("10.0.0.1", 80, 5000);
    const TConnKey b = key("10.0.0.2", 80, 5000);
    list.Add(entry(b, u"10.0.0.2"_s, u"b"_s));
    list.Add(entry(a, u"10.0.0.1"_s, u"first"_s));
    list.Add(entry(a, u"10.0.0.1"_s, u"second"_s));
    // Key a is stored at positions 1 and 2, so the lookup gives the lower one, 1; a key that was
    // never added gives -1.
    EXPECT_EQ(list.FindConnectionByKey(a), 1);
    EXPECT_EQ(list.FindConnectionByKey(b), 0);
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.3", 80, 5000)), -1);

    // Moving the later duplicate in front makes it the first one.
    list.Reorder({ 2, 0, 1 });
    // Reorder {2, 0, 1} puts old item 2 ("second") at position 0, old 0 (b) at 1 and old 1
    // ("first") at 2, so a is now first found at 0.
    EXPECT_EQ(list.FindConnectionByKey(a), 0);
    EXPECT_EQ(list.FindByKey(a)->RemoteHost, u"second"_s);

    // Deleting the front entry shifts the rest down by one: the remaining copy of a ("first")
    // moves from 2 to 1 and b from 1 to 0.
    list.Delete(0);
    EXPECT_EQ(list.FindConnectionByKey(a), 1);
    EXPECT_EQ(list.FindByKey(a)->RemoteHost, u"first"_s);
    EXPECT_EQ(list.FindConnectionByKey(b), 0);
}

TEST_F(ConnectionListTest, DeleteIndexesKeepsOrderAndIndexRight)
{
    TConnectionList list;
    for (int i = 0; i < 6; ++i)
        list.Add(entry(key("10.0.0.1", 80, 5000 + i), u"10.0.0.1"_s, QString::number(i)));
    // The index list is unsorted, repeats 4 and holds 99 and -1 out of range; only items 1 and 4
    // are removed, leaving 4 of the 6.
    list.DeleteIndexes({ 4, 1, 4, 99, -1 });
    ASSERT_EQ(list.Count(), 4);
    const QStringList expected { u"0"_s, u"2"_s, u"3"_s, u"5"_s };
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Items(i)->RemoteHost, expected[i]);
        // Each survivor's IndexOf and key lookup must equal its new position, so the index must
        // have been rebuilt after the shift.
        EXPECT_EQ(list.IndexOf(list.Items(i)), i);
        EXPECT_EQ(list.FindConnectionByKey(list.Items(i)->Key), i);
    }
    // The keys of the two deleted entries (local ports 5001 and 5004) must no longer be found.
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.1", 80, 5001)), -1);
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.1", 80, 5004)), -1);
}

TEST_F(ConnectionListTest, ReorderRefusesSomethingThatIsNotAPermutation)
{
    TConnectionList list;
    list.Add(entry(key("10.0.0.1", 80, 1), u"a"_s, u"a"_s));
    list.Add(entry(key("10.0.0.1", 80, 2), u"b"_s, u"b"_s));
    // {0, 0} repeats an index and {1} has the wrong length; both are refused and leave the order
    // as added.
    list.Reorder({ 0, 0 });
    list.Reorder({ 1 });
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->RemoteHost, u"a"_s);
    EXPECT_EQ(list.Items(1)->RemoteHost, u"b"_s);
}

TEST_F(ConnectionListTest, PerHostCountFollowsAddsRenamesAndDeletes)
{
    TConnectionList list;
    list.Add(entry(key("10.0.0.1", 80, 1), u"10.0.0.1"_s, u"web"_s));
    list.Add(entry(key("10.0.0.1", 80, 2), u"10.0.0.1"_s, u"web"_s));
    list.Add(entry(key("10.0.0.2", 80, 3), u"10.0.0.2"_s, QString()));
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 2);
    EXPECT_EQ(list.CountForRemoteHost(u"WEB"_s), 0); // exact text only
    EXPECT_EQ(list.CountForRemoteHost(QString()), 0); // an empty text counts nothing
    EXPECT_EQ(list.CountForRemoteIP(u"10.0.0.1"_s), 2);

    // Item 2 gains "web" while item 0 leaves it for "other", so "web" stays at 2 (items 1 and 2)
    // and "other" reaches 1.
    list.SetRemoteHost(list.Items(2), u"web"_s);
    list.SetRemoteHost(list.Items(0), u"other"_s);
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 2);
    EXPECT_EQ(list.CountForRemoteHost(u"other"_s), 1);

    list.Delete(1);
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 1);
    EXPECT_EQ(list.CountForRemoteIP(u"10.0.0.1"_s), 1);
    // Clear drops every per-host tally back to zero.
    list.Clear();
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 0);
    EXPECT_EQ(list.CountForRemoteHost(u"other"_s), 0);

    // A host text is cut to its capacity, and counted as stored.
    list.Add(entry(key("10.0.0.1", 80, 1), u"10.0.0.1"_s, QString()));
    // 300 characters is more than ConnCap::kHost, so the stored text is cut to kHost and counted
    // under the cut text, not the one passed in.
    list.SetRemoteHost(list.Items(0), QString(300, u'h'));
    EXPECT_EQ(list.Items(0)->RemoteHost.size(), ConnCap::kHost);
    EXPECT_EQ(list.CountForRemoteHost(QString(ConnCap::kHost, u'h')), 1);
}

// Regression: the age wrapped every 24 hours, so a connection open for 25 hours read as one hour old.
TEST_F(ConnectionListTest, AgeCountsWholeDays)
{
    TConnection c;
    // Each case pairs how long before now the connection was first seen with the expected age in
    // seconds; 25 hours and 400 days test ages past a day, and -30 (first seen in the future)
    // gives 0.
    struct Case {
        qint64 secondsAgo;
        int age;
    } cases[] = { { 0, 0 }, { 59, 59 }, { 3599, 3599 }, { 86399, 86399 }, { 86400, 86400 },
        { 25 * 3600, 25 * 3600 }, { -30, 0 }, { 400LL * 86400 + 7, 400 * 86400 + 7 } };
    for (const Case& k : cases) {
        c.FirstSeen = now.addSecs(-k.secondsAgo);
        EXPECT_EQ(GetConnectionAge(c), k.age) << k.secondsAgo;
    }
    // 59.999 seconds ago reads as 59, so the fraction of a second is dropped rather than rounded.
    c.FirstSeen = now.addMSecs(-59999);
    EXPECT_EQ(GetConnectionAge(c), 59);
    c.FirstSeen = now.addSecs(-25 * 3600);
    // 25 hours is shown as 1 day and 1 hour; the text says "days" and "hrs" even for a count of
    // one.
    EXPECT_EQ(ConnectionAgeText(c), u"1 days 1 hrs 0 min 0 sec"_s);
}

} // namespace

namespace {

// The flat index against a reference map, through growth, deletes that shift probe runs back,
// and clears followed by new growth.
TEST(FlatIndexTest, AgreesWithAReferenceMap)
{
    // Keys are quint64 and values int, and -1 is what find returns for a missing key, as the check
    // against the reference map shows.
    FlatIndex<quint64, int, -1> index;
    std::unordered_map<quint64, int> reference;
    quint64 state = 12345;
    // A linear congruential step from a fixed seed, so every run sees the same sequence; the top
    // 31 bits of the 64-bit state are returned.
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    // Enough rounds that a hash shift not reset by clear() would run out of bits.
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 20000; ++i) {
            const quint64 key = next() % 5000; // few keys: many replaces and deletes in long runs
            if (next() % 3 == 0) {
                // erase must report true exactly when the reference map held the key.
                EXPECT_EQ(index.erase(key), reference.erase(key) == 1);
            } else {
                const int value = int(next() % 1000);
                index.set(key, value);
                reference[key] = value;
            }
        }
        // After 20000 mixed operations, the size and every key in 0..4999 must agree, with absent
        // keys reading -1.
        ASSERT_EQ(index.size(), int(reference.size()));
        for (quint64 key = 0; key < 5000; ++key) {
            auto it = reference.find(key);
            ASSERT_EQ(index.find(key), it == reference.end() ? -1 : it->second) << key;
        }
        // Both are cleared, and the empty index must find nothing before the next round grows it
        // again.
        index.clear();
        reference.clear();
        EXPECT_EQ(index.find(1), -1);
    }
}

} // namespace
