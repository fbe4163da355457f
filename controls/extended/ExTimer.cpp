/*
 * A timer that raises OnTimer either from a Qt timer on the object's own thread or from a worker
 * thread running a TTimerThread core. ApplyTimerState turns enabled, interval, threaded mode,
 * priority and the presence of OnTimer receivers into a running timer of one kind, stopping the
 * other. The core calls back through hooks: fire raises the signal, post queues work to the GUI
 * thread, and report sends exceptions to the application. Shutdown, run from the destructor, stops
 * the core, joins the worker and kills the Qt timer. After that, no setter starts timing again.
 */
#include "controls/extended/ExTimer.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <QTimerEvent>

#include "toolkit/extended/ExTimerCore.h"
#include "framework/Exceptions.h"
#include "framework/GuiThread.h"
#include "framework/widgets/Application.h"

using namespace Qt::StringLiterals;

namespace {

QThread::Priority qtPriority(int priority)
{
    // Maps the tp priority levels to QThread priorities; any other value gives NormalPriority.
    switch (priority) {
    case tpIdle:
        return QThread::IdlePriority;
    case tpLowest:
        return QThread::LowestPriority;
    case tpLower:
        return QThread::LowPriority;
    case tpHigher:
        return QThread::HighPriority;
    case tpHighest:
        return QThread::HighestPriority;
    case tpTimeCritical:
        return QThread::TimeCriticalPriority;
    default:
        return QThread::NormalPriority;
    }
}

} // namespace

TExTimer::TExTimer(QObject* parent)
    : QObject(parent)
{
    TTimerThread::Hooks hooks;
    // The worker only reads Enabled (atomic) and the destroying flag before raising OnTimer.
    hooks.fire = [this] { FireTimer(); };
    hooks.post = [this](std::function<void()> work) { GuiThread::post(this, std::move(work)); };
    hooks.report = [this](std::exception_ptr error) { ReportTimerException(error); };
    m_core = TTimerThread::create(std::move(hooks));
}

TExTimer::~TExTimer()
{
    // Set before Shutdown, so FireTimer raises nothing while the object is being torn down.
    m_destroying = true;
    Shutdown();
}

void TExTimer::Shutdown()
{
    // Shutdown runs its steps only once; later calls return at once.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Enabled is cleared before the join, so a tick still in progress raises nothing.
    m_enabled = false;
    // The worker's only waits end on Terminate, so the join is prompt, also from inside a tick.
    m_core->Terminate();
    if (m_thread) {
        // The worker thread is joined before it is deleted.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    killMessageTimer();
    m_workerRunning = false;
}

void TExTimer::SetEnabled(bool on)
{
    // Once shut down, the timer cannot be enabled again.
    if (m_enabled == on || m_shutDown)
        return;
    m_enabled = on;
    ApplyTimerState();
}

void TExTimer::SetInterval(uint ms)
{
    if (m_interval == ms)
        return;
    m_interval = ms;
    ApplyTimerState();
}

void TExTimer::SetSyncEvent(bool on)
{
    if (m_sync == on)
        return;
    m_sync = on;
    // Read at the next tick; the timing goes on.
    if (!m_shutDown)
        m_core->Apply(m_interval, m_workerRunning, m_sync);
}

void TExTimer::SetThreaded(bool on)
{
    if (m_threaded == on)
        return;
    m_threaded = on;
    ApplyTimerState();
}

void TExTimer::SetThreadPriority(int priority)
{
    if (m_priority == priority)
        return;
    m_priority = priority;
    // Priority only affects threaded mode; otherwise it is just kept for later.
    if (m_threaded)
        ApplyTimerState();
}

bool TExTimer::handlerAssigned() const
{
    // The signal's meta method is looked up once and cached.
    static const QMetaMethod onTimer = QMetaMethod::fromSignal(&TExTimer::OnTimer);
    return isSignalConnected(onTimer);
}

void TExTimer::killMessageTimer()
{
    if (m_messageTimer != 0) {
        killTimer(m_messageTimer);
        m_messageTimer = 0;
    }
}

void TExTimer::ApplyTimerState(std::optional<bool> handler)
{
    if (m_shutDown)
        return;
    // Callers pass the handler state when the connection lock forbids asking isSignalConnected.
    m_handler = handler ? *handler : handlerAssigned();
    // Timing runs only with a nonzero interval, while enabled, and with a connected handler.
    const bool wanted = m_interval != 0 && m_enabled && m_handler;
    if (m_threaded) {
        killMessageTimer();
        if (wanted) {
            if (!m_thread) {
                // The worker thread is created once and then only has its priority changed.
                // Whether it ticks is decided by the wanted flag given to Apply.
                m_thread = QThread::create([core = m_core] { core->Execute(); });
                m_thread->setObjectName(u"ExTimer"_s);
                m_thread->start(qtPriority(m_priority));
            } else {
                m_thread->setPriority(qtPriority(m_priority));
            }
        }
        m_core->Apply(m_interval, wanted, m_sync);
        m_workerRunning = wanted;
        return;
    }
    // In non-threaded mode the worker is told to stop ticking, and the Qt timer is restarted so a
    // new interval takes effect. The interval is capped at INT_MAX because startTimer takes an
    // int.
    m_core->Apply(m_interval, false, m_sync);
    m_workerRunning = false;
    killMessageTimer();
    if (wanted) {
        m_messageTimer = startTimer(int(std::min<uint>(m_interval, uint(INT_MAX))));
        // startTimer returns 0 when no timer could be created.
        if (m_messageTimer == 0)
            throw EOutOfResources(u"Not enough timers available"_s);
    }
}

void TExTimer::FireTimer()
{
    // Checked at every tick, so disabling or disconnecting takes effect before the next signal.
    if (!m_enabled || m_destroying || !handlerAssigned())
        return;
    emit OnTimer(this);
}

void TExTimer::timerEvent(QTimerEvent* event)
{
    // Timer events for other ids go to the base class.
    if (event->timerId() != m_messageTimer || m_messageTimer == 0) {
        QObject::timerEvent(event);
        return;
    }
    // An exception from a handler is reported instead of leaving the event handler.
    try {
        FireTimer();
    } catch (...) {
        ReportTimerException(std::current_exception());
    }
}

// The toolkit calls these two with its connection lock held: they may not ask who is connected.
// A new handler is known to be there; after a disconnection the state is checked again from the
// event loop (until then a tick finds no handler and raises nothing).
void TExTimer::connectNotify(const QMetaMethod& signal)
{
    // Only the first connection to OnTimer matters; if a handler is already known, nothing
    // changes.
    if (signal != QMetaMethod::fromSignal(&TExTimer::OnTimer) || m_handler)
        return;
    // On the object's own thread in threaded mode the new state is applied at once, with the
    // handler known to be present. Otherwise the check is queued.
    if (QThread::currentThread() == thread() && m_threaded)
        ApplyTimerState(true);
    else
        recheckHandlers();
}

void TExTimer::disconnectNotify(const QMetaMethod& signal)
{
    // An invalid method: everything was disconnected.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&TExTimer::OnTimer))
        recheckHandlers();
}

void TExTimer::recheckHandlers()
{
    // Queued to the object's thread, this runs after the connection lock is released and
    // re-applies the state only if the answer changed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (handlerAssigned() != m_handler)
                ApplyTimerState();
        },
        Qt::QueuedConnection);
}

void TExTimer::ReportTimerException(std::exception_ptr error)
{
    QString text;
    try {
        // Rethrowing lets the catch clauses sort the error by type; EAbort is dropped without a
        // report.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return; // the silent abort
    } catch (const Exception& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = u"An unknown error ended a timer tick"_s;
    }
    // The message goes to TApplication::handleException when the application is one; otherwise it
    // goes to qWarning.
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
        app->handleException(text);
    else
        qWarning("%s", qPrintable(text));
}
