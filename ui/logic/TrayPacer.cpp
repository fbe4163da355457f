/*
 * BalloonQueue and TrayFlash pace the tray by Clock::tickCount, with a Qt timer only to wake
 * pump(). BalloonQueue keeps at most kMaxWaiting balloons waiting plus one current balloon.
 * enqueue, hideUntimed and pump all lead to showNext, which takes the front balloon, hides any
 * balloon it replaces, stores the tick when the new one is due and arms the single-shot timer
 * through arm(). TrayFlash counts whole intervals past m_next on each pump and negates the tag
 * once for each odd count, then reports the icon index.
 */
#include "ui/logic/TrayPacer.h"

#include <algorithm>

#include "framework/Clock.h"

BalloonQueue::BalloonQueue(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BalloonQueue::pump);
}

void BalloonQueue::enqueue(const Balloon& balloon)
{
    m_waiting.push_back(balloon);
    // A 21st waiting balloon pushes out the oldest one, so 20 stay and the newest always survives.
    while (m_waiting.size() > kMaxWaiting)
        m_waiting.pop_front();
    // An untimed balloon gives way at once; a timed one keeps the screen for its time.
    if (!m_current || m_current->ms < 0)
        showNext();
}

void BalloonQueue::hideUntimed()
{
    if (!m_current || m_current->ms >= 0)
        return;
    m_current.reset();
    emit hide();
    if (!m_waiting.empty())
        showNext();
}

void BalloonQueue::clear()
{
    m_waiting.clear();
    m_timer.stop();
    if (m_current) {
        m_current.reset();
        emit hide();
    }
}

void BalloonQueue::pump()
{
    if (!m_current || m_current->ms < 0)
        return;
    // An early or moved-back wake-up re-arms the timer for the time that is left and keeps the
    // balloon.
    if (Clock::tickCount() < m_due) {
        arm(); // woken early (or the clock was moved back): wait for the rest
        return;
    }
    m_current.reset();
    emit hide();
    showNext();
}

void BalloonQueue::showNext()
{
    if (m_waiting.empty()) {
        m_timer.stop();
        return;
    }
    // showNext is reached with a balloon still set only when that balloon is untimed, so an
    // untimed balloon is hidden before the next one shows.
    const bool replacing = m_current.has_value();
    m_current = m_waiting.front();
    m_waiting.pop_front();
    if (replacing)
        emit hide();
    // Negative ms counts as 0 here; arm() then stops the timer for such a balloon, so m_due is
    // never used for it.
    m_due = Clock::tickCount() + std::max(0, m_current->ms);
    emit show(*m_current);
    arm();
}

void BalloonQueue::arm()
{
    if (!m_current || m_current->ms < 0) {
        m_timer.stop();
        return;
    }
    // A due tick already passed gives 0, so the timer fires at once. The one-day cap (86,400,000
    // ms) keeps the int conversion in range.
    const qint64 left = std::clamp<qint64>(m_due - Clock::tickCount(), 0, 24LL * 3600 * 1000);
    m_timer.start(int(left));
}

TrayFlash::TrayFlash(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &TrayFlash::pump);
}

void TrayFlash::start()
{
    if (m_active)
        return;
    m_active = true;
    // The first negation comes one full interval after start, never at once.
    m_next = Clock::tickCount() + kInterval;
    m_timer.start();
}

void TrayFlash::stop()
{
    m_active = false;
    m_timer.stop();
}

void TrayFlash::pump()
{
    if (!m_active)
        return;
    const qint64 now = Clock::tickCount();
    if (now < m_next)
        return;
    // With m_next=1000 and now=3500, ticks=3 and m_next=4000, and the odd count flips the tag
    // once. With now=2500, ticks=2, m_next=3000, and the two negations cancel.
    const qint64 ticks = (now - m_next) / kInterval + 1;
    m_next += ticks * kInterval;
    if (ticks % 2 == 1)
        m_tag = -m_tag;
    emit iconIndex(m_tag == 1 ? 1 : 0);
}
