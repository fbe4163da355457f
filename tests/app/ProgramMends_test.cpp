// Kills, alerts and copies as the running program does them: through its own wiring, with the
// system's TCP table replaced by a fake one.
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/listview/AdvListV.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "names/forms/unLookup.h"
#include "platform/NetTables.h"
#include "rules/forms/frmAlert.h"
#include "rules/unAlerts.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/QuietProgram.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/main/main.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;

namespace {

class ProgramMendsTest : public QuietProgramTest {
protected:
    void SetUp() override
    {
        for (int host = 1; host <= 3; ++host)
            source.tcp.rows.push_back(row(host, 80));
        startStored();
    }
    // An established row from 127.0.0.<host>, with a socket cookie of its own.
    static NetTables::TcpRow row(int host, int remotePort)
    {
        NetTables::TcpRow r = QuietProgramTest::row(host, remotePort);
        r.cookie = 0xC00C1E00u + quint64(host);
        return r;
    }
    TRule& addRule(const QString& ipTrig)
    {
        auto r = std::make_unique<TRule>();
        r->enabled = true;
        r->ipTrig = ipTrig;
        TRule& ref = *r;
        RuleList().Add(std::move(r));
        return ref;
    }
    int rowOf(const QString& remoteIp) const
    {
        for (int i = 0; i < ConnectionList().Count(); ++i)
            if (ConnectionList()[i]->RemoteIP == remoteIp)
                return i;
        return -1;
    }
};

// A kill rule over many rows used to read the whole table again for every row it closed.
TEST_F(ProgramMendsTest, AKillRuleClosesTheSocketsTheRefreshSawWithNoFurtherTableRead)
{
    TRule& rule = addRule(u"127.0.0."_s);
    rule.rportTrig = 80;
    rule.killConn = true;
    const int reads = source.tcpReads;
    window->tb1Click();
    EXPECT_EQ(source.tcpReads, reads + 1); // the refresh's own reading, no more
    ASSERT_EQ(source.closed.size(), 3u);
    for (const NetTables::TcpRow& closed : source.closed) {
        SCOPED_TRACE(closed.cookie);
        const quint32 host = qFromBigEndian(closed.remoteAddr) & 0xFF;
        EXPECT_EQ(closed.cookie, 0xC00C1E00u + host);
        EXPECT_EQ(closed.localPort, qToBigEndian<quint16>(quint16(40000 + host)));
    }
    for (const auto& entry : ConnectionList())
        EXPECT_EQ(entry->RuleIcon, 0);
}

TEST_F(ProgramMendsTest, AFailedCloseNamesTheCapabilityItNeeds)
{
    source.closeError = EPERM;
    // The Kill command.
    const int n = rowOf(u"127.0.0.2"_s);
    ASSERT_GE(n, 0);
    listView(window)->SetItemIndex(n);
    EXPECT_FALSE(commands->tb7Click());
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Couldn't kill 127.0.0.2: needs CAP_NET_ADMIN"_s);

    // A kill rule's status text says it too.
    TRule& rule = addRule(u"127.0.0.3"_s);
    rule.killConn = true;
    window->tb1Click();
    EXPECT_EQ(window->statusArea().panelText(0).trimmed(), u"Couldn't kill 127.0.0.3: needs CAP_NET_ADMIN"_s);
}

TEST_F(ProgramMendsTest, AHeadedAlertPopsUpWhenTheAlertListIsFull)
{
    ASSERT_NE(frmAlert, nullptr);
    for (int i = 0; i < TMessageAlertList::kMaxAlerts; ++i)
        AddMessageAlert(AlertList(), u"old"_s, u"old body"_s, nullptr, nullptr, 0, AlertMode::Add);
    ASSERT_EQ(AlertList().Count(), TMessageAlertList::kMaxAlerts);
    ASSERT_FALSE(frmAlert->isVisible());
    TRule& rule = addRule(u"127.0.0.1"_s);
    rule.msgAlertTxt = u"Watch this"_s;
    window->tb1Click();
    EXPECT_EQ(AlertList().Count(), 1); // the full list was cleared for it
    EXPECT_TRUE(frmAlert->isVisible());
}

TEST_F(ProgramMendsTest, AnAlertClaimsTheLookupOnlyOnceTheWindowShowsIt)
{
    TRule& rule = addRule(u"127.0.0.1"_s);
    rule.lookup = true;
    rule.msgAlertTxt = u"Watch this"_s;
    window->tb1Click();
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(AlertList().Items(0).Actions, u"- Started Lookup\r\n- Showed this Alert\r\n"_s);
    TfrmLookup& lookup = program->lookupWindow();
    EXPECT_TRUE(lookup.isVisible());
    EXPECT_EQ(lookup.cboNbLookup->currentText(), u"127.0.0.1"_s);
    lookup.close();
}

TEST_F(ProgramMendsTest, CopyingTheProcessOfAnEndedProcessGivesTheNameTheRowShows)
{
    // A process that owns a row and then ends.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    NetTables::TcpRow owned = row(4, 80); // a row first seen now, owned by the child
    owned.pid = quint32(child);
    source.tcp.rows.push_back(owned);
    window->tb1Click();
    const int n = rowOf(u"127.0.0.4"_s);
    ASSERT_GE(n, 0);
    const QString shown = ConnectionList()[n]->ProcessName;
    EXPECT_FALSE(shown.isEmpty());
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    window->tb1Click(); // the new snapshot no longer has the process; the row stays
    const int again = rowOf(u"127.0.0.4"_s);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ConnectionList()[again]->ProcessName, shown);
    listView(window)->SetItemIndex(again);
    ASSERT_EQ(window->listPane().selectedConnection(), ConnectionList()[again]);
    QApplication::clipboard()->clear();
    commands->Process3Click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
}

// Logic reports, the program shows: a column the list lacks reaches the recent messages, and no
// box holds the program.
TEST_F(ProgramMendsTest, AMissingColumnIsReportedThroughTheProgramNotInABox)
{
    class NoColumns final : public ColumnSink {
    public:
        int findColumn(const QString&) const override { return -1; }
        int columnWidth(int) const override { return 0; }
        void setColumnWidth(int, int) override { }
        int columnPosition(int) const override { return 0; }
        void setColumnPosition(int, int) override { }
    } view;
    boxes.lines.clear();
    EXPECT_EQ(ColumnIndexOf(view, u"Bogus"_s), -1);
    EXPECT_TRUE(boxes.lines.isEmpty()) << boxes.lines.join(u'|').toStdString();
    EXPECT_TRUE(RecentMessagesText().contains(u"Col Bogusnot found! This is really bad."_s))
        << RecentMessagesText().toStdString();
}

} // namespace
