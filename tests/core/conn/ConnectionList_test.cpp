#include <gtest/gtest.h>

#include "ConnFixture.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TConnection> entry(TConnKey key, const QString& ip, const QString& host)
{
    auto c = std::make_unique<TConnection>();
    c->Key = key;
    c->RemoteIP = ip;
    c->RemoteHost = host;
    return c;
}

class ConnectionListTest : public ConnFixture {};

TEST_F(ConnectionListTest, FindsTheFirstEntryOfAKeyInListOrder)
{
    TConnectionList list;
    const TConnKey a = key("10.0.0.1", 80, 5000);
    const TConnKey b = key("10.0.0.2", 80, 5000);
    list.Add(entry(b, u"10.0.0.2"_s, u"b"_s));
    list.Add(entry(a, u"10.0.0.1"_s, u"first"_s));
    list.Add(entry(a, u"10.0.0.1"_s, u"second"_s));
    EXPECT_EQ(list.FindConnectionByKey(a), 1);
    EXPECT_EQ(list.FindConnectionByKey(b), 0);
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.3", 80, 5000)), -1);

    // Moving the later duplicate in front makes it the first one.
    list.Reorder({2, 0, 1});
    EXPECT_EQ(list.FindConnectionByKey(a), 0);
    EXPECT_EQ(list.FindByKey(a)->RemoteHost, u"second"_s);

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
    list.DeleteIndexes({4, 1, 4, 99, -1});
    ASSERT_EQ(list.Count(), 4);
    const QStringList expected{u"0"_s, u"2"_s, u"3"_s, u"5"_s};
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Items(i)->RemoteHost, expected[i]);
        EXPECT_EQ(list.IndexOf(list.Items(i)), i);
        EXPECT_EQ(list.FindConnectionByKey(list.Items(i)->Key), i);
    }
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.1", 80, 5001)), -1);
    EXPECT_EQ(list.FindConnectionByKey(key("10.0.0.1", 80, 5004)), -1);
}

TEST_F(ConnectionListTest, ReorderRefusesSomethingThatIsNotAPermutation)
{
    TConnectionList list;
    list.Add(entry(key("10.0.0.1", 80, 1), u"a"_s, u"a"_s));
    list.Add(entry(key("10.0.0.1", 80, 2), u"b"_s, u"b"_s));
    list.Reorder({0, 0});
    list.Reorder({1});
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

    list.SetRemoteHost(list.Items(2), u"web"_s);
    list.SetRemoteHost(list.Items(0), u"other"_s);
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 2);
    EXPECT_EQ(list.CountForRemoteHost(u"other"_s), 1);

    list.Delete(1);
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 1);
    EXPECT_EQ(list.CountForRemoteIP(u"10.0.0.1"_s), 1);
    list.Clear();
    EXPECT_EQ(list.CountForRemoteHost(u"web"_s), 0);
    EXPECT_EQ(list.CountForRemoteHost(u"other"_s), 0);

    // A host text is cut to its capacity, and counted as stored.
    list.Add(entry(key("10.0.0.1", 80, 1), u"10.0.0.1"_s, QString()));
    list.SetRemoteHost(list.Items(0), QString(300, u'h'));
    EXPECT_EQ(list.Items(0)->RemoteHost.size(), ConnCap::kHost);
    EXPECT_EQ(list.CountForRemoteHost(QString(ConnCap::kHost, u'h')), 1);
}

TEST_F(ConnectionListTest, AgeCountsOnlyTheTimeOfDayPart)
{
    TConnection c;
    struct Case {
        qint64 secondsAgo;
        int age;
    } cases[] = {{0, 0}, {59, 59}, {3599, 3599}, {86399, 86399}, {86400, 0}, {25 * 3600, 3600}, {-30, 0}};
    for (const Case& k : cases) {
        c.FirstSeen = now.addSecs(-k.secondsAgo);
        EXPECT_EQ(GetConnectionAge(c), k.age) << k.secondsAgo;
    }
    c.FirstSeen = now.addMSecs(-59999);
    EXPECT_EQ(GetConnectionAge(c), 59);
}

} // namespace
