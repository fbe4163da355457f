#pragma once

#include <functional>
#include <typeinfo>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;
class TControlHook;

// The window hook: watches the events of any widget, before and after the widget's own handling,
// without subclassing it.
//
// Every hooked widget has one TControlHook, an event filter installed on it that holds the
// attached hooks in attach order. For each event the filter runs the BeforeMessage handlers (not
// for QEvent::Quit) from the last attached hook to the first; when none set handled (and always
// for QEvent::DeferredDelete, which must not be lost), the widget's own event() runs; then the
// AfterMessage handlers run the same way, even when event() raised. Each walk stops after the
// first handler that sets handled. An exception in a handler goes to the application's exception
// handler and the walk goes on. A hook detached or attached during a walk is left out of the rest
// of it. A widget being destroyed shows nothing to the handlers.
//
// Because the filter delivers the event to event() itself, filters installed on the widget BEFORE
// the hook's filter do not see events while a hook is attached (filters installed later run
// before the hook as usual). Attach hooks before installing other filters on the same widget.
class TExWindowHook final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExWindowHook)

public:
    // result: the value of the widget's own event() (false before it ran); handled: stop.
    using HookMessageEvent
        = std::function<void(TExWindowHook* sender, QEvent* event, bool& result, bool& handled)>;

    // Created active, with no widget. The owner deletes it (it is its QObject parent).
    explicit TExWindowHook(QObject* owner = nullptr);
    ~TExWindowHook() override;

    // Attached to the widget's control hook while on (and there is a widget). Default on.
    bool Active() const { return m_active; }
    void SetActive(bool active);

    // The watched widget; setting another one detaches from the old and, when active, attaches to
    // the new one. A widget that is destroyed sets it back to none.
    QWidget* WinControl() const { return m_control; }
    void SetWinControl(QWidget* control);

    HookMessageEvent BeforeMessage;
    HookMessageEvent AfterMessage;

    // Number of control hooks alive (a detached control hook is freed one event-loop turn later).
    static int ControlHookCount();

private:
    friend class TControlHook;
    void attach();
    void detach();
    void controlGone();

    QPointer<QWidget> m_control;
    QPointer<TControlHook> m_hook;
    bool m_active = true;
};

// One per hooked widget (internal to the hook; see TExWindowHook).
class TControlHook final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TControlHook)

public:
    // The control hook of a widget, created (and its filter installed) when create is set.
    static TControlHook* find(QWidget* control, bool create);
    static int count();

    void add(TExWindowHook* hook);
    void remove(TExWindowHook* hook);
    bool hasHooks() const { return !m_hooks.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TControlHook(QWidget* control);
    ~TControlHook() override;
    void runHandlers(bool before, QEvent* event, bool& result, bool& handled);
    void scheduleFree();
    void controlDestroyed();
    bool controlDestroying() const;

    QPointer<QWidget> m_control;
    const std::type_info* m_class = nullptr;
    QList<QPointer<TExWindowHook>> m_hooks;
    bool m_destroying = false;
};
