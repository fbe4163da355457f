#include "app/OpenedWindow.h"

#include <QEvent>
#include <QWidget>

#include "platform/x11/X11Stacking.h"

OpenedWindow::OpenedWindow(QWidget& window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    m_window.installEventFilter(this);
}

OpenedWindow::~OpenedWindow()
{
    // The program's end: the windows go with it, nothing is told to the window manager.
    if (m_opener)
        m_opener->removeEventFilter(this);
    m_window.removeEventFilter(this);
}

void OpenedWindow::openedFrom(QWidget* opener)
{
    QWidget* owner = opener ? opener->window() : nullptr;
    if (owner == &m_window || (owner && !owner->isVisible()) || !m_window.isVisible())
        owner = nullptr;
    if (m_tied && owner == m_opener)
        return;
    untie();
    if (!owner)
        return;
    m_opener = owner;
    m_tied = true;
    owner->installEventFilter(this);
    // An opener freed while it shows takes its native window along: the tie goes with it.
    connect(owner, &QObject::destroyed, this, &OpenedWindow::untie);
    X11Stacking::setTransientFor(m_window.winId(), owner->winId());
}

void OpenedWindow::untie()
{
    if (!m_tied)
        return;
    m_tied = false;
    if (m_opener) {
        m_opener->removeEventFilter(this);
        disconnect(m_opener, nullptr, this, nullptr);
        m_opener = nullptr;
    }
    X11Stacking::setTransientFor(m_window.winId(), 0);
}

bool OpenedWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && m_tied && (watched == m_opener || watched == &m_window))
        untie();
    return QObject::eventFilter(watched, event);
}
