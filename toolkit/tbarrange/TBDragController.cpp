/*
 * Decides where a dragged tool window would land. evaluate tries each candidate dock in order:
 * reaches tests a grace zone scaled by the grab point and whether the placed shape meets the grown
 * dock rectangle, and the optional RequestDock callback may refuse. Failing every dock, it shows a
 * floating outline kept on the work area, or the forbidden cursor. start stores the setup and must
 * come first; move and setCtrl re-evaluate only while dragging, and the first of escape, press,
 * captureLost or release fixes the state and leaves target() as last evaluated. The free functions
 * decide a floating window's visibility, its close button and what a point on its frame hits.
 */
#include "toolkit/tbarrange/TBDragController.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * qint64(b);
    const bool negative = (product < 0) != (c < 0);
    const qint64 n = std::llabs(product);
    const qint64 d = std::llabs(qint64(c));
    // Adding half the divisor before dividing the magnitudes rounds half away from zero: 31 * 10 /
    // 20 = 15.5 gives 16, or -16 with one negative operand.
    qint64 q = (n + d / 2) / d;
    if (negative)
        q = -q;
    if (q > std::numeric_limits<int>::max() || q < -std::numeric_limits<int>::max())
        return -1;
    return int(q);
}

namespace {

// A dock of zero thickness still catches the pointer on the one pixel beyond its edge.
QRect grownDockRect(const TDragCandidate& c)
{
    QRect r = c.rect;
    // Positions 2 and 3 are the left and right docks. A zero-width left dock grows one pixel to
    // the right and a right dock one to the left; likewise a top dock grows down and a bottom dock
    // up.
    const bool vertical = c.position == 2 || c.position == 3;
    if (vertical && r.width() == 0) {
        if (c.position == 2)
            r.setWidth(1);
        else
            r.setLeft(r.left() - 1);
    } else if (!vertical && r.height() == 0) {
        if (c.position == 0)
            r.setHeight(1);
        else
            r.setTop(r.top() - 1);
    }
    return r;
}

} // namespace

QRect DragController::place(QSize shape, QPoint cursor) const
{
    // The grab point is scaled from the window size at drag start to the new shape, so it keeps
    // its relative place. A 101-wide window grabbed at x 50, with a 41-wide shape, gives (40 * 50)
    // / 100 = 20, so the left edge is cursor.x - 20.
    const int refW = m_setup.windowSize.width() - 1;
    const int refH = m_setup.windowSize.height() - 1;
    const int left = cursor.x() - MulDiv(shape.width() - 1, m_setup.grab.x(), refW);
    const int top = cursor.y() - MulDiv(shape.height() - 1, m_setup.grab.y(), refH);
    return { QPoint(left, top), shape };
}

bool DragController::reaches(const TDragCandidate& c, QPoint cursor) const
{
    const QRect r = grownDockRect(c);
    // gx runs from 0 when the bar is grabbed at its left edge to 32 at its right edge (gy likewise
    // up to 20), so where the bar was held splits the slack between the two sides. A dock 100 wide
    // at x 0, grabbed mid-window (gx 16), accepts cursor x from -16 to 115.
    const int gx = MulDiv(32, m_setup.grab.x(), m_setup.windowSize.width() - 1);
    const int gy = MulDiv(20, m_setup.grab.y(), m_setup.windowSize.height() - 1);
    // Exclusive right and bottom edges, as the rule is stated on them.
    const int rRight = r.x() + r.width();
    const int rBottom = r.y() + r.height();
    if (cursor.x() < r.x() + gx - 32 || cursor.x() > rRight - 1 + gx)
        return false;
    const bool vertical = c.position == 2 || c.position == 3;
    // On a left or right dock the cursor must also lie within the dock's own height.
    if (vertical && (cursor.y() < r.y() || cursor.y() >= rBottom))
        return false;
    if (cursor.y() < r.y() + gy - 20 || cursor.y() > rBottom - 1 + gy)
        return false;
    // Only once every slack test passes does the placed shape also have to overlap the grown
    // rectangle.
    return place(c.shape, cursor).intersects(r);
}

QRect DragController::floatingOutline(QPoint cursor, const QRect& workArea) const
{
    QPoint p = cursor;
    // An empty work area, whether from no callback or an empty answer, skips both the cursor clamp
    // and the keeping below.
    if (!workArea.isEmpty()) {
        p.setX(std::clamp(p.x(), workArea.left(), workArea.right()));
        p.setY(std::clamp(p.y(), workArea.top(), workArea.bottom()));
    }
    QRect r = place(m_setup.floatingShape, p);
    if (workArea.isEmpty())
        return r;
    // The area is shrunk by the frame plus 4 on each side before the outline is kept touching it.
    const int inset = m_setup.floatingFrame + 4;
    const QRect area = workArea.adjusted(inset, inset, -inset, -inset);
    // Exclusive edges: an outline wholly above the area is brought down until it meets it.
    if (r.y() + r.height() < area.y())
        r.moveTop(area.y() - r.height());
    else if (r.y() > area.y() + area.height())
        r.moveTop(area.y() + area.height());
    if (r.x() + r.width() < area.x())
        r.moveLeft(area.x() - r.width());
    else if (r.x() > area.x() + area.width())
        r.moveLeft(area.x() + area.width());
    // The top may rise only to frame + caption - 4 above the work area. With frame 4 and caption
    // 18 at a work-area top of 0, it stops at -18, so the caption (rows -14 to 3) keeps 4 rows
    // inside.
    const int highest = workArea.y() - (m_setup.floatingFrame + m_setup.floatingCaption) + 4;
    if (r.y() < highest)
        r.moveTop(highest);
    return r;
}

void DragController::start(const TDragSetup& setup, QPoint cursor, bool ctrl)
{
    // start does not check the state, so it also begins again after an accepted or cancelled drag;
    // callbacks set earlier are kept.
    m_setup = setup;
    m_state = State::Dragging;
    m_cursor = cursor;
    m_ctrl = ctrl;
    evaluate();
}

void DragController::move(QPoint cursor)
{
    if (!dragging())
        return;
    m_cursor = cursor;
    evaluate();
}

void DragController::setCtrl(bool ctrl)
{
    // Re-evaluates only when Ctrl actually changes.
    if (!dragging() || m_ctrl == ctrl)
        return;
    m_ctrl = ctrl;
    evaluate();
}

void DragController::finish(State state)
{
    // Only a running drag is ended, so the first release or cancel wins and later calls do
    // nothing; the target is not recomputed.
    if (dragging())
        m_state = state;
}

void DragController::evaluate()
{
    TDragTarget t;
    // Holding Ctrl skips every dock, forcing the floating outline or the forbidden cursor.
    if (!m_ctrl) {
        for (int i = 0; i < m_setup.candidates.size(); ++i) {
            const TDragCandidate& c = m_setup.candidates[i];
            // A bar that may not change docks only ever tries its own.
            if (m_setup.mode == TToolWindowDockMode::dmCannotFloatOrChangeDocks && !c.current)
                continue;
            if (!reaches(c, m_cursor))
                continue;
            // The callback is asked only about candidates the cursor reaches, by candidate index.
            // The first one that passes wins, so candidate order decides between overlapping
            // docks.
            if (m_requestDock && !m_requestDock(i))
                continue;
            t.dock = i;
            t.outline = place(c.shape, m_cursor);
            t.ringWidth = 1;
            break;
        }
    }
    if (t.dock < 0) {
        // Floating is offered only in dmCanFloat. Otherwise the outline stays empty, so
        // shouldApply is false even after release.
        if (m_setup.mode == TToolWindowDockMode::dmCanFloat) {
            const QRect area = m_workAreaAt ? m_workAreaAt(m_cursor) : QRect();
            t.outline = floatingOutline(m_cursor, area);
            t.ringWidth = std::max(1, m_setup.floatingFrame);
        } else {
            t.cursor = TDragCursor::Forbidden;
        }
    }
    m_target = t;
}

bool FloatingBarShouldShow(const TFloatingVisibilityInput& in)
{
    if (!in.barShowing || in.hiddenByDockChange)
        return false;
    // A bar on top of all forms ignores the form's visibility and both minimized states.
    if (!in.onTopOfAllForms && (!in.formVisible || in.formMinimized || in.appMinimized))
        return false;
    return !in.hideWhenInactive || in.appActive;
}

QRect FloatingCloseButtonRect(const TFloatingFrame& f)
{
    if (!f.closeButton || f.caption <= 0)
        return {};
    // Width 200, frame 4 and caption 18 give (178, 4, 18, 18): just inside the right frame, at the
    // top of the caption.
    return { f.size.width() - f.frame - f.caption, f.frame, f.caption, f.caption };
}

THitTest FloatingHitTest(const TFloatingFrame& f, QPoint p)
{
    const int w = f.size.width();
    const int h = f.size.height();
    const QRect client(f.frame, f.frame + f.caption, w - 2 * f.frame, h - 2 * f.frame - f.caption);
    // Order matters: the client area comes first, then the close button, then the caption strip,
    // which answers Client so a press there drags. A window that is not sizable answers Client
    // everywhere outside the close button.
    if (client.contains(p))
        return THitTest::Client;
    if (FloatingCloseButtonRect(f).contains(p))
        return THitTest::Close;
    if (QRect(f.frame, f.frame, w - 2 * f.frame, f.caption).contains(p) || !f.sizable)
        return THitTest::Client;
    // Corners reach caption + frame along each side. With frame 4 and caption 18, a point at (10,
    // 2) is TopLeft when eightWay is set, and Top otherwise.
    const int corner = f.caption + f.frame;
    const bool nearLeft = p.x() < corner;
    const bool nearRight = p.x() >= w - corner;
    const bool nearTop = p.y() < corner;
    const bool nearBottom = p.y() >= h - corner;
    if (p.y() >= 0 && p.y() < f.frame) {
        if (f.eightWay && nearLeft)
            return THitTest::TopLeft;
        if (f.eightWay && nearRight)
            return THitTest::TopRight;
        return THitTest::Top;
    }
    if (p.y() >= h - f.frame - 1 && p.y() < h) {
        if (f.eightWay && nearLeft)
            return THitTest::BottomLeft;
        if (f.eightWay && nearRight)
            return THitTest::BottomRight;
        return THitTest::Bottom;
    }
    if (p.x() >= 0 && p.x() < f.frame) {
        if (f.eightWay && nearTop)
            return THitTest::TopLeft;
        if (f.eightWay && nearBottom)
            return THitTest::BottomLeft;
        return THitTest::Left;
    }
    if (p.x() >= w - f.frame - 1 && p.x() < w) {
        if (f.eightWay && nearTop)
            return THitTest::TopRight;
        if (f.eightWay && nearBottom)
            return THitTest::BottomRight;
        return THitTest::Right;
    }
    // Points in no band, including points outside the window, answer Client.
    return THitTest::Client;
}
