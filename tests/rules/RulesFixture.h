#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include "core/ConnectionList.h"
#include "core/ConnectionEvents.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "rules/RuleActions.h"
#include "rules/RulesData.h"
#include "rules/unAlerts.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Records every program start and URL open instead of running anything, also into the log the
// test shares with its other stand-ins.
class LoggingLauncher final : public Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        starts.push_back({ program, arguments });
        log.append(u"run "_s + program);
        return startResult;
    }
    Started startDetachedIn(const QString& program, const QStringList& arguments, const QString&) override
    {
        starts.push_back({ program, arguments });
        log.append(u"run "_s + program);
        return { 0, u"the test's launcher starts nothing"_s };
    }
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        log.append(u"open "_s + url.toString());
        return openResult;
    }
    // Opens as openUrl; with handlerFailure set, an opened file's handler then fails with it.
    bool openUrlFollowed(const QUrl& url, QObject* context, Failure failed) override
    {
        if (!openUrl(url))
            return false;
        if (!handlerFailure.isEmpty() && failed)
            QTimer::singleShot(0, context, [failed, reason = handlerFailure] { failed(reason); });
        return true;
    }
    std::vector<Start> starts;
    QList<QUrl> urls;
    bool startResult = true; // what startDetached answers
    bool openResult = true; // what openUrl answers
    QString handlerFailure; // why a followed handler fails after it started (empty: it does not)
    QStringList& log;
    explicit LoggingLauncher(QStringList& sharedLog)
        : log(sharedLog)
    {
    }
};

// The rules' way out, scripted by the test: a routine the test sets records or answers as it says;
// an action the test leaves unset answers NotAvailable, as one that no part of the program provides.
class ScriptedActions final : public RuleActions {
public:
    std::function<void(const QString&)> SetStatusText;
    std::function<bool()> ViewBarOpen;
    std::function<void(const QString&)> AddViewBarEvent;
    std::function<bool()> TrayIconVisible;
    std::function<void(const QString&, const QString&)> ShowTrayBalloon;
    std::function<void()> HideTrayBalloon;
    std::function<void(const QString&)> SetTrayHint;
    std::function<void()> StartTrayFlash;
    std::function<void()> StopTrayFlash;
    std::function<KillResult(const TConnKey&)> KillConnection;
    std::function<void()> KillSelectedRow;
    std::function<QString(const TConnection&)> ProcessNameOf;
    std::function<bool(const RuleEmail&, MailDone)> SendRuleEmail;
    std::function<void(const QString&, const QString&)> ShowLookupTools;
    std::function<void(int, const QString&)> RunLookupTool;
    std::function<void(const QString&)> PlaySound;
    // Answers the reason of a failure; empty: done.
    std::function<QString(const QString&)> BanishHost;
    std::function<bool(TRule&, const QString&)> EditRule;
    std::function<void()> EditRules;
    std::function<void(int)> ShowAlertWindow;
    std::function<void()> RebuildLogsMenu;

    void showStatus(const QString& text) override { call(SetStatusText, text); }
    bool viewBarOpen() override { return ViewBarOpen && ViewBarOpen(); }
    void addViewBarEvent(const QString& entry) override { call(AddViewBarEvent, entry); }
    bool trayIconVisible() override { return TrayIconVisible && TrayIconVisible(); }
    void showTrayBalloon(const QString& title, const QString& text) override
    {
        call(ShowTrayBalloon, title, text);
    }
    void hideTrayBalloon() override { call(HideTrayBalloon); }
    void setTrayHint(const QString& hint) override { call(SetTrayHint, hint); }
    void startTrayFlash() override { call(StartTrayFlash); }
    void stopTrayFlash() override { call(StopTrayFlash); }
    KillResult killConnection(const TConnKey& key) override
    {
        if (!KillConnection)
            return false;
        return KillConnection(key);
    }
    ActionResult killSelectedRow() override { return call(KillSelectedRow); }
    QString processNameOf(const TConnection& row) override
    {
        return ProcessNameOf ? ProcessNameOf(row) : QString();
    }
    ActionResult sendRuleEmail(const RuleEmail& mail, MailDone done) override
    {
        if (!SendRuleEmail)
            return ActionResult::NotAvailable;
        return SendRuleEmail(mail, std::move(done)) ? ActionResult::Done : ActionResult::Failed;
    }
    ActionResult showLookupTools(const QString& address, const QString& host) override
    {
        return call(ShowLookupTools, address, host);
    }
    ActionResult runLookupTool(int page, const QString& address, QObject*) override
    {
        return call(RunLookupTool, page, address);
    }
    ActionResult playSound(const QString& fileName) override { return call(PlaySound, fileName); }
    ActionResult banishHost(const QString& host, QString& why) override
    {
        if (!BanishHost)
            return ActionResult::NotAvailable;
        why = BanishHost(host);
        return why.isEmpty() ? ActionResult::Done : ActionResult::Failed;
    }
    ActionResult editRule(TRule& rule, const QString& caption, QObject*) override
    {
        if (!EditRule)
            return ActionResult::NotAvailable;
        return EditRule(rule, caption) ? ActionResult::Done : ActionResult::Failed;
    }
    ActionResult editRules() override { return call(EditRules); }
    ActionResult showAlertWindow(int position) override { return call(ShowAlertWindow, position); }
    ActionResult rebuildLogsMenu() override { return call(RebuildLogsMenu); }

private:
    template <class F, class... Args> static ActionResult call(const F& routine, Args&&... args)
    {
        if (!routine)
            return ActionResult::NotAvailable;
        routine(std::forward<Args>(args)...);
        return ActionResult::Done;
    }
};

// Where the rule engine's events and log lines go, scripted by the test (unset: dropped).
class ScriptedEvents final : public ConnectionEventSink {
public:
    std::function<void(const QString&, const QString&)> AddConnectionEvent;
    std::function<void(const QString&)> AddLogLine;
    void addConnectionEvent(const QString& title, const QString& text) override
    {
        if (AddConnectionEvent)
            AddConnectionEvent(title, text);
    }
    void addLogLine(const QString& line) override
    {
        if (AddLogLine)
            AddLogLine(line);
    }
};

// Puts what the rules use into a known state: a temporary data folder, an en_US locale, a movable
// clock, default settings, fresh lists owned by the test, scripted actions and a recording launcher.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_now = QDateTime(QDate(2025, 12, 12), QTime(13, 5, 9));
        m_tick = 1'000'000'000;
        Clock::setClockForTesting({ [this] { return m_now; }, [this] { return m_tick; } });
        actions.SetStatusText = [this](const QString& t) { status.append(t); };
        m_oldProblems = Problems::setSink([this](const QString& text) { problems.append(text); });
        Launcher::setInstance(&launcher);
        LoadRules(data()); // the program's rules, as at start: no file yet, an empty list
        data().setLogWiring(&actions, &connections.get(), &Settings());
    }
    void TearDown() override
    {
        Launcher::setInstance(nullptr);
        Problems::setSink(m_oldProblems);
        Clock::resetClock();
        QLocale::setDefault(QLocale::c());
    }

    // Moves both clocks on.
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_tick += ms;
    }

    // A TCP row from 10.0.0.<last> with the given ports, first seen ageSecs ago.
    std::unique_ptr<TConnection> makeRow(
        const QString& ip, const QString& host, int lport, int rport, qint64 ageSecs = 100, quint32 pid = 0)
    {
        auto row = std::make_unique<TConnection>();
        row->RemoteIP = ip;
        row->RemoteHost = host;
        row->LocalPort = lport;
        row->RemotePort = rport;
        row->Key = TConnKey { static_cast<quint32>(qHash(ip)), static_cast<quint16>(rport),
            static_cast<quint16>(lport), 0, TConnKey::kTcp };
        row->setState(5); // "Established"
        row->FirstSeenTick = m_tick - ageSecs * 1000;
        row->FirstSeen = m_now.addSecs(-ageSecs);
        row->ProcessID = pid;
        return row;
    }

    // The test's rules, alerts, recent messages and daily log.
    RulesData& data() { return rulesData.get(); }

    TempHome home;
    // The test's connection list: ConnectionList() while the test runs.
    Owned<TConnectionList> connections;
    // The test's rules, alerts and recent messages: RuleList() etc. while the test runs.
    Owned<RulesData> rulesData;
    ScriptedActions actions;
    ScriptedEvents events;
    // The program's own events: the recent messages and the daily log.
    ProgramEvents programEvents { actions, rulesData.get(), TestSettings() };
    QDateTime m_now;
    qint64 m_tick = 0;
    QStringList log; // shared, ordered record of actions
    QStringList status;
    MessageBoxRecorder boxes;
    QStringList problems; // Problems::report
    LoggingLauncher launcher { log };
    Problems::Sink m_oldProblems;
};
