#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include "core/ConnectionList.h"
#include "core/Hooks.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "rules/RuleTargets.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// Records every program start and URL open instead of running anything.
class RecordingLauncher final : public Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        starts.push_back({program, arguments});
        log.append(u"run "_s + program);
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        log.append(u"open "_s + url.toString());
        return true;
    }
    std::vector<Start> starts;
    QList<QUrl> urls;
    QStringList& log;
    explicit RecordingLauncher(QStringList& sharedLog)
        : log(sharedLog)
    {
    }
};

// Puts every global the rules use into a known state: a temporary data folder, an en_US locale,
// a movable clock, default settings, empty lists, recording hooks and launcher.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_now = QDateTime(QDate(2025, 12, 12), QTime(13, 5, 9));
        m_tick = 1'000'000'000;
        Clock::setClockForTesting({[this] { return m_now; }, [this] { return m_tick; }});
        Settings = SettingsValues();
        Hooks::resetAll();
        RuleTargets::resetAll();
        Hooks::SetStatusText = [this](const QString& t) { status.append(t); };
        m_oldBox = MsgBox::setHandler([this](const QString& text, const QString& caption, unsigned flags) {
            boxes.append(caption + u'|' + text + u'|' + QString::number(flags));
            return int(MsgBox::kIdOk);
        });
        m_oldProblems = Problems::setSink([this](const QString& text) { problems.append(text); });
        Launcher::setInstance(&launcher);
        LoadRules(); // the program's rules, as at start: no file yet, an empty list
        AlertList.Clear();
        AlertPopupPending = false;
        RecentMessages.clear();
        LastEventWasRule = false;
        ConnectionList.Clear();
        setDailyLogDirForTesting(home.path() + u"/logs"_s);
    }
    void TearDown() override
    {
        setDailyLogDirForTesting(QString());
        ConnectionList.Clear();
        RuleList.Clear();
        AlertList.Clear();
        Launcher::setInstance(nullptr);
        MsgBox::setHandler(m_oldBox);
        Problems::setSink(m_oldProblems);
        RuleTargets::resetAll();
        Hooks::resetAll();
        Clock::resetClock();
        Settings = SettingsValues();
        QLocale::setDefault(QLocale::c());
    }

    // Moves both clocks on.
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_tick += ms;
    }

    // A TCP row from 10.0.0.<last> with the given ports, first seen ageSecs ago.
    std::unique_ptr<TConnection> makeRow(const QString& ip, const QString& host, int lport, int rport,
                                         qint64 ageSecs = 100, quint32 pid = 0)
    {
        auto row = std::make_unique<TConnection>();
        row->RemoteIP = ip;
        row->RemoteHost = host;
        row->LocalPort = lport;
        row->RemotePort = rport;
        row->Key = TConnKey{static_cast<quint32>(qHash(ip)), static_cast<quint16>(rport), static_cast<quint16>(lport)};
        row->State = 5;
        row->StateText = u"ESTABLISHED"_s;
        row->Protocol = u"TCP"_s;
        row->FirstSeenTick = m_tick - ageSecs * 1000;
        row->FirstSeen = m_now.addSecs(-ageSecs);
        row->ProcessID = pid;
        return row;
    }

    TempHome home;
    QDateTime m_now;
    qint64 m_tick = 0;
    QStringList log; // shared, ordered record of actions
    QStringList status;
    QStringList boxes;
    QStringList problems; // Problems::report
    RecordingLauncher launcher{log};
    MsgBox::Handler m_oldBox;
    Problems::Sink m_oldProblems;
};
