/*
 * Builds the Logs menus and the Rules menu, and runs the AutoKill command. TLogsMenus fills each
 * of its two menus with the same items: the daily log's existing day files, then Enable Logging,
 * Show all Logs and Log Viewer. It rebuilds both menus after logging is switched. InstallRulesMenu
 * adds three submenus that Rules1Click refills each time the Rules menu is about to show. Their
 * items capture a row key or a rule id rather than a position, and look it up again when
 * triggered.
 */
#include "rules/forms/RulesMenus.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include "core/ConnectionList.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/TextChars.h"
#include "rules/RuleActions.h"
#include "rules/RuleEngine.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"
#include "rules/forms/frmLogs.h"

using namespace Qt::StringLiterals;

namespace {

// How many days, today included, existingDays is asked to look back for log files.
constexpr int kMenuDays = 11;

// Outside text as a menu caption: one line, and "&" shown as itself rather than as a mnemonic.
QString menuText(const QString& text)
{
    return plainCaption(RuleText::oneLine(text));
}

// Opens a log file or the log folder with the desktop's handler; when nothing opens it, or the
// handler fails after it started, a box says so.
void openLogPlace(const QString& what, const QString& path, QObject* context)
{
    // Captures copies of what and path, because openUrlFollowed may call it later, when the
    // handler fails after it started.
    const auto cannot = [what, path](const QString& reason) {
        MsgBox::show(what + u" "_s + path + u" could not be opened: "_s + reason, u"Quorvel"_s,
            MsgBox::kIconExclamation);
    };
    // A false return means nothing could open the path, so the box is shown at once.
    if (!Launcher::instance().openUrlFollowed(QUrl::fromLocalFile(path), context, cannot))
        cannot(u"no program on this machine opens it"_s);
}

} // namespace

TLogsMenus::TLogsMenus(
    SettingsStore& settings, RulesData& data, QMenu* logsPop, QMenu* mnuLogs, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_data(data)
    , m_logsPop(logsPop)
    , m_mnuLogs(mnuLogs)
{
    BuildLogsMenu();
}

void TLogsMenus::fillLogsMenu(QMenu* menu, const QString& suffix)
{
    // Clearing first keeps a rebuild from adding the items a second time. Actions the menu owns
    // are deleted by clear.
    menu->clear();
    const TDailyLog& log = m_data.log();
    const QList<QDate> days = log.existingDays(Clock::now().date(), kMenuDays);
    for (int k = 0; k < days.size(); ++k) {
        const QString path = log.pathFor(days[k]);
        QAction* item = menu->addAction(FileTitle(path));
        // The suffix keeps object names apart between the two menus: day 0 is "logsMenu0" in the
        // popup and "logsMenu0mm" in the main menu.
        item->setObjectName(u"logsMenu"_s + QString::number(k) + suffix);
        item->setToolTip(path);
        item->setStatusTip(path);
        QObject::connect(
            item, &QAction::triggered, this, [this, path] { openLogPlace(u"The log file"_s, path, this); });
    }
    // Separators are added only when at least one day file is listed. With no files, the three
    // commands follow one another without them.
    const bool any = !days.isEmpty();
    if (any)
        menu->addSeparator();
    QAction* enable = menu->addAction(u"&Enable Logging"_s);
    enable->setObjectName(u"enLogsdItem1"_s + suffix);
    enable->setCheckable(true);
    enable->setChecked(m_settings.values().lDoLog);
    // Queued so that enLogs1Click, whose rebuild clears this menu and so deletes this action, runs
    // after the triggered signal has returned. self is null if the object is gone by then.
    const QPointer<TLogsMenus> self(this);
    QObject::connect(
        enable, &QAction::triggered, enable,
        [self] {
            if (self)
                self->enLogs1Click();
        },
        Qt::QueuedConnection);
    if (any)
        menu->addSeparator();
    QAction* showAll = menu->addAction(u"&Show all Logs..."_s);
    showAll->setObjectName(u"showLogsdItem1"_s + suffix);
    QObject::connect(showAll, &QAction::triggered, this, &TLogsMenus::showLogsClick);
    if (any)
        menu->addSeparator();
    QAction* viewer = menu->addAction(u"Log &Viewer"_s);
    viewer->setObjectName(u"lvLogsdItem1"_s + suffix);
    QObject::connect(
        viewer, &QAction::triggered, this, [this, menu] { ShowLogViewer(m_data.log(), menu->window()); });
}

void TLogsMenus::BuildLogsMenu()
{
    // Either menu may be null, and the QPointer also turns null once a menu is destroyed.
    if (m_logsPop)
        fillLogsMenu(m_logsPop, QString());
    if (m_mnuLogs)
        fillLogsMenu(m_mnuLogs, u"mm"_s);
}

void TLogsMenus::enLogs1Click()
{
    // The store saves the switch and the running program follows it.
    m_settings.setDoLog(!m_settings.values().lDoLog);
    TDailyLog& log = m_data.log();
    const QString today = log.pathFor(Clock::now().date());
    // Only when logging was switched on and today's file does not yet exist. The rebuild then
    // lists it and shows the new check state.
    if (m_settings.values().lDoLog && !QFileInfo::exists(today))
        log.CreateLogFile(today);
    BuildLogsMenu();
}

void TLogsMenus::showLogsClick()
{
    openLogPlace(u"The log folder"_s, m_data.log().dir(), this);
}

void Rules1Click(QMenu* viewAlerts, QMenu* ignored, QMenu* enabled, TConnectionList& conns, RulesData& data,
    RuleActions& actions)
{
    // All three submenus are emptied on each opening and rebuilt from the current rows and rules.
    viewAlerts->clear();
    ignored->clear();
    enabled->clear();
    // View Alerts: rows met by a rule. Items carry the row's key, not its position: a refresh can
    // re-sort the list while the menu is open.
    for (int i = 0; i < conns.Count(); ++i) {
        const TConnection* row = conns.Items(i);
        if (row->RuleIcon != 10)
            continue;
        QAction* item = viewAlerts->addAction(menuText(row->RemoteHost));
        // The name carries the row's index in conns, not a count of listed items, so the numbers
        // can skip.
        item->setObjectName(u"vaDum"_s + QString::number(i));
        const TConnKey key = row->Key;
        // The key is looked up at click time. If the row is gone by then, the outcome is up to
        // ViewAlertForKey.
        QObject::connect(item, &QAction::triggered, item,
            [key, &conns, &data, &actions] { ViewAlertForKey(conns, data, key, actions); });
    }
    viewAlerts->setEnabled(!viewAlerts->isEmpty());
    // Ignored this Session and Enabled carry the rule's id.
    for (int n = 0; n < data.Rules.Count(); ++n) {
        const TRule* rule = data.Rules.Items(n);
        const QString text = menuText(RuleDescription(*rule));
        const quint64 id = rule->Id;
        QAction* its = ignored->addAction(text);
        its->setObjectName(u"itsDum"_s + QString::number(n));
        its->setCheckable(true);
        its->setChecked(rule->ignored);
        // setChecked ran before this connect, so the initial state fires no handler. Ignoring
        // changes only the rule in memory, while Enabled below also saves the rules. A rule
        // removed before the toggle is found by no id, and nothing happens.
        QObject::connect(its, &QAction::toggled, its, [id, &data](bool on) {
            if (TRule* r = data.Rules.FindById(id))
                r->ignored = on;
        });
        QAction* dis = enabled->addAction(text);
        dis->setObjectName(u"disDum"_s + QString::number(n));
        dis->setCheckable(true);
        dis->setChecked(rule->enabled);
        QObject::connect(dis, &QAction::toggled, dis, [id, &data](bool on) {
            if (TRule* r = data.Rules.FindById(id)) {
                r->enabled = on;
                SaveRules(data);
            }
        });
    }
}

void InstallRulesMenu(QMenu* rulesMenu, TConnectionList& conns, RulesData& data, RuleActions& actions)
{
    QMenu* viewAlerts = rulesMenu->addMenu(u"View Alerts"_s);
    QMenu* ignored = rulesMenu->addMenu(u"Ignored this Session"_s);
    QMenu* enabled = rulesMenu->addMenu(u"Enabled"_s);
    rulesMenu->addSeparator();
    QAction* edit = rulesMenu->addAction(u"Edit Rules..."_s);
    QObject::connect(edit, &QAction::triggered, edit, [&actions] {
        // When the rules page cannot be shown, the reason goes to the status text instead of a
        // box.
        if (actions.editRules() == ActionResult::NotAvailable)
            actions.showStatus(NotAvailableText(u"The rules page of the options"_s));
    });
    QObject::connect(
        rulesMenu, &QMenu::aboutToShow, rulesMenu, [viewAlerts, ignored, enabled, &conns, &data, &actions] {
            Rules1Click(viewAlerts, ignored, enabled, conns, data, actions);
        });
}

void AutoKillCommand(RulesData& data, const TConnection* selected, bool banish, RuleActions& actions)
{
    const AutoKillReport report = AutoKill(data, selected, banish, actions);
    MsgBox::show(report.text, report.caption, report.flags);
}
