/*
 * Implements the non-virtual parts of DesktopShell and the Struts arithmetic, with no X calls. The
 * shell keeps two pieces of state of its own: the once-per-run notice flag and one auto-hide
 * holder per edge. forStrip turns a bar's strip into the 12-value partial strut, legacy and
 * fromLegacy convert to and from the 4-value form, and workArea shrinks a monitor by each
 * reservation that reaches into it.
 */
#include "platform/DesktopShell.h"

#include <algorithm>

// The default watchers do nothing, so a shell that never reports changes needs no override.
void DesktopShell::watchReservations(const void*, std::function<void()>) { }

void DesktopShell::unwatchReservations(const void*) { }

QString DesktopShell::takeNotice()
{
    // Nothing is recorded while the shell can reserve, so the flag only marks a reason that was
    // actually handed out.
    if (m_noticeGiven || canReserve())
        return {};
    m_noticeGiven = true;
    return whyNot();
}

// Holders are keyed by int(edge), and 0 means free. For example, if window 7 holds Top, window 9
// asking on gets false, 7 asking off frees the edge, and 9 asking off leaves 7 in place but still
// returns true.
bool DesktopShell::setAutoHideBar(quintptr window, Edge edge, bool on)
{
    const int key = int(edge);
    const quintptr holder = m_autoHide.value(key, 0);
    if (on) {
        if (holder != 0 && holder != window)
            return false;
        m_autoHide.insert(key, window);
        return true;
    }
    if (holder == window)
        m_autoHide.remove(key);
    return true;
}

quintptr DesktopShell::autoHideBar(Edge edge) const
{
    return m_autoHide.value(int(edge), 0);
}

namespace Struts {

namespace {

    quint32 clampPixels(qint64 value)
    {
        // Negative coordinates become 0, and large qint64 values are capped instead of wrapping
        // when cast to quint32.
        return quint32(std::clamp<qint64>(value, 0, 0x7FFFFFFF));
    }

} // namespace

// For example, a Top strip QRect(0,0,1920,30) gives p[2]=30 (bottom() 29 plus 1), p[8]=0 and
// p[9]=1919. A Right strip starting at x=1880 on a 1920-wide root gives p[1]=40.
Partial forStrip(DesktopShell::Edge edge, const QRect& strip, QSize root)
{
    Partial p {};
    if (strip.isEmpty())
        return p;
    switch (edge) {
    case DesktopShell::Edge::Left:
        // QRect::right() is inclusive, so the width to the root's left edge is right()+1; widening
        // to qint64 first keeps the +1 from overflowing int.
        p[0] = clampPixels(qint64(strip.right()) + 1);
        p[4] = clampPixels(strip.top());
        p[5] = clampPixels(strip.bottom());
        break;
    case DesktopShell::Edge::Right:
        p[1] = clampPixels(qint64(root.width()) - strip.left());
        p[6] = clampPixels(strip.top());
        p[7] = clampPixels(strip.bottom());
        break;
    case DesktopShell::Edge::Top:
        p[2] = clampPixels(qint64(strip.bottom()) + 1);
        p[8] = clampPixels(strip.left());
        p[9] = clampPixels(strip.right());
        break;
    case DesktopShell::Edge::Bottom:
        p[3] = clampPixels(qint64(root.height()) - strip.top());
        p[10] = clampPixels(strip.left());
        p[11] = clampPixels(strip.right());
        break;
    }
    return p;
}

std::array<quint32, 4> legacy(const Partial& partial)
{
    return { partial[0], partial[1], partial[2], partial[3] };
}

Partial fromLegacy(const std::array<quint32, 4>& strut, QSize root)
{
    // max(...,0) keeps an empty root at 0 rather than wrapping to a huge unsigned value.
    const quint32 lastX = quint32(std::max(root.width() - 1, 0));
    const quint32 lastY = quint32(std::max(root.height() - 1, 0));
    return { strut[0], strut[1], strut[2], strut[3], 0, lastY, 0, lastY, 0, lastX, 0, lastX };
}

// Right and bottom are kept exclusive in qint64. For example, take monitor (1920,0,1920x1080) on a
// 3840-wide root with a left strut of 40 over y 0..1079: 40 is not past x 1920, so a panel on the
// other monitor does not shrink this one.
QRect workArea(const QRect& monitor, QSize root, const std::vector<Partial>& reservations)
{
    qint64 left = monitor.left();
    qint64 top = monitor.top();
    qint64 right = qint64(monitor.right()) + 1; // exclusive
    qint64 bottom = qint64(monitor.bottom()) + 1;
    // Whether an inclusive range [from, to] meets [lo, hi).
    const auto meets = [](quint32 from, quint32 to, qint64 lo, qint64 hi) {
        // from <= to drops reversed ranges; the bounds test is half-open against the monitor's
        // exclusive end.
        return from <= to && qint64(from) < hi && qint64(to) >= lo;
    };
    for (const Partial& p : reservations) {
        if (p[0] > 0 && meets(p[4], p[5], monitor.top(), qint64(monitor.bottom()) + 1)
            && qint64(p[0]) > monitor.left())
            left = std::max<qint64>(left, p[0]);
        if (p[1] > 0 && meets(p[6], p[7], monitor.top(), qint64(monitor.bottom()) + 1)
            && qint64(root.width()) - p[1] <= monitor.right())
            right = std::min<qint64>(right, qint64(root.width()) - p[1]);
        if (p[2] > 0 && meets(p[8], p[9], monitor.left(), qint64(monitor.right()) + 1)
            && qint64(p[2]) > monitor.top())
            top = std::max<qint64>(top, p[2]);
        if (p[3] > 0 && meets(p[10], p[11], monitor.left(), qint64(monitor.right()) + 1)
            && qint64(root.height()) - p[3] <= monitor.bottom())
            bottom = std::min<qint64>(bottom, qint64(root.height()) - p[3]);
    }
    // Reservations that cover the whole monitor give an empty rectangle at the shrunk origin.
    if (right <= left || bottom <= top)
        return QRect(int(left), int(top), 0, 0);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

} // namespace Struts
