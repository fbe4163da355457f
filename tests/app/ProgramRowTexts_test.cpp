// The texts of the rows, as the running program keeps them: rows that show the same address, host,
// state or process hold one copy of the text between them, and show what they showed before.
#include <unistd.h>

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include "core/ConnectionList.h"
#include "core/Settings.h"
#include "platform/Paths.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TestSettings.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

// The same characters in memory: one copy (a literal's static text has no shared block to compare).
bool sameStorage(const QString& a, const QString& b)
{
    return a.constData() == b.constData();
}

class ProgramRowTextsTest : public QuietProgramTest {
protected:
    // Rows from 127.0.0.1:(40000 + n) to one of four remote addresses (10.0.0.1..4), all owned by
    // this process.
    void addRows(int first, int count)
    {
        for (int n = first; n < first + count; ++n) {
            NetTables::TcpRow r = TestTcpRow(n % 4 + 1, 443);
            r.localPort = qToBigEndian<quint16>(quint16(40000 + n));
            r.pid = quint32(::getpid());
            source.tcp.rows.push_back(r);
        }
    }
};

// Every row used to hold copies of its own: its state text, process name and both addresses.
TEST_F(ProgramRowTextsTest, RowsShowingTheSameTextShareIt)
{
    TestSettings().useAdvApi = true;
    TestSettings().autoresolve = true;
    // Names from the cache file only: no lookup is started.
    QFile cache(Paths::ExeDir() + u"cache.dat"_s);
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("127.0.0.1=box.example\r\n10.0.0.1=one.example\r\n10.0.0.2=two.example\r\n"
                "10.0.0.3=three.example\r\n10.0.0.4=four.example\r\n");
    cache.close();
    addRows(0, 40);
    startStored();
    addRows(40, 40); // a later refresh's rows share the texts of the first's
    window->tb1Click();

    const TConnectionList& list = ConnectionList();
    ASSERT_EQ(list.Count(), 80);
    const TConnection& first = *list[0];
    EXPECT_EQ(first.StateText(), u"Established"_s);
    EXPECT_EQ(first.LocalIP, u"127.0.0.1"_s);
    EXPECT_EQ(first.LocalHost, u"box.example"_s);
    EXPECT_FALSE(first.ProcessName.isEmpty());
    QHash<QString, const TConnection*> byRemote; // the first row of each remote address
    for (const auto& row : list) {
        SCOPED_TRACE(row->LocalPort);
        const TConnection& same = **byRemote.insert(row->RemoteIP, byRemote.value(row->RemoteIP, row.get()));
        EXPECT_TRUE(sameStorage(row->StateText(), first.StateText()));
        EXPECT_TRUE(sameStorage(row->ProcessName, first.ProcessName));
        EXPECT_TRUE(sameStorage(row->LocalIP, first.LocalIP));
        EXPECT_TRUE(sameStorage(row->LocalHost, first.LocalHost));
        // The rows of one remote address share its text and its name.
        EXPECT_EQ(row->RemoteIP, u"10.0.0."_s + QString::number((row->LocalPort - 40000) % 4 + 1));
        EXPECT_TRUE(sameStorage(row->RemoteIP, same.RemoteIP));
        EXPECT_TRUE(sameStorage(row->RemoteHost, same.RemoteHost));
        EXPECT_EQ(row->ResolvedRemoteHost(), row->RemoteHost);
    }
    ASSERT_EQ(byRemote.size(), 4);
    EXPECT_EQ(byRemote.value(u"10.0.0.3"_s)->RemoteHost, u"three.example"_s);
}

} // namespace
