// The main window's commands as actions, and every menu that shows them: the main menu, the list's
// context menu cmenu1, the tray menu traypop, the Help button's helppop, the Programs button's
// progspop and the Logs button's logsPop. One action per command, shared by every menu that shows
// it, so that a shortcut belongs to exactly one action. What each menu sets when it opens is in
// mainMenuStates.cpp; the commands themselves in mainCommands.cpp and mainConnCommands.cpp.
#include "ui/main.h"
#include "ui/mainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "rules/RuleActions.h"
#include "rules/forms/RulesMenus.h"

using namespace Qt::StringLiterals;
using MainActions::markLater;


QAction* TfrmMain::makeAction(const QString& name, const QString& text, const QKeySequence& shortcut)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the shortcut works while the menu bar or the toolbar is hidden
    }
    return a;
}

QAction* TfrmMain::action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TfrmMain::setupMenus()
{
    // ----- File -----
    connect(makeAction(u"actRefresh"_s, u"Refresh Connections"_s, QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, [this] { tb1Click(); });
    connect(makeAction(u"actRecentMessages"_s, u"Display Recent Messages"_s), &QAction::triggered, this,
            [this] { DisplayRecentMessages1Click(); });
    QAction* server = makeAction(u"actServer"_s, u"Quorvel Server"_s);
    server->setCheckable(true);
    connect(server, &QAction::triggered, this, [this] { QuorvelServer1Click(); });
    markLater(makeAction(u"actRoutingTable"_s, u"Display Routing Table"_s));
    markLater(makeAction(u"actNetBiosTable"_s, u"Display Local NetBIOS Table"_s));
    markLater(makeAction(u"actBulkImport"_s, u"Import / Resolve bulk IP list..."_s));
    connect(makeAction(u"actSaveTable"_s, u"Save Connection Table..."_s), &QAction::triggered, this,
            [this] { Saveconnectionstofile1Click(); });
    connect(makeAction(u"actPrintTable"_s, u"Print Connection Table..."_s), &QAction::triggered, this,
            [this] { PrintConnectionTable1Click(); });
    connect(makeAction(u"actExit"_s, u"Exit"_s), &QAction::triggered, this, [this] { Exit1Click(); });

    // ----- Connection (and cmenu1) -----
    connect(makeAction(u"actViewAlert"_s, u"&View Alert"_s), &QAction::triggered, this,
            [this] { ViewAlert1Click(); });
    connect(makeAction(u"actCopyAll"_s, u"All information fields"_s), &QAction::triggered, this,
            [this] { CopyAllClick(); });
    connect(makeAction(u"actCopyHostname"_s, u"Hostname"_s), &QAction::triggered, this, [this] { CopyHostnameClick(); });
    connect(makeAction(u"actCopyIP"_s, u"IP"_s), &QAction::triggered, this, [this] { CopyIPClick(); });
    const std::pair<const char16_t*, void (TfrmMain::*)()> copies[] = {
        {u"actCopyLocalPort", &TfrmMain::Localport3Click},   {u"actCopyRemotePort", &TfrmMain::Remoteport3Click},
        {u"actCopyStatus", &TfrmMain::Status3Click},         {u"actCopyTimestamp", &TfrmMain::Connectiontimestamp3Click},
        {u"actCopyRecognized", &TfrmMain::Recognized3Click}, {u"actCopyProtocol", &TfrmMain::Protocol3Click},
        {u"actCopyLocalAddr", &TfrmMain::LocalAddr3Click},   {u"actCopyAge", &TfrmMain::Age3Click},
        {u"actCopyProcess", &TfrmMain::Process3Click}};
    const QString copyTexts[] = {u"Local port"_s, u"Remote port"_s, u"Status"_s,   u"Connection &timestamp"_s,
                                 u"Recognized"_s, u"Protocol"_s,    u"Local Addr"_s, u"Age"_s, u"Process"_s};
    for (size_t i = 0; i < std::size(copies); ++i) {
        const auto method = copies[i].second;
        connect(makeAction(QString::fromUtf16(copies[i].first), copyTexts[i]), &QAction::triggered, this,
                [this, method] { (this->*method)(); });
    }
    connect(makeAction(u"actConnInfo"_s, u"Connection &Info..."_s, QKeySequence(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, this, [this] { tb2Click(); });
    markLater(makeAction(u"actProcessInfo"_s, u"&Process Info..."_s));
    connect(makeAction(u"actLocalPortInfo"_s, u"&Local Port Info"_s), &QAction::triggered, this,
            [this] { LocalPortInfoClick(); });
    connect(makeAction(u"actRemotePortInfo"_s, u"Re&mote Port Info"_s), &QAction::triggered, this,
            [this] { RemotePortInfoClick(); });
    connect(makeAction(u"actKill"_s, u"&Kill Connection"_s, QKeySequence(Qt::CTRL | Qt::Key_K)), &QAction::triggered,
            this, [this] { Killconnection1Click(); });
    connect(makeAction(u"actAutoKill"_s, u"Kill and add Rule to AutoKill"_s), &QAction::triggered, this,
            [this] { ExtendedKillClick(false); });
    connect(makeAction(u"actAutoKillBanish"_s, u"Kill and add Rule to AutoKill, plus Banish via hosts file"_s),
            &QAction::triggered, this, [this] { ExtendedKillClick(true); });
    // Ctrl+R belongs to Refresh Connections: this item only shows the text.
    connect(makeAction(u"actRecognize"_s, u"Recogni&ze as...\tCtrl+R"_s), &QAction::triggered, this,
            [this] { RecognizeAs1Click(); });
    markLater(makeAction(u"actTraceRoute"_s, u"TraceR&oute"_s));
    markLater(makeAction(u"actWhoisAuto"_s, u"Automatic"_s));
    for (const QString& name : {u"ARIN"_s, u"RIPE"_s, u"APNIC"_s, u"NetworkSolutions"_s, u"Other..."_s})
        markLater(makeAction(u"actWhois"_s + QString(name).remove(u"..."_s), name));
    markLater(makeAction(u"actNbLookup"_s, u"N&B lookup"_s));

    // ----- View -----
    const auto toggle = [this](const QString& name, const QString& text, bool& setting) {
        QAction* a = makeAction(name, text);
        a->setCheckable(true);
        bool* value = &setting;
        connect(a, &QAction::triggered, this, [this, value] { ToggleSettingAndRefresh(*value); });
    };
    toggle(u"actShowUDP"_s, u"Show Open UDP Ports"_s, Settings().showUDPs);
    toggle(u"actShowTCP"_s, u"Show Open TCP Ports"_s, Settings().showlistens);
    toggle(u"actShortNames"_s, u"Show Port Shortnames"_s, Settings().useShortNames);
    QAction* showFilterBar = makeAction(u"actShowFilterBar"_s, u"Show Filter Bar"_s);
    showFilterBar->setCheckable(true);
    connect(showFilterBar, &QAction::triggered, this, [this](bool on) { ShowFilterBar(on); });
    QAction* showToolbar = makeAction(u"actShowToolbar"_s, u"Show Toolbar"_s);
    showToolbar->setCheckable(true);
    connect(showToolbar, &QAction::triggered, this, [this] { ShowToolbar1Click(); });
    QAction* viewbar = makeAction(u"actShowViewbar"_s, u"Show Viewbar"_s);
    viewbar->setCheckable(true);
    markLater(viewbar);
    markLater(makeAction(u"actShowInfoPan"_s, u"Show InfoPan"_s));
    // The Filter and On Top buttons: one exclusive group that may be all up.
    QAction* filter = makeAction(u"actFilter"_s, QString());
    QAction* onTop = makeAction(u"actOnTop"_s, QString());
    filterOnTopGroup = new QActionGroup(this);
    filterOnTopGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {filter, onTop}) {
        a->setCheckable(true);
        filterOnTopGroup->addAction(a);
    }
    filter->setToolTip(tbFilter->toolTip());
    onTop->setToolTip(tbOnTop->toolTip());
    tbFilter->SetAction(filter);
    tbOnTop->SetAction(onTop);
    connect(onTop, &QAction::toggled, this, [this](bool on) { setOnTop(on); });
    // A click on Filter shows or hides the filter row; the group releasing it (On Top pressed)
    // only puts the button up, as the row stays.
    connect(filter, &QAction::triggered, this, [this](bool on) { ShowFilterBar(on); });
    connect(this, &TfrmMain::filterBarToggled, this, [showFilterBar, filter](bool shown) {
        showFilterBar->setChecked(shown);
        filter->setChecked(shown);
    });

    // ----- Tools -----
    connect(makeAction(u"actPortInformation"_s, u"Port Information"_s, QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, [this] { PortInformation1Click(); });
    connect(makeAction(u"actNetStats"_s, u"Network Statistics"_s, QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, [this] { tb9Click(); });
    markLater(makeAction(u"actLookupTools"_s, u"Lookup Tools"_s));
    connect(makeAction(u"actGoogle"_s, u"Google Search..."_s, QKeySequence(Qt::CTRL | Qt::Key_G)),
            &QAction::triggered, this, [this] { GoogleSearch1Click(); });
    markLater(makeAction(u"actBanish"_s, u"Banish Hostname..."_s));
    markLater(makeAction(u"actExternalIp"_s, u"Get External IP Address"_s));
    connect(makeAction(u"actNuke"_s, u"Nuke Connections..."_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)),
            &QAction::triggered, this, [this] { Nukeconnections1Click(); });
    connect(makeAction(u"actWebStatus"_s, u"Show WebServer status"_s), &QAction::triggered, this,
        [this] { webserv1Click(); });
    connect(makeAction(u"actClearCache"_s, u"Clear DNS Cache"_s), &QAction::triggered, this,
            [this] { ClearDNSCache1Click(); });
    connect(makeAction(u"actEditCache"_s, u"Edit DNS Cache"_s), &QAction::triggered, this,
            [this] { EditDNSCache1Click(); });
    connect(makeAction(u"actShutDown"_s, u"Shut Down..."_s), &QAction::triggered, this, [this] { ShutDown1Click(); });
    connect(makeAction(u"actRun"_s, u"Run..."_s), &QAction::triggered, this, [this] { Run1Click(); });
    markLater(makeAction(u"actOptions"_s, u"Options..."_s, QKeySequence(Qt::CTRL | Qt::Key_O)));

    // ----- DOS Commands -----
    const QString dos[] = {u"Ping"_s,
                           u"Show Computers (net view)"_s,
                           u"Show User Accounts (net user)"_s,
                           u"Show Local Groups (net localgroup)"_s,
                           u"Show Workstation Stats (net statistics workstation)"_s,
                           u"Show Workstation Config (net config workstation)"_s,
                           u"Show Server Stats (net statistics server)"_s,
                           u"Show Server Config (net config server)"_s,
                           u"Netstat Components Sequence (netstat -b -v)"_s,
                           u"Netstat Routing Table (netstat -r)"_s,
                           u"ARP IP-To-Physical-Address Table (arp -a)"_s};
    for (size_t i = 0; i < std::size(dos); ++i)
        markLater(makeAction(u"actDos"_s + QString::number(i + 1), dos[i]));

    // ----- Help -----
    connect(makeAction(u"actReadme"_s, u"Readme file"_s), &QAction::triggered, this, [this] { ReadmeClick(); });
    connect(makeAction(u"actManual"_s, u"Quorvel Manual"_s, QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [this] { ManualClick(); });
    connect(makeAction(u"actTips"_s, u"Tips"_s), &QAction::triggered, this, [this] { TipsClick(); });
    // The web pages: hidden while their address is not configured.
    const std::pair<const char16_t*, QString> pages[] = {
        {u"actFaq", u"Frequently Asked Questions"_s},
        {u"actHomepage", u"Quorvel Homepage"_s},
        {u"actMakerHomepage", u"Tavmoor Software homepage"_s},
        {u"actFeedback", u"Send Feedback to Tavmoor Software"_s}};
    for (const auto& [name, text] : pages) {
        QAction* a = makeAction(QString::fromUtf16(name), text);
        connect(a, &QAction::triggered, this, [this, a] {
            if (!OpenEndpointClick(a->data().toString()))
                return;
            // Then the program minimises: from the main menu for all four pages, from the tray
            // menu for the homepage and the feedback, from the Help button for the feedback only.
            const QString name = a->objectName();
            const QString menu = m_lastHelpMenu ? m_lastHelpMenu->objectName() : QString();
            if (menu == u"mnuHelp"_s || (menu == u"trayHelp"_s && (name == u"actHomepage"_s || name == u"actFeedback"_s))
                || (menu == u"helppop"_s && name == u"actFeedback"_s))
                minimizeProgram();
        });
    }
    connect(makeAction(u"actAbout"_s, u"About..."_s), &QAction::triggered, this, [this] { AboutClick(); });

    // ----- Tray -----
    // The window comes back a moment after the tray menu closes.
    connect(makeAction(u"actRestore"_s, u"R&estore"_s), &QAction::triggered, this,
            [this] { QTimer::singleShot(250, this, [this] { RestoreFromTray(); }); });

    buildMainMenu();
    buildPopups();

    // ----- The toolbar's buttons -----
    tb1->OnClick = [this] { tb1Click(); };
    tb2->OnClick = [this] { tb2Click(); };
    tb6->OnClick = [this] { Exit1Click(); };
    tb7->OnClick = [this] { Killconnection1Click(); };
    tb9->OnClick = [this] { tb9Click(); };
    tb5->SetDropdownMenu(helppop);
    tb8->SetDropdownMenu(progspop);
    tb8->OnDropdown = [this](bool&, bool&) { FillProgramsPop(); };
    tb10->SetDropdownMenu(logsPop);
    tb3->OnClick = [this] { MinimizeToTray(); };
    // Options, Lookup and View bar come with later parts of the program.
    for (TToolbarButton* b : {tb4, tb11, tbViewbar})
        b->setEnabled(false);
    lv->SetPopupMenu(cmenu1);
    lv->OnChange = [this](int) { lvChange(); };
    lv->OnDblClick = [this] {
        if (tb2->isEnabled())
            tb2Click();
    };
    lvChange();
}

void TfrmMain::buildMainMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    const auto add = [](QMenu* menu, const QStringList& names, const TfrmMain* w) {
        for (const QString& name : names) {
            if (name.isEmpty())
                menu->addSeparator();
            else
                menu->addAction(w->action(name));
        }
    };
    mnuFile = bar->addMenu(u"File"_s);
    mnuFile->setObjectName(u"mnuFile"_s);
    add(mnuFile, {u"actRefresh"_s, u"actRecentMessages"_s, QString(), u"actServer"_s, u"actRoutingTable"_s,
                  u"actNetBiosTable"_s, u"actBulkImport"_s, QString(), u"actSaveTable"_s, u"actPrintTable"_s,
                  QString(), u"actExit"_s}, this);
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { FileMenuOpen(); });

    mnuConnection = bar->addMenu(u"Connection"_s);
    mnuConnection->setObjectName(u"mnuConnection"_s);
    auto* copy = new QMenu(u"&Copy Connection Info"_s, this);
    copy->setObjectName(u"mnuCopy"_s);
    add(copy, {u"actCopyAll"_s, u"actCopyHostname"_s, u"actCopyIP"_s, u"actCopyLocalPort"_s, u"actCopyRemotePort"_s,
               u"actCopyStatus"_s, u"actCopyTimestamp"_s, u"actCopyRecognized"_s, u"actCopyProtocol"_s,
               u"actCopyLocalAddr"_s, u"actCopyAge"_s, u"actCopyProcess"_s}, this);
    copy->setDefaultAction(action(u"actCopyAll"_s));
    auto* extKill = new QMenu(u"Extended Kill"_s, this);
    extKill->setObjectName(u"mnuExtKill"_s);
    add(extKill, {u"actAutoKill"_s, u"actAutoKillBanish"_s}, this);
    auto* whois = new QMenu(u"&WHOIS"_s, this);
    whois->setObjectName(u"mnuWhois"_s);
    add(whois, {u"actWhoisAuto"_s, u"actWhoisARIN"_s, u"actWhoisRIPE"_s, u"actWhoisAPNIC"_s,
                u"actWhoisNetworkSolutions"_s, u"actWhoisOther"_s}, this);
    mnuConnection->addAction(action(u"actViewAlert"_s));
    mnuConnection->addMenu(copy);
    add(mnuConnection, {u"actConnInfo"_s, u"actProcessInfo"_s, QString(), u"actLocalPortInfo"_s,
                        u"actRemotePortInfo"_s, QString(), u"actKill"_s}, this);
    mnuConnection->addMenu(extKill);
    add(mnuConnection, {QString(), u"actRecognize"_s, u"actTraceRoute"_s}, this);
    mnuConnection->addMenu(whois);
    mnuConnection->addAction(action(u"actNbLookup"_s));
    connect(mnuConnection, &QMenu::aboutToShow, this, [this] { ConnectionMenuOpen(); });

    mnuView = bar->addMenu(u"View"_s);
    mnuView->setObjectName(u"mnuView"_s);
    add(mnuView, {u"actShowUDP"_s, u"actShowTCP"_s, u"actShortNames"_s, QString(), u"actShowFilterBar"_s,
                  u"actShowToolbar"_s}, this);
    QMenu* buttons = mnuView->addMenu(u"Toolbar Buttons"_s);
    buttons->setObjectName(u"mnuToolbarButtons"_s);
    addToolbarButtonItems(buttons);
    connect(buttons, &QMenu::aboutToShow, this, [this, buttons] { ToolbarButtonsMenuOpen(buttons); });
    QMenu* columns = mnuView->addMenu(u"Show Columns"_s);
    columns->setObjectName(u"mnuColumns"_s);
    for (int n = 0; n < kColumnCount; ++n) {
        QAction* item = columns->addAction(QString::fromUtf16(ColumnInfoOf(n).caption).replace(u'&', u"&&"_s));
        item->setObjectName(u"col"_s + QString::number(n));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, n](bool on) { ShowColumnClick(n, on); });
    }
    connect(columns, &QMenu::aboutToShow, this, [columns] {
        const QList<QAction*> items = columns->actions();
        for (int n = 0; n < kColumnCount && n < items.size(); ++n)
            items[n]->setChecked(ColumnSettings().visible[size_t(n)]);
    });
    add(mnuView, {QString(), u"actShowViewbar"_s, u"actShowInfoPan"_s}, this);
    connect(mnuView, &QMenu::aboutToShow, this, [this] { ViewMenuOpen(); });

    mnuRules = bar->addMenu(u"Rules"_s);
    mnuRules->setObjectName(u"mnuRules"_s);
    InstallRulesMenu(mnuRules, m_actions);

    mnuLogs = bar->addMenu(u"Logs"_s);
    mnuLogs->setObjectName(u"mnuLogs"_s);

    mnuTools = bar->addMenu(u"Tools"_s);
    mnuTools->setObjectName(u"mnuTools"_s);
    const QStringList tools = {u"actPortInformation"_s, u"actNetStats"_s, u"actLookupTools"_s, QString(),
                               u"actGoogle"_s, u"actBanish"_s, u"actExternalIp"_s, u"actNuke"_s, QString(),
                               u"actWebStatus"_s, QString(), u"actClearCache"_s, u"actEditCache"_s, QString(),
                               u"actShutDown"_s, u"actRun"_s};
    add(mnuTools, tools, this);
    add(mnuTools, {QString(), u"actOptions"_s}, this);
    // RWHOIS after Nuke, in both Tools menus (filled when they open: the servers are settings).
    mnuRwhois = new QMenu(u"RWHOIS"_s, this);
    mnuRwhois->setObjectName(u"mnuRwhois"_s);
    mnuTools->insertMenu(action(u"actNuke"_s), mnuRwhois);
    connect(mnuTools, &QMenu::aboutToShow, this, [this] { ToolsMenuOpen(); });

    mnuDos = bar->addMenu(u"DOS Commands"_s);
    mnuDos->setObjectName(u"mnuDos"_s);
    for (int i = 1; i <= 11; ++i)
        mnuDos->addAction(action(u"actDos"_s + QString::number(i)));

    mnuHelp = bar->addMenu(u"Help"_s);
    mnuHelp->setObjectName(u"mnuHelp"_s);
    helppop = new QMenu(this);
    helppop->setObjectName(u"helppop"_s);
    auto* trayHelp = new QMenu(u"&Help"_s, this);
    trayHelp->setObjectName(u"trayHelp"_s);
    const QStringList help = {u"actReadme"_s, u"actManual"_s, u"actTips"_s, QString(), u"actFaq"_s,
                              u"actHomepage"_s, u"actMakerHomepage"_s, u"actFeedback"_s, QString(), u"actAbout"_s};
    for (QMenu* menu : {mnuHelp, helppop, trayHelp}) {
        add(menu, help, this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            m_lastHelpMenu = menu; // a shared item's command asks which menu it came from
            // The web pages show while their address is configured.
            const std::pair<const char16_t*, QString> pages[] = {
                {u"actFaq", Endpoints().faqUrl},
                {u"actHomepage", Endpoints().productHomepageUrl},
                {u"actMakerHomepage", Endpoints().makerHomepageUrl},
                {u"actFeedback", Endpoints().feedbackMail.isEmpty() ? QString() : u"mailto:"_s + Endpoints().feedbackMail}};
            for (const auto& [name, url] : pages) {
                QAction* a = action(QString::fromUtf16(name));
                a->setData(url);
                a->setVisible(!url.isEmpty());
            }
        });
    }
    // ----- The tray menu -----
    traypop = new QMenu(this);
    traypop->setObjectName(u"traypop"_s);
    add(traypop, {u"actRestore"_s, QString(), u"actRefresh"_s, u"actOptions"_s}, this);
    traypop->addMenu(trayHelp);
    auto* trayTools = traypop->addMenu(u"&Tools"_s);
    trayTools->setObjectName(u"trayTools"_s);
    add(trayTools, tools, this);
    trayTools->insertMenu(action(u"actNuke"_s), mnuRwhois);
    connect(trayTools, &QMenu::aboutToShow, this, [this] { ToolsMenuOpen(); });
    auto* trayViewbar = traypop->addMenu(u"&Viewbar"_s);
    trayViewbar->setObjectName(u"trayViewbar"_s);
    trayViewbar->addAction(action(u"actShowViewbar"_s));
    add(traypop, {QString(), u"actExit"_s}, this);
    connect(traypop, &QMenu::aboutToShow, this,
            [this] { action(u"actShowViewbar"_s)->setChecked(m_actions.viewBarOpen()); });
}

void TfrmMain::buildPopups()
{
    // The list's context menu: the Connection menu's commands, Refresh and Kill.
    cmenu1 = new QMenu(this);
    cmenu1->setObjectName(u"cmenu1"_s);
    cmenu1->addAction(action(u"actViewAlert"_s));
    QAction* alertSep = cmenu1->addSeparator();
    alertSep->setObjectName(u"cmenu1AlertSep"_s);
    cmenu1->addAction(action(u"actRefresh"_s));
    cmenu1->addAction(action(u"actKill"_s));
    cmenu1->addSeparator();
    cmenu1->addMenu(findChild<QMenu*>(u"mnuCopy"_s));
    for (const char16_t* name : {u"actConnInfo", u"actProcessInfo", u"actLocalPortInfo", u"actRemotePortInfo"})
        cmenu1->addAction(action(QString::fromUtf16(name)));
    cmenu1->addSeparator();
    cmenu1->addMenu(findChild<QMenu*>(u"mnuExtKill"_s));
    cmenu1->addAction(action(u"actRecognize"_s));
    cmenu1->addAction(action(u"actTraceRoute"_s));
    cmenu1->addMenu(findChild<QMenu*>(u"mnuWhois"_s));
    cmenu1->addAction(action(u"actNbLookup"_s));
    connect(cmenu1, &QMenu::aboutToShow, this, [this] { cmenu1Popup(); });

    // The buttons' drop-downs. The Programs menu is filled by the programs part when it drops.
    progspop = new QMenu(this);
    progspop->setObjectName(u"progspop"_s);
    logsPop = new QMenu(this);
    logsPop->setObjectName(u"logsPop"_s);
    SetLogsMenus(logsPop, mnuLogs);
}
