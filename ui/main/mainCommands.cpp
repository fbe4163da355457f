// The main window's commands that open windows, switch settings or open files and pages. The
// commands on the list's selection are the list's own (ui/ConnectionListCommands.h).
#include "ui/main/main.h"

#include <QAction>
#include <QApplication>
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
#include "names/readport.h"
#include "platform/Paths.h"
#include "platform/dbus/LoginManager.h"
#include "rules/RuleActions.h"
#include "rules/RuleEngine.h"
#include "rules/RulesData.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/unRules.h"
#include "stats/forms/unStats.h"
#include "ui/InfoPanel.h"
#include "ui/MainTray.h"
#include "ui/MainViewBar.h"
#include "ui/MainMenus.h"
#include "ui/WebCommands.h"
#include "ui/frmRun.h"
#include "ui/frmShutDown.h"
#include "ui/MainHelpers.h"
#include "ui/ProgramsMenu.h"
#include "ui/unAbout2.h"
#include "ui/unOptions.h"
#include "ui/unTips.h"

using namespace Qt::StringLiterals;

// The pages the commands open the Options dialog on are its own.
static_assert(kOptionsFirstPage == TfrmOptions::GeneralPage);
static_assert(kOptionsProgramsPage == TfrmOptions::ProgramsPage);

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

void TfrmMain::refreshSoon()
{
    if (m_run.Refreshing)
        m_refreshQueued = true; // tb1Click runs it once the refresh under way has ended
    else
        tb1Click();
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
    // The widths the list shows are kept with the change, which the list follows (columnsChanged).
    // Unchecking the last shown column still saves and applies: the header stays to bring one back.
    m_listPane->takeColumnPlaces();
    m_store.setColumnVisible(number, visible);
    m_store.writeColumns();
}

void TfrmMain::reportPortDatabaseProblem()
{
    if (const QString problem = PortNameCache().problem(); !problem.isEmpty())
        Problems::report(problem);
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
    m_tray->MinimizeToTray();
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::GoogleSearch1Click()
{
    GoogleSearchCommand(settingsStore().endpoints(), Launcher::instance(), [this] { minimizeProgram(); });
}

void TfrmMain::SendTestEmail1Click()
{
    QString to;
    if (!InputBox::query(u"Test Email"_s, u"Send a test email to:"_s, to) || to.trimmed().isEmpty())
        return;
    emit testEmailRequested(to.trimmed());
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

// ----- The window's own commands -----

namespace {

// The commands that run on the window itself, by their action's name (the command table in
// ui/MainMenus makes the actions and binds the others to the parts whose state they use).
struct WindowCommandRow {
    const char16_t* action;
    void (*run)(TfrmMain& window, bool checked); // checked: the action's check after the click
    bool onToggle = false; // run on every change of the check (a group releasing it too)
};

const WindowCommandRow kWindowCommands[] = {
    { u"actRefresh", [](TfrmMain& w, bool) { w.tb1Click(); } },
    { u"actRecentMessages", [](TfrmMain& w, bool) { w.DisplayRecentMessages1Click(); } },
    { u"actServer", [](TfrmMain& w, bool) { w.QuorvelServer1Click(); } },
    { u"actExit", [](TfrmMain& w, bool) { w.Exit1Click(); } },
    { u"actWhoisAuto", [](TfrmMain& w, bool) { w.WhoisAutomaticClick(); } },
    // View: a toggle flips its setting through the store (which saves it), then refreshes.
    { u"actShowUDP",
        [](TfrmMain& w, bool) {
            w.ToggleSettingAndRefresh(&SettingsValues::showUDPs, &SettingsStore::setShowUDPs);
        } },
    { u"actShowTCP",
        [](TfrmMain& w, bool) {
            w.ToggleSettingAndRefresh(&SettingsValues::showlistens, &SettingsStore::setShowListens);
        } },
    { u"actShortNames",
        [](TfrmMain& w, bool) {
            w.ToggleSettingAndRefresh(&SettingsValues::useShortNames, &SettingsStore::setUseShortNames);
            if (w.settingsStore().values().useShortNames)
                w.reportPortDatabaseProblem();
        } },
    { u"actShowToolbar", [](TfrmMain& w, bool) { w.ShowToolbar1Click(); } },
    { u"actShowViewbar",
        [](TfrmMain& w, bool) {
            w.action(u"actShowViewbar"_s)->setChecked(w.viewBar().ShowViewbar1Click());
        } },
    { u"actShowInfoPan", [](TfrmMain& w, bool) { w.ShowInfoPan1Click(); } },
    // On Top follows every change of its check (the Filter button pressed releases it).
    { u"actOnTop", [](TfrmMain& w, bool on) { w.setOnTop(on); }, true },
    { u"actNetStats", [](TfrmMain& w, bool) { w.tb9Click(); } },
    { u"actGoogle", [](TfrmMain& w, bool) { w.GoogleSearch1Click(); } },
    { u"actTestEmail", [](TfrmMain& w, bool) { w.SendTestEmail1Click(); } },
    { u"actWebStatus", [](TfrmMain& w, bool) { w.webserv1Click(); } },
    { u"actClearCache", [](TfrmMain& w, bool) { w.ClearDNSCache1Click(); } },
    { u"actEditCache", [](TfrmMain& w, bool) { w.EditDNSCache1Click(); } },
    { u"actShutDown", [](TfrmMain& w, bool) { w.ShutDown1Click(); } },
    { u"actRun", [](TfrmMain& w, bool) { w.Run1Click(); } },
    { u"actOptions", [](TfrmMain& w, bool) { emit w.optionsRequested(kOptionsFirstPage, true); } },
    { u"actReadme", [](TfrmMain& w, bool) { w.ReadmeClick(); } },
    { u"actManual", [](TfrmMain& w, bool) { w.ManualClick(); } },
    { u"actTips", [](TfrmMain& w, bool) { w.TipsClick(); } },
    { u"actAbout", [](TfrmMain& w, bool) { w.AboutClick(); } },
    // Tray: the window comes back a moment after the tray menu closes.
    { u"actRestore",
        [](TfrmMain& w, bool) { QTimer::singleShot(250, &w, [&w] { w.tray().RestoreFromTray(); }); } },
};

// The toolbar's buttons without a menu item that run the window's commands.
struct WindowButtonRow {
    const char16_t* button;
    void (*run)(TfrmMain& window);
};

const WindowButtonRow kWindowButtons[] = {
    { u"tb3", [](TfrmMain& w) { w.tray().MinimizeToTray(); } },
    { u"tbViewbar", [](TfrmMain& w) { w.viewBar().tbViewbarClick(); } },
};

} // namespace

void TfrmMain::bindWindowCommands()
{
    for (const WindowCommandRow& row : kWindowCommands) {
        const auto run = row.run;
        connect(action(QString::fromUtf16(row.action)),
            row.onToggle ? &QAction::toggled : &QAction::triggered, this,
            [this, run](bool checked) { run(*this, checked); });
    }
    for (const WindowButtonRow& row : kWindowButtons) {
        const auto run = row.run;
        connect(
            toolbar->findChild<TToolbarButton*>(QString::fromUtf16(row.button), Qt::FindDirectChildrenOnly),
            &QAbstractButton::clicked, this, [this, run] { run(*this); });
    }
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
