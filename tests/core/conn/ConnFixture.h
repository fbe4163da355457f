#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Hooks.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/MessageBox.h"
#include "platform/NetTables.h"

// Records what the connection table tells the rest of the program, on a clean list and settings,
// with a clock the test moves.
class ConnFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings = SettingsValues{};
        ConnectionList.Clear();
        LastConnectionCount = 0;
        NewConnectionCount = 0;
        Hooks::resetAll();
        Hooks::AddConnectionEvent = [this](const QString& title, const QString& text) {
            events.push_back({title, text});
        };
        Hooks::AddLogLine = [this](const QString& line) { logLines << line; };
        Hooks::SetStatusText = [this](const QString& text) { statusTexts << text; };
        Hooks::SetPendingStatusText = [this](const QString& text) { pendingTexts << text; };
        Hooks::ResolveHostName = [this](const QString& ip) { return names.value(ip, ip); };
        m_oldBox = MsgBox::setHandler([this](const QString& text, const QString& caption, unsigned flags) {
            boxes << caption + QStringLiteral(": ") + text;
            boxFlags.push_back(flags);
            return boxAnswer;
        });
        now = QDateTime(QDate(2026, 12, 12), QTime(19, 0, 0));
        Clock::setClockForTesting({[this] { return now; }, [this] { return now.toMSecsSinceEpoch(); }});
        SetConnectionTableSource(&fake);
    }
    void TearDown() override
    {
        SetConnectionTableSource(nullptr);
        ConnectionList.Clear();
        Clock::resetClock();
        MsgBox::setHandler(m_oldBox);
        Hooks::resetAll();
        Settings = SettingsValues{};
    }

    static quint32 addr(const char* dotted)
    {
        quint32 a = 0, b = 0, c = 0, d = 0;
        std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d);
        const uchar bytes[4] = {uchar(a), uchar(b), uchar(c), uchar(d)};
        return qFromUnaligned<quint32>(bytes);
    }
    static quint16 port(int p) { return qToBigEndian(quint16(p)); }
    static NetTables::TcpRow tcp(const char* local, int lport, const char* remote, int rport, quint32 state,
                                 quint32 pid = 0)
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
    static TConnKey key(const char* remote, int rport, int lport) { return {addr(remote), port(rport), port(lport)}; }

    NetTables::FakeNetTableSource fake;
    std::vector<std::pair<QString, QString>> events;
    QStringList logLines;
    QStringList statusTexts;
    QStringList pendingTexts;
    QStringList boxes;
    std::vector<unsigned> boxFlags;
    int boxAnswer = MsgBox::kIdOk;
    QHash<QString, QString> names;
    QDateTime now;

private:
    MsgBox::Handler m_oldBox;
};
