/*
 * Applies a stored placement to the form and turns the size limits into Qt's own.
 * readPlacementValues runs on a store that is already open. It reads Flags, MinMaxPos, NormPos,
 * PixelsPerInch and ShowCmd, fits the normal rectangle onto the available screens, moves and
 * resizes the form, and then sets its window state. applySizeLimits and SetPreventResize turn
 * MinMaxInfo and PreventResize into minimum and maximum sizes and the maximise-button hint.
 * updateHook turns the hook on only while limits or PreventResize are in force.
 */
#include "controls/extended/Placemnt.h"

#include <algorithm>
#include <array>

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>

#include "controls/extended/ExHook.h"
#include "controls/extended/PlacemntInternal.h"

using namespace AppUtils;

namespace PlacemntInternal {

// A frameless window always counts as bsNone. "Fixed" means the minimum size equals the maximum
// size. For example, a Qt::Dialog after setFixedSize gives bsDialog, and the same dialog left
// resizable gives bsSizeable.
TFormBorderStyle borderStyleOf(const QWidget* form)
{
    const Qt::WindowFlags flags = form->windowFlags();
    if (flags & Qt::FramelessWindowHint)
        return TFormBorderStyle::bsNone;
    const bool fixed = form->minimumSize() == form->maximumSize();
    // The window type is masked and compared for equality because Qt::Tool shares bits with
    // Qt::Dialog, so a plain bit test would also match dialogs.
    if ((flags & Qt::WindowType_Mask) == Qt::Tool)
        return fixed ? TFormBorderStyle::bsToolWindow : TFormBorderStyle::bsSizeToolWin;
    if (fixed)
        return (flags & Qt::WindowType_Mask) == Qt::Dialog ? TFormBorderStyle::bsDialog
                                                           : TFormBorderStyle::bsSingle;
    return TFormBorderStyle::bsSizeable;
}

int screenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the value is 96.
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

QString resolution()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ResolutionSuffix(screen ? screen->geometry().size() : QSize());
}

} // namespace PlacemntInternal

using namespace PlacemntInternal;

QString TFormPlacement::readPosition(const QString& name) const
{
    // The value bound to this screen size first, then the plain one.
    QString text = ReadString(name + resolution(), QString());
    if (text.isEmpty())
        text = ReadString(name, QString());
    return text;
}

// Works on a working copy of m_placement, which is copied back only when a fitted normal rectangle
// comes out. Otherwise Flags and MinMaxPos read here are dropped. recordNormal first captures the
// form's own normal geometry when it is not yet known.
void TFormPlacement::readPlacementValues()
{
    const bool position = m_options & fpPosition;
    const bool state = m_options & fpState;
    if (!position && !state)
        return;
    if (!m_normalKnown)
        recordNormal();
    TWindowPlacement p = m_placement;
    if (!m_form->isVisible())
        p.showCmd = 0;
    if (position) {
        p.flags = ReadInteger(QStringLiteral("Flags"), p.flags);
        // found is set when either MinMaxPos or NormPos has text; the rest of the geometry step
        // depends on it.
        bool found = false;
        const QString minMax = readPosition(QStringLiteral("MinMaxPos"));
        if (!minMax.isEmpty()) {
            const auto v = ParsePosition(minMax, { 0, 0, 0, 0 });
            p.minPos = QPoint(v[0], v[1]);
            p.maxPos = QPoint(v[2], v[3]);
            found = true;
        }
        // Edges in 64 bits: a stored text may hold any int.
        std::array<qint64, 4> edges { p.normal.left(), p.normal.top(),
            qint64(p.normal.left()) + p.normal.width(), qint64(p.normal.top()) + p.normal.height() };
        const QString norm = readPosition(QStringLiteral("NormPos"));
        if (!norm.isEmpty()) {
            const QRect g(m_form->pos(), m_form->size());
            const auto v
                = ParsePosition(norm, { g.left(), g.top(), g.left() + g.width(), g.top() + g.height() });
            std::copy(v.begin(), v.end(), edges.begin());
            found = true;
        }
        const int ppi = ReadInteger(QStringLiteral("PixelsPerInch"), screenPixelsPerInch());
        // A rectangle saved at a different pixels-per-inch is ignored, and the form keeps its
        // geometry.
        if (found && ppi == screenPixelsPerInch()) {
            const TFormBorderStyle style = borderStyleOf(m_form);
            // A non-resizable form keeps its size and takes only the stored top-left. Example:
            // stored 10,20,900,700 on a 400x300 dialog becomes 10,20,410,320.
            if (style != TFormBorderStyle::bsSizeable && style != TFormBorderStyle::bsSizeToolWin) {
                edges[2] = edges[0] + m_form->width();
                edges[3] = edges[1] + m_form->height();
            }
            // Windows keeps a window within the screen's size and pulls one that lies off every
            // screen back onto one; so do we: a rectangle saved on a larger monitor (or a corrupt
            // one) would otherwise open larger than any screen, or where nobody can see it.
            QList<QRect> areas;
            for (const QScreen* screen : QGuiApplication::screens())
                areas.append(screen->availableGeometry());
            const QRect normal = FitPlacement(edges[0], edges[1], edges[2], edges[3], areas);
            if (!normal.isEmpty()) {
                p.normal = normal;
                m_placement = p;
                // A minimised, maximised or full-screen form is not moved; only p.normal keeps the
                // rectangle for when it is restored.
                if (!(m_form->windowState()
                        & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
                    m_form->move(p.normal.topLeft());
                    m_form->resize(p.normal.size());
                }
                m_normalKnown = true;
            }
        }
    }
    if (state) {
        const TRestoredState restored = StateOfShowCmd(ReadInteger(QStringLiteral("ShowCmd"), 0));
        // Clears only the minimised and maximised bits; full-screen and other state bits are kept.
        const Qt::WindowStates normal = m_form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        switch (restored) {
        case TRestoredState::Minimized:
            // Minimised after the show has finished, as the system would do it.
            m_form->setWindowState(normal);
            // Queued so that it runs after the current show; the return skips the update() at the
            // end.
            QMetaObject::invokeMethod(m_form, &QWidget::showMinimized, Qt::QueuedConnection);
            return;
        case TRestoredState::Maximized:
            m_form->setWindowState(normal | Qt::WindowMaximized);
            break;
        case TRestoredState::Normal:
        case TRestoredState::Keep:
            m_form->setWindowState(normal);
            break;
        }
    }
    m_form->update();
}

// Only when the native window exists, Loaded has run, PreventResize is off and MinMaxInfo is all
// zero: maxPos becomes minus the border metric. For example, a metric of 4 gives (-4,-4).
void TFormPlacement::updatePlacement()
{
    if (!m_form || !m_form->windowHandle() || !m_loaded || m_preventResize || !m_minMaxInfo.isEmpty())
        return;
    const int metric = MaxPosMetric(borderStyleOf(m_form));
    m_placement.maxPos = QPoint(-metric, -metric);
}

void TFormPlacement::updateHook()
{
    m_hook->SetWinControl(m_form);
    // m_hook is dereferenced without a check and must exist here.
    m_hook->SetActive(m_form && (!m_minMaxInfo.isEmpty() || m_preventResize));
}

void TFormPlacement::applySizeLimits()
{
    if (!m_form)
        return;
    if (m_preventResize) {
        // PreventResize freezes whatever size the form has now.
        m_form->setFixedSize(m_form->size());
        // Changing the window flags re-creates the native window: only before it is shown.
        if (!m_form->isVisible() && (m_form->windowFlags() & Qt::WindowMaximizeButtonHint))
            m_form->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        return;
    }
    const TWinMinMaxInfo& mm = m_minMaxInfo;
    if (mm.isEmpty())
        return;
    // A zero in MinMaxInfo keeps Qt's current limit on that axis. Example: MinTrackWidth 300,
    // MinTrackHeight 0 and a minimum height of 20 give setMinimumSize(300,20).
    const int minW = mm.value(TWinMinMaxInfo::MinTrackWidth);
    const int minH = mm.value(TWinMinMaxInfo::MinTrackHeight);
    if (minW || minH)
        m_form->setMinimumSize(minW ? minW : m_form->minimumWidth(), minH ? minH : m_form->minimumHeight());
    const int maxW = mm.value(TWinMinMaxInfo::MaxTrackWidth);
    const int maxH = mm.value(TWinMinMaxInfo::MaxTrackHeight);
    if (maxW || maxH)
        m_form->setMaximumSize(maxW ? maxW : m_form->maximumWidth(), maxH ? maxH : m_form->maximumHeight());
    // The maximised size and position (MaxSize*, MaxPos*) are the window manager's on X11.
}

void TFormPlacement::SetPreventResize(bool on)
{
    if (m_preventResize == on)
        return;
    // Runs before the flag changes, so it sees the old value and acts only when PreventResize was
    // off.
    updatePlacement();
    m_preventResize = on;
    if (!m_form)
        return;
    if (on) {
        // Remembers whether the form had a maximise button so that turning the option off can give
        // it back.
        m_defaultMaximize = m_form->windowFlags() & Qt::WindowMaximizeButtonHint;
    } else {
        // Undoes the fixed size that applySizeLimits set. MinMaxInfo limits are applied again
        // below when Loaded has run; before that, Loaded applies them.
        m_form->setMinimumSize(0, 0);
        m_form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (m_defaultMaximize && !m_form->isVisible() && borderStyleOf(m_form) != TFormBorderStyle::bsDialog)
            m_form->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    }
    if (m_loaded) {
        applySizeLimits();
        updateHook();
    }
}
