/*
 * Tests the window hook, which attaches before- and after-message handlers to a widget through one
 * control hook per widget. A private event type, sent synchronously to a recording widget, shows
 * the order of handlers and of the widget's own event(). It also shows how the handled flag and
 * result travel, and how a throwing handler, detaching during dispatch, widget deletion and hook
 * destruction are dealt with. ControlHookCount reports how many control hooks exist, and the tests
 * check that the last detach removes one only once posted events are processed.
 */
#include "controls/extended/ExHook.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A user event type that nothing else here sends, so handlers and the widget can tell the probe
// apart from events Qt sends on its own.
const QEvent::Type kProbe = QEvent::Type(QEvent::User + 14);

// A widget that records what reaches its own event().
class ProbeWidget final : public QWidget {
public:
    // When set, the widget's own handling is logged in the same list as the handlers, giving one
    // ordered record.
    QStringList* log = nullptr;
    int own = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kProbe) {
            ++own;
            if (log)
                *log << QStringLiteral("own");
            // Accepting the probe makes event() return true, which the after handlers then see as
            // result.
            return true;
        }
        return QWidget::event(e);
    }
};

// A plain filter that counts the probe events it sees.
class CountingFilter final : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == kProbe)
            ++seen;
        // Returning false lets the probe go on to the widget.
        return false;
    }
};

bool sendProbe(QObject* target)
{
    QEvent e(kProbe);
    return QCoreApplication::sendEvent(target, &e);
}

// Builds a handler that logs only probe events, adding + when result is already true, and marks
// the event handled if setHandled is set. log is captured by reference, so it must outlive any
// hook holding the handler.
TExWindowHook::HookMessageEvent logger(QStringList& log, const QString& name, bool setHandled = false)
{
    return [&log, name, setHandled](TExWindowHook*, QEvent* e, bool& result, bool& handled) {
        if (e->type() != kProbe)
            return;
        log << name + (result ? QStringLiteral("+") : QString());
        if (setHandled)
            handled = true;
    };
}

void drainPostedEvents()
{
    // Delivers posted events, which is what lets a control hook queued for removal be freed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(ExHook, LastAttachedRunsFirstAroundTheOwnHandling)
{
    ProbeWidget w;
    QStringList log;
    w.log = &log;
    TExWindowHook first, second;
    first.BeforeMessage = logger(log, QStringLiteral("before1"));
    first.AfterMessage = logger(log, QStringLiteral("after1"));
    second.BeforeMessage = logger(log, QStringLiteral("before2"));
    second.AfterMessage = logger(log, QStringLiteral("after2"));
    first.SetWinControl(&w);
    second.SetWinControl(&w);
    EXPECT_EQ(first.WinControl(), &w);
    // Two hooks on one widget share a single control hook.
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 1);
    sendProbe(&w);
    // The second hook, attached last, runs first in both walks. The after handlers show + because
    // the widget's event() returned true.
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("before2"), QStringLiteral("before1"), QStringLiteral("own"),
            QStringLiteral("after2+"), QStringLiteral("after1+") }));
}

TEST(ExHook, HandledStopsTheWalkAndTheOwnHandlingButNotTheAfterHandlers)
{
    ProbeWidget w;
    QStringList log;
    w.log = &log;
    TExWindowHook first, second;
    first.BeforeMessage = logger(log, QStringLiteral("before1"));
    first.AfterMessage = logger(log, QStringLiteral("after1"));
    second.BeforeMessage = logger(log, QStringLiteral("before2"), true);
    second.AfterMessage = logger(log, QStringLiteral("after2"));
    first.SetWinControl(&w);
    second.SetWinControl(&w);
    sendProbe(&w);
    // second marks the probe handled, so before1 and the widget's own handling are skipped. Both
    // after handlers still run, without + since no handler set the result.
    EXPECT_EQ(
        log, (QStringList { QStringLiteral("before2"), QStringLiteral("after2"), QStringLiteral("after1") }));
    EXPECT_EQ(w.own, 0);

    // The deletion of the widget is never swallowed.
    auto* doomed = new QWidget;
    QPointer<QWidget> guard(doomed);
    TExWindowHook swallow;
    swallow.BeforeMessage = [](TExWindowHook*, QEvent*, bool&, bool& handled) { handled = true; };
    swallow.SetWinControl(doomed);
    doomed->deleteLater();
    // Only DeferredDelete events are sent, and deleteLater still deletes the widget although
    // swallow's handler marks everything handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(swallow.WinControl(), nullptr);
}

TEST(ExHook, AnExceptionInAHandlerIsDroppedAndTheWalkGoesOn)
{
    ProbeWidget w;
    QStringList log;
    w.log = &log;
    TExWindowHook first, second;
    first.BeforeMessage = logger(log, QStringLiteral("before1"));
    second.BeforeMessage = [](TExWindowHook*, QEvent* e, bool&, bool&) {
        if (e->type() == kProbe)
            throw std::runtime_error("handler failed");
    };
    first.SetWinControl(&w);
    second.SetWinControl(&w);
    sendProbe(&w);
    // second runs first and throws. The walk still reaches before1 and the widget's own handling.
    EXPECT_EQ(log, (QStringList { QStringLiteral("before1"), QStringLiteral("own") }));
}

TEST(ExHook, DetachingDuringDispatchSkipsTheDetachedHook)
{
    ProbeWidget w;
    QStringList log;
    w.log = &log;
    TExWindowHook first, second;
    first.BeforeMessage = logger(log, QStringLiteral("before1"));
    first.AfterMessage = logger(log, QStringLiteral("after1"));
    second.BeforeMessage = [&](TExWindowHook*, QEvent* e, bool&, bool&) {
        if (e->type() == kProbe) {
            log << QStringLiteral("before2");
            // first is detached while the walk is running, so neither before1 nor after1 runs for
            // this probe.
            first.SetActive(false);
        }
    };
    first.SetWinControl(&w);
    second.SetWinControl(&w);
    sendProbe(&w);
    EXPECT_EQ(log, (QStringList { QStringLiteral("before2"), QStringLiteral("own") }));

    // A hook detaching itself, the last one, during dispatch: the control hook survives the call
    // and goes one turn later.
    log.clear();
    second.BeforeMessage = [&](TExWindowHook* self, QEvent* e, bool&, bool&) {
        if (e->type() == kProbe)
            self->SetActive(false);
    };
    second.AfterMessage = logger(log, QStringLiteral("after2"));
    sendProbe(&w);
    // second detached itself in its before handler, so after2 does not run for this probe.
    EXPECT_EQ(log, QStringList { QStringLiteral("own") });
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 1);
    drainPostedEvents();
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 0);
}

TEST(ExHook, TheLastDetachFreesTheControlHookOneTurnLater)
{
    ProbeWidget w;
    QStringList log;
    TExWindowHook hook;
    hook.BeforeMessage = logger(log, QStringLiteral("before"));
    hook.SetWinControl(&w);
    ASSERT_EQ(TExWindowHook::ControlHookCount(), 1);
    hook.SetActive(false);
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 1);
    // Re-attached before the turn: the control hook is kept.
    hook.SetActive(true);
    drainPostedEvents();
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 1);
    sendProbe(&w);
    EXPECT_EQ(log.size(), 1);
    // Clearing the control detaches the hook as SetActive(false) does.
    hook.SetWinControl(nullptr);
    drainPostedEvents();
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 0);
    sendProbe(&w);
    EXPECT_EQ(log.size(), 1);
    // Both probes reached the widget's own handling, with or without the hook.
    EXPECT_EQ(w.own, 2);
}

TEST(ExHook, ChangedWindowFlagsKeepTheHookWorking)
{
    ProbeWidget w;
    w.show();
    QStringList log;
    TExWindowHook hook;
    hook.AfterMessage = logger(log, QStringLiteral("after"));
    hook.SetWinControl(&w);
    const WId before = w.winId();
    // Changing window flags on a shown widget hides it, so it is shown again. The hook must still
    // see events afterwards.
    w.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    w.show();
    Q_UNUSED(before);
    sendProbe(&w);
    // The after handler sees result true from the widget's own handling.
    EXPECT_EQ(log, QStringList { QStringLiteral("after+") });
}

TEST(ExHook, AFilterInstalledAfterTheHookKeepsWorkingWhenItDetaches)
{
    ProbeWidget w;
    TExWindowHook hook;
    int before = 0;
    hook.BeforeMessage = [&](TExWindowHook*, QEvent* e, bool&, bool&) { before += e->type() == kProbe; };
    hook.SetWinControl(&w);
    CountingFilter later;
    // Qt runs filters in reverse order of installation, so this filter sees events before the
    // hook's.
    w.installEventFilter(&later);
    sendProbe(&w);
    EXPECT_EQ(later.seen, 1);
    EXPECT_EQ(before, 1);
    hook.SetActive(false);
    drainPostedEvents();
    sendProbe(&w);
    // Removing the hook must leave the later filter installed and working.
    EXPECT_EQ(later.seen, 2);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(w.own, 2);
}

TEST(ExHook, HandlersSeeNothingWhileTheWidgetIsDestroyed)
{
    auto* w = new ProbeWidget;
    w->show();
    bool destroying = false;
    int seenWhileDestroying = 0;
    TExWindowHook hook;
    // Counts only events that arrive after destroying is set, so events seen while the widget is
    // alive are ignored.
    hook.BeforeMessage = [&](TExWindowHook*, QEvent*, bool&, bool&) { seenWhileDestroying += destroying; };
    hook.AfterMessage = hook.BeforeMessage;
    hook.SetWinControl(w);
    destroying = true;
    delete w;
    EXPECT_EQ(seenWhileDestroying, 0);
    // The hook lets go of the destroyed widget, and the drain below then frees its control hook.
    EXPECT_EQ(hook.WinControl(), nullptr);
    drainPostedEvents();
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 0);
}

TEST(ExHook, DestroyingTheHookDetachesIt)
{
    ProbeWidget w;
    QStringList log;
    {
        TExWindowHook hook;
        hook.BeforeMessage = logger(log, QStringLiteral("before"));
        hook.SetWinControl(&w);
    }
    sendProbe(&w);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(w.own, 1);
    drainPostedEvents();
    EXPECT_EQ(TExWindowHook::ControlHookCount(), 0);
}

} // namespace
