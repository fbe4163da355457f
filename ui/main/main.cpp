#include "ui/main/main.h"
#include "framework/Product.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ConnectionListCommands.h"
#include "platform/SessionPower.h"
#include "ui/MainMenus.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"
#include "ui/MainViewBar.h"
#include "controls/toolbars/TBCtls.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "rules/RulesData.h"
#include "rules/unRecentMessages.h"

using namespace Qt::StringLiterals;

TfrmMain* frmMain = nullptr;

namespace {
const QString kTitle = Product::title();
} // namespace

// What the status area asks of the window: the Pause button and the tray.
class TfrmMain::StatusAreaLink final : public QObject, public StatusAreaHost {
public:
    explicit StatusAreaLink(TfrmMain& window)
        : QObject(&window)
        , m_window(window)
    {
    }
    bool refreshPaused() const override { return m_window.tbPause && !m_window.pauseUp(); }
    bool inTray() const override { return m_window.m_tray && m_window.m_tray->trayIconShown(); }

private:
    TfrmMain& m_window;
};

// What the list's commands ask of the window: the refresh, the timers and the status line.
class TfrmMain::ListCommandsLink final : public QObject, public RowCommandsHost {
public:
    explicit ListCommandsLink(TfrmMain& window)
        : QObject(&window)
        , m_window(window)
    {
    }
    void refreshNow() override { m_window.tb1Click(); }
    void stopTimers() override { m_window.stopTimers(); }
    void startTimers() override { m_window.startTimers(); }
    void setAutoRefresh(bool on) override { m_window.setAutoRefresh(on); }
    void tableWantsAutoRefresh(bool on) override { m_window.tableWantsAutoRefresh(on); }
    void setStatusText(const QString& text) override { m_window.SetStatusText(text); }
    QString statusText() const override
    {
        return m_window.m_statusArea ? m_window.m_statusArea->panelText(0) : QString();
    }
    void repaintStatus() override
    {
        if (m_window.m_statusArea)
            m_window.m_statusArea->repaintNow();
    }

private:
    TfrmMain& m_window;
};

// What the menus ask of the window: the state they show and the frame's own commands.
class TfrmMain::MenusLink final : public QObject, public MainMenusHost {
public:
    explicit MenusLink(TfrmMain& window)
        : QObject(&window)
        , m_window(window)
    {
    }
    bool serverRunning() const override { return m_window.serverRunning(); }
    bool toolbarShown() const override { return m_window.toolbarShown(); }
    SessionPower& sessionPower() override { return m_window.sessionPower(); }
    bool openEndpoint(const QString& url) override { return m_window.OpenEndpointClick(url); }
    void minimizeProgram() override { m_window.minimizeProgram(); }
    void addToolbarButtonItems(QMenu* menu) override { m_window.addToolbarButtonItems(menu); }
    void toolbarButtonsMenuOpen(QMenu* menu) override { m_window.ToolbarButtonsMenuOpen(menu); }
    void showColumn(int number, bool visible) override { m_window.ShowColumnClick(number, visible); }
    void fillProgramsMenu() override { m_window.FillProgramsPop(); }

private:
    TfrmMain& m_window;
};

// What the view bar part asks of the window: its Refresh button's command and the status line.
class TfrmMain::ViewBarLink final : public QObject, public MainViewBarHost {
public:
    explicit ViewBarLink(TfrmMain& window)
        : QObject(&window)
        , m_window(window)
    {
    }
    void refreshAsButton() override
    {
        if (m_window.tb1->isEnabled())
            m_window.tb1Click();
    }
    void setStatusText(const QString& text) override { m_window.SetStatusText(text); }

private:
    TfrmMain& m_window;
};

TfrmMain::TfrmMain(ConnectionTable& table, SettingsStore& settings, RulesData& rules, RunState& run,
    NameSource& names, RuleActions& actions, ConnectionEventSink& events, StartupFacts& facts,
    QWidget* parent)
    : QMainWindow(parent)
    , m_table(table)
    , m_store(settings)
    , m_settings(settings.values())
    , m_rules(rules)
    , m_run(run)
    , m_names(names)
    , m_actions(actions)
    , m_events(events)
    , m_facts(facts)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(kTitle);
    setMinimumSize(300, 250);

    // ----- Docks, toolbar, list column, splitter and the info panel's place -----
    setupLayout();

    // ----- Timers -----
    refresher = new QTimer(this);
    refresher->setObjectName(u"refresher"_s);
    refresher->setInterval(1000);
    connect(refresher, &QTimer::timeout, this, [this] { refresherTimer(); });

    // ----- What the parts ask of the window (the program's wiring makes the parts: setParts) -----
    m_statusAreaLink = new StatusAreaLink(*this);
    m_listCommandsLink = new ListCommandsLink(*this);
    m_menusLink = new MenusLink(*this);
    m_viewBarLink = new ViewBarLink(*this);
}

TfrmMain::Hosts TfrmMain::hosts() const
{
    return { *m_statusAreaLink, *m_listCommandsLink, *m_menusLink, *m_viewBarLink };
}

void TfrmMain::setParts(const Parts& parts)
{
    // ----- The list column, the status bar, the list's commands, then the menus bound to them -----
    m_listPane = &parts.listPane;
    setupListPane();
    m_statusArea = &parts.statusArea;
    setupStatusBar();
    m_listCommands = &parts.listCommands;
    connect(m_listCommands, &TConnectionListCommands::processEnded, this, [this] { UpdateInfoPanel(true); });
    connect(m_listCommands, &TConnectionListCommands::minimizeRequested, this, &TfrmMain::minimizeProgram);
    m_tray = &parts.tray;
    m_viewBar = &parts.viewBar;
    connect(m_statusArea, &TMainStatusArea::lightsChanged, m_viewBar, &TMainViewBar::copyLightsToViewBar);
    connect(this, &TfrmMain::timersStopped, m_viewBar, &TMainViewBar::stopTimers);
    connect(this, &TfrmMain::timersStarted, m_viewBar, &TMainViewBar::startTimers);
    m_menus = &parts.menus;
    setupMenus();
    m_tray->setTrayMenu(m_menus->trayMenu());
}

void TfrmMain::setupListPane()
{
    centralLayout->insertWidget(0, m_listPane, 1);
    // The pane's status texts show at once: a repaint of the panel, not a round of the event loop,
    // which could start a refresh in the middle of the filter that follows.
    connect(m_listPane, &TConnectionListPane::statusText, this, [this](const QString& text) {
        SetStatusText(text);
        // None while the window is taken down: a filter field that had the focus then loses it,
        // which reports its text once more.
        if (m_statusArea)
            m_statusArea->repaintNow();
    });
    connect(m_listPane, &TConnectionListPane::refreshWanted, this, [this] { tb1Click(); });
}

void TfrmMain::setupStatusBar()
{
    connect(m_statusArea, &TMainStatusArea::netStatsRequested, this, &TfrmMain::netStatsRequested);
    connect(m_statusArea, &TMainStatusArea::serverPictureDoubleClicked, this, &TfrmMain::imgServerDblClick);
    connect(this, &TfrmMain::refreshStarted, m_statusArea, &TMainStatusArea::refreshStarted);
    connect(this, &TfrmMain::refreshed, m_statusArea, &TMainStatusArea::refreshEnded);
}

void TfrmMain::SetStatusText(const QString& text)
{
    // Nothing to show once the window is being taken down (the status area went first).
    if (!m_statusArea)
        return;
    m_statusArea->SetStatusText(text);
    // A message too long for its panel is kept whole in the recent messages too (unless it is the
    // newest there already, as a problem reported there is).
    if (m_statusArea->statusTextCut() && !m_rules.Recent.newest(text.size() + 64).contains(text))
        AddRecentMessage(m_rules.Recent, u"Status"_s, text);
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
    // The tray and the status area ask this window's members: they go first, so the events
    // that QWidget's destructor still sends (a child removed) never reach a window that is only a
    // QWidget by then.
    delete m_tray;
    m_tray = nullptr;
    delete m_statusArea;
    m_statusArea = nullptr;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program in order, after the question when the user wants one.
    if (m_settings.confirmExit && !m_run.ShuttingDown
        && MsgBox::show(u"Exit Quorvel?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconQuestion)
            != MsgBox::kIdOk) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeRequested();
}
