#include "ui/main.h"

#include <QCloseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ConnectionTable.h"
#include "core/Settings.h"

using namespace Qt::StringLiterals;

TfrmMain* frmMain = nullptr;

namespace {
const QString kTitle = u"Quorvel Professional 5.2"_s;
} // namespace

TfrmMain::TfrmMain(ConnectionTable& table, NameSource& names, RuleActions& actions, ConnectionEventSink& events,
                   QWidget* parent)
    : QMainWindow(parent)
    , m_table(table)
    , m_names(names)
    , m_actions(actions)
    , m_events(events)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(kTitle);
    setMinimumSize(300, 250);

    // ----- Toolbar -----
    mainToolbar = new QToolBar(u"Toolbar"_s, this);
    mainToolbar->setObjectName(u"toolbar"_s);
    mainToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, mainToolbar);

    tb1 = new QToolButton(this);
    tb1->setObjectName(u"tb1"_s);
    tb1->setText(u"&Refresh"_s);
    tb1->setToolTip(u"Refresh Connections"_s);
    mainToolbar->addWidget(tb1);
    connect(tb1, &QToolButton::clicked, this, [this] { tb1Click(); });

    tbPause = new QToolButton(this);
    tbPause->setObjectName(u"tbPause"_s);
    tbPause->setText(u"Pause"_s);
    tbPause->setToolTip(u"Pause the automatic refresh"_s);
    tbPause->setCheckable(true);
    m_pauseAction = mainToolbar->addWidget(tbPause);
    m_pauseAction->setVisible(false); // shown only with autorefresh (ApplySettings)
    connect(tbPause, &QToolButton::toggled, this, [this](bool down) {
        if (Settings.autorefresh && !down)
            refresher->start();
        else
            refresher->stop();
        SetStatusText(down ? m_table.StatusBaseText() + u" (Paused)"_s : m_table.StatusBaseText());
    });

    // ----- Central area -----
    auto* central = new QWidget(this);
    centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);
    setupListView();

    // ----- Timers -----
    refresher = new QTimer(this);
    refresher->setObjectName(u"refresher"_s);
    refresher->setInterval(1000);
    connect(refresher, &QTimer::timeout, this, [this] { refresherTimer(); });

    // ----- Status bar, lights, radar and tray (mainStatus.cpp, mainTray.cpp) -----
    setupStatusBar();
    setupTray();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

bool TfrmMain::pauseUp() const
{
    return !tbPause->isChecked();
}

void TfrmMain::setPauseVisible(bool visible)
{
    m_pauseAction->setVisible(visible);
}

bool TfrmMain::pauseVisible() const
{
    return m_pauseAction->isVisible();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program in order.
    event->accept();
    emit closeRequested();
}
