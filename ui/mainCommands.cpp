// The main window's commands that open windows, switch settings or open files and pages. The
// commands on the connection list itself (Kill, Nuke, the copy items) are in mainConnCommands.cpp.
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "names/NameService.h"
#include "framework/Problems.h"
#include "names/forms/unPortInfo.h"
#include "names/readport.h"
#include "names/forms/unRecognize.h"
#include "platform/Paths.h"
#include "platform/dbus/LoginManager.h"
#include "rules/RuleActions.h"
#include "rules/RuleEngine.h"
#include "rules/RulesData.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/unAlerts.h"
#include "rules/unRules.h"
#include "stats/forms/unStats.h"
#include "ui/InfoPanel.h"
#include "ui/MainMenus.h"
#include "ui/WebCommands.h"
#include "ui/frmRun.h"
#include "ui/frmShutDown.h"
#include "ui/mainHelpers.h"
#include "ui/mainPrograms.h"
#include "ui/unAbout2.h"
#include "ui/unConnInfo.h"
#include "ui/unTips.h"

using namespace Qt::StringLiterals;

namespace {

// Brings a window to the front without keeping it above the others.
void bringToFront(QWidget* window)
{
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// Opens a file shipped with the program's data with the desktop's handler. When it is missing,
// when nothing opens it or when the handler fails after it started, a box says so.
void openShippedFile(const QString& name, const QString& what, const QString& caption, QObject* context)
{
    const auto cannot = [what, caption](const QString& reason) {
        MsgBox::show(what + u" could not be opened: "_s + reason, caption, MsgBox::kIconExclamation);
    };
    const QString path = Paths::findShippedFile(name);
    if (path.isEmpty())
        cannot(u"it is not installed with the program"_s);
    else if (!Launcher::instance().openUrlFollowed(QUrl::fromLocalFile(path), context, cannot))
        cannot(u"no program on this machine opens it"_s);
}

} // namespace

bool TfrmMain::refuseWhileRefreshing()
{
    // A command reached from inside a refresh (a dialog of a rule) would change the list the rule
    // check walks: it waits for the user to try again.
    if (!m_run.Refreshing)
        return false;
    SetStatusText(u"Busy checking connections; try again in a moment."_s);
    return true;
}

void TfrmMain::refreshSoon()
{
    if (m_run.Refreshing)
        m_refreshQueued = true; // tb1Click runs it once the refresh under way has ended
    else
        tb1Click();
}

void TfrmMain::tb2Click()
{
    const TConnection* c = m_listPane->selectedConnection();
    if (!c)
        return;
    if (c->RuleIcon == 0) {
        ViewAlert1Click();
        return;
    }
    const int index = m_listPane->selectedEntry();
    if (ShowConnectionInfo(index, true))
        return;
    // The fallback window, from the entry alone.
    auto* form = new TfrmConnInfo(m_settings, this);
    form->fillFallback(*c, index);
    form->show();
}

void TfrmMain::ViewAlert1Click()
{
    if (refuseWhileRefreshing())
        return;
    // The entry the user picked: with the filter bar on, list row N is not entry N.
    const int index = m_listPane->selectedEntry();
    if (index >= 0 && index < m_table.list().Count())
        ViewAlertForRow(m_table.list(), m_rules, index, m_actions);
}

void TfrmMain::tb9Click()
{
    emit netStatsRequested();
}

void TfrmMain::setOnTop(bool on)
{
    if (on == bool(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show(); // changing the flag hides the window
}

void TfrmMain::DisplayRecentMessages1Click()
{
    ShowRecentMessages();
    if (frmRecentMessages)
        bringToFront(frmRecentMessages);
}

void TfrmMain::ToggleSettingAndRefresh(bool SettingsValues::*value, bool (SettingsStore::*set)(bool))
{
    (settingsStore().*set)(!(m_settings.*value));
    refreshSoon();
}

void TfrmMain::ShowToolbar1Click()
{
    toolbar->setVisible(toolbar->isHidden());
    action(u"actShowToolbar"_s)->setChecked(!toolbar->isHidden());
}

void TfrmMain::ShowColumnClick(int number, bool visible)
{
    if (number < 0 || number >= kColumnCount)
        return;
    m_store.columns().visible[size_t(number)] = visible;
    // Unchecking the last shown column still saves and applies: the header stays to bring one back.
    m_listPane->saveColumns();
    m_listPane->applyColumns();
}

void TfrmMain::RecognizeAs1Click()
{
    if (refuseWhileRefreshing())
        return;
    if (const TConnection* c = m_listPane->selectedConnection())
        recognizeRow(*c);
}

void TfrmMain::ExtendedKillClick(bool banish)
{
    if (refuseWhileRefreshing())
        return;
    const TConnection* c = m_listPane->selectedConnection();
    if (!c || c->RemoteHost.isEmpty())
        return;
    AutoKillCommand(m_rules, c, banish, m_actions);
}

void TfrmMain::LocalPortInfoClick()
{
    if (const TConnection* c = m_listPane->selectedConnection(); c && !ShowPortInfo(c->LocalPort))
        SetStatusText(u"The port database could not be opened."_s);
}

void TfrmMain::RemotePortInfoClick()
{
    if (const TConnection* c = m_listPane->selectedConnection(); c && !ShowPortInfo(c->RemotePort))
        SetStatusText(u"The port database could not be opened."_s);
}

void TfrmMain::reportPortDatabaseProblem()
{
    if (const QString problem = PortNameCache().problem(); !problem.isEmpty())
        Problems::report(problem);
}

void TfrmMain::PortInformation1Click()
{
    ShowPortInfoWindow();
}

void TfrmMain::ClearDNSCache1Click()
{
    // The question and the error boxes are the window's; the name cache only does the work.
    if (MsgBox::show(
            clearCacheQuestion(DNSCache().count()), u"Confirm"_s, MsgBox::kYesNo | MsgBox::kIconExclamation)
        != MsgBox::kIdYes)
        return;
    QString error;
    if (!ClearDNSCache(&error))
        MsgBox::show(
            u"Could not write "_s + dnsCacheFile() + u": "_s + error, u"Error"_s, MsgBox::kIconError);
}

void TfrmMain::EditDNSCache1Click()
{
    QString error;
    switch (EditDNSCache(m_settings, &error)) {
    case CacheEditResult::Opened:
        break;
    case CacheEditResult::SaveFailed:
        MsgBox::show(
            u"Could not write "_s + dnsCacheFile() + u": "_s + error, u"Error"_s, MsgBox::kIconError);
        break;
    case CacheEditResult::OpenFailed:
        MsgBox::show(
            u"Could not open "_s + dnsCacheFile() + u" in a text editor."_s, u"Error"_s, MsgBox::kIconError);
        break;
    }
}

void TfrmMain::CopyAllClick()
{
    if (const TConnection* c = m_listPane->selectedConnection())
        QApplication::clipboard()->setText(ConnectionInfoText(*c));
}

void TfrmMain::CopyHostnameClick()
{
    if (const TConnection* c = m_listPane->selectedConnection())
        QApplication::clipboard()->setText(
            c->ResolvedRemoteHost().isEmpty() ? c->RemoteHost : c->ResolvedRemoteHost());
}

void TfrmMain::CopyIPClick()
{
    if (const TConnection* c = m_listPane->selectedConnection())
        QApplication::clipboard()->setText(c->RemoteIP);
}

void TfrmMain::ReadmeClick()
{
    openShippedFile(u"readme.txt"_s, u"The file readme.txt"_s, u"Quorvel"_s, this);
}

void TfrmMain::ManualClick()
{
    // The manual opens in the desktop's handler for its type (the web browser).
    openShippedFile(u"manual.html"_s, u"The manual (manual.html)"_s, u"Hmmm"_s, this);
}

void TfrmMain::ShowStartUpTips()
{
    if (m_settings.showTips)
        ShowTips(m_settings, this, false, [this](bool showTips) { tipsClosed(showTips); });
}

void TfrmMain::tipsClosed(bool showTips)
{
    settingsStore().setShowTips(showTips);
    m_listPane->Repaint();
}

void TfrmMain::TipsClick()
{
    ShowTips(m_settings, this, true, [this](bool showTips) { tipsClosed(showTips); });
}

void TfrmMain::AboutClick()
{
    ShowAbout(settingsStore().endpoints(), m_facts, this);
}

bool TfrmMain::OpenEndpointClick(const QString& url)
{
    const QUrl target(url);
    if (url.isEmpty() || !isOpenableScheme(target))
        return false;
    if (!Launcher::instance().openUrl(target)) {
        SetStatusText(u"Could not open "_s + target.toDisplayString());
        return false;
    }
    return true;
}

void TfrmMain::minimizeProgram()
{
    MinimizeToTray();
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::GoogleSearch1Click()
{
    GoogleSearchCommand(settingsStore().endpoints(), Launcher::instance(), [this] { minimizeProgram(); });
}

void TfrmMain::BanishHostname1Click()
{
    const TConnection* c = m_listPane->selectedConnection();
    emit banishRequested(c ? c->RemoteHost : QString());
}

void TfrmMain::SendTestEmail1Click()
{
    QString to;
    if (!InputBox::query(u"Test Email"_s, u"Send a test email to:"_s, to) || to.trimmed().isEmpty())
        return;
    emit testEmailRequested(to.trimmed());
}

void TfrmMain::lookup1Click()
{
    emit lookupToolsRequested(QString(), QString());
}

void TfrmMain::tb11Click()
{
    const TConnection* c = m_listPane->selectedConnection();
    if (!c) {
        emit lookupToolsRequested(QString(), QString());
        return;
    }
    const QString resolved = c->ResolvedRemoteHost().isEmpty() ? c->RemoteHost : c->ResolvedRemoteHost();
    emit lookupToolsRequested(c->RemoteIP, resolved);
}

void TfrmMain::LookupCommandClick(LookupCommand command)
{
    const TConnection* c = m_listPane->selectedConnection();
    if (!c)
        return;
    const QString resolved = c->ResolvedRemoteHost().isEmpty() ? c->RemoteHost : c->ResolvedRemoteHost();
    emit lookupCommandRequested(command, c->RemoteHost, c->RemoteIP, resolved);
}

void TfrmMain::Run1Click()
{
    ExecRunDialog(this, Launcher::instance());
}

SessionPower& TfrmMain::sessionPower()
{
    if (m_power)
        return *m_power;
    if (!m_loginManager)
        m_loginManager = std::make_unique<LoginManager>();
    return *m_loginManager;
}

void TfrmMain::ShutDown1Click()
{
    ExecShutDownDialog(this, sessionPower());
}

void TfrmMain::FillProgramsPop()
{
    ProgramsMenuHooks hooks;
    hooks.minimize = [this] { minimizeProgram(); };
    // "&Edit programs...": the Options dialog on its Programs page (the menu reads the file each
    // time it opens).
    hooks.editPrograms = [this] { emit optionsRequested(kOptionsProgramsPage, false); };
    m_menus->fillProgramsMenu(std::move(hooks), ProgramsIniFileName(m_facts));
}

// ----- First showing -----

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // An open tips window comes to the front at every showing while the user wants it; only the
    // start-up routine opens one (ShowStartUpTips).
    if (m_settings.showTips && frmTips) {
        frmTips->raise();
        frmTips->activateWindow();
    }
    if (std::exchange(m_shownOnce, true))
        return;
    // The start-up selected the first row while the window was still hidden: the panel shows it now,
    // not only after the next refresh.
    UpdateInfoPanel(true);
    if (!runonce) {
        runonce = new QTimer(this);
        runonce->setObjectName(u"runonce"_s);
        runonce->setSingleShot(true);
        runonce->setInterval(30);
        connect(runonce, &QTimer::timeout, this, [this] { runonceTimer(); });
    }
    runonce->start();
    if (m_settings.wasMAXd)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::runonceTimer()
{
    ++m_runonceCount;
    emit localNetBIOSLookupDue();
    if (m_settings.checkUpdates)
        emit updateCheckDue();
    if (m_settings.startintray)
        minimizeProgram();
}
