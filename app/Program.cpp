// The program's wiring: the services, their collaborators and signals, start-up and shut-down.
#include "app/Program.h"
#include "framework/Product.h"

#include <algorithm>
#include <cstdio>

#include <QLayout>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QUrl>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>

#include "app/KeyringStore.h"
#include "app/OpenedWindow.h"
#include "app/ProgramActions.h"
#include "app/ProgramOptions.h"
#include "app/ProgramStatusServer.h"
#include "app/ProgramSystemInfo.h"
#include "controls/extended/ExMenus.h"
#include "controls/extended/Placemnt.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Endpoints.h"
#include "core/LogLines.h"
#include "core/ProcessNames.h"
#include "core/ProgramState.h"
#include "core/ProgramsIni.h"
#include "controls/listview/AdvListV.h"
#include "core/Settings.h"
#include "core/functionUnit.h"
#include "core/stools.h"
#include "framework/Clock.h"
#include "framework/GuiThread.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "framework/SaveFile.h"
#include "framework/widgets/DesignScale.h"
#include "framework/widgets/EditKeys.h"
#include "names/NBLookupThreadUnit.h"
#include "names/NameService.h"
#include "names/forms/TTracePage.h"
#include "names/forms/unBulk.h"
#include "names/forms/unLookup.h"
#include "names/forms/unPortInfo.h"
#include "platform/Autostart.h"
#include "platform/HostsFile.h"
#include "platform/Paths.h"
#include "platform/x11/X11DesktopShell.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmBanish.h"
#include "rules/forms/frmEditRule.h"
#include "rules/forms/frmSendMail.h"
#include "rules/SmtpClient.h"
#include "rules/unBanish.h"
#include "rules/unLog.h"
#include "rules/unRecentMessages.h"
#include "rules/unRules.h"
#include "rules/unSendMail.h"
#include "stats/ConnectionRows.h"
#include "stats/StatusPage.h"
#include "stats/forms/unStats.h"
#include "stats/forms/unWebServ.h"
#include "platform/LocalIdentity.h"
#include "platform/SystemFacts.h"
#include "platform/Uptime.h"
#include "ui/ConnectionListCommands.h"
#include "ui/InfoPanel.h"
#include "ui/main/CheckUpThreadUnit.h"
#include "ui/main/DebugMenu.h"
#include "ui/MainMenus.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"
#include "ui/MainViewBar.h"
#include "ui/ToolsCommands.h"
#include "ui/main/main.h"
#include "ui/unOptions.h"
#include "ui/unSplash.h"

using namespace Qt::StringLiterals;

namespace {

// The message box of a shut-down that nobody waits for: the text goes to stderr and the answer is
// the one of a box closed without a button.
int noDialog(const QString& text, const QString& caption, unsigned flags)
{
    std::fprintf(stderr, "qrv5: %s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
    switch (flags & 0x0F) {
    case MsgBox::kYesNo:
        return MsgBox::kIdNo;
    case MsgBox::kOkCancel:
        return MsgBox::kIdCancel;
    default:
        return MsgBox::kIdOk;
    }
}

QString problemsText(const QString& intro, const QStringList& problems)
{
    QString text = intro;
    for (const QString& problem : problems)
        text += u"\n\n- "_s + problem;
    return text;
}

} // namespace

Program::Program(QObject* parent)
    : QObject(parent)
    , m_facts(Paths::ExeDir())
    , m_desktopShell(X11DesktopShell::forSession())
    , m_settings(std::make_unique<SettingsStore>())
    , m_names(std::make_unique<NameService>())
    , m_netBIOS(std::make_unique<LocalNetBIOS>())
    , m_actions(std::make_unique<Actions>(*this))
    , m_events(std::make_unique<ProgramEvents>(*m_actions, m_rulesData.get(), m_settings->values()))
    , m_table(std::make_unique<ConnectionTable>(m_settings->values(), *m_names, *m_events))
    , m_systemInfo(std::make_unique<SystemInfo>(*this))
    , m_window(std::make_unique<TfrmMain>(*m_table, *m_settings, m_rulesData.get(), m_runState.get(),
          *m_names, *m_actions, *m_events, m_facts))
    , m_mail(std::make_unique<MailSender>(*m_actions))
    , m_statusServer(std::make_unique<StatusServer>(*this))
    , m_options(std::make_unique<Options>(*this))
{
    // An Alt- or Ctrl-modified key never types into an edit of the program.
    new EditKeyFilter(this);
    frmMain = m_window.get();
    TfrmMain* window = m_window.get();

    // The window's parts: the connection list, the status bar, the commands on the list's
    // selection and the commands' actions and menus, each given what it works on and what it asks
    // of the window.
    const TfrmMain::Hosts hosts = window->hosts();
    m_listPane = new TConnectionListPane(*m_table, *m_settings, m_runState.get(), *m_names);
    m_statusArea = new TMainStatusArea(*window, *m_table, m_runState.get(), hosts.statusArea, *m_settings);
    m_tray = new TMainTray(*window, *m_table, m_rulesData.get(), *m_statusArea);
    m_listCommands = new TConnectionListCommands(*m_listPane, *m_table, *m_settings, m_rulesData.get(),
        *m_actions, m_runState.get(), m_facts, hosts.listCommands, window);
    m_viewBar = new TMainViewBar(
        *window, *m_listPane, *m_table, *m_listCommands, *m_statusArea, *m_tray, *m_settings, hosts.viewBar);
    m_menus = new TMainMenus(*window, hosts.menus, *m_listPane, *m_listCommands, *m_settings, *m_table,
        m_rulesData.get(), *m_actions);
    window->setParts({ *m_listPane, *m_statusArea, *m_listCommands, *m_menus, *m_tray, *m_viewBar });

    window->setStatusServer(m_statusServer.get());
    // What the status server's kept page shows changed: the next request gets a new page.
    connect(m_listPane, &TConnectionListPane::rowsShown, this, [this] { pageChanged(); });

    // What the connection table reports goes to the main window's status bar and countdown.
    connect(m_table.get(), &ConnectionTable::statusText, window, &TfrmMain::SetStatusText);
    connect(m_table.get(), &ConnectionTable::pendingStatusText, window,
        [status = m_statusArea](const QString& text) { status->setPanelText(6, text); });
    connect(m_table.get(), &ConnectionTable::autoRefreshWanted, window, &TfrmMain::tableWantsAutoRefresh);
    connect(m_table.get(), &ConnectionTable::errorMessage, this,
        [](const QString& text) { MsgBox::show(text, u"Error"_s, MsgBox::kIconError); });
    // The window's commands set the settings through the store; the running program follows what
    // they change, and a write that fails is reported.
    connect(m_settings.get(), &SettingsStore::changed, this, &Program::settingsChanged);
    connect(m_settings.get(), &SettingsStore::columnsChanged, m_listPane, &TConnectionListPane::applyColumns);
    connect(m_settings.get(), &SettingsStore::saveFailed, this, [settings = m_settings.get()] {
        Problems::report(u"The settings could not be saved to "_s + settings->fileName());
    });
    // The view bar docks to the session's desktop.
    m_viewBar->setDesktopShell(m_desktopShell.get());

    // The statistics window lives with the main window; its byte counters drive the lights.
    auto* stats = new TfrmStats({}, window);
    m_statusArea->setStatsWindow(stats);
    connect(stats, &TfrmStats::statsRefreshed, this, [this] {
        if (m_settings->values().wsIncludeStats)
            pageChanged();
    });
    connect(window, &TfrmMain::netStatsRequested, stats, [stats] {
        if (stats->isMinimized())
            stats->showNormal();
        stats->show();
        stats->raise();
        stats->activateWindow();
    });

    // The info panel under the list: its location lookups count as pending lookups.
    window->setInfoPanel(new TInfoPanel(Launcher::instance(), *m_systemInfo, PendingLookupsCounter(),
        m_settings->values(), m_settings->endpoints()));

    // Tools > Banish Hostname... and the test e-mail.
    TConnectionListCommands* listCommands = m_listCommands;
    connect(listCommands, &TConnectionListCommands::banishRequested, this, [window](const QString& host) {
        ShowBanishWindow(window, HostsFile::path(), Launcher::instance(), host);
    });
    connect(window, &TfrmMain::testEmailRequested, this, [this](const QString& to) {
        m_mail->SendEmailAlert(to, MailSenderAddress(m_facts.LocalHostName()),
            QString::fromUtf16(kTestEmailSubject), TestEmailBody(), smtpSettings());
    });

    // The NetBIOS lookup of the local address, once, from the window's start-up timer: the query
    // runs on its own thread; the application-start cursor shows until its facts are in.
    connect(
        window, &TfrmMain::localNetBIOSLookupDue, this, [this] { m_netBIOS->start(m_facts.LocalAddress()); });
    connect(m_netBIOS.get(), &LocalNetBIOS::started, this,
        [] { QGuiApplication::setOverrideCursor(Qt::BusyCursor); });
    connect(m_netBIOS.get(), &LocalNetBIOS::finished, this, [] { QGuiApplication::restoreOverrideCursor(); });

    // The lookup tools: the Lookup Tools items and the row's lookup items.
    connect(listCommands, &TConnectionListCommands::lookupToolsRequested, this,
        [this](const QString& address, const QString& host) {
            lookupWindow().ShowLookupTools(address, host);
            lookupOpenedFrom(nullptr);
        });
    connect(listCommands, &TConnectionListCommands::lookupCommandRequested, this,
        [this](LookupCommand command, const QString& shown, const QString& address, const QString& host) {
            lookupWindow().RunCommand(command, shown, address, host);
            lookupOpenedFrom(nullptr);
        });

    // A click on a trojan of the port window minimises the program before its page opens.
    connect(&PortInfoForm(), &TfrmPortInfo::minimizeProgram, window, &TfrmMain::minimizeProgram);

    // The hidden Debug menu (Shift+F8).
    InstallDebugMenu(*window, *m_netBIOS, *m_settings, *m_events);

    // File > Display Local NetBIOS Table: the text the start-up lookup kept.
    connect(window->action(u"actNetBiosTable"_s), &QAction::triggered, this,
        [this] { DisplayLocalNetBIOSTableClick(m_window.get(), m_netBIOS->facts().NetBIOSText); });

    // File > Import / Resolve bulk IP list...: a new bulk lookup window each time.
    connect(window->action(u"actBulkImport"_s), &QAction::triggered, this, &Program::showBulkWindow);

    // The Options dialog: the Options command and button (modal), the Programs menu's editor.
    connect(window, &TfrmMain::optionsRequested, this, &Program::ShowOptions);

    // The update check, from the same timer while checkUpdates is on (nothing while no version file
    // is configured).
    connect(window, &TfrmMain::updateCheckDue, this,
        [this] { TCheckUp::start(*m_window, *m_table, m_settings->endpoints()); });

    // The Logs menus, whose Enable Logging sets lDoLog through the store.
    m_logsMenus = std::make_unique<TLogsMenus>(
        *m_settings, m_rulesData.get(), m_menus->logsButtonMenu(), m_menus->logsMenu());

    // The window's requests to end the program.
    connect(window, &TfrmMain::closeRequested, this, [this] { ShutDownProgram(ShutDownCause::User); });
    connect(window, &TfrmMain::dailyRestartDue, this, [this] {
        StartDailyRestart(m_facts);
        ShutDownProgram();
    });

    // The log follows this program's actions (Logs menus); problems reach the user through here.
    m_rulesData.get().setLogWiring(m_actions.get(), &m_table->list(), &m_settings->values());
    Problems::setSink([this](const QString& text) { reportProblem(text); });
}

void Program::showBulkWindow()
{
    // The window counts the lookups that end while it shows; the refresh, the lights and the view
    // bar wait until it is closed, and then run again.
    TfrmBulk bulk(DNSCache(), PendingLookups, m_window.get());
    m_names->setBulkLookupCounter(&bulk);
    m_window->stopTimers();
    bulk.exec();
    m_names->setBulkLookupCounter(nullptr);
    m_window->startTimers();
}

Program::~Program()
{
    delete m_optionsWindow;
    // The server first: nothing of it may outlive what its window asks of the program.
    if (m_webServ) {
        m_webServ->stop();
        delete m_webServ;
    }
    m_window->setStatusServer(nullptr);
    m_logsMenus.reset();
    Problems::setSink({});
    DestroyRulesWindows();
    m_rulesData.get().setLogWiring(nullptr, nullptr, nullptr);
    // Lookups that end later find no table to tell.
    setPendingChangedCallback(nullptr);
    // A NetBIOS lookup still running ends with the program (its query is cancelled): its cursor goes too.
    if (m_netBIOS->running())
        QGuiApplication::restoreOverrideCursor();
    if (frmMain == m_window.get())
        frmMain = nullptr;
}

TfrmLookup& Program::lookupWindow()
{
    if (!m_lookup) {
        m_lookup = std::make_unique<TfrmLookup>(DNSCache(), Launcher::instance(),
            m_facts.ExeDir() + u"OnlineTools.ini"_s, m_settings->sections(u"Combos"_s));
        connect(m_lookup.get(), &TfrmLookup::minimizeProgram, m_window.get(), &TfrmMain::minimizeProgram);
        // The traceroute page, placed before the window is first shown so that its stored address
        // history reaches the page's combo box.
        auto* trace = new TTracePage(*m_names, m_lookup->TracePageHost());
        m_lookup->TracePageHost()->layout()->addWidget(trace);
        connect(m_lookup.get(), &TfrmLookup::traceAddressPrefilled, trace, &TTracePage::SetAddress);
        connect(m_lookup.get(), &TfrmLookup::traceStartRequested, trace, &TTracePage::StartTrace);
        connect(m_lookup.get(), &TfrmLookup::closing, trace, &TTracePage::Cancel);
        connect(trace, &TTracePage::StatusText, m_lookup.get(), &TfrmLookup::SetStatusText);
        m_lookupOpened = std::make_unique<OpenedWindow>(*m_lookup);
    }
    return *m_lookup;
}

void Program::lookupOpenedFrom(QWidget* opener)
{
    if (m_lookupOpened)
        m_lookupOpened->openedFrom(opener);
}

RuleActions& Program::actions() const
{
    return *m_actions;
}

ConnectionEventSink& Program::events() const
{
    return *m_events;
}

void Program::reportProblem(const QString& text)
{
    if (!GuiThread::isCurrent()) {
        GuiThread::post(this, [this, text] { reportProblem(text); });
        return;
    }
    // Each problem also goes to stderr (the session's log).
    std::fprintf(stderr, "qrv5: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (StartingUp()) {
        // The status bar is rewritten before the window shows: keep it for the start-up report.
        m_startProblems.append(text);
    } else if (ShuttingDown()) {
        m_shutDownProblems.append(text);
    } else {
        m_events->addConnectionEvent(u"Problem"_s, text);
        // After the command or refresh under way, which writes its own status text at its end.
        GuiThread::post(m_window.get(), [window = m_window.get(), text] { window->SetStatusText(text); });
    }
}

SmtpSettings Program::smtpSettings() const
{
    const SettingsValues& values = m_settings->values();
    SmtpSettings smtp;
    smtp.server = values.smtpServer;
    smtp.username = values.smtpUsername;
    smtp.password = values.smtpPassword;
    return smtp;
}

QString Program::statusServerUrl() const
{
    const int port = statusServerPort();
    return port > 0 ? StatusServerUrl(m_facts.LocalAddress(), port) : QString();
}

void Program::ShowStartupProblems()
{
    if (m_startProblems.isEmpty() || ShuttingDown())
        return;
    const QStringList problems = std::exchange(m_startProblems, {});
    for (const QString& problem : problems)
        m_events->addConnectionEvent(u"Problem"_s, problem);
    m_window->SetStatusText(problems.last());
    // Each problem went to stderr when it was met; say there too that the user is being asked.
    std::fprintf(
        stderr, "qrv5: %lld start-up problem(s) shown in a message box\n", qlonglong(problems.size()));
    std::fflush(stderr);
    MsgBox::show(problemsText(u"Quorvel met these problems while starting:"_s, problems), u"Quorvel"_s,
        MsgBox::kIconExclamation);
}

void Program::CheckDesktopServices(std::unique_ptr<DesktopCheck::Probe> probe)
{
    if (m_desktopCheck)
        return; // once per run
    m_desktopCheck = std::make_unique<DesktopCheck>(std::move(probe), [this](const QString& text) {
        std::fprintf(stderr, "qrv5: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        AddRecentMessage(m_rulesData.get().Recent, u"Desktop"_s, text);
    });
    m_desktopCheck->run();
}

void StartDailyRestart(const StartupFacts& facts)
{
    // An outside "restart" program in the data folder is started when the user put one there;
    // otherwise the program starts itself again. The new instance waits for this one to end.
    // It runs as the user, so it must be the user's alone: a file that another user could have
    // put or changed there (a shared data folder) is not run.
    const QString outside = facts.ExeDir() + u"restart"_s;
    QString why;
    if (Paths::runnableByUserAlone(outside, &why)) {
        Launcher::instance().startDetached(outside, {});
        return;
    }
    if (QFileInfo(outside).exists() || QFileInfo(outside).isSymLink())
        Problems::report(u"The daily restart did not run "_s + outside + u": "_s + why
            + u". Quorvel starts itself again instead."_s);
    Launcher::instance().startDetached(Paths::programFile(), { QString::fromLatin1(kWaitForInstanceArg) });
}

void Program::StartUp()
{
    StartingUp() = true;
    ShuttingDown() = false;
    // What start-up stores (defaults of values not there yet, the placement it restores) goes to
    // the settings file in one write at its end.
    const auto settingsWrites = m_settings->holdWrites();

    // Window size, system folders, the rest text of the status bar.
    m_window->resize(DesignScale::scaled(QSize(770, 510)));
    m_facts.setSystemFolders(GetWindowsDir(), GetSystemDir());
    m_table->setStatusBaseText(m_statusArea->panelText(0).trimmed());

    // Reading other users' sockets needs capabilities; without them the program still runs.
    QString privilegeError;
    EnablePrivilege(u"SeDebugPrivilege"_s, true, &privilegeError);

    // Settings: the SMTP password goes to the desktop keyring when one is running.
    if (KeyringStore::available())
        m_keyring = std::make_unique<KeyringStore>();
    m_settings->setSecretStore(m_keyring.get());
    // What saves cut short by a kill left beside our files (never renamed over them).
    SaveFile::removeStaleTemporaries(SettingsStore::fileNames()
        + QStringList { RulesFileName(), dnsCacheFile(), m_facts.ExeDir() + u"qrvfnames.ini"_s });
    m_settings->load(m_table->HasAdvApi());
    m_settings->loadEndpoints();

    // The splash while the rest loads, painted before the event loop runs (user input waits).
    if (m_settings->values().showSplash && !m_noDialogs) {
        ShowSplash()->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    m_facts.setStartTick(Clock::tickCount());
    m_table->resetCounts();
    m_facts.setLocalHostName(GetLocalHostName());
    m_facts.setLocalAddress(GetLocalAddress());
    m_facts.setLogFileName(m_facts.ExeDir() + u"Logs/"_s + TDailyLog::fileNameFor(Clock::now().date()));

    // The rules' windows, the name cache, the rules.
    CreateRulesWindows(m_window.get(), m_table->list(), m_rulesData.get(), *m_actions);
    LoadDNSCache();
    setPendingChangedCallback([this] {
        m_table->UpdatePendingStatus();
        pageChanged(); // a host name the list shows may have come
    });
    LoadRules(m_rulesData.get());

    // Columns and settings, then the first refresh.
    m_settings->loadColumns(m_table->HasAdvApi());
    m_listPane->applyColumns();
    ApplySettings();
    CloseSplash();

    TMainStatusArea& status = *m_statusArea;
    status.LoadPanelSettings();
    status.setPanelText(1, m_facts.LocalAddress());
    status.setPanelText(2, m_facts.LocalHostName());
    status.setPanelText(6, QString());
    status.LayoutStatusPanels();
    m_window->tb1Click();
    if (m_settings->values().useShortNames)
        m_window->reportPortDatabaseProblem();
    m_listPane->selectFirstRow();
    m_window->ShowStartUpTips();
    StartingUp() = false;
}

void Program::settingsChanged(const SettingSet& changed)
{
    if (StartingUp() || ShuttingDown() || m_applying)
        return;
    applySettings(changed);
}

void Program::ApplySettings()
{
    applySettings(SettingSet::all());
}

void Program::applySettings(const SettingSet& changed)
{
    const QScopedValueRollback applying(m_applying, true);
    const SettingsValues& values = m_settings->values();
    // The connection list, the countdown, the Pause button and the timer intervals.
    m_listPane->applySettings(changed);
    m_window->applyTimerSettings(changed);
    // The view bar follows the settings, and opens or closes by vbEnabled.
    m_viewBar->applyViewBarSettings(changed);
    m_window->applyInfoPanelSettings(changed);
    if (TfrmStats* stats = m_statusArea->statsWindow()) {
        if (changed.contains(Setting::flashStats))
            stats->setFlashStats(values.flashStats);
        if (changed.contains(Setting::statsUpdateTime))
            stats->setUpdateInterval(values.statsUpdateTime);
    }
    // The status server, and what its page shows.
    pageChanged();
    applyStatusServer(changed);
    // The log: each time the settings are followed.
    if (values.lDoLog)
        m_events->addLogLine(LogLines::started(values, Clock::now()));
}

void Program::pageChanged()
{
    ++m_pageGeneration;
    if (m_webServ)
        m_webServ->pageChanged(); // the page its worker serves by itself goes at once
}

void Program::applyStatusServer(const SettingSet& changed)
{
    static const SettingSet kServer { Setting::wsEnabled, Setting::wsPort, Setting::wsIncludeStats,
        Setting::wsMetaRefresh, Setting::wsMetaTime, Setting::wsNeedAuth, Setting::wsUsername,
        Setting::wsPasswordHash };
    if (!changed.containsAny(kServer))
        return;
    const SettingsValues& values = m_settings->values();
    if (!values.wsEnabled) {
        if (m_webServ)
            freeStatusServer();
        m_serverFailure.clear();
        m_statusArea->setServerRunning(false);
        return;
    }
    TfrmWebServ::Config config;
    config.address = m_serverAddress;
    config.port = m_serverPort >= 0 ? m_serverPort : ClampPort(values.wsPort, 11131);
    config.access = { values.wsNeedAuth, values.wsUsername, values.wsPasswordHash };
    config.limits = m_serverLimits;
    config.page = { values.wsMetaRefresh, MetaRefreshSeconds(values.wsMetaTime), values.wsIncludeStats };
    QString failure;
    if (m_webServ) {
        // Running: the login and the page follow at once, another port listens anew.
        failure = m_webServ->configure(config);
        if (failure.isEmpty())
            return;
        freeStatusServer();
    } else {
        auto* window = new TfrmWebServ(*m_statusServer, m_settings->values(), m_facts, m_window.get());
        failure = window->start(config);
        if (failure.isEmpty()) {
            m_webServ = window;
            m_serverFailure.clear();
            window->Label1->setText(u"Server is running."_s);
            m_statusArea->setServerRunning(true);
            return;
        }
        delete window;
    }
    // A port in use or the like: the server shows stopped and the user hears why.
    m_serverFailure = ServerTexts::couldNotStart(failure);
    m_statusArea->setServerRunning(false);
    Problems::report(m_serverFailure);
}

void Program::freeStatusServer()
{
    TfrmWebServ* window = m_webServ;
    m_webServ = nullptr;
    // Stopped now; the window goes later, as the command that stops the server may be its own.
    window->stop();
    window->hide();
    window->deleteLater();
    m_statusArea->setServerRunning(false);
}

void Program::ShowOptions(int page, bool modal)
{
    if (optionsWindow()) {
        // One dialog at a time: the open one comes to the front on the page asked for.
        m_optionsWindow->showPage(page);
        m_optionsWindow->raise();
        m_optionsWindow->activateWindow();
        return;
    }
    // The dialog reloads the name cache on OK: what the cache holds now is saved first.
    SaveDNSCacheIfEnabled(m_settings->values());
    OptionsContext context;
    context.programsIni = ProgramsIniFileName(m_facts);
    context.rules = &m_rulesData.get().Rules;
    context.saveRules = [this] { return SaveRules(m_rulesData.get()); };
    context.refreshing = [] { return Refreshing(); };
    context.names = &RecognizedNames();
    context.recognize.rows = [] {
        std::vector<TConnection*> rows;
        rows.reserve(size_t(ConnectionList().Count()));
        for (int i = 0; i < ConnectionList().Count(); ++i)
            rows.push_back(ConnectionList().Items(i));
        return rows;
    };
    context.recognize.repaintList = [this] { m_listPane->Repaint(); };
    context.launcher = &Launcher::instance();
    context.hostName = m_facts.LocalHostName();
    context.address = m_facts.LocalAddress();
    context.hasAdvApi = m_table->HasAdvApi();
    auto* dialog = new TfrmOptions(
        *m_options, std::move(context), m_settings->values(), m_settings->columns(), m_window.get());
    dialog->showPage(page);
    if (modal) {
        dialog->exec();
        delete dialog;
        return;
    }
    dialog->setFreeOnClose(true);
    m_optionsWindow = dialog;
    dialog->show();
}

TfrmOptions* Program::optionsWindow() const
{
    // A closed dialog is freed a moment later.
    return m_optionsWindow && m_optionsWindow->isVisible() ? m_optionsWindow.data() : nullptr;
}

bool Program::applyOptions(const SettingsValues& settings, const ColumnValues& columns, QString& why)
{
    // Stored first, in one write of the settings file; only then followed (the store announces
    // what changed, the list lays out the columns shown). A write that fails leaves the running
    // program and its settings as they were.
    SaveRules(m_rulesData.get());
    m_listPane->takeColumnPlaces();
    if (!m_settings->setValues(settings, columns.visible)) {
        why = u"The settings could not be saved to "_s + m_settings->fileName() + u". Nothing was changed."_s;
        return false;
    }
    const SettingsValues& values = m_settings->values();
    if (!SetRunAtStartup(values.runOnWinStart))
        Problems::report(u"The desktop's autostart entry could not be "_s
            + (values.runOnWinStart ? u"written: "_s : u"removed: "_s) + Autostart::entryFileName());
    ReloadDNSCacheIfEnabled(values);
    return true;
}

TfrmWebServ* Program::webServWindow() const
{
    return m_webServ;
}

TConnectionListCommands& Program::listCommands() const
{
    return *m_listCommands;
}

int Program::statusServerPort() const
{
    return m_webServ && m_webServ->running() ? m_webServ->port() : 0;
}

void Program::setStatusServerOptions(const QString& address, const StatusHttpServer::Limits& limits, int port)
{
    m_serverAddress = address;
    m_serverLimits = limits;
    m_serverPort = port;
}

void Program::ShutDownProgram(ShutDownCause cause)
{
    if (cause == ShutDownCause::Signal && !m_noDialogs) {
        // Nobody is there to answer: every box from here on is answered at once.
        m_noDialogs = true;
        MsgBox::setHandler(&noDialog);
    }
    if (ShuttingDown()) {
        // A signal while a shut-down waits on a dialog ends that dialog (and every event loop).
        if (cause == ShutDownCause::Signal)
            QCoreApplication::exit(0);
        return;
    }
    ShuttingDown() = true;
    m_window->stopTimers();
    // No more requests: the server stops (wsEnabled is kept as the user left it).
    if (m_webServ)
        m_webServ->stop();
    m_viewBar->CloseViewBar();

    // Only what was loaded is saved: a file that could not be read keeps the user's data.
    if (SettingsLoaded()) {
        SetRunAtStartup(m_settings->values().runOnWinStart);
        // The settings, the columns and the window's placement: one write of the settings file.
        const auto batch = m_settings->holdWrites();
        bool saved = m_settings->save(m_window->isMaximized());
        m_listPane->saveColumns();
        // The window's position, the toolbar and its buttons (once, when closing saved nothing yet).
        m_window->savePlacement();
        saved = batch->commit() && saved;
        if (!saved)
            Problems::report(u"The settings could not be saved to "_s + m_settings->fileName());
    }
    SaveRules(m_rulesData.get());
    SaveDNSCacheIfEnabled(m_settings->values());

    if (m_settings->values().lDoLog)
        m_events->addLogLine(LogLines::shutdown(m_settings->values(), Clock::now()));

    if (!m_shutDownProblems.isEmpty() && !m_noDialogs) {
        MsgBox::show(problemsText(u"Quorvel met these problems while shutting down:"_s,
                         std::exchange(m_shutDownProblems, {})),
            u"Quorvel"_s, MsgBox::kIconError);
    }

    // Let queued work finish, then leave the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    emit finished();
}

bool SetRunAtStartup(bool on)
{
    return on ? Autostart::write(Paths::programFile()) : Autostart::remove();
}

void SetProgramNames()
{
    QCoreApplication::setApplicationName(Product::title());
}
