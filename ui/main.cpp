#include "ui/main.h"
#include "framework/Product.h"

#include <QCloseEvent>
#include <QTimer>

#include "controls/extended/ExMenus.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

TfrmMain* frmMain = nullptr;

namespace {
const QString kTitle = Product::title();
} // namespace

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
    setupListView();

    // ----- Timers -----
    refresher = new QTimer(this);
    refresher->setObjectName(u"refresher"_s);
    refresher->setInterval(1000);
    connect(refresher, &QTimer::timeout, this, [this] { refresherTimer(); });

    // ----- Status bar, lights, radar and tray (MainStatusArea.cpp, mainTray.cpp) -----
    setupStatusBar();
    setupTray();

    // ----- Menus and the stored placement -----
    setupMenus();
    setTrayMenu(traypop);
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
    // The status area and the tray filter call this window's members: they go first, so the events
    // that QWidget's destructor still sends (a child removed) never reach a window that is only a
    // QWidget by then.
    delete m_statusArea;
    m_statusArea = nullptr;
    delete m_trayFilter;
    m_trayFilter = nullptr;
    // The Programs menu outlives its image list by a moment (children go after the members).
    if (progspop)
        progspop->SetImages(nullptr);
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
