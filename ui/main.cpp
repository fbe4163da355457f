#include "ui/main.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

TfrmMain* frmMain = nullptr;

namespace {
const QString kTitle = u"Quorvel Professional 5.2"_s;
constexpr char16_t kInitialStatus[] = u"       Starting...";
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

    // ----- Docks, toolbar, list column, splitter and the info panel's place -----
    setupLayout();
    setupListView();

    // ----- Status bar -----
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"stat"_s);
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
    for (int i = 0; i < kPanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(u"statPanel"_s + QString::number(i));
        label->setTextFormat(Qt::PlainText); // host names and process names come from outside
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        m_panels[static_cast<size_t>(i)] = label;
        StatusBar1->addWidget(label, i == 0 ? 1 : 0);
    }
    m_panels[0]->setText(QString::fromUtf16(kInitialStatus));

    // ----- Timers -----
    refresher = new QTimer(this);
    refresher->setObjectName(u"refresher"_s);
    refresher->setInterval(1000);
    connect(refresher, &QTimer::timeout, this, [this] { refresherTimer(); });

    lightsTimer = new QTimer(this);
    lightsTimer->setObjectName(u"lightsTimer"_s);
    lightsTimer->setInterval(500);

    // ----- Menus and the stored placement -----
    setupMenus();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

QString TfrmMain::panelText(int index) const
{
    if (index < 0 || index >= kPanelCount)
        return {};
    return m_panels[static_cast<size_t>(index)]->text();
}

void TfrmMain::SetStatusText(const QString& text)
{
    setPanelText(0, u"       "_s + text);
}

void TfrmMain::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= kPanelCount)
        return;
    m_panels[static_cast<size_t>(index)]->setText(text);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program in order, after the question when the user wants one.
    if (Settings.confirmExit && !ShuttingDown
        && MsgBox::show(u"Exit Quorvel?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconQuestion) != MsgBox::kIdOk) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeRequested();
}
