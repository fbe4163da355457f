/*
 * Builds a hidden Debug menu on the main window whose items run small probes and show their
 * results in message boxes. Shift+F8 lives on the window as an action and toggles the menu's
 * visibility. A WindowStateWatch event filter records the state each window-state change left
 * behind, for the "ws" item. The lambdas hold raw pointers to the window, NetBIOS facts, settings
 * store, endpoints and event sink, so those objects must outlive the menu.
 */
#include "ui/main/DebugMenu.h"

#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ConnectionEvents.h"
#include "core/stools.h"
#include "framework/InputBox.h"
#include "framework/MessageBox.h"
#include "framework/widgets/Form.h"
#include "names/DomainLocationLookupThreadUnit.h"
#include "names/NBLookupThreadUnit.h"
#include "names/NameService.h"
#include "names/readport.h"
#include "core/Settings.h"
#include "ui/ExternalIP.h"
#include "ui/main/main.h"
#include "ui/MainHelpers.h"
#include "ui/unDontShowAgain.h"

using namespace Qt::StringLiterals;

namespace {

QString windowStateName(Qt::WindowStates state)
{
    // Minimized is tested first, so a state that is both minimized and maximized reads as
    // wsMinimized.
    if (state & Qt::WindowMinimized)
        return u"wsMinimized"_s;
    if (state & Qt::WindowMaximized)
        return u"wsMaximized"_s;
    return u"wsNormal"_s;
}

// Keeps the window state before the last change (the "ws" item's last state).
class WindowStateWatch final : public QObject {
public:
    explicit WindowStateWatch(QWidget* window)
        : QObject(window)
    {
        // The watcher is the window's child and filters the window's own events, so it lives and
        // dies with the window.
        window->installEventFilter(this);
    }
    Qt::WindowStates last = Qt::WindowNoState;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Each state change overwrites last with the state before it. Until the first change it
        // stays WindowNoState, which reads as wsNormal.
        if (event->type() == QEvent::WindowStateChange)
            last = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        // Returning false lets the window still handle every event it sees.
        return false;
    }
};

// The debug window: a stay-on-top tool window with a read-only memo; one per main window.
void showDebugWindow(TfrmMain& window)
{
    // Looks only among the window's direct children by object name, so repeated calls reuse one
    // debug form while it exists.
    auto* form = window.findChild<TForm*>(u"frmDebug"_s, Qt::FindDirectChildrenOnly);
    if (!form) {
        form = new TForm(&window, Qt::Tool | Qt::WindowStaysOnTopHint);
        form->setObjectName(u"frmDebug"_s);
        form->setWindowTitle(u"Debug Window"_s);
        form->resize(400, 300);
        auto* memo = new QPlainTextEdit(form);
        memo->setObjectName(u"Memo1"_s);
        memo->setReadOnly(true);
        auto* layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(memo);
    }
    form->show();
    form->raise();
}

// Asks for a number of seconds and shows it in a time form.
void secondsToText(const QString& caption, QString (*form)(qint64))
{
    QString text;
    if (!InputBox::query(caption, u"Enter number of seconds"_s, text))
        return;
    bool ok = false;
    // Spaces around the number are trimmed, so " 90 " reads as 90. "1.5" or an empty text fails
    // and shows the error box instead.
    const qint64 seconds = text.trimmed().toLongLong(&ok);
    if (!ok) {
        MsgBox::show(u"'%1' is not a number of seconds."_s.arg(text), caption, MsgBox::kIconError);
        return;
    }
    MsgBox::show(form(seconds), caption, MsgBox::kOk);
}

} // namespace

QMenu* InstallDebugMenu(
    TfrmMain& window, const LocalNetBIOS& netBIOS, SettingsStore& settings, ConnectionEventSink& events)
{
    // Hidden through its menu action, so the menu stays out of the bar until Shift+F8 shows it.
    QMenu* menu = window.menuBar()->addMenu(u"De&bug"_s); // D is the DOS Commands menu's
    menu->setObjectName(u"mnuDebug"_s);
    menu->menuAction()->setVisible(false);
    // Created at install, so the watcher knows only the state changes that happen after the menu
    // is built.
    auto* states = new WindowStateWatch(&window);
    // The menu is the connection's context object, so each item's lambda is disconnected when the
    // menu is destroyed.
    const auto add = [menu](const QString& name, const QString& text, auto&& work) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, menu, std::forward<decltype(work)>(work));
        return a;
    };
    TfrmMain* w = &window;
    const LocalNetBIOS* nb = &netBIOS;
    SettingsStore* store = &settings;
    const EndpointValues* ends = &settings.endpoints(); // kept in place by the store
    ConnectionEventSink* log = &events;

    menu->setDefaultAction(add(u"dbgDebugWindow"_s, u"Turn On Debug Window"_s, [w] { showDebugWindow(*w); }));
    // Built without add() so that its lambda can capture the action itself.
    QAction* wait = menu->addAction(u"5_second_proc"_s);
    wait->setObjectName(u"dbg5SecondProc"_s);
    // A wait of five seconds that never holds the window: the item is off until it ends.
    QObject::connect(wait, &QAction::triggered, menu, [wait] {
        wait->setEnabled(false);
        // With wait as the timer's context, the re-enable is dropped if the action is gone before
        // the five seconds pass.
        QTimer::singleShot(5000, wait, [wait] { wait->setEnabled(true); });
    });
    add(u"dbgRunningPSTime"_s, u"runningPStime"_s,
        [] { MsgBox::show(QString::number(PortNameCache().totalMs()), u"runningPStime"_s, MsgBox::kOk); });
    add(u"dbgCopyLogsOver"_s, u"copyLogsOver"_s, [] {});
    // The information box as it is made, with its own header and no message.
    add(u"dbgDontShowAgain"_s, u"dontShowAgain"_s,
        [w, store] { ShowDontShowAgain(u"How To Use"_s, QString(), *store, w); });
    add(u"dbgSecondsToTimeStr"_s, u"SecondsToTimeStr"_s,
        [] { secondsToText(u"SecondsToTimeStr3"_s, [](qint64 s) { return SecondsToClockStr(s); }); });
    add(u"dbgSecondsToTimeStr4a"_s, u"SecondsToTimeStr4a"_s,
        [] { secondsToText(u"SecondsToTimeStr4"_s, [](qint64 s) { return SecondsToAgeStr(s); }); });
    add(u"dbgGetExternalIP"_s, u"GetExternalIP"_s, [menu, ends] {
        const bool asked = GetExternalIP(menu, *ends, [](const QString& address) {
            MsgBox::show(u"Your external IP address: "_s + address, u"IP Address"_s, MsgBox::kOk);
        });
        // When GetExternalIP reports that it did not ask, the same box appears with no address
        // after the label.
        if (!asked)
            MsgBox::show(u"Your external IP address: "_s, u"IP Address"_s, MsgBox::kOk);
    });
    add(u"dbgNoBrackets"_s, u"NoBrackets"_s,
        [] { MsgBox::show(NoBrackets(u"[[System Process]]"_s), u"NoBrackets"_s, MsgBox::kOk); });
    add(u"dbgGetWhoisServer"_s, u"GetWhoisServer1"_s, [] {
        QString host;
        if (!InputBox::query(u"GetWhoisServer"_s, u"Enter WHOIS server"_s, host))
            return;
        // Two boxes in turn: the top-level domain of the host, then the WHOIS server for it.
        MsgBox::show(u"TLD: "_s + GetTopLevelDomain(host), u"GetWhoisServer"_s, MsgBox::kOk);
        MsgBox::show(GetWhoisServer(host), u"GetWhoisServer"_s, MsgBox::kOk);
    });
    add(u"dbgGetDomainName"_s, u"getDomainName"_s, [] {
        QString host;
        if (InputBox::query(u"GetDomainName"_s, u"Enter hostname:"_s, host))
            MsgBox::show(GetRegistrableDomain(host), u"GetDomainName"_s, MsgBox::kOk);
    });
    add(u"dbgLft"_s, u"lft"_s, [log] {
        // Writes 61 identical "Test" lines to the event log in one go.
        for (int i = 0; i < 61; ++i)
            log->addLogLine(u"Test"_s);
    });
    add(u"dbgGetMACAddress"_s, u"getMACaddress"_s,
        [nb] { MsgBox::show(nb->facts().MACAddress, u"getMACaddress"_s, MsgBox::kOk); });
    add(u"dbgGetWorkgroup"_s, u"getWorkgroup"_s,
        [nb] { MsgBox::show(nb->facts().Workgroup, u"getWorkgroup"_s, MsgBox::kOk); });

    QMenu* old = menu->addMenu(u"old"_s);
    old->setObjectName(u"mnuDebugOld"_s);
    // Shift+F8 lives on the window, so that it works while the menu is hidden.
    auto* showHide = new QAction(u"s/h"_s, &window);
    showHide->setObjectName(u"actDebugShowHide"_s);
    showHide->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    showHide->setShortcutContext(Qt::WindowShortcut);
    window.addAction(showHide);
    old->addAction(showHide);
    QObject::connect(showHide, &QAction::triggered, menu,
        [menu] { menu->menuAction()->setVisible(!menu->menuAction()->isVisible()); });
    QAction* ws = old->addAction(u"ws"_s);
    ws->setObjectName(u"dbgWs"_s);
    QObject::connect(ws, &QAction::triggered, menu, [w, states] {
        // The first box shows the state before the last change, the second the window's present
        // state.
        MsgBox::show(windowStateName(states->last), u"qrv: lastWindowState"_s, MsgBox::kOk);
        MsgBox::show(windowStateName(w->windowState()), u"qrv: currentWindowState"_s, MsgBox::kOk);
    });
    return menu;
}
