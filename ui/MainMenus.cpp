#include "ui/MainMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTimer>

#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Columns.h"
#include "core/ConnectionTable.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "rules/RuleActions.h"
#include "rules/RulesData.h"
#include "rules/forms/RulesMenus.h"
#include "ui/ConnectionListCommands.h"
#include "ui/ConnectionListPane.h"
#include "ui/ExternalIP.h"
#include "ui/ToolsCommands.h"
#include "ui/WebCommands.h"
#include "ui/frmShutDown.h"
#include "ui/MainImages.h"
#include "ui/ProgramsMenu.h"

using namespace Qt::StringLiterals;

namespace {

using Parts = TMainMenus::Parts;

template <LookupCommand C> void lookupCommand(Parts& p, bool)
{
    p.list.LookupCommandClick(C);
}

template <int I> void dosCommand(Parts& p, bool)
{
    DosCommandClick(p.frame, p.pane, ConsoleCommands::Item(I));
}

// Opens the menu bar's first menu that can open (F10).
void openFirstMenu(Parts& p, bool)
{
    QMenuBar* bar = p.frame.menuBar();
    for (QAction* title : bar->actions()) {
        if (title->isVisible() && title->isEnabled()) {
            bar->setActiveAction(title);
            return;
        }
    }
}

// The menu bar's style: pressing and releasing Alt alone highlights its first menu, from where the
// arrow keys, Enter and Escape move, open and leave, whatever the titles' mnemonics.
class MenuBarKeyStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A popup menu drawn by itself: images from `images` by each item's index in `indexes` (action
// object name -> image), no check marks.
TExPopupMenu* makePopup(
    QWidget* parent, const QString& name, const TMenuImages* images, const QHash<QString, int>& indexes)
{
    auto* menu = new TExPopupMenu(parent);
    menu->setObjectName(name);
    menu->SetShowCheckMarks(false);
    menu->SetImages(images);
    // One action may show in several menus, each with its own image list: the index is the menu's,
    // by the action's name, or for a submenu's item by the submenu's.
    menu->OnGetImageIndex = [indexes](TExPopupMenu*, QAction* item, TMenuItemStates, int& index) {
        index = indexes.value(item->menu() ? item->menu()->objectName() : item->objectName(), -1);
    };
    return menu;
}

} // namespace

// The tables the part is made from (a member, so that they may name its private handlers).
struct TMainMenus::Tables {
    // ----- The commands -----

    // What a command runs on the part that holds its state (checked: the action's check after the
    // click).
    using Command = void (*)(Parts& parts, bool checked);
    // A command whose work is the part's own (the Help menus' web pages).
    using OwnCommand = void (TMainMenus::*)(QAction* item);

    struct CommandRow {
        const char16_t* name; // the action's object name
        const char16_t* text;
        const char16_t* shortcut; // portable key text; empty: none
        bool checkable;
        Command run; // on a click; nullptr: the window (ui/main/mainCommands.cpp) or the program's wiring
                     // binds it
        bool onToggle = false; // run on every change of the check (a group releasing it too)
        OwnCommand own = nullptr;
    };

    static const CommandRow kCommands[];

    // ----- The menus -----

    // How a menu is made: a title on the menu bar, a plain menu (a submenu, or a drop-down without a
    // title), or a popup that draws its own items with an image list.
    enum class MenuKind { Bar, Plain, TrayPopup, ListPopup, ProgramsPopup, LogsPopup };
    // What a menu sets when it opens.
    using MenuOpened = void (TMainMenus::*)(QMenu* menu);

    struct MenuDef {
        const char16_t* name; // the menu's object name
        const char16_t* title; // nullptr: none
        MenuKind kind;
        MenuOpened opened = nullptr;
        const char16_t* copyOf = nullptr; // holds the same items as this menu (its default item too)
        const char16_t* defaultItem = nullptr;
    };

    // In the order they are made; the menu bar shows its menus in this order.
    static const MenuDef kMenus[];

    // What each menu shows, top down: an action, a submenu (by its object name) or a separator ("-",
    // or "-" and the separator's object name).
    struct MenuItemRow {
        const char16_t* menu;
        const char16_t* item;
    };

    static const MenuItemRow kMenuItems[];

    // The images of the self-drawn popups, by action or submenu name.
    struct ImageRow {
        const char16_t* name;
        int image;
    };

    static const ImageRow kTrayImages[];

    static const ImageRow kListImages[];

    template <size_t N> static QHash<QString, int> imageIndexes(const ImageRow (&rows)[N])
    {
        QHash<QString, int> indexes;
        for (const ImageRow& row : rows)
            indexes.insert(QString::fromUtf16(row.name), row.image);
        return indexes;
    }

    // The toolbar's buttons. A button that repeats a menu command runs its action, whose enabling and
    // checking it shows; its caption and hint stay its own (the action's icon text and tool tip).
    struct ButtonCommandRow {
        const char16_t* button;
        const char16_t* action;
    };

    static const ButtonCommandRow kButtonCommands[];

    // The buttons without a menu item that run a part's command (the window binds its own).
    struct ButtonClickRow {
        const char16_t* button;
        void (*run)(Parts& parts);
    };

    static const ButtonClickRow kButtonClicks[];

    // The drop-down buttons and their menus.
    struct ButtonMenuRow {
        const char16_t* button;
        const char16_t* menu;
    };

    static const ButtonMenuRow kButtonMenus[];
};

const TMainMenus::Tables::CommandRow TMainMenus::Tables::kCommands[] = {
    // File
    { u"actRefresh", u"Refresh Connections", u"Ctrl+R", false, nullptr },
    { u"actRecentMessages", u"Display Recent Messages", u"", false, nullptr },
    { u"actServer", u"Quorvel Server", u"", true, nullptr },
    { u"actRoutingTable", u"Display Routing Table", u"", false,
        [](Parts& p, bool) { DisplayRoutingTableClick(&p.frame); } },
    { u"actNetBiosTable", u"Display Local NetBIOS Table", u"", false, nullptr }, // the program shows it
    { u"actBulkImport", u"Import / Resolve bulk IP list...", u"", false, nullptr }, // the program opens it
    { u"actSaveTable", u"Save Connection Table...", u"", false,
        [](Parts& p, bool) { p.list.Saveconnectionstofile1Click(); } },
    { u"actPrintTable", u"Print Connection Table...", u"", false,
        [](Parts& p, bool) { p.list.PrintConnectionTable1Click(); } },
    { u"actExit", u"Exit", u"", false, nullptr },
    // Connection (and cmenu1)
    { u"actViewAlert", u"&View Alert", u"", false, [](Parts& p, bool) { p.list.ViewAlert1Click(); } },
    { u"actCopyAll", u"All information fields", u"", false, [](Parts& p, bool) { p.list.CopyAllClick(); } },
    { u"actCopyHostname", u"Hostname", u"", false, [](Parts& p, bool) { p.list.CopyHostnameClick(); } },
    { u"actCopyIP", u"IP", u"", false, [](Parts& p, bool) { p.list.CopyIPClick(); } },
    { u"actCopyLocalPort", u"Local port", u"", false, [](Parts& p, bool) { p.list.Localport3Click(); } },
    { u"actCopyRemotePort", u"Remote port", u"", false, [](Parts& p, bool) { p.list.Remoteport3Click(); } },
    { u"actCopyStatus", u"Status", u"", false, [](Parts& p, bool) { p.list.Status3Click(); } },
    { u"actCopyTimestamp", u"Connection &timestamp", u"", false,
        [](Parts& p, bool) { p.list.Connectiontimestamp3Click(); } },
    { u"actCopyRecognized", u"Recognized", u"", false, [](Parts& p, bool) { p.list.Recognized3Click(); } },
    { u"actCopyProtocol", u"Protocol", u"", false, [](Parts& p, bool) { p.list.Protocol3Click(); } },
    { u"actCopyLocalAddr", u"Local Addr", u"", false, [](Parts& p, bool) { p.list.LocalAddr3Click(); } },
    { u"actCopyAge", u"Age", u"", false, [](Parts& p, bool) { p.list.Age3Click(); } },
    { u"actCopyProcess", u"Process", u"", false, [](Parts& p, bool) { p.list.Process3Click(); } },
    { u"actConnInfo", u"Connection &Info...", u"Ctrl+I", false, [](Parts& p, bool) { p.list.tb2Click(); } },
    { u"actProcessInfo", u"&Process Info...", u"", false,
        [](Parts& p, bool) { p.list.ProcessInfo1Click(); } },
    { u"actLocalPortInfo", u"&Local Port Info", u"", false,
        [](Parts& p, bool) { p.list.LocalPortInfoClick(); } },
    { u"actRemotePortInfo", u"Re&mote Port Info", u"", false,
        [](Parts& p, bool) { p.list.RemotePortInfoClick(); } },
    { u"actKill", u"&Kill Connection", u"Ctrl+K", false,
        [](Parts& p, bool) { p.list.Killconnection1Click(); } },
    { u"actAutoKill", u"Kill and add Rule to AutoKill", u"", false,
        [](Parts& p, bool) { p.list.ExtendedKillClick(false); } },
    { u"actAutoKillBanish", u"Kill and add Rule to AutoKill, plus Banish via hosts file", u"", false,
        [](Parts& p, bool) { p.list.ExtendedKillClick(true); } },
    // No shortcut: Ctrl+R refreshes.
    { u"actRecognize", u"Recogni&ze as...", u"", false, [](Parts& p, bool) { p.list.RecognizeAs1Click(); } },
    { u"actTraceRoute", u"TraceR&oute", u"", false, &lookupCommand<LookupCommand::TraceRoute> },
    { u"actWhoisAuto", u"Automatic", u"", false, nullptr },
    { u"actWhoisARIN", u"ARIN", u"", false, &lookupCommand<LookupCommand::Arin> },
    { u"actWhoisRIPE", u"RIPE", u"", false, &lookupCommand<LookupCommand::Ripe> },
    { u"actWhoisAPNIC", u"APNIC", u"", false, &lookupCommand<LookupCommand::Apnic> },
    { u"actWhoisNetworkSolutions", u"NetworkSolutions", u"", false,
        &lookupCommand<LookupCommand::NetworkSolutions> },
    { u"actWhoisOther", u"Other...", u"", false, &lookupCommand<LookupCommand::Other> },
    { u"actNbLookup", u"N&B lookup", u"", false, &lookupCommand<LookupCommand::NbLookup> },
    // View (the toggles and the window's bars are the window's commands).
    { u"actShowUDP", u"Show Open UDP Ports", u"", true, nullptr },
    { u"actShowTCP", u"Show Open TCP Ports", u"", true, nullptr },
    { u"actShortNames", u"Show Port Shortnames", u"", true, nullptr },
    { u"actShowFilterBar", u"Show Filter Bar", u"", true,
        [](Parts& p, bool on) { p.pane.ShowFilterBar(on); } },
    { u"actShowToolbar", u"Show Toolbar", u"", true, nullptr },
    { u"actShowViewbar", u"Show Viewbar", u"", true, nullptr },
    { u"actShowInfoPan", u"Show InfoPan", u"", false, nullptr },
    // The Filter and On Top buttons' commands. A click on Filter shows or hides the filter row; the
    // group releasing it (On Top pressed) only puts the button up, as the row stays. On Top is the
    // window's.
    { u"actFilter", u"", u"", true, [](Parts& p, bool on) { p.pane.ShowFilterBar(on); } },
    { u"actOnTop", u"", u"", true, nullptr },
    // Tools (nullptr: the window's, bound in ui/main/mainCommands.cpp)
    { u"actPortInformation", u"Port Information", u"Ctrl+P", false,
        [](Parts& p, bool) { p.list.PortInformation1Click(); } },
    { u"actNetStats", u"Network Statistics", u"Ctrl+S", false, nullptr },
    { u"actLookupTools", u"Lookup Tools", u"", false, [](Parts& p, bool) { p.list.lookup1Click(); } },
    { u"actGoogle", u"Google Search...", u"Ctrl+G", false, nullptr },
    { u"actBanish", u"Banish Hostname...", u"", false,
        [](Parts& p, bool) { p.list.BanishHostname1Click(); } },
    { u"actTestEmail", u"Send Test Email...", u"", false, nullptr },
    { u"actExternalIp", u"Get External IP Address", u"", false,
        [](Parts& p, bool) { GetExternalIPAddressClick(&p.frame, p.store.endpoints()); } },
    { u"actNuke", u"Nuke Connections...", u"Ctrl+Alt+N", false,
        [](Parts& p, bool) { p.list.Nukeconnections1Click(); } },
    { u"actWebStatus", u"Show WebServer status", u"", false, nullptr },
    { u"actClearCache", u"Clear DNS Cache", u"", false, nullptr },
    { u"actEditCache", u"Edit DNS Cache", u"", false, nullptr },
    { u"actShutDown", u"Shut Down...", u"", false, nullptr },
    { u"actRun", u"Run...", u"", false, nullptr },
    { u"actOptions", u"Options...", u"Ctrl+O", false, nullptr },
    // DOS Commands: each caption names the Linux command that runs (or what is read) in place of
    // the Windows one.
    { u"actDos1", u"Ping", u"", false, &dosCommand<0> },
    { u"actDos2", u"Show Computers (smbtree -N)", u"", false, &dosCommand<1> },
    { u"actDos3", u"Show User Accounts (getent passwd)", u"", false, &dosCommand<2> },
    { u"actDos4", u"Show Local Groups (getent group)", u"", false, &dosCommand<3> },
    { u"actDos5", u"Show Workstation Stats (/proc/fs/cifs/Stats)", u"", false, &dosCommand<4> },
    { u"actDos6", u"Show Workstation Config (host, user, domain, kernel)", u"", false, &dosCommand<5> },
    { u"actDos7", u"Show Server Stats (smbstatus)", u"", false, &dosCommand<6> },
    { u"actDos8", u"Show Server Config (testparm -s)", u"", false, &dosCommand<7> },
    { u"actDos9", u"Netstat Components Sequence (ss -tuap)", u"", false, &dosCommand<8> },
    { u"actDos10", u"Netstat Routing Table (ip route show)", u"", false, &dosCommand<9> },
    { u"actDos11", u"ARP IP-To-Physical-Address Table (ip neigh show)", u"", false, &dosCommand<10> },
    // Help; the web pages hide while their address is not configured.
    { u"actReadme", u"Readme file", u"", false, nullptr },
    { u"actManual", u"Quorvel Manual", u"F1", false, nullptr },
    { u"actTips", u"Tips", u"", false, nullptr },
    { u"actFaq", u"Frequently Asked Questions", u"", false, nullptr, false, &TMainMenus::openHelpPage },
    { u"actHomepage", u"Quorvel Homepage", u"", false, nullptr, false, &TMainMenus::openHelpPage },
    { u"actMakerHomepage", u"Tavmoor Software homepage", u"", false, nullptr, false,
        &TMainMenus::openHelpPage },
    { u"actFeedback", u"Send Feedback to Tavmoor Software", u"", false, nullptr, false,
        &TMainMenus::openHelpPage },
    { u"actAbout", u"About...", u"", false, nullptr },
    // Tray (the window's).
    { u"actRestore", u"R&estore", u"", false, nullptr },
    // The keyboard reaches the menu bar as on the desktop the program was made for: Alt, or F10,
    // which opens the first menu.
    { u"actMenuBarKey", u"", u"F10", false, &openFirstMenu },
};

const TMainMenus::Tables::MenuDef TMainMenus::Tables::kMenus[] = {
    // The menu bar's titles, each with a mnemonic of its own in the bar (Alt+letter opens it). Rules
    // and Logs take letters that the toolbar's buttons (Refresh, Lookup, Logs, Net Stats) do not.
    { u"mnuFile", u"&File", MenuKind::Bar, &TMainMenus::FileMenuOpen },
    { u"mnuConnection", u"&Connection", MenuKind::Bar, &TMainMenus::ConnectionMenuOpen },
    { u"mnuView", u"&View", MenuKind::Bar, &TMainMenus::ViewMenuOpen },
    { u"mnuRules", u"Rul&es", MenuKind::Bar }, // filled by the rules' part
    { u"mnuLogs", u"Lo&gs", MenuKind::Bar }, // filled by the rules' Logs part
    { u"mnuTools", u"&Tools", MenuKind::Bar, &TMainMenus::ToolsMenuOpen },
    { u"mnuDos", u"&DOS Commands", MenuKind::Bar },
    { u"mnuHelp", u"&Help", MenuKind::Bar, &TMainMenus::helpMenuOpen },
    { u"mnuCopy", u"&Copy Connection Info", MenuKind::Plain, nullptr, nullptr, u"actCopyAll" },
    { u"mnuExtKill", u"Extended Kill", MenuKind::Plain },
    { u"mnuWhois", u"&WHOIS", MenuKind::Plain },
    { u"mnuToolbarButtons", u"Toolbar Buttons", MenuKind::Plain, &TMainMenus::ToolbarButtonsMenuOpen },
    { u"mnuColumns", u"Show Columns", MenuKind::Plain, &TMainMenus::columnsMenuOpen },
    // RWHOIS, in both Tools menus: filled when they open (the servers are settings).
    { u"mnuRwhois", u"RWHOIS", MenuKind::Plain },
    { u"helppop", nullptr, MenuKind::Plain, &TMainMenus::helpMenuOpen, u"mnuHelp" },
    // The tray menu (ImageList1).
    { u"traypop", nullptr, MenuKind::TrayPopup, &TMainMenus::trayMenuOpen },
    { u"trayHelp", u"&Help", MenuKind::TrayPopup, &TMainMenus::helpMenuOpen, u"mnuHelp" },
    { u"trayTools", u"&Tools", MenuKind::TrayPopup, &TMainMenus::ToolsMenuOpen },
    { u"trayRwhois", u"RWHOIS", MenuKind::TrayPopup },
    { u"trayViewbar", u"&Viewbar", MenuKind::TrayPopup },
    // The list's context menu (ImageList2): the Connection menu's commands, Refresh and Kill. Its
    // submenus hold the same actions as the Connection menu's, drawn as the context menu draws.
    { u"cmenu1", nullptr, MenuKind::ListPopup, &TMainMenus::cmenu1Popup },
    { u"cmenu1Copy", u"&Copy Connection Info", MenuKind::ListPopup, nullptr, u"mnuCopy" },
    { u"cmenu1ExtKill", u"Extended Kill", MenuKind::ListPopup, nullptr, u"mnuExtKill" },
    { u"cmenu1Whois", u"&WHOIS", MenuKind::ListPopup, nullptr, u"mnuWhois" },
    // The buttons' drop-downs: the Programs menu is filled when it drops, with its images; the Logs
    // menu by the rules' Logs part (ImageList2, no item images).
    { u"progspop", nullptr, MenuKind::ProgramsPopup },
    { u"logsPop", nullptr, MenuKind::LogsPopup },
};

const TMainMenus::Tables::MenuItemRow TMainMenus::Tables::kMenuItems[] = {
    { u"mnuFile", u"actRefresh" },
    { u"mnuFile", u"actRecentMessages" },
    { u"mnuFile", u"-" },
    { u"mnuFile", u"actServer" },
    { u"mnuFile", u"actRoutingTable" },
    { u"mnuFile", u"actNetBiosTable" },
    { u"mnuFile", u"actBulkImport" },
    { u"mnuFile", u"-" },
    { u"mnuFile", u"actSaveTable" },
    { u"mnuFile", u"actPrintTable" },
    { u"mnuFile", u"-" },
    { u"mnuFile", u"actExit" },

    { u"mnuCopy", u"actCopyAll" },
    { u"mnuCopy", u"actCopyHostname" },
    { u"mnuCopy", u"actCopyIP" },
    { u"mnuCopy", u"actCopyLocalPort" },
    { u"mnuCopy", u"actCopyRemotePort" },
    { u"mnuCopy", u"actCopyStatus" },
    { u"mnuCopy", u"actCopyTimestamp" },
    { u"mnuCopy", u"actCopyRecognized" },
    { u"mnuCopy", u"actCopyProtocol" },
    { u"mnuCopy", u"actCopyLocalAddr" },
    { u"mnuCopy", u"actCopyAge" },
    { u"mnuCopy", u"actCopyProcess" },
    { u"mnuExtKill", u"actAutoKill" },
    { u"mnuExtKill", u"actAutoKillBanish" },
    { u"mnuWhois", u"actWhoisAuto" },
    { u"mnuWhois", u"actWhoisARIN" },
    { u"mnuWhois", u"actWhoisRIPE" },
    { u"mnuWhois", u"actWhoisAPNIC" },
    { u"mnuWhois", u"actWhoisNetworkSolutions" },
    { u"mnuWhois", u"actWhoisOther" },

    { u"mnuConnection", u"actViewAlert" },
    { u"mnuConnection", u"mnuCopy" },
    { u"mnuConnection", u"actConnInfo" },
    { u"mnuConnection", u"actProcessInfo" },
    { u"mnuConnection", u"-" },
    { u"mnuConnection", u"actLocalPortInfo" },
    { u"mnuConnection", u"actRemotePortInfo" },
    { u"mnuConnection", u"-" },
    { u"mnuConnection", u"actKill" },
    { u"mnuConnection", u"mnuExtKill" },
    { u"mnuConnection", u"-" },
    { u"mnuConnection", u"actRecognize" },
    { u"mnuConnection", u"actTraceRoute" },
    { u"mnuConnection", u"mnuWhois" },
    { u"mnuConnection", u"actNbLookup" },

    { u"mnuView", u"actShowUDP" },
    { u"mnuView", u"actShowTCP" },
    { u"mnuView", u"actShortNames" },
    { u"mnuView", u"-" },
    { u"mnuView", u"actShowFilterBar" },
    { u"mnuView", u"actShowToolbar" },
    { u"mnuView", u"mnuToolbarButtons" }, // one item per toolbar button
    { u"mnuView", u"mnuColumns" }, // one item per list column
    { u"mnuView", u"-" },
    { u"mnuView", u"actShowViewbar" },
    { u"mnuView", u"actShowInfoPan" },

    { u"mnuTools", u"actPortInformation" },
    { u"mnuTools", u"actNetStats" },
    { u"mnuTools", u"actLookupTools" },
    { u"mnuTools", u"-" },
    { u"mnuTools", u"actGoogle" },
    { u"mnuTools", u"actBanish" },
    { u"mnuTools", u"actTestEmail" },
    { u"mnuTools", u"actExternalIp" },
    { u"mnuTools", u"mnuRwhois" },
    { u"mnuTools", u"actNuke" },
    { u"mnuTools", u"-" },
    { u"mnuTools", u"actWebStatus" },
    { u"mnuTools", u"-" },
    { u"mnuTools", u"actClearCache" },
    { u"mnuTools", u"actEditCache" },
    { u"mnuTools", u"-" },
    { u"mnuTools", u"actShutDown" },
    { u"mnuTools", u"actRun" },
    { u"mnuTools", u"-" },
    { u"mnuTools", u"actOptions" },

    { u"mnuDos", u"actDos1" },
    { u"mnuDos", u"actDos2" },
    { u"mnuDos", u"actDos3" },
    { u"mnuDos", u"actDos4" },
    { u"mnuDos", u"actDos5" },
    { u"mnuDos", u"actDos6" },
    { u"mnuDos", u"actDos7" },
    { u"mnuDos", u"actDos8" },
    { u"mnuDos", u"actDos9" },
    { u"mnuDos", u"actDos10" },
    { u"mnuDos", u"actDos11" },

    { u"mnuHelp", u"actReadme" },
    { u"mnuHelp", u"actManual" },
    { u"mnuHelp", u"actTips" },
    { u"mnuHelp", u"-" },
    { u"mnuHelp", u"actFaq" },
    { u"mnuHelp", u"actHomepage" },
    { u"mnuHelp", u"actMakerHomepage" },
    { u"mnuHelp", u"actFeedback" },
    { u"mnuHelp", u"-" },
    { u"mnuHelp", u"actAbout" },

    { u"traypop", u"actRestore" },
    { u"traypop", u"-" },
    { u"traypop", u"actRefresh" },
    { u"traypop", u"actOptions" },
    { u"traypop", u"trayHelp" },
    { u"traypop", u"trayTools" },
    { u"traypop", u"trayViewbar" },
    { u"traypop", u"-" },
    { u"traypop", u"actExit" },
    { u"trayTools", u"actPortInformation" },
    { u"trayTools", u"actNetStats" },
    { u"trayTools", u"actLookupTools" },
    { u"trayTools", u"-" },
    { u"trayTools", u"actGoogle" },
    { u"trayTools", u"actBanish" },
    { u"trayTools", u"actTestEmail" },
    { u"trayTools", u"actExternalIp" },
    { u"trayTools", u"trayRwhois" },
    { u"trayTools", u"actNuke" },
    { u"trayTools", u"-" },
    { u"trayTools", u"actWebStatus" },
    { u"trayTools", u"-" },
    { u"trayTools", u"actClearCache" },
    { u"trayTools", u"actEditCache" },
    { u"trayTools", u"-" },
    { u"trayTools", u"actShutDown" },
    { u"trayTools", u"actRun" },
    { u"trayViewbar", u"actShowViewbar" },

    { u"cmenu1", u"actViewAlert" },
    { u"cmenu1", u"-cmenu1AlertSep" }, // shows with View Alert
    { u"cmenu1", u"actRefresh" },
    { u"cmenu1", u"actKill" },
    { u"cmenu1", u"-" },
    { u"cmenu1", u"cmenu1Copy" },
    { u"cmenu1", u"actConnInfo" },
    { u"cmenu1", u"actProcessInfo" },
    { u"cmenu1", u"actLocalPortInfo" },
    { u"cmenu1", u"actRemotePortInfo" },
    { u"cmenu1", u"-" },
    { u"cmenu1", u"cmenu1ExtKill" },
    { u"cmenu1", u"actRecognize" },
    { u"cmenu1", u"actTraceRoute" },
    { u"cmenu1", u"cmenu1Whois" },
    { u"cmenu1", u"actNbLookup" },
};

const TMainMenus::Tables::ImageRow TMainMenus::Tables::kTrayImages[]
    = { { u"actRestore", MainImages::kRestore }, { u"actRefresh", MainImages::kRefresh1 },
          { u"actOptions", MainImages::kOptions }, { u"actExit", MainImages::kExit },
          { u"actShowViewbar", MainImages::kViewbar }, { u"trayHelp", MainImages::kHelp },
          { u"trayTools", MainImages::kTools }, { u"trayViewbar", MainImages::kViewbar } };

const TMainMenus::Tables::ImageRow TMainMenus::Tables::kListImages[]
    = { { u"actViewAlert", MainImages::kRuleMet }, { u"actRefresh", MainImages::kRefresh2 },
          { u"actKill", MainImages::kKill }, { u"actCopyAll", MainImages::kCopy },
          { u"actConnInfo", MainImages::kInfo }, { u"actLocalPortInfo", MainImages::kPort },
          { u"actRemotePortInfo", MainImages::kPort }, { u"actRecognize", MainImages::kRecognize },
          { u"actTraceRoute", MainImages::kLookup }, { u"actNbLookup", MainImages::kLookup },
          { u"actAutoKill", MainImages::kKill }, { u"actAutoKillBanish", MainImages::kKill },
          { u"cmenu1Copy", MainImages::kCopy }, { u"cmenu1ExtKill", MainImages::kKill },
          { u"cmenu1Whois", MainImages::kLookup } };

const TMainMenus::Tables::ButtonCommandRow TMainMenus::Tables::kButtonCommands[]
    = { { u"tb1", u"actRefresh" }, { u"tb2", u"actConnInfo" }, { u"tb4", u"actOptions" },
          { u"tb6", u"actExit" }, { u"tb7", u"actKill" }, { u"tb9", u"actNetStats" },
          { u"tbFilter", u"actFilter" }, { u"tbOnTop", u"actOnTop" } };

const TMainMenus::Tables::ButtonClickRow TMainMenus::Tables::kButtonClicks[]
    = { // Lookup: unlike the menu item, for the selected row.
          { u"tb11", [](Parts& p) { p.list.tb11Click(); } }
      };

const TMainMenus::Tables::ButtonMenuRow TMainMenus::Tables::kButtonMenus[]
    = { { u"tb5", u"helppop" }, { u"tb8", u"progspop" }, { u"tb10", u"logsPop" } };

TMainMenus::TMainMenus(QMainWindow& window, MainMenusHost& host, TConnectionListPane& pane,
    TConnectionListCommands& listCommands, SettingsStore& store, ConnectionTable& table, RulesData& rules,
    RuleActions& actions)
    : QObject(&window)
    , m_window(window)
    , m_host(host)
    , m_pane(pane)
    , m_parts { window, pane, listCommands, store }
    , m_store(store)
    , m_settings(store.values())
    , m_table(table)
    , m_rules(rules)
    , m_actions(actions)
{
    setObjectName(u"menus"_s);
    makeActions();
    buildMenus();
    fillRuntimeMenus();
}

TMainMenus::~TMainMenus()
{
    // The Programs menu outlives its image list by a moment (the window's children go after).
    if (progspop)
        progspop->SetImages(nullptr);
}

QAction* TMainMenus::action(const QString& name) const
{
    return m_window.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

QMenu* TMainMenus::menu(const QString& name) const
{
    return m_window.findChild<QMenu*>(name);
}

void TMainMenus::makeActions()
{
    for (const Tables::CommandRow& row : Tables::kCommands) {
        auto* a = new QAction(QString::fromUtf16(row.text), &m_window);
        a->setObjectName(QString::fromUtf16(row.name));
        a->setCheckable(row.checkable);
        const QKeySequence shortcut(QString::fromUtf16(row.shortcut), QKeySequence::PortableText);
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
            // The popup menus that draw their own items show it in their shortcut column.
            TExPopupMenu::SetShortCutText(a, shortcut.toString(QKeySequence::NativeText));
            m_window.addAction(a); // the shortcut works while the menu bar or the toolbar is hidden
        }
        if (row.run) {
            const Tables::Command run = row.run;
            connect(a, row.onToggle ? &QAction::toggled : &QAction::triggered, this,
                [this, run](bool checked) { run(m_parts, checked); });
        } else if (row.own) {
            const Tables::OwnCommand own = row.own;
            connect(a, &QAction::triggered, this, [this, own, a] { (this->*own)(a); });
        }
    }

    // The Filter and On Top buttons: one exclusive group that may be all up.
    auto* filterOnTop = new QActionGroup(&m_window);
    filterOnTop->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const char16_t* name : { u"actFilter", u"actOnTop" })
        filterOnTop->addAction(action(QString::fromUtf16(name)));
    // One print at a time: the page's file is the print's own until it has printed.
    QAction* print = action(u"actPrintTable"_s);
    connect(&m_parts.list, &TConnectionListCommands::printingChanged, print,
        [print](bool running) { print->setEnabled(!running); });
    QAction* showFilterBar = action(u"actShowFilterBar"_s);
    QAction* filter = action(u"actFilter"_s);
    connect(&m_pane, &TConnectionListPane::filterBarToggled, this, [showFilterBar, filter](bool shown) {
        showFilterBar->setChecked(shown);
        filter->setChecked(shown);
    });
}

void TMainMenus::buildMenus()
{
    QMenuBar* bar = m_window.menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    auto* keyStyle = new MenuBarKeyStyle;
    keyStyle->setParent(&m_window); // made after the bar, so it goes after it
    bar->setStyle(keyStyle);

    QHash<QString, QMenu*> menus;
    const QHash<QString, int> trayImages = Tables::imageIndexes(Tables::kTrayImages);
    const QHash<QString, int> listImages = Tables::imageIndexes(Tables::kListImages);
    m_programImages = std::make_unique<TMenuImageVector>();
    for (const Tables::MenuDef& def : Tables::kMenus) {
        const QString name = QString::fromUtf16(def.name);
        const QString title = def.title ? QString::fromUtf16(def.title) : QString();
        QMenu* m = nullptr;
        switch (def.kind) {
        case Tables::MenuKind::Bar:
            m = bar->addMenu(title);
            break;
        case Tables::MenuKind::Plain:
            m = new QMenu(title, &m_window);
            break;
        case Tables::MenuKind::TrayPopup:
            m = makePopup(&m_window, name, &MainImages::ImageList1(), trayImages);
            break;
        case Tables::MenuKind::ListPopup:
            m = makePopup(&m_window, name, &MainImages::ImageList2(), listImages);
            break;
        case Tables::MenuKind::ProgramsPopup: {
            auto* programs = makePopup(&m_window, name, m_programImages.get(), {});
            programs->SetStyle(TExMenuStyleKind::msOwnerDraw);
            programs->OnGetImageIndex = {}; // the items carry their own index into the images
            m = programs;
            break;
        }
        case Tables::MenuKind::LogsPopup:
            m = makePopup(&m_window, name, &MainImages::ImageList2(), {});
            break;
        }
        m->setObjectName(name);
        if (!title.isEmpty() && def.kind != Tables::MenuKind::Bar && def.kind != Tables::MenuKind::Plain)
            m->setTitle(title);
        if (def.opened) {
            const Tables::MenuOpened opened = def.opened;
            connect(m, &QMenu::aboutToShow, this, [this, opened, m] { (this->*opened)(m); });
        }
        menus.insert(name, m);
    }

    for (const Tables::MenuItemRow& row : Tables::kMenuItems) {
        QMenu* m = menus.value(QString::fromUtf16(row.menu));
        const QString item = QString::fromUtf16(row.item);
        if (item.startsWith(u'-')) {
            QAction* separator = m->addSeparator();
            if (item.size() > 1)
                separator->setObjectName(item.mid(1));
        } else if (QMenu* sub = menus.value(item)) {
            m->addMenu(sub);
        } else {
            m->addAction(action(item));
        }
    }

    for (const Tables::MenuDef& def : Tables::kMenus) {
        QMenu* m = menus.value(QString::fromUtf16(def.name));
        if (def.copyOf) {
            const QMenu* original = menus.value(QString::fromUtf16(def.copyOf));
            m->addActions(original->actions());
            m->setDefaultAction(original->defaultAction());
        }
        if (def.defaultItem)
            m->setDefaultAction(action(QString::fromUtf16(def.defaultItem)));
    }

    mnuConnection = menus.value(u"mnuConnection"_s);
    mnuRules = menus.value(u"mnuRules"_s);
    mnuLogs = menus.value(u"mnuLogs"_s);
    cmenu1 = static_cast<TExPopupMenu*>(menus.value(u"cmenu1"_s));
    traypop = static_cast<TExPopupMenu*>(menus.value(u"traypop"_s));
    progspop = static_cast<TExPopupMenu*>(menus.value(u"progspop"_s));
    logsPop = static_cast<TExPopupMenu*>(menus.value(u"logsPop"_s));
    mnuRwhois = menus.value(u"mnuRwhois"_s);
    trayRwhois = static_cast<TExPopupMenu*>(menus.value(u"trayRwhois"_s));
}

void TMainMenus::fillRuntimeMenus()
{
    InstallRulesMenu(mnuRules, m_table.list(), m_rules, m_actions);
    m_host.addToolbarButtonItems(menu(u"mnuToolbarButtons"_s));
    QMenu* columns = menu(u"mnuColumns"_s);
    for (int n = 0; n < kColumnCount; ++n) {
        QAction* item
            = columns->addAction(QString::fromUtf16(ColumnInfoOf(n).caption).replace(u'&', u"&&"_s));
        item->setObjectName(u"col"_s + QString::number(n));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, n](bool on) { m_host.showColumn(n, on); });
    }
}

void TMainMenus::bindToolbar(TToolbar& toolbar)
{
    const auto button = [&toolbar](const char16_t* name) {
        return toolbar.findChild<TToolbarButton*>(QString::fromUtf16(name), Qt::FindDirectChildrenOnly);
    };
    for (const auto& [name, actionName] : Tables::kButtonCommands) {
        TToolbarButton* b = button(name);
        QAction* command = action(QString::fromUtf16(actionName));
        command->setIconText(b->Caption());
        command->setToolTip(b->toolTip());
        b->SetAction(command);
    }
    for (const auto& [name, run] : Tables::kButtonClicks) {
        const auto click = run;
        connect(button(name), &QAbstractButton::clicked, this, [this, click] { click(m_parts); });
    }
    for (const auto& [name, menuName] : Tables::kButtonMenus)
        button(name)->SetDropdownMenu(menu(QString::fromUtf16(menuName)));
    connect(button(u"tb8"), &TToolbarButton::OnDropdown, this,
        [this](bool&, bool&) { m_host.fillProgramsMenu(); });

    // A key with two owners in one window is taken by each in turn, so that every other press does
    // nothing: a button whose caption marks the letter of a menu title (Help) leaves Alt+letter to the
    // menu bar, which opens the same menu.
    QList<QKeySequence> titles;
    for (const QAction* title : m_window.menuBar()->actions())
        titles.append(QKeySequence::mnemonic(title->text()));
    for (TToolbarButton* b : toolbar.findChildren<TToolbarButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QKeySequence key = QKeySequence::mnemonic(b->Caption());
        if (!key.isEmpty() && titles.contains(key))
            b->setShortcut(QKeySequence());
    }
}

void TMainMenus::attachListPane(TConnectionListPane& pane)
{
    pane.setContextMenu(cmenu1);
}

void TMainMenus::fillProgramsMenu(ProgramsMenuHooks hooks, const QString& iniPath)
{
    hooks.images = m_programImages.get();
    FillProgramsMenu(progspop, iniPath, Launcher::instance(), hooks);
}

QMenu* TMainMenus::trayMenu() const
{
    return traypop;
}

QMenu* TMainMenus::logsButtonMenu() const
{
    return logsPop;
}

QMenu* TMainMenus::logsMenu() const
{
    return mnuLogs;
}

// ----- What the menus set when they open -----

void TMainMenus::FileMenuOpen(QMenu*)
{
    QAction* server = action(u"actServer"_s);
    server->setChecked(m_host.serverRunning());
    server->setText(m_host.serverRunning() ? u"Quorvel Server [ON]"_s : u"Quorvel Server [OFF]"_s);
}

void TMainMenus::ViewMenuOpen(QMenu*)
{
    action(u"actShowViewbar"_s)->setChecked(m_settings.vbEnabled);
    action(u"actShortNames"_s)->setChecked(m_settings.useShortNames);
    action(u"actShowUDP"_s)->setChecked(m_settings.showUDPs);
    action(u"actShowTCP"_s)->setChecked(m_settings.showlistens);
    action(u"actShowToolbar"_s)->setChecked(m_host.toolbarShown());
}

void TMainMenus::ToolsMenuOpen(QMenu*)
{
    // Enabled only while the status server runs.
    action(u"actWebStatus"_s)->setEnabled(m_host.serverRunning());
    for (QMenu* rwhois : { mnuRwhois, static_cast<QMenu*>(trayRwhois) })
        FillRwhoisMenu(rwhois, m_store.endpoints(), Launcher::instance(),
            [this]() -> const TConnection* { return m_pane.selectedConnection(); });
    action(u"actShutDown"_s)->setVisible(ShutDownAvailable(m_host.sessionPower()));
}

void TMainMenus::helpMenuOpen(QMenu* menu)
{
    m_lastHelpMenu = menu; // a shared item's command asks which menu it came from
    // The web pages show while their address is configured.
    const EndpointValues& endpoints = m_store.endpoints();
    const std::pair<const char16_t*, QString> pages[] = { { u"actFaq", endpoints.faqUrl },
        { u"actHomepage", endpoints.productHomepageUrl }, { u"actMakerHomepage", endpoints.makerHomepageUrl },
        { u"actFeedback",
            endpoints.feedbackMail.isEmpty() ? QString() : u"mailto:"_s + endpoints.feedbackMail } };
    for (const auto& [name, url] : pages) {
        QAction* a = action(QString::fromUtf16(name));
        a->setData(url);
        a->setVisible(!url.isEmpty());
    }
}

void TMainMenus::openHelpPage(QAction* page)
{
    if (!m_host.openEndpoint(page->data().toString()))
        return;
    // Then the program minimises: from the main menu for all four pages, from the tray menu for the
    // homepage and the feedback, from the Help button for the feedback only.
    const QString name = page->objectName();
    const QString menu = m_lastHelpMenu ? m_lastHelpMenu->objectName() : QString();
    if (menu == u"mnuHelp"_s
        || (menu == u"trayHelp"_s && (name == u"actHomepage"_s || name == u"actFeedback"_s))
        || (menu == u"helppop"_s && name == u"actFeedback"_s))
        m_host.minimizeProgram();
}

void TMainMenus::ToolbarButtonsMenuOpen(QMenu* menu)
{
    m_host.toolbarButtonsMenuOpen(menu);
}

void TMainMenus::columnsMenuOpen(QMenu* menu)
{
    const QList<QAction*> items = menu->actions();
    for (int n = 0; n < kColumnCount && n < items.size(); ++n)
        items[n]->setChecked(m_store.columns().visible[size_t(n)]);
}

void TMainMenus::trayMenuOpen(QMenu*)
{
    action(u"actShowViewbar"_s)->setChecked(m_actions.viewBarOpen());
}

void TMainMenus::ConnectionMenuOpen(QMenu*)
{
    updateRowCommands(false);
}

void TMainMenus::cmenu1Popup(QMenu*)
{
    updateRowCommands(true);
}

void TMainMenus::followSelection()
{
    updateRowCommands(cmenu1->isVisible());
}

void TMainMenus::updateRowCommands(bool contextMenu)
{
    const TConnection* c = m_pane.selectedConnection();
    const bool selected = c != nullptr;
    const bool remote = selected && !c->RemoteHost.isEmpty();
    // Info with a selection, Kill for an established row with a remote address (their buttons
    // follow the actions).
    for (const char16_t* name :
        { u"actConnInfo", u"actLocalPortInfo", u"actRemotePortInfo", u"actProcessInfo" })
        action(QString::fromUtf16(name))->setEnabled(selected);
    for (const char16_t* name : { u"mnuCopy", u"cmenu1Copy" })
        menu(QString::fromUtf16(name))->setEnabled(selected);
    action(u"actKill"_s)->setEnabled(remote && c->State == 5);
    for (const char16_t* name : { u"actRecognize", u"actTraceRoute", u"actNbLookup" })
        action(QString::fromUtf16(name))->setEnabled(remote);
    for (const char16_t* name : { u"mnuExtKill", u"cmenu1ExtKill", u"mnuWhois", u"cmenu1Whois" })
        menu(QString::fromUtf16(name))->setEnabled(remote);
    const QString local = selected ? QString::number(c->LocalPort) : QString();
    const QString remotePort = selected ? QString::number(c->RemotePort) : QString();
    action(u"actLocalPortInfo"_s)
        ->setText(selected ? u"&Local Port Info ["_s + local + u']' : u"&Local Port Info"_s);
    action(u"actRemotePortInfo"_s)
        ->setText(selected ? u"Re&mote Port Info ["_s + remotePort + u']' : u"Re&mote Port Info"_s);

    // View Alert: icon 10 in the Connection menu; 10, 0 or 1 in the context menu, with its separator.
    const int icon = selected ? c->RuleIcon : -1;
    const bool alert = contextMenu ? (icon == 10 || icon == 0 || icon == 1) : icon == 10;
    QAction* viewAlert = action(u"actViewAlert"_s);
    viewAlert->setVisible(alert);
    mnuConnection->setDefaultAction(alert ? viewAlert : nullptr);
    cmenu1->setDefaultAction(alert ? viewAlert : nullptr);
    cmenu1->findChild<QAction*>(u"cmenu1AlertSep"_s)->setVisible(alert);
    // "Automatic" lookup and Process Info belong to the context menu's own rules.
    action(u"actWhoisAuto"_s)->setVisible(contextMenu);
    action(u"actProcessInfo"_s)->setVisible(!contextMenu || m_settings.useAdvApi);
}
