#pragma once

// The main window's commands as actions, and every menu that shows them: the main menu, the list's
// context menu cmenu1, the tray menu traypop, the Help button's helppop, the Programs button's
// progspop and the Logs button's logsPop. One action per command, shared by every menu that shows
// it, so that a shortcut belongs to exactly one action. Actions and menus are made from tables
// (MainMenus.cpp); the commands themselves are the methods of the parts whose state they use: the
// list's commands are bound here, the window binds its own (ui/main/mainCommands.cpp) by action name.
#include <memory>

#include <QObject>
#include <QPointer>

class ConnectionTable;
class QMainWindow;
class QAction;
class QMenu;
class RuleActions;
struct RulesData;
class SettingsStore;
struct SettingsValues;
class TConnectionListCommands;
class TConnectionListPane;
class TExPopupMenu;
class TMenuImageVector;
class TToolbar;
class SessionPower;
struct ProgramsMenuHooks;

// What the menus ask of the window they are in: the state they show when they open, and what their
// items that belong to the window's frame do.
class MainMenusHost {
public:
    virtual ~MainMenusHost() = default;
    // Whether the status server listens now (File and Tools menus).
    virtual bool serverRunning() const = 0;
    virtual bool toolbarShown() const = 0;
    // The session manager Shut Down... asks.
    virtual SessionPower& sessionPower() = 0;
    // Opens a configured page or mail address; false when there is none or it did not open.
    virtual bool openEndpoint(const QString& url) = 0;
    virtual void minimizeProgram() = 0;
    // The toolbar's buttons menu: one checkable item per button, and its checks when it opens.
    virtual void addToolbarButtonItems(QMenu* menu) = 0;
    virtual void toolbarButtonsMenuOpen(QMenu* menu) = 0;
    // A Show Columns item: shows or hides the list column.
    virtual void showColumn(int number, bool visible) = 0;
    // The Programs button drops its menu: fill it.
    virtual void fillProgramsMenu() = 0;
};

class TMainMenus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainMenus)

public:
    // The parts the command table binds its actions to: each command runs on the part whose state
    // it uses.
    struct Parts {
        QMainWindow& frame; // the window the menus are in
        TConnectionListPane& pane;
        TConnectionListCommands& list;
        SettingsStore& store;
    };

    // Makes every command's action (children of window, so that their shortcuts work while the
    // menu bar or the toolbar is hidden) and every menu. host: what the menus ask of the window;
    // pane and listCommands: the list and the commands on its selection; store: the settings the
    // menus show and the addresses of the web pages; table, rules and actions: what the Rules menu
    // works on. None is owned; all outlive the part.
    TMainMenus(QMainWindow& window, MainMenusHost& host, TConnectionListPane& pane,
        TConnectionListCommands& listCommands, SettingsStore& store, ConnectionTable& table, RulesData& rules,
        RuleActions& actions);
    ~TMainMenus() override;

    // The toolbar's buttons run their commands: a button that repeats a menu command is bound to
    // its action, the Lookup button to the list's command, the drop-down buttons to their menus
    // (the window binds the buttons that run its own commands).
    void bindToolbar(TToolbar& toolbar);
    // One action per command, shared by every menu that shows it; found by object name.
    QAction* action(const QString& name) const;
    // The list's context menu is cmenu1.
    void attachListPane(TConnectionListPane& pane);
    // The enabling rules of the row commands for the selected row; contextMenu: cmenu1's rules.
    void updateRowCommands(bool contextMenu);
    // The selection changed (or a refresh ran): the row commands follow it, by the rules of the
    // menu that is open (cmenu1's while it shows, so its own items stay).
    void followSelection();
    // Fills the Programs button's drop-down from iniPath (its images are the part's own).
    void fillProgramsMenu(ProgramsMenuHooks hooks, const QString& iniPath);
    // The images the Programs menu draws its items with.
    const TMenuImageVector* programImages() const { return m_programImages.get(); }

    // For the program's wiring: the tray part attaches the tray menu to the icon; the rules' Logs
    // part fills the Logs button's drop-down and the main menu's Logs menu.
    QMenu* trayMenu() const;
    QMenu* logsButtonMenu() const;
    QMenu* logsMenu() const;

private:
    // What each menu sets when it opens (the menu that opens is given).
    void FileMenuOpen(QMenu* menu);
    void ConnectionMenuOpen(QMenu* menu);
    void cmenu1Popup(QMenu* menu);
    void ViewMenuOpen(QMenu* menu);
    void ToolsMenuOpen(QMenu* menu);
    // A Help menu opens (main menu, Help button or tray): its web pages follow their addresses.
    void helpMenuOpen(QMenu* menu);
    void ToolbarButtonsMenuOpen(QMenu* menu);
    void columnsMenuOpen(QMenu* menu);
    void trayMenuOpen(QMenu* menu);
    // A Help web page chosen: opens it, then the program minimises as the menu it came from says.
    void openHelpPage(QAction* page);

    void makeActions();
    void buildMenus();
    void fillRuntimeMenus();
    QMenu* menu(const QString& name) const;

    QMainWindow& m_window;
    MainMenusHost& m_host;
    TConnectionListPane& m_pane;
    Parts m_parts;
    SettingsStore& m_store;
    const SettingsValues& m_settings;
    ConnectionTable& m_table;
    RulesData& m_rules;
    RuleActions& m_actions;

    // The menus the part works on after they are made; the others are found by name.
    QMenu* mnuConnection = nullptr; // its default item follows View Alert
    QMenu* mnuRules = nullptr; // filled by the rules' part
    QMenu* mnuLogs = nullptr; // filled by the rules' Logs part
    // The popup menus draw their own items, with images and no check marks (a checked item shows
    // a pressed image column): cmenu1 and logsPop from ImageList2, traypop from ImageList1,
    // progspop from the programs' images. Their submenus are drawn the same way.
    TExPopupMenu* cmenu1 = nullptr; // the list's context menu
    TExPopupMenu* traypop = nullptr; // the tray icon's menu (the tray part attaches it)
    QPointer<TExPopupMenu> progspop; // the Programs button's drop-down (filled when it drops)
    TExPopupMenu* logsPop = nullptr; // the Logs button's drop-down
    // The Programs menu's images: each program's icon, refilled when the menu drops.
    std::unique_ptr<TMenuImageVector> m_programImages;
    QMenu* mnuRwhois = nullptr; // Tools > RWHOIS (hidden while no gateway is configured)
    TExPopupMenu* trayRwhois = nullptr; // the same in the tray menu's Tools
    QPointer<QMenu> m_lastHelpMenu; // the Help menu that opened last (main, tray or button)

    struct Tables;
};
