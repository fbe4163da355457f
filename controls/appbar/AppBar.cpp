/*
 * Keeps a tool window either docked to a screen edge, where it reserves a strip of the desktop
 * through DesktopShell, or floating at a stored rectangle. Showing the window first registers it
 * and places it through UpdateBar, which leads to SetEdge; SetEdge gives up old auto-hide claims,
 * reserves or releases the strip, and slides the bar to its rectangle. Auto-hide runs on a timer
 * that measures the pointer's distance from the bar; entering a hidden bar brings it back. A left
 * press starts a move or a size loop, with m_loop and m_proposed shared by the mouse handlers
 * until the release ends it through SetEdge. The shell counts in device pixels, so rectangles pass
 * through toNative and fromNative.
 */
#include "controls/appbar/AppBar.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "framework/MessageBox.h"
#include "platform/DesktopShell.h"

using namespace Qt::StringLiterals;
using AppBarRules::HitArea;

namespace {

// The slide timer ticks every 10 ms, so a SlideTime of 200 ms moves the bar in about 20 frames.
constexpr int kSlideStepMs = 10;

// Runs in the constructor, before any placement, to size the default settings.
QSize screenSizeOf(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 1024x768 is assumed.
    return s ? s->geometry().size() : QSize(1024, 768);
}

} // namespace

// m_keyName is the record that LoadBarSettings and SaveBarSettings read and write through
// m_records.
TAppBar::TAppBar(DesktopShell& shell, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_shell(shell)
    , m_s(TAppBarSettings::defaults(screenSizeOf(this)))
    , m_keyName(u"Software\\AppBar\\1.4\\Vendel"_s)
{
    setMouseTracking(true);
    m_autoHideTimer.setObjectName(u"autoHideTimer"_s);
    // Each tick reads the pointer's global position at that moment and hands it to
    // AutoHideTimerTick.
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] { AutoHideTimerTick(QCursor::pos()); });
    m_slideTimer.setObjectName(u"slideTimer"_s);
    m_slideTimer.setInterval(kSlideStepMs);
    connect(&m_slideTimer, &QTimer::timeout, this, [this] { slideTick(); });
}

TAppBar::~TAppBar()
{
    // Set first: runAutoHideTimer and changeEvent check it, so neither the release below nor a
    // deactivation during teardown restarts a timer or hides the bar.
    m_destroying = true;
    m_autoHideTimer.stop();
    m_slideTimer.stop();
    // Stops the shell's callback before the reservation is released, so that release does not call
    // back into PosChanged.
    m_shell.unwatchReservations(this);
    // SetEdge(abeUnknown) releases the reservation and any auto-hide claim this window holds.
    if (m_registered)
        SetEdge(abeUnknown);
}

// ---------------------------------------------------------------- properties

TAppBarEdge TAppBar::Edge() const
{
    // During a drag this reports the edge proposed so far; m_proposed goes back to abeUnknown when
    // the loop ends.
    return m_proposed != abeUnknown ? m_proposed : m_s.Edge;
}

void TAppBar::SetSlideTime(int ms)
{
    m_s.SlideTime = ms;
    // The auto-hide timer's interval is the slide time, so changing one restarts the other.
    runAutoHideTimer();
}

void TAppBar::runAutoHideTimer()
{
    // Its ticks hide only an auto-hidden bar at an edge: for any other it would wake the program
    // (and ask the display where the pointer is) for nothing. A timer of interval 0 would tick
    // without pause: 0 stops it, as for the system's timers.
    const bool run = m_registered && !m_destroying && m_s.SlideTime > 0 && m_s.AutoHide
        && AppBarRules::isScreenEdge(m_s.Edge);
    // start() is called only when the timer is stopped or its interval differs, since starting it
    // again would restart its countdown; with a SlideTime of 300 the pointer is checked every 300
    // ms.
    if (!run)
        m_autoHideTimer.stop();
    else if (!m_autoHideTimer.isActive() || m_autoHideTimer.interval() != m_s.SlideTime)
        m_autoHideTimer.start(m_s.SlideTime);
}

void TAppBar::SetBarSettings(const TAppBarSettings& settings)
{
    m_s = settings;
    // Starts or stops the auto-hide timer for the new Edge and AutoHide; the bar is not placed
    // again until UpdateBar runs.
    SetSlideTime(settings.SlideTime);
}

bool TAppBar::CanDock() const
{
    return m_shell.canReserve();
}

QRect TAppBar::ScreenRect() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(QPoint(0, 0), screenSizeOf(this));
}

DesktopShell::Edge TAppBar::shellEdge(TAppBarEdge edge)
{
    // Any value other than left, right or bottom maps to Top; reserve passes abeFloat only with an
    // empty rectangle.
    switch (edge) {
    case abeLeft:
        return DesktopShell::Edge::Left;
    case abeRight:
        return DesktopShell::Edge::Right;
    case abeBottom:
        return DesktopShell::Edge::Bottom;
    default:
        return DesktopShell::Edge::Top;
    }
}

quintptr TAppBar::nativeId() const
{
    // winId() is not const and may create the native window, hence the cast.
    return quintptr(const_cast<TAppBar*>(this)->winId());
}

// The desktop counts in device pixels from the root window's origin; the toolkit keeps a screen's
// top-left where it is and scales the rest by the device pixel ratio.
QRect TAppBar::toNative(const QRect& logical) const
{
    // Example: ratio 2, screen at (1920,0), logical rect (2000,10) 100x50: the offset (80,10)
    // doubles to (160,20), giving native (2080,20) 200x100; fromNative reverses this.
    const qreal ratio = devicePixelRatioF();
    const QPoint origin = ScreenRect().topLeft();
    const QPointF topLeft = QPointF(origin) + QPointF(logical.topLeft() - origin) * ratio;
    return QRect(topLeft.toPoint(), (QSizeF(logical.size()) * ratio).toSize());
}

QRect TAppBar::fromNative(const QRect& native) const
{
    const qreal ratio = devicePixelRatioF();
    const QPoint origin = ScreenRect().topLeft();
    const QPointF topLeft = QPointF(origin) + QPointF(native.topLeft() - origin) / ratio;
    return QRect(topLeft.toPoint(), (QSizeF(native.size()) / ratio).toSize());
}

// ---------------------------------------------------------------- docking

void TAppBar::setVisible(bool visible)
{
    // The bar is registered and placed before its window first shows (the window manager reads
    // the dock type when it maps the window).
    if (visible && !m_registered && !m_destroying) {
        ensureRegistered();
        UpdateBar();
    }
    QWidget::setVisible(visible);
}

void TAppBar::ensureRegistered()
{
    if (m_registered || m_destroying)
        return;
    // Set before the work below, so calls that lead back here from within it return at once.
    m_registered = true;
    // Floating, the bar starts where it was made, at its stored floating size (or the size it was
    // made with, when none is stored).
    const QRect made = geometry();
    const QRect stored = m_s.floatRect();
    // Example: made at (100,50) 300x40 with a stored 200x30 gives a floating rect of (100,50)
    // 200x30.
    m_s.setFloatRect(QRect(made.topLeft(), stored.isValid() ? stored.size() : made.size()));
    // The floating look is used when floating or when the shell cannot reserve a strip.
    applyStyle(m_s.Edge == abeFloat || !CanDock());
    SetSlideTime(m_s.SlideTime);
    // PosChanged re-places the bar only when its docked rectangle has really changed.
    if (QScreen* s = screen())
        connect(s, &QScreen::availableGeometryChanged, this, [this] { PosChanged(); });
    // A bar that comes or goes beside ours may leave the work area as it was (our strip covers
    // theirs) and still move ours.
    m_shell.watchReservations(this, [this] { PosChanged(); });
}

Qt::WindowFlags TAppBar::wantedFlags(bool floating) const
{
    Qt::WindowFlags flags = floating ? Qt::WindowFlags(Qt::Tool) : (Qt::Window | Qt::FramelessWindowHint);
    // While a full-screen program is open, an always-on-top bar goes to the bottom instead, so it
    // does not cover that program.
    if (m_s.AlwaysOnTop)
        flags |= m_fullScreenOpen ? Qt::WindowStaysOnBottomHint : Qt::WindowStaysOnTopHint;
    return flags;
}

void TAppBar::applyStyle(bool floating)
{
    const Qt::WindowFlags flags = wantedFlags(floating);
    // Nothing is redone when the look and the flags already match.
    if (m_styleApplied && m_styleFloating == floating && windowFlags() == flags)
        return;
    const bool visible = isVisible();
    const QRect kept = geometry();
    // Qt hides a window whose flags change; hiding it here and showing it again after the dock
    // type is set means the window manager maps it with the new type.
    if (visible)
        hide();
    if (windowFlags() != flags) {
        setWindowFlags(flags);
        // The geometry is restored after the flags change, which may move the window.
        setGeometry(kept);
    }
    const quintptr window = nativeId(); // creates the native window
    m_shell.setDockType(window, !floating);
    m_styleApplied = true;
    m_styleFloating = floating;
    if (visible)
        QWidget::setVisible(true);
}

QRect TAppBar::workAreaOthers()
{
    const QRect screenRect = ScreenRect();
    if (CanDock()) {
        // The shell's work area without this window's own reservation; counting our strip would
        // shrink the docked rectangle again on every placement.
        if (const std::optional<QRect> native = m_shell.workAreaWithout(nativeId(), toNative(screenRect)))
            return fromNative(*native).intersected(screenRect);
    }
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : screenRect;
    // Without the shell, the screen's available area is given back our own strip through the rules
    // function.
    return AppBarRules::WorkAreaWithoutOwn(available, screenRect, m_reservedEdge, m_strip);
}

QRect TAppBar::DockedRectOf(TAppBarEdge edge)
{
    if (!AppBarRules::isScreenEdge(edge))
        return {};
    // An auto-hide bar reserves nothing, so it is placed against the whole screen.
    const QRect area = m_s.AutoHide ? ScreenRect() : workAreaOthers();
    return AppBarRules::DockedRect(edge, area, m_s.VertDockSize, m_s.HorzDockSize);
}

void TAppBar::SetEdge(TAppBarEdge edge)
{
    ensureRegistered();
    const quintptr window = nativeId();
    // This window gives up any edge's auto-hide place it holds.
    for (TAppBarEdge e : { abeLeft, abeTop, abeRight, abeBottom }) {
        if (m_shell.autoHideBar(shellEdge(e)) == window)
            m_shell.setAutoHideBar(window, shellEdge(e), false);
    }
    m_s.Edge = edge;

    // abeUnknown gives up everything: the reservation, the remembered strip and the auto-hide
    // timer; the destructor uses it.
    if (edge == abeUnknown) {
        m_shell.release(window);
        m_strip = {};
        m_reservedNative = {};
        m_reservedEdge = abeUnknown;
        runAutoHideTimer();
        return;
    }
    // Docked look for an edge, floating look for abeFloat; during a drag this waits for
    // ExitSizeMove.
    SetFloatingStyle(false, edge);

    const auto reserve = [&](TAppBarEdge at, const QRect& strip) {
        const QRect native = strip.isEmpty() ? QRect() : toNative(strip);
        // The same reservation again is not written (the work area would change for nothing).
        if (m_reservedEdge == at && m_reservedNative == native && m_reservedWindow == window)
            return;
        m_shell.reserve(window, shellEdge(at), native);
        // m_strip is what workAreaOthers' fallback takes back; it stays empty when the shell
        // cannot reserve.
        m_strip = CanDock() ? strip : QRect();
        m_reservedNative = native;
        m_reservedEdge = at;
        // A native window made again gets its reservation written again, even at the same edge and
        // rectangle.
        m_reservedWindow = window;
    };

    if (edge == abeFloat) {
        // An empty reservation drops any strip held while docked; floating, the bar jumps to its
        // rectangle without a slide.
        reserve(abeFloat, {});
        m_slideTimer.stop();
        applyLimits(edge, m_s.floatRect().size());
        setGeometry(m_s.floatRect());
    } else {
        // The shell allows one auto-hide bar per edge; when refused, the bar stays docked without
        // auto-hide and the user is told.
        if (m_s.AutoHide && !m_shell.setAutoHideBar(window, shellEdge(edge), true)) {
            m_s.AutoHide = false;
            AutoHideRefused();
        }
        QRect rect = DockedRectOf(edge);
        // An auto-hide bar reserves an empty strip, leaving the area under it to other windows.
        reserve(edge, m_s.AutoHide ? QRect() : rect);
        if (m_s.AutoHide)
            rect = AppBarRules::AutoHidePlacement(edge, rect, ScreenRect(), m_shown, m_metrics);
        applyLimits(edge, rect.size());
        slideTo(rect);
    }
    runAutoHideTimer();
    if (AppBarRules::isScreenEdge(edge) && !CanDock()) {
        // The shell's reason is taken once; the signal goes out only when there is one.
        const QString why = m_shell.takeNotice();
        if (!why.isEmpty())
            emit dockingUnavailable(why);
    }
}

void TAppBar::applyLimits(TAppBarEdge edge, QSize size)
{
    const AppBarRules::SizeLimits limits = AppBarRules::Limits(edge, m_s, ScreenRect().size());
    // A maximum of 0 or less is no maximum; a minimum above the maximum wins.
    QSize maximum(limits.maximum.width() > 0 ? limits.maximum.width() : QWIDGETSIZE_MAX,
        limits.maximum.height() > 0 ? limits.maximum.height() : QWIDGETSIZE_MAX);
    const QSize minimum = limits.minimum.expandedTo(QSize(0, 0));
    // Example: maximum (0, 200) and minimum (50, 300) give a maximum width of QWIDGETSIZE_MAX and
    // a maximum height raised from 200 to 300.
    maximum = maximum.expandedTo(minimum);
    if (edge == abeFloat) {
        // The window manager sizes a floating bar: its size hints carry the increments; an
        // increment of 0 holds that side.
        setSizeIncrement(std::max(m_s.HorzSizeInc, 0), std::max(m_s.VertSizeInc, 0));
        setBaseSize(minimum);
        if (m_s.HorzSizeInc == 0)
            maximum.setWidth(std::max(size.width(), minimum.width()));
        if (m_s.VertSizeInc == 0)
            maximum.setHeight(std::max(size.height(), minimum.height()));
    }
    setMinimumSize(minimum);
    setMaximumSize(maximum);
}

void TAppBar::UpdateBar()
{
    // Applies the current edge again; SetEdge writes the reservation only when it differs.
    SetEdge(m_s.Edge);
}

void TAppBar::SetFloatingStyle(bool checkDragMode, TAppBarEdge edge)
{
    if (checkDragMode && !m_metrics.dragFullWindows)
        return;
    // During a drag the look changes when it ends (hiding the window would end the pointer grab).
    if (m_loop != Loop::None)
        return;
    // Outside a drag the look is applied at once.
    applyStyle(edge == abeFloat || !CanDock());
}

void TAppBar::AutoHideRefused()
{
    MsgBox::show(
        u"There is already an auto hidden window on this edge.\nOnly one auto hidden window is allowed on "
        u"each edge."_s,
        windowTitle(), MsgBox::kIconInformation);
}

void TAppBar::FullScreenAppChanged(bool open)
{
    // wantedFlags reads this; UpdateBar reaches applyStyle, which rebuilds the window only when
    // the flags differ.
    m_fullScreenOpen = open;
    UpdateBar();
}

void TAppBar::PosChanged()
{
    // Floating, auto-hidden and unplaced bars hold no strip that a work-area change could move.
    if (m_destroying || m_s.Edge == abeFloat || m_s.AutoHide || !AppBarRules::isScreenEdge(m_s.Edge))
        return;
    // Our own reservation changes the work area too: only a different rectangle is applied.
    if (InSizeMove() || DockedRectOf(m_s.Edge) == (Sliding() ? m_slideTo : geometry()))
        return;
    UpdateBar();
}

void TAppBar::WindowArrange(bool) { }

bool TAppBar::LoadBarSettings()
{
    // False when there is no record store, no record, or a record that does not decode.
    const std::optional<QByteArray> bytes = m_records ? m_records->readRecord(m_keyName) : std::nullopt;
    if (!bytes)
        return false;
    const std::optional<TAppBarSettings> record = TAppBarSettings::fromBytes(*bytes);
    if (!record)
        return false;
    // The settings are replaced, but the bar is not placed again here.
    SetBarSettings(*record);
    return true;
}

bool TAppBar::SaveBarSettings()
{
    // False when there is no record store or the write fails.
    return m_records && m_records->writeRecord(m_keyName, m_s.toBytes());
}

// ---------------------------------------------------------------- auto-hide and slides

void TAppBar::placeAutoHide(bool show)
{
    // Set to shown first, so a bar that is not auto-hidden at an edge, or is in a drag, never
    // counts as hidden.
    m_shown = true;
    if (!AppBarRules::isScreenEdge(m_s.Edge) || !m_s.AutoHide || m_loop != Loop::None)
        return;
    m_shown = show;
    // A slide under way is measured from where it ends.
    const QRect rect = Sliding() ? m_slideTo : geometry();
    slideTo(AppBarRules::AutoHidePlacement(m_s.Edge, rect, ScreenRect(), show, m_metrics));
}

void TAppBar::AutoHideTimerTick(QPoint cursor)
{
    // The active bar stays out; changeEvent hides it once it loses activation.
    if (isActiveWindow() || m_loop != Loop::None)
        return;
    // Only a docked bar auto-hides, and a docked bar has no frame: its geometry is the window. A
    // bar sliding in counts as where it goes (the slide would otherwise turn it back midway).
    if (AppBarRules::CursorFarFromBar(cursor, Sliding() ? m_slideTo : geometry(), m_metrics))
        HideAutoHideBar();
}

void TAppBar::slideTo(const QRect& target)
{
    // A slide already on its way there goes on at its pace.
    if (m_slideTimer.isActive() && target == m_slideTo)
        return;
    m_slideTimer.stop();
    m_slideTo = target;
    const QRect current = geometry();
    // A hidden window, or settings that allow no slide, go straight to the end rectangle.
    if (!isVisible() || !AppBarRules::Slides(m_s.SlideEffect, m_s.SlideTime, m_metrics, current, target)) {
        finishSlide();
        return;
    }
    m_slideFrom = current;
    m_slideClock.start();
    m_slideTimer.start();
}

void TAppBar::slideTick()
{
    const qint64 elapsed = m_slideClock.elapsed();
    // Once SlideTime has passed the slide ends exactly at the target; with a SlideTime of 0 the
    // first tick ends it.
    if (elapsed >= m_s.SlideTime) {
        finishSlide();
        return;
    }
    setGeometry(AppBarRules::SlideFrame(m_slideFrom, m_slideTo, int(elapsed), m_s.SlideTime));
}

void TAppBar::finishSlide()
{
    m_slideTimer.stop();
    const QRect screenRect = ScreenRect();
    // The final rectangle comes from the rules function with the fixed-size and docked-height
    // fields and the screen's bottom, so it may differ from m_slideTo.
    setGeometry(AppBarRules::SlideEnd(m_slideTo, m_fixedSize, m_dockedHeight, m_dockLow, m_bottomCoOrds,
        screenRect.top() + screenRect.height()));
}

// ---------------------------------------------------------------- the move and size loop

HitArea TAppBar::RawHitTest(QPoint pos) const
{
    // Floating, the window manager's frame does the sizing; docked, a strip inside the inner side.
    const int w = width();
    const int h = height();
    // Docked, a strip kSizeBorder wide on the side facing the screen sizes the bar; floating and
    // unplaced bars give Client everywhere.
    switch (m_s.Edge) {
    case abeLeft:
        return pos.x() >= w - kSizeBorder ? HitArea::Right : HitArea::Client;
    case abeTop:
        return pos.y() >= h - kSizeBorder ? HitArea::Bottom : HitArea::Client;
    case abeRight:
        return pos.x() < kSizeBorder ? HitArea::Left : HitArea::Client;
    case abeBottom:
        return pos.y() < kSizeBorder ? HitArea::Top : HitArea::Client;
    default:
        return HitArea::Client;
    }
}

void TAppBar::EnterSizeMove(QPoint global)
{
    // A slide under way ends first, so the loop starts from settled geometry.
    finishSlide();
    m_loop = Loop::Move;
    m_proposed = m_s.Edge;
    m_pressGlobal = global;
    m_pressRect = geometry();
    // The bar follows the pointer at the same point where it was grabbed.
    m_grabOffset = global - m_pressRect.topLeft();
}

void TAppBar::Moving(QPoint global, bool ctrl)
{
    if (m_loop != Loop::Move)
        return;
    const TAppBarEdge previous = m_proposed;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect workArea = s ? s->availableGeometry() : ScreenRect();
    const TAppBarEdge state
        = AppBarRules::ProposedEdge(global, ctrl, m_s.Flags, m_s.Edge, ScreenRect(), workArea, m_metrics);
    QRect rect(global - m_grabOffset, geometry().size());
    // On first turning floating, the float rect is placed at the cursor and the grab offset taken
    // again, so later moves keep the pointer where that placement put it.
    if (state == abeFloat && previous != abeFloat) {
        rect = AppBarRules::FloatRectAtCursor(global, m_s.floatRect().size());
        m_grabOffset = global - rect.topLeft();
    }
    m_proposed = state;
    // At a screen edge the bar shows the docked rectangle of that edge rather than following the
    // pointer.
    if (AppBarRules::isScreenEdge(state))
        rect = DockedRectOf(state);
    if (!rect.isEmpty() && rect != geometry())
        setGeometry(rect);
    SetFloatingStyle(true, state);
}

void TAppBar::EnterSizing(QPoint global, HitArea side)
{
    finishSlide();
    m_loop = Loop::Size;
    m_sizeSide = side;
    m_proposed = m_s.Edge;
    m_pressGlobal = global;
    m_pressRect = geometry();
}

void TAppBar::Sizing(QPoint global)
{
    if (m_loop != Loop::Size)
        return;
    // Sizes from the press rectangle plus the total pointer movement, so each event starts from
    // the same base.
    const QPoint delta = global - m_pressGlobal;
    const AppBarRules::SizeLimits limits = AppBarRules::Limits(m_s.Edge, m_s, ScreenRect().size());
    int left = m_pressRect.left();
    int top = m_pressRect.top();
    int right = m_pressRect.left() + m_pressRect.width();
    int bottom = m_pressRect.top() + m_pressRect.height();
    const bool movesLeft
        = m_sizeSide == HitArea::Left || m_sizeSide == HitArea::TopLeft || m_sizeSide == HitArea::BottomLeft;
    const bool movesRight = m_sizeSide == HitArea::Right || m_sizeSide == HitArea::TopRight
        || m_sizeSide == HitArea::BottomRight;
    const bool movesTop
        = m_sizeSide == HitArea::Top || m_sizeSide == HitArea::TopLeft || m_sizeSide == HitArea::TopRight;
    const bool movesBottom = m_sizeSide == HitArea::Bottom || m_sizeSide == HitArea::BottomLeft
        || m_sizeSide == HitArea::BottomRight;
    // A maximum of 0 or less is none; a minimum above the maximum wins: minimum 40 with maximum 30
    // gives exactly 40.
    const auto clampSize = [](int size, int minimum, int maximum) {
        return std::clamp(
            size, std::max(minimum, 0), maximum > 0 ? std::max(maximum, minimum) : QWIDGETSIZE_MAX);
    };
    if (movesLeft)
        left = right - clampSize(right - (left + delta.x()), limits.minimum.width(), limits.maximum.width());
    if (movesRight)
        right = left + clampSize(right + delta.x() - left, limits.minimum.width(), limits.maximum.width());
    if (movesTop)
        top = bottom
            - clampSize(bottom - (top + delta.y()), limits.minimum.height(), limits.maximum.height());
    if (movesBottom)
        bottom = top + clampSize(bottom + delta.y() - top, limits.minimum.height(), limits.maximum.height());
    const QSize minimum = m_s.Edge == abeFloat ? QSize(m_s.MinWidth, m_s.MinHeight)
                                               : QSize(m_s.MinVertDockSize, m_s.MinHorzDockSize);
    const QRect rect = AppBarRules::SizingRect(
        m_sizeSide, QRect(left, top, right - left, bottom - top), minimum, m_s.HorzSizeInc, m_s.VertSizeInc);
    if (rect != geometry())
        setGeometry(rect);
}

void TAppBar::ExitSizeMove()
{
    if (m_loop == Loop::None)
        return;
    // Cleared before SetEdge, so SetFloatingStyle no longer defers the look.
    m_loop = Loop::None;
    const TAppBarEdge proposal = m_proposed;
    m_proposed = abeUnknown;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect workArea = s ? s->availableGeometry() : ScreenRect();
    // The settings take the final geometry before the proposed edge is applied.
    AppBarRules::ApplyMoveEnd(m_s, proposal, m_s.Edge, geometry(), workArea);
    SetEdge(proposal);
}

void TAppBar::mousePressEvent(QMouseEvent* event)
{
    // Only a left press outside a loop can start one.
    if (event->button() != Qt::LeftButton || InSizeMove()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const HitArea hit
        = AppBarRules::RemapHitTest(RawHitTest(pos), true, childAt(pos) != nullptr, m_s.Edge, m_s.HorzSizeInc,
            m_s.VertSizeInc, pos, rect().adjusted(kSizeBorder, kSizeBorder, -kSizeBorder, -kSizeBorder));
    const QPoint global = event->globalPosition().toPoint();
    // The caption area starts a move, a sizing area a resize; any other press goes to the widget.
    if (hit == HitArea::Caption)
        EnterSizeMove(global);
    else if (AppBarRules::IsSizing(hit))
        EnterSizing(global, hit);
    else
        QWidget::mousePressEvent(event);
}

void TAppBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Within a loop every move goes to it, the pointer's shape left as it was.
    if (m_loop == Loop::Move) {
        Moving(global, event->modifiers() & Qt::ControlModifier);
        return;
    }
    if (m_loop == Loop::Size) {
        Sizing(global);
        return;
    }
    // The sizing strip shows the sizing cursor.
    const QPoint pos = event->position().toPoint();
    const HitArea hit = AppBarRules::RemapHitTest(RawHitTest(pos), false, childAt(pos) != nullptr, m_s.Edge,
        m_s.HorzSizeInc, m_s.VertSizeInc, pos,
        rect().adjusted(kSizeBorder, kSizeBorder, -kSizeBorder, -kSizeBorder));
    if (hit == HitArea::Top || hit == HitArea::Bottom)
        setCursor(Qt::SizeVerCursor);
    else if (hit == HitArea::Left || hit == HitArea::Right)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void TAppBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release ends the loop and applies its result.
    if (event->button() == Qt::LeftButton && InSizeMove()) {
        ExitSizeMove();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TAppBar::enterEvent(QEnterEvent* event)
{
    // The pointer on the strip of a hidden bar brings it back.
    if (m_s.AutoHide && !m_shown)
        ShowAutoHideBar();
    QWidget::enterEvent(event);
}

void TAppBar::changeEvent(QEvent* event)
{
    // Losing activation lets an auto-hidden bar go away at once; skipped during teardown.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_destroying)
        HideAutoHideBar();
    QWidget::changeEvent(event);
}
