// The main window's commands as actions, and every menu that shows them: the main menu, the list's
// context menu cmenu1, the tray menu traypop, the Help button's helppop, the Programs button's
// progspop and the Logs button's logsPop. One action per command, shared by every menu that shows
// it, so that a shortcut belongs to exactly one action. What each menu sets when it opens is in
// mainMenuStates.cpp; the commands themselves in mainCommands.cpp and mainConnCommands.cpp.
#include "ui/main.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTimer>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "rules/RuleActions.h"
#include "rules/RulesData.h"
#include "rules/forms/RulesMenus.h"
#include "ui/mainImages.h"
#include "ui/ExternalIP.h"
#include "ui/ToolsCommands.h"

using namespace Qt::StringLiterals;

// Builds the main window's commands as named QActions owned by the window and lays them out in the
// menu bar, the tray menu, the toolbar buttons' drop-downs and the list's context menu. makeAction
// creates each command once and action() finds it again by object name, so menus and buttons refer
// to commands by name rather than by pointer. setupMenus has to make every action before
// buildMainMenu and buildPopups look them up, and buildPopups copies submenus that buildMainMenu
// has already made. makePopup gives each owner-drawn popup its own image list and a table of image
// indexes keyed by name.
QAction* TfrmMain::makeAction(const QString& name, const QString& text, const QKeySequence& shortcut)
{
    // The window is the parent, so it owns the action, and action() finds it with a
    // direct-children lookup. Parenting it anywhere else would hide it from that lookup.
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // With no shortcut the action is not added to the window. It then fires only from the menus
    // and buttons that show it.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // WindowShortcut makes the key work anywhere inside this window, but not from other
        // top-level windows of the program.
        a->setShortcutContext(Qt::WindowShortcut);
        // The popup menus that draw their own items show it in their shortcut column.
        TExPopupMenu::SetShortCutText(a, shortcut.toString(QKeySequence::NativeText));
        addAction(a); // the shortcut works while the menu bar or the toolbar is hidden
    }
    return a;
}

QAction* TfrmMain::action(const QString& name) const
{
    // The lookup returns nullptr for an unknown name, and the callers use the result directly. So
    // every name passed here must first have been made by makeAction with exactly that spelling.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// The steps run in a fixed order: all actions first, then the menu bar, then the popups (which
// copy the bar's submenus), then the toolbar wiring, and last a first pass over the row commands.
void TfrmMain::setupMenus()
{
    // ----- File -----
    connect(makeAction(u"actRefresh"_s, u"Refresh Connections"_s, QKeySequence(Qt::CTRL | Qt::Key_R)),
        &QAction::triggered, this, [this] { tb1Click(); });
    connect(makeAction(u"actRecentMessages"_s, u"Display Recent Messages"_s), &QAction::triggered, this,
        [this] { DisplayRecentMessages1Click(); });
    // It is checkable so the File menu can show the server state. FileMenuOpen sets the check and
    // the ON/OFF text each time File opens.
    QAction* server = makeAction(u"actServer"_s, u"Quorvel Server"_s);
    server->setCheckable(true);
    connect(server, &QAction::triggered, this, [this] { QuorvelServer1Click(); });
    connect(makeAction(u"actRoutingTable"_s, u"Display Routing Table"_s), &QAction::triggered, this,
        [this] { DisplayRoutingTableClick(this); });
    makeAction(u"actNetBiosTable"_s, u"Display Local NetBIOS Table"_s); // the program shows its table
    makeAction(u"actBulkImport"_s, u"Import / Resolve bulk IP list..."_s); // the program opens its window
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
    connect(makeAction(u"actCopyHostname"_s, u"Hostname"_s), &QAction::triggered, this,
        [this] { CopyHostnameClick(); });
    connect(makeAction(u"actCopyIP"_s, u"IP"_s), &QAction::triggered, this, [this] { CopyIPClick(); });
    // copies and copyTexts are parallel arrays: entry i of one goes with entry i of the other. For
    // example, i = 3 pairs actCopyTimestamp and Connectiontimestamp3Click with "Connection
    // &timestamp". Both arrays must keep the same length and order.
    const std::pair<const char16_t*, void (TfrmMain::*)()> copies[] = { { u"actCopyLocalPort",
                                                                            &TfrmMain::Localport3Click },
        { u"actCopyRemotePort", &TfrmMain::Remoteport3Click }, { u"actCopyStatus", &TfrmMain::Status3Click },
        { u"actCopyTimestamp", &TfrmMain::Connectiontimestamp3Click },
        { u"actCopyRecognized", &TfrmMain::Recognized3Click },
        { u"actCopyProtocol", &TfrmMain::Protocol3Click },
        { u"actCopyLocalAddr", &TfrmMain::LocalAddr3Click }, { u"actCopyAge", &TfrmMain::Age3Click },
        { u"actCopyProcess", &TfrmMain::Process3Click } };
    const QString copyTexts[] = { u"Local port"_s, u"Remote port"_s, u"Status"_s, u"Connection &timestamp"_s,
        u"Recognized"_s, u"Protocol"_s, u"Local Addr"_s, u"Age"_s, u"Process"_s };
    for (size_t i = 0; i < std::size(copies); ++i) {
        // The member-function pointer is captured by value, so each lambda calls its own handler
        // on this window.
        const auto method = copies[i].second;
        connect(makeAction(QString::fromUtf16(copies[i].first), copyTexts[i]), &QAction::triggered, this,
            [this, method] { (this->*method)(); });
    }
    connect(makeAction(u"actConnInfo"_s, u"Connection &Info..."_s, QKeySequence(Qt::CTRL | Qt::Key_I)),
        &QAction::triggered, this, [this] { tb2Click(); });
    connect(makeAction(u"actProcessInfo"_s, u"&Process Info..."_s), &QAction::triggered, this,
        [this] { ProcessInfo1Click(); });
    connect(makeAction(u"actLocalPortInfo"_s, u"&Local Port Info"_s), &QAction::triggered, this,
        [this] { LocalPortInfoClick(); });
    connect(makeAction(u"actRemotePortInfo"_s, u"Re&mote Port Info"_s), &QAction::triggered, this,
        [this] { RemotePortInfoClick(); });
    connect(makeAction(u"actKill"_s, u"&Kill Connection"_s, QKeySequence(Qt::CTRL | Qt::Key_K)),
        &QAction::triggered, this, [this] { Killconnection1Click(); });
    // The flag picks the variant: false only adds the AutoKill rule, while actAutoKillBanish
    // passes true.
    connect(makeAction(u"actAutoKill"_s, u"Kill and add Rule to AutoKill"_s), &QAction::triggered, this,
        [this] { ExtendedKillClick(false); });
    connect(
        makeAction(u"actAutoKillBanish"_s, u"Kill and add Rule to AutoKill, plus Banish via hosts file"_s),
        &QAction::triggered, this, [this] { ExtendedKillClick(true); });
    // Ctrl+R belongs to Refresh Connections: this item only shows the text.
    connect(makeAction(u"actRecognize"_s, u"Recogni&ze as...\tCtrl+R"_s), &QAction::triggered, this,
        [this] { RecognizeAs1Click(); });
    connect(makeAction(u"actTraceRoute"_s, u"TraceR&oute"_s), &QAction::triggered, this,
        [this] { LookupCommandClick(LookupCommand::TraceRoute); });
    connect(makeAction(u"actWhoisAuto"_s, u"Automatic"_s), &QAction::triggered, this,
        [this] { WhoisAutomaticClick(); });
    // Each display name also gives the action's name, with "..." removed. So "Other..." becomes
    // actWhoisOther, which is the name buildMainMenu lists, while the menu text keeps its dots.
    const std::pair<QString, LookupCommand> whoisItems[] = { { u"ARIN"_s, LookupCommand::Arin },
        { u"RIPE"_s, LookupCommand::Ripe }, { u"APNIC"_s, LookupCommand::Apnic },
        { u"NetworkSolutions"_s, LookupCommand::NetworkSolutions }, { u"Other..."_s, LookupCommand::Other } };
    for (const auto& [name, command] : whoisItems)
        connect(makeAction(u"actWhois"_s + QString(name).remove(u"..."_s), name), &QAction::triggered, this,
            [this, command] { LookupCommandClick(command); });
    connect(makeAction(u"actNbLookup"_s, u"N&B lookup"_s), &QAction::triggered, this,
        [this] { LookupCommandClick(LookupCommand::NbLookup); });

    // ----- View -----
    const auto toggle = [this](const QString& name, const QString& text, bool SettingsValues::*value,
                            bool (SettingsStore::*set)(bool)) {
        QAction* a = makeAction(name, text);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, value, set] { ToggleSettingAndRefresh(value, set); });
    };
    toggle(u"actShowUDP"_s, u"Show Open UDP Ports"_s, &SettingsValues::showUDPs, &SettingsStore::setShowUDPs);
    toggle(u"actShowTCP"_s, u"Show Open TCP Ports"_s, &SettingsValues::showlistens,
        &SettingsStore::setShowListens);
    toggle(u"actShortNames"_s, u"Show Port Shortnames"_s, &SettingsValues::useShortNames,
        &SettingsStore::setUseShortNames);
    // This is a second slot on the same action. Qt runs slots in the order they were connected, so
    // this check runs after ToggleSettingAndRefresh has handled the click.
    connect(action(u"actShortNames"_s), &QAction::triggered, this, [this] {
        if (m_settings.useShortNames)
            reportPortDatabaseProblem();
    });
    // Two controls show the filter row: this View item and the toolbar's Filter button. The pane's
    // filterBarToggled signal, connected below, keeps both checkmarks in step.
    QAction* showFilterBar = makeAction(u"actShowFilterBar"_s, u"Show Filter Bar"_s);
    showFilterBar->setCheckable(true);
    connect(showFilterBar, &QAction::triggered, this, [this](bool on) { m_listPane->ShowFilterBar(on); });
    QAction* showToolbar = makeAction(u"actShowToolbar"_s, u"Show Toolbar"_s);
    showToolbar->setCheckable(true);
    connect(showToolbar, &QAction::triggered, this, [this] { ShowToolbar1Click(); });
    QAction* viewbar = makeAction(u"actShowViewbar"_s, u"Show Viewbar"_s);
    viewbar->setCheckable(true);
    connect(viewbar, &QAction::triggered, this, [this] { ShowViewbar1Click(); });
    connect(makeAction(u"actShowInfoPan"_s, u"Show InfoPan"_s), &QAction::triggered, this,
        [this] { ShowInfoPan1Click(); });
    // The Filter and On Top buttons: one exclusive group that may be all up.
    QAction* filter = makeAction(u"actFilter"_s, QString());
    QAction* onTop = makeAction(u"actOnTop"_s, QString());
    filterOnTopGroup = new QActionGroup(this);
    // ExclusiveOptional lets the checked button be released, leaving both up. Checking one still
    // releases the other.
    filterOnTopGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : { filter, onTop }) {
        a->setCheckable(true);
        filterOnTopGroup->addAction(a);
    }
    // The tool tips are taken from the buttons before SetAction, so each button keeps its own hint
    // once it shows the action.
    filter->setToolTip(tbFilter->toolTip());
    onTop->setToolTip(tbOnTop->toolTip());
    tbFilter->SetAction(filter);
    tbOnTop->SetAction(onTop);
    // This listens to toggled rather than triggered. That way setOnTop(false) also runs when the
    // group releases On Top because Filter was pressed.
    connect(onTop, &QAction::toggled, this, [this](bool on) { setOnTop(on); });
    // A click on Filter shows or hides the filter row; the group releasing it (On Top pressed)
    // only puts the button up, as the row stays.
    connect(filter, &QAction::triggered, this, [this](bool on) { m_listPane->ShowFilterBar(on); });
    // Both actions are captured by pointer. Whatever way the filter row was shown or hidden, the
    // pane's signal sets both checkmarks to match.
    connect(m_listPane, &TConnectionListPane::filterBarToggled, this, [showFilterBar, filter](bool shown) {
        showFilterBar->setChecked(shown);
        filter->setChecked(shown);
    });

    // ----- Tools -----
    connect(makeAction(u"actPortInformation"_s, u"Port Information"_s, QKeySequence(Qt::CTRL | Qt::Key_P)),
        &QAction::triggered, this, [this] { PortInformation1Click(); });
    // Ctrl+S belongs to Network Statistics here, not to Save Connection Table.
    connect(makeAction(u"actNetStats"_s, u"Network Statistics"_s, QKeySequence(Qt::CTRL | Qt::Key_S)),
        &QAction::triggered, this, [this] { tb9Click(); });
    connect(makeAction(u"actLookupTools"_s, u"Lookup Tools"_s), &QAction::triggered, this,
        [this] { lookup1Click(); });
    connect(makeAction(u"actGoogle"_s, u"Google Search..."_s, QKeySequence(Qt::CTRL | Qt::Key_G)),
        &QAction::triggered, this, [this] { GoogleSearch1Click(); });
    connect(makeAction(u"actBanish"_s, u"Banish Hostname..."_s), &QAction::triggered, this,
        [this] { BanishHostname1Click(); });
    connect(makeAction(u"actTestEmail"_s, u"Send Test Email..."_s), &QAction::triggered, this,
        [this] { SendTestEmail1Click(); });
    connect(makeAction(u"actExternalIp"_s, u"Get External IP Address"_s), &QAction::triggered, this,
        [this] { GetExternalIPAddressClick(this, settingsStore().endpoints()); });
    connect(makeAction(u"actNuke"_s, u"Nuke Connections..."_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)),
        &QAction::triggered, this, [this] { Nukeconnections1Click(); });
    connect(makeAction(u"actWebStatus"_s, u"Show WebServer status"_s), &QAction::triggered, this,
        [this] { webserv1Click(); });
    connect(makeAction(u"actClearCache"_s, u"Clear DNS Cache"_s), &QAction::triggered, this,
        [this] { ClearDNSCache1Click(); });
    connect(makeAction(u"actEditCache"_s, u"Edit DNS Cache"_s), &QAction::triggered, this,
        [this] { EditDNSCache1Click(); });
    connect(makeAction(u"actShutDown"_s, u"Shut Down..."_s), &QAction::triggered, this,
        [this] { ShutDown1Click(); });
    connect(makeAction(u"actRun"_s, u"Run..."_s), &QAction::triggered, this, [this] { Run1Click(); });
    // The Options command only emits optionsRequested with the first page. Whoever connects to
    // that signal opens the dialog.
    connect(makeAction(u"actOptions"_s, u"Options..."_s, QKeySequence(Qt::CTRL | Qt::Key_O)),
        &QAction::triggered, this, [this] { emit optionsRequested(kOptionsFirstPage, true); });

    // ----- DOS Commands -----
    const QString dos[] = { u"Ping"_s, u"Show Computers (net view)"_s, u"Show User Accounts (net user)"_s,
        u"Show Local Groups (net localgroup)"_s, u"Show Workstation Stats (net statistics workstation)"_s,
        u"Show Workstation Config (net config workstation)"_s, u"Show Server Stats (net statistics server)"_s,
        u"Show Server Config (net config server)"_s, u"Netstat Components Sequence (netstat -b -v)"_s,
        u"Netstat Routing Table (netstat -r)"_s, u"ARP IP-To-Physical-Address Table (arp -a)"_s };
    // i counts from zero for ConsoleCommands::Item, while the action names count from one (actDos1
    // to actDos11). buildMainMenu adds them with its own loop from 1 to 11, so a new entry here
    // also needs that count changed.
    for (size_t i = 0; i < std::size(dos); ++i)
        connect(makeAction(u"actDos"_s + QString::number(i + 1), dos[i]), &QAction::triggered, this,
            [this, i] { DosCommandClick(*this, ConsoleCommands::Item(i)); });

    // ----- Help -----
    connect(
        makeAction(u"actReadme"_s, u"Readme file"_s), &QAction::triggered, this, [this] { ReadmeClick(); });
    connect(makeAction(u"actManual"_s, u"Quorvel Manual"_s, QKeySequence(Qt::Key_F1)), &QAction::triggered,
        this, [this] { ManualClick(); });
    connect(makeAction(u"actTips"_s, u"Tips"_s), &QAction::triggered, this, [this] { TipsClick(); });
    // The web pages: hidden while their address is not configured.
    const std::pair<const char16_t*, QString> pages[] = { { u"actFaq", u"Frequently Asked Questions"_s },
        { u"actHomepage", u"Quorvel Homepage"_s }, { u"actMakerHomepage", u"Tavmoor Software homepage"_s },
        { u"actFeedback", u"Send Feedback to Tavmoor Software"_s } };
    // Each page's address is not set here. helpMenuOpen stores it in the action's data each time a
    // help menu opens, and hides the item while the address is empty.
    for (const auto& [name, text] : pages) {
        QAction* a = makeAction(QString::fromUtf16(name), text);
        // The action is captured, so the slot reads the address and the name from the same action
        // that was clicked.
        connect(a, &QAction::triggered, this, [this, a] {
            // If the page could not be opened, the program stays as it is.
            if (!OpenEndpointClick(a->data().toString()))
                return;
            // Then the program minimises: from the main menu for all four pages, from the tray
            // menu for the homepage and the feedback, from the Help button for the feedback only.
            const QString name = a->objectName();
            // m_lastHelpMenu is the menu helpMenuOpen last recorded, and it may be null if no help
            // menu has opened yet. For example, the FAQ chosen from trayHelp does not minimise,
            // but Feedback chosen from trayHelp does.
            const QString menu = m_lastHelpMenu ? m_lastHelpMenu->objectName() : QString();
            if (menu == u"mnuHelp"_s
                || (menu == u"trayHelp"_s && (name == u"actHomepage"_s || name == u"actFeedback"_s))
                || (menu == u"helppop"_s && name == u"actFeedback"_s))
                minimizeProgram();
        });
    }
    connect(makeAction(u"actAbout"_s, u"About..."_s), &QAction::triggered, this, [this] { AboutClick(); });

    // ----- Tray -----
    // The window comes back a moment after the tray menu closes.
    connect(makeAction(u"actRestore"_s, u"R&estore"_s), &QAction::triggered, this,
        [this] { QTimer::singleShot(250, this, [this] { RestoreFromTray(); }); });

    // The popups copy submenus of the main menu by name, so the bar has to be built first.
    buildMainMenu();
    buildPopups();

    // ----- The toolbar's buttons -----
    // A button that repeats a menu command runs its action, whose enabling and checking it shows;
    // its caption and hint stay its own (the action's icon text and tool tip).
    const std::pair<TToolbarButton*, const char16_t*> commands[]
        = { { tb1, u"actRefresh" }, { tb2, u"actConnInfo" }, { tb4, u"actOptions" }, { tb6, u"actExit" },
              { tb7, u"actKill" }, { tb9, u"actNetStats" }, { tb11, u"actLookupTools" } };
    // The button's caption and hint go into the action's icon text and tool tip, not its text. The
    // menus keep showing the action's text while the button shows its own words.
    for (const auto& [button, name] : commands) {
        QAction* command = action(QString::fromUtf16(name));
        command->setIconText(button->Caption());
        command->setToolTip(button->toolTip());
        button->SetAction(command);
    }
    // The buttons without a menu item.
    connect(tb3, &QAbstractButton::clicked, this, [this] { MinimizeToTray(); });
    connect(tbViewbar, &QAbstractButton::clicked, this, [this] { tbViewbarClick(); });
    tb5->SetDropdownMenu(helppop);
    tb8->SetDropdownMenu(progspop);
    // The Programs menu is filled just before it drops. The two flags the signal passes are left
    // unchanged.
    connect(tb8, &TToolbarButton::OnDropdown, this, [this](bool&, bool&) { FillProgramsPop(); });
    tb10->SetDropdownMenu(logsPop);
    m_listPane->setContextMenu(cmenu1);
    connect(m_listPane, &TConnectionListPane::selectionChanged, this, &TfrmMain::lvChange);
    // tb2 shows actConnInfo's enabling, so a double-click with no selected connection does
    // nothing.
    connect(m_listPane, &TConnectionListPane::rowDoubleClicked, this, [this] {
        if (tb2->isEnabled())
            tb2Click();
    });
    // This first call sets the row commands' enabling and texts for the starting selection, before
    // any menu has opened.
    lvChange();
}

namespace {

// The menu bar's style: pressing and releasing Alt alone highlights its first menu, from where the
// arrow keys, Enter and Escape move, open and leave, whatever the titles' mnemonics.
class MenuBarKeyStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the Alt-key navigation hint is changed. Every other hint goes to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void TfrmMain::buildMainMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    // The keyboard reaches the menu bar as on the desktop the program was made for: Alt, or F10,
    // which opens the first menu.
    auto* keyStyle = new MenuBarKeyStyle;
    keyStyle->setParent(this); // made after the bar, so it goes after it
    bar->setStyle(keyStyle);
    // F10 has no text and is in no menu; makeAction registers it on the window because it has a
    // shortcut. It makes the first visible, enabled title active, and does nothing if there is
    // none.
    connect(makeAction(u"actMenuBarKey"_s, QString(), QKeySequence(Qt::Key_F10)), &QAction::triggered, this,
        [bar] {
            for (QAction* title : bar->actions()) {
                if (title->isVisible() && title->isEnabled()) {
                    bar->setActiveAction(title);
                    return;
                }
            }
        });
    // The lambda captures nothing, so the window is passed in to look up actions. An empty name in
    // the list becomes a separator.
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
    add(mnuFile,
        { u"actRefresh"_s, u"actRecentMessages"_s, QString(), u"actServer"_s, u"actRoutingTable"_s,
            u"actNetBiosTable"_s, u"actBulkImport"_s, QString(), u"actSaveTable"_s, u"actPrintTable"_s,
            QString(), u"actExit"_s },
        this);
    // The File menu's check and text are refreshed on every opening, not kept in step while it is
    // closed.
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { FileMenuOpen(); });

    mnuConnection = bar->addMenu(u"Connection"_s);
    mnuConnection->setObjectName(u"mnuConnection"_s);
    // The submenu is a child of the window with its own name. buildPopups finds it to copy its
    // items, and updateRowCommands finds it to enable or disable it.
    auto* copy = new QMenu(u"&Copy Connection Info"_s, this);
    copy->setObjectName(u"mnuCopy"_s);
    add(copy,
        { u"actCopyAll"_s, u"actCopyHostname"_s, u"actCopyIP"_s, u"actCopyLocalPort"_s,
            u"actCopyRemotePort"_s, u"actCopyStatus"_s, u"actCopyTimestamp"_s, u"actCopyRecognized"_s,
            u"actCopyProtocol"_s, u"actCopyLocalAddr"_s, u"actCopyAge"_s, u"actCopyProcess"_s },
        this);
    // The default action is drawn highlighted and is the submenu's main command.
    copy->setDefaultAction(action(u"actCopyAll"_s));
    auto* extKill = new QMenu(u"Extended Kill"_s, this);
    extKill->setObjectName(u"mnuExtKill"_s);
    add(extKill, { u"actAutoKill"_s, u"actAutoKillBanish"_s }, this);
    auto* whois = new QMenu(u"&WHOIS"_s, this);
    whois->setObjectName(u"mnuWhois"_s);
    add(whois,
        { u"actWhoisAuto"_s, u"actWhoisARIN"_s, u"actWhoisRIPE"_s, u"actWhoisAPNIC"_s,
            u"actWhoisNetworkSolutions"_s, u"actWhoisOther"_s },
        this);
    mnuConnection->addAction(action(u"actViewAlert"_s));
    mnuConnection->addMenu(copy);
    add(mnuConnection,
        { u"actConnInfo"_s, u"actProcessInfo"_s, QString(), u"actLocalPortInfo"_s, u"actRemotePortInfo"_s,
            QString(), u"actKill"_s },
        this);
    mnuConnection->addMenu(extKill);
    add(mnuConnection, { QString(), u"actRecognize"_s, u"actTraceRoute"_s }, this);
    mnuConnection->addMenu(whois);
    mnuConnection->addAction(action(u"actNbLookup"_s));
    connect(mnuConnection, &QMenu::aboutToShow, this, [this] { ConnectionMenuOpen(); });

    mnuView = bar->addMenu(u"View"_s);
    mnuView->setObjectName(u"mnuView"_s);
    add(mnuView,
        { u"actShowUDP"_s, u"actShowTCP"_s, u"actShortNames"_s, QString(), u"actShowFilterBar"_s,
            u"actShowToolbar"_s },
        this);
    // addToolbarButtonItems fills the items once. ToolbarButtonsMenuOpen brings their state up to
    // date on each opening.
    QMenu* buttons = mnuView->addMenu(u"Toolbar Buttons"_s);
    buttons->setObjectName(u"mnuToolbarButtons"_s);
    addToolbarButtonItems(buttons);
    connect(buttons, &QMenu::aboutToShow, this, [this, buttons] { ToolbarButtonsMenuOpen(buttons); });
    QMenu* columns = mnuView->addMenu(u"Show Columns"_s);
    columns->setObjectName(u"mnuColumns"_s);
    // One item per column, in column-number order. A "&" in a caption is doubled so it shows as
    // itself instead of marking a mnemonic; the items are named col0, col1 and so on.
    for (int n = 0; n < kColumnCount; ++n) {
        QAction* item
            = columns->addAction(QString::fromUtf16(ColumnInfoOf(n).caption).replace(u'&', u"&&"_s));
        item->setObjectName(u"col"_s + QString::number(n));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, n](bool on) { ShowColumnClick(n, on); });
    }
    // Checks are matched to columns by position in the menu. This relies on the items being added
    // in column order with nothing else in this submenu.
    connect(columns, &QMenu::aboutToShow, this, [this, columns] {
        const QList<QAction*> items = columns->actions();
        for (int n = 0; n < kColumnCount && n < items.size(); ++n)
            items[n]->setChecked(m_store.columns().visible[size_t(n)]);
    });
    add(mnuView, { QString(), u"actShowViewbar"_s, u"actShowInfoPan"_s }, this);
    connect(mnuView, &QMenu::aboutToShow, this, [this] { ViewMenuOpen(); });

    mnuRules = bar->addMenu(u"Rules"_s);
    mnuRules->setObjectName(u"mnuRules"_s);
    // The Rules menu is filled elsewhere, from the connection list, the rules and the rule
    // actions.
    InstallRulesMenu(mnuRules, m_table.list(), m_rules, m_actions);

    mnuLogs = bar->addMenu(u"Logs"_s);
    mnuLogs->setObjectName(u"mnuLogs"_s);

    mnuTools = bar->addMenu(u"Tools"_s);
    mnuTools->setObjectName(u"mnuTools"_s);
    // The same list fills the main Tools menu and the tray's Tools submenu, so both show the same
    // commands in the same order.
    const QStringList tools = { u"actPortInformation"_s, u"actNetStats"_s, u"actLookupTools"_s, QString(),
        u"actGoogle"_s, u"actBanish"_s, u"actTestEmail"_s, u"actExternalIp"_s, u"actNuke"_s, QString(),
        u"actWebStatus"_s, QString(), u"actClearCache"_s, u"actEditCache"_s, QString(), u"actShutDown"_s,
        u"actRun"_s };
    add(mnuTools, tools, this);
    add(mnuTools, { QString(), u"actOptions"_s }, this);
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
    // helppop is the Help button's drop-down. It holds the same actions as the Help menu, and
    // helpMenuOpen records which of the two opened.
    helppop = new QMenu(this);
    helppop->setObjectName(u"helppop"_s);
    const QStringList help = { u"actReadme"_s, u"actManual"_s, u"actTips"_s, QString(), u"actFaq"_s,
        u"actHomepage"_s, u"actMakerHomepage"_s, u"actFeedback"_s, QString(), u"actAbout"_s };
    for (QMenu* menu : { mnuHelp, helppop }) {
        add(menu, help, this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { helpMenuOpen(menu); });
    }
    // ----- The tray menu (ImageList1) -----
    const QHash<QString, int> trayImages
        = { { u"actRestore"_s, MainImages::kRestore }, { u"actRefresh"_s, MainImages::kRefresh1 },
              { u"actOptions"_s, MainImages::kOptions }, { u"actExit"_s, MainImages::kExit },
              { u"actShowViewbar"_s, MainImages::kViewbar }, { u"trayHelp"_s, MainImages::kHelp },
              { u"trayTools"_s, MainImages::kTools }, { u"trayViewbar"_s, MainImages::kViewbar } };
    traypop = makePopup(u"traypop"_s, &MainImages::ImageList1(), trayImages);
    add(traypop, { u"actRestore"_s, QString(), u"actRefresh"_s, u"actOptions"_s }, this);
    TExPopupMenu* trayHelp = makePopup(u"trayHelp"_s, &MainImages::ImageList1(), trayImages);
    trayHelp->setTitle(u"&Help"_s);
    add(trayHelp, help, this);
    connect(trayHelp, &QMenu::aboutToShow, this, [this, trayHelp] { helpMenuOpen(trayHelp); });
    traypop->addMenu(trayHelp);
    TExPopupMenu* trayTools = makePopup(u"trayTools"_s, &MainImages::ImageList1(), trayImages);
    trayTools->setTitle(u"&Tools"_s);
    add(trayTools, tools, this);
    // The tray's RWHOIS submenu is refilled with mnuRwhois by ToolsMenuOpen.
    trayRwhois = makePopup(u"trayRwhois"_s, &MainImages::ImageList1(), trayImages);
    trayRwhois->setTitle(u"RWHOIS"_s);
    trayTools->insertMenu(action(u"actNuke"_s), trayRwhois);
    // Opening either Tools menu calls ToolsMenuOpen, which refills both RWHOIS submenus at once.
    connect(trayTools, &QMenu::aboutToShow, this, [this] { ToolsMenuOpen(); });
    traypop->addMenu(trayTools);
    TExPopupMenu* trayViewbar = makePopup(u"trayViewbar"_s, &MainImages::ImageList1(), trayImages);
    trayViewbar->setTitle(u"&Viewbar"_s);
    trayViewbar->addAction(action(u"actShowViewbar"_s));
    traypop->addMenu(trayViewbar);
    add(traypop, { QString(), u"actExit"_s }, this);
    // In the tray, the Viewbar check follows m_actions.viewBarOpen(), while the View menu reads
    // m_settings.vbEnabled when it opens.
    connect(traypop, &QMenu::aboutToShow, this,
        [this] { action(u"actShowViewbar"_s)->setChecked(m_actions.viewBarOpen()); });
}

TExPopupMenu* TfrmMain::makePopup(
    const QString& name, const TMenuImages* images, const QHash<QString, int>& indexes)
{
    auto* menu = new TExPopupMenu(this);
    menu->setObjectName(name);
    // Checkmarks are turned off for these owner-drawn popups, so checkable actions show only their
    // image.
    menu->SetShowCheckMarks(false);
    menu->SetImages(images);
    // One action may show in several menus, each with its own image list: the index is the menu's,
    // by the action's name, or for a submenu's item by the submenu's.
    menu->OnGetImageIndex = [indexes](TExPopupMenu*, QAction* item, TMenuItemStates, int& index) {
        index = indexes.value(item->menu() ? item->menu()->objectName() : item->objectName(), -1);
    };
    return menu;
}

void TfrmMain::buildPopups()
{
    // The list's context menu (ImageList2): the Connection menu's commands, Refresh and Kill. Its
    // submenus hold the same actions as the Connection menu's, drawn as the context menu draws.
    const QHash<QString, int> listImages = { { u"actViewAlert"_s, MainImages::kRuleMet },
        { u"actRefresh"_s, MainImages::kRefresh2 }, { u"actKill"_s, MainImages::kKill },
        { u"actCopyAll"_s, MainImages::kCopy }, { u"actConnInfo"_s, MainImages::kInfo },
        { u"actLocalPortInfo"_s, MainImages::kPort }, { u"actRemotePortInfo"_s, MainImages::kPort },
        { u"actRecognize"_s, MainImages::kRecognize }, { u"actTraceRoute"_s, MainImages::kLookup },
        { u"actNbLookup"_s, MainImages::kLookup }, { u"actAutoKill"_s, MainImages::kKill },
        { u"actAutoKillBanish"_s, MainImages::kKill }, { u"cmenu1Copy"_s, MainImages::kCopy },
        { u"cmenu1ExtKill"_s, MainImages::kKill }, { u"cmenu1Whois"_s, MainImages::kLookup } };
    // The copy holds the same QAction objects as the main menu's submenu, so enabling and texts
    // set on them show in both. Its own name keys its title's image, for example "cmenu1Copy"
    // gives kCopy.
    const auto copyOf = [this, &listImages](const char16_t* name, const char16_t* shared) {
        const auto* original = findChild<QMenu*>(QString::fromUtf16(shared));
        TExPopupMenu* menu = makePopup(QString::fromUtf16(name), &MainImages::ImageList2(), listImages);
        menu->setTitle(original->title());
        menu->addActions(original->actions());
        menu->setDefaultAction(original->defaultAction());
        return menu;
    };
    cmenu1 = makePopup(u"cmenu1"_s, &MainImages::ImageList2(), listImages);
    cmenu1->addAction(action(u"actViewAlert"_s));
    // The separator is named so that updateRowCommands can show or hide it together with View
    // Alert.
    QAction* alertSep = cmenu1->addSeparator();
    alertSep->setObjectName(u"cmenu1AlertSep"_s);
    cmenu1->addAction(action(u"actRefresh"_s));
    cmenu1->addAction(action(u"actKill"_s));
    cmenu1->addSeparator();
    cmenu1->addMenu(copyOf(u"cmenu1Copy", u"mnuCopy"));
    for (const char16_t* name :
        { u"actConnInfo", u"actProcessInfo", u"actLocalPortInfo", u"actRemotePortInfo" })
        cmenu1->addAction(action(QString::fromUtf16(name)));
    cmenu1->addSeparator();
    cmenu1->addMenu(copyOf(u"cmenu1ExtKill", u"mnuExtKill"));
    cmenu1->addAction(action(u"actRecognize"_s));
    cmenu1->addAction(action(u"actTraceRoute"_s));
    cmenu1->addMenu(copyOf(u"cmenu1Whois", u"mnuWhois"));
    cmenu1->addAction(action(u"actNbLookup"_s));
    connect(cmenu1, &QMenu::aboutToShow, this, [this] { cmenu1Popup(); });

    // The buttons' drop-downs. The Programs menu is filled by the programs part when it drops,
    // with its images (ImageList3); the Logs menus by the rules' part (ImageList2, no item images).
    ImageList3 = std::make_unique<TMenuImageVector>();
    progspop = makePopup(u"progspop"_s, ImageList3.get(), {});
    progspop->SetStyle(TExMenuStyleKind::msOwnerDraw);
    // The callback makePopup installed is cleared, so the items' own indexes into ImageList3 are
    // used instead.
    progspop->OnGetImageIndex = {}; // the items carry their own index into ImageList3
    logsPop = makePopup(u"logsPop"_s, &MainImages::ImageList2(), {});
}
