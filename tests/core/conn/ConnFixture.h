#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ConnectionEvents.h"
#include "core/NameSource.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestSettings.h"

// A connection table (with its own, fresh list) on a scripted table source, clean settings, with a clock the
// test moves. The fixture is the table's name source and event sink and records what the table tells the rest
// of the program.
class ConnFixture : public ::testing::Test, public NameSource, public ConnectionEventSink {
protected:
    // NameSource: the names the test put in `names`, the pending count in `pending`.
    QString resolveHostName(const QString& ip) override { return names.value(ip, ip); }
    int pendingLookups() const override { return pending; }
    QString portShortName(int port) override { return portNames ? portNames(port) : QString(); }
    void applyRecognizedNames(TConnectionList&) override { }
    bool countBulkLookupResolved() override { return bulkLookupCounts && bulkLookupCounts(); }
    // ConnectionEventSink
    void addConnectionEvent(const QString& title, const QString& text) override
    {
        events.push_back({ title, text });
    }
    void addLogLine(const QString& line) override { logLines << line; }

    void SetUp() override
    {
        QObject::connect(
            &table, &ConnectionTable::statusText, [this](const QString& text) { statusTexts << text; });
        QObject::connect(&table, &ConnectionTable::pendingStatusText,
            [this](const QString& text) { pendingTexts << text; });
        // The program shows the table's errors in a message box.
        QObject::connect(&table, &ConnectionTable::errorMessage,
            [](const QString& text) { MsgBox::show(text, QStringLiteral("Error"), MsgBox::kIconError); });
        now = QDateTime(QDate(2026, 12, 12), QTime(19, 0, 0));
        Clock::setClockForTesting({ [this] { return now; }, [this] { return now.toMSecsSinceEpoch(); } });
        table.setSource(&fake);
    }
    void TearDown() override { Clock::resetClock(); }

    static quint32 addr(const char* dotted)
    {
        quint32 a = 0, b = 0, c = 0, d = 0;
        std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
        const uchar bytes[4] = { uchar(a), uchar(b), uchar(c), uchar(d) };
        return qFromUnaligned<quint32>(bytes);
    }
    static quint16 port(int p) { return qToBigEndian(quint16(p)); }
    static NetTables::TcpRow tcp(
        const char* local, int lport, const char* remote, int rport, quint32 state, quint32 pid = 0)
    {
        NetTables::TcpRow r;
        r.state = state;
        r.localAddr = addr(local);
        r.localPort = port(lport);
        r.remoteAddr = addr(remote);
        r.remotePort = port(rport);
        r.pid = pid;
        return r;
    }
    static NetTables::UdpRow udp(const char* local, int lport, quint32 pid = 0)
    {
        NetTables::UdpRow r;
        r.localAddr = addr(local);
        r.localPort = port(lport);
        r.pid = pid;
        return r;
    }
    // The key of a TCP row (the fake tables' rows are mostly local to 192.168.1.2).
    static TConnKey key(const char* remote, int rport, int lport, const char* local = "192.168.1.2")
    {
        return { addr(remote), port(rport), port(lport), addr(local), TConnKey::kTcp };
    }
    static TConnKey udpKey(const char* local, int lport)
    {
        return { 0xFFFFFFFFu, 0xFFFF, port(lport), addr(local), TConnKey::kUdp };
    }
    // The code of a state text (its letter case aside); 0 for a text no code has.
    static quint8 stateCode(const QString& text)
    {
        for (int code = 1; code <= 19; ++code) {
            if (!ConnTexts::stateText(code).isEmpty()
                && ConnTexts::stateText(code).compare(text, Qt::CaseInsensitive) == 0)
                return quint8(code);
        }
        return 0;
    }
    // Adds an entry from 10.0.0.1, named by RuleIndex so a result (an order, the rows a filter
    // keeps) reads as a list of ids.
    void add(int id, const QString& host, int lport, int rport, const QString& state, int secondsAgo,
        const QString& recog, const QString& proto, const QString& local, const QString& process)
    {
        auto c = std::make_unique<TConnection>();
        c->Key = key("10.0.0.1", rport, lport);
        c->RuleIndex = id;
        c->RemoteHost = host;
        c->LocalPort = lport;
        c->RemotePort = rport;
        c->setState(stateCode(state));
        c->FirstSeen = now.addSecs(-secondsAgo);
        c->Recognized = recog;
        c->Key.protocol = proto.compare(QStringLiteral("UDP"), Qt::CaseInsensitive) == 0 ? TConnKey::kUdp
                                                                                         : TConnKey::kTcp;
        c->LocalHost = local;
        c->ProcessName = process;
        ConnectionList().Add(std::move(c));
    }

    NetTables::FakeNetTableSource fake;
    // The values the table follows: this test's fresh settings.
    SettingsValues& settings = TestSettings();
    ConnectionTable table { settings, *this, *this };
    int pending = 0;
    std::function<QString(int port)> portNames;
    std::function<bool()> bulkLookupCounts;
    std::vector<std::pair<QString, QString>> events;
    QStringList logLines;
    QStringList statusTexts;
    QStringList pendingTexts;
    MessageBoxRecorder boxes;
    QHash<QString, QString> names;
    QDateTime now;
};
