#include "controls/extended/ExHook.h"

#include <exception>
#include <typeinfo>

#include <QCoreApplication>
#include <QEvent>
#include <QHash>

#include "framework/Exceptions.h"
#include "framework/widgets/Application.h"

namespace {

// The hook list: every control hook by its widget.
QHash<QObject*, TControlHook*>& hookList()
{
    static QHash<QObject*, TControlHook*> list;
    return list;
}

void reportException(const QString& message)
{
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
        app->handleException(message);
    else
        qWarning("Exception dropped in a window hook handler: %s", qUtf8Printable(message));
}

// Runs one handler; an exception goes to the application's handler (the silent abort quietly).
void callHandler(const TExWindowHook::HookMessageEvent& handler, TExWindowHook* hook, QEvent* event,
    bool& result, bool& handled)
{
    try {
        handler(hook, event, result, handled);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        reportException(e.message());
    } catch (const std::exception& e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception"));
    }
}

} // namespace

// ---- TControlHook ----

TControlHook::TControlHook(QWidget* control)
    : m_control(control)
    , m_class(&typeid(*control))
{
    hookList().insert(control, this);
    connect(control, &QObject::destroyed, this, &TControlHook::controlDestroyed);
    control->installEventFilter(this);
}

TControlHook::~TControlHook()
{
    if (m_control)
        m_control->removeEventFilter(this);
    const auto it = hookList().constFind(m_control.data());
    if (it != hookList().constEnd() && *it == this)
        hookList().erase(it);
}

TControlHook* TControlHook::find(QWidget* control, bool create)
{
    if (!control)
        return nullptr;
    TControlHook* hook = hookList().value(control);
    if (!hook && create)
        hook = new TControlHook(control);
    return hook;
}

int TControlHook::count()
{
    return int(hookList().size());
}

void TControlHook::add(TExWindowHook* hook)
{
    if (!m_hooks.contains(hook))
        m_hooks.append(hook);
}

void TControlHook::remove(TExWindowHook* hook)
{
    m_hooks.removeAll(hook);
    m_hooks.removeAll(nullptr);
    if (m_hooks.isEmpty())
        scheduleFree();
}

void TControlHook::scheduleFree()
{
    // Freed on a later turn of the event loop, never inside the dispatch that detached the last
    // hook; a hook attached again meanwhile keeps it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_hooks.isEmpty())
                delete this;
        },
        Qt::QueuedConnection);
}

bool TControlHook::controlDestroying() const
{
    // Qt has no public "being destroyed" flag. Once the widget's own class destructor has run,
    // its dynamic type is a base class: the widget is on its way out.
    if (m_destroying || !m_control)
        return true;
    const QWidget& control = *m_control.data();
    return typeid(control) != *m_class;
}

void TControlHook::controlDestroyed()
{
    m_destroying = true;
    hookList().remove(m_control.data());
    const auto hooks = m_hooks;
    for (const QPointer<TExWindowHook>& hook : hooks) {
        if (hook)
            hook->controlGone();
    }
    m_hooks.clear();
    scheduleFree();
}

void TControlHook::runHandlers(bool before, QEvent* event, bool& result, bool& handled)
{
    // A snapshot: hooks attached during the walk are left out, detached ones are skipped.
    const auto snapshot = m_hooks;
    for (qsizetype i = snapshot.size() - 1; i >= 0; --i) {
        TExWindowHook* hook = snapshot[i];
        if (!hook || !m_hooks.contains(hook) || controlDestroying())
            continue;
        const auto& handler = before ? hook->BeforeMessage : hook->AfterMessage;
        if (!handler)
            continue;
        callHandler(handler, hook, event, result, handled);
        if (handled)
            break;
    }
}

bool TControlHook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control.data() || m_hooks.isEmpty() || controlDestroying())
        return false;
    // The control hook outlives this call: it is only ever freed from a queued call.
    bool result = false;
    bool handled = false;
    if (event->type() != QEvent::Quit)
        runHandlers(true, event, result, handled);
    if (!handled || event->type() == QEvent::DeferredDelete) {
        QPointer<QObject> target = watched;
        try {
            result = target->event(event);
        } catch (...) {
            if (target) {
                bool afterHandled = false;
                runHandlers(false, event, result, afterHandled);
            }
            throw;
        }
        if (!target)
            return true; // the widget deleted itself (DeferredDelete): nothing more to tell
    }
    bool afterHandled = false;
    runHandlers(false, event, result, afterHandled);
    return true;
}

// ---- TExWindowHook ----

TExWindowHook::TExWindowHook(QObject* owner)
    : QObject(owner)
{
}

TExWindowHook::~TExWindowHook()
{
    m_active = false;
    detach();
    m_control = nullptr;
}

int TExWindowHook::ControlHookCount()
{
    return TControlHook::count();
}

void TExWindowHook::attach()
{
    if (!m_active || !m_control || m_hook)
        return;
    m_hook = TControlHook::find(m_control, true);
    m_hook->add(this);
}

void TExWindowHook::detach()
{
    if (m_hook)
        m_hook->remove(this);
    m_hook = nullptr;
}

void TExWindowHook::controlGone()
{
    m_hook = nullptr;
    m_control = nullptr;
}

void TExWindowHook::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        attach();
    else
        detach();
}

void TExWindowHook::SetWinControl(QWidget* control)
{
    if (m_control == control)
        return;
    detach();
    m_control = control;
    if (m_active)
        attach();
}
