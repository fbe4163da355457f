// The tool window's frame (docked and floating), its painting, its floating window and the rules
// for when that window shows.
#include "controls/toolbars/TBDock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QWindow>
#include <qdrawutil.h>

#include "controls/toolbars/TBCmn.h"
#include "framework/widgets/ColorsQt.h"

namespace {

// Every tool window of the process, for the hooks (they act on the floating ones).
QList<TCustomToolWindow*>& allBars()
{
    // A function-local static exists before the first bar registers in initToolWindow. Each bar
    // removes itself in finishToolWindow.
    static QList<TCustomToolWindow*> bars;
    return bars;
}

void toolWindowHook(const THookMessage& message)
{
    // Iterates over a copy and re-checks membership for each bar. A bar removed from the list
    // during an earlier call in the loop is therefore skipped rather than used.
    const QList<TCustomToolWindow*> bars = allBars();
    for (TCustomToolWindow* bar : bars) {
        if (!allBars().contains(bar) || !bar->Floating())
            continue;
        // An activation change refreshes every floating bar, whatever window the message names.
        if (message.code == hpSendActivateApp) {
            bar->UpdateFloatingVisibility();
            continue;
        }
        const TFloatingWindowParent* host = bar->FloatingParent();
        // Messages about the bar's own floating window, or about a bar with no floating window,
        // are ignored.
        if (message.window == host || !host)
            continue;
        // A position change of the form that owns the floating window refreshes the bar. Bars on
        // top of all forms skip this refresh.
        if (message.code == hpSendWindowPosChanged && message.window == host->ParentForm()
            && bar->FloatingMode() != fmOnTopOfAllForms)
            bar->UpdateFloatingVisibility();
    }
}

quint32 nextFloatingNumber()
{
    // Counts up from 1 for the process. The object name shows the count as 8 hex digits, so 26
    // gives "0000001a".
    static quint32 number = 0;
    return ++number;
}

} // namespace

int TToolWindowMetrics::CaptionHeight()
{
    return GetSmallCaptionHeight();
}

// ---- TFloatingWindowParent ----

TFloatingWindowParent::TFloatingWindowParent(QWidget* form, TToolWindowFloatingMode mode)
    : QWidget(form, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_form(form)
{
    setObjectName(
        QStringLiteral("TBFloatingWindowParent_%1").arg(nextFloatingNumber(), 8, 16, QLatin1Char('0')));
    // Together with NoFocus and the window flags, showing the floating window never takes
    // activation or focus from the form.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Set before the native window exists, so the window manager sees it with the first map.
    setWindowFlag(Qt::WindowStaysOnTopHint, mode == fmOnTopOfAllForms);
}

void TFloatingWindowParent::SetShouldShow(bool value)
{
    // Records the wanted state next to the actual visibility, then applies it.
    m_shouldShow = value;
    setVisible(value);
}

void TFloatingWindowParent::keyPressEvent(QKeyEvent* event)
{
    // Escape with no modifier returns activation and focus to the form. Escape with any modifier
    // goes to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_form) {
        m_form->activateWindow();
        m_form->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFloatingWindowParent::closeEvent(QCloseEvent* event)
{
    // A close request on the floating window is refused and forwarded to the form, so the window
    // outlives the request.
    event->ignore();
    if (m_form)
        m_form->close();
}

// ---- TCustomToolWindow: frame ----

bool TCustomToolWindow::Floating() const
{
    // A bar that owns a floating window but sits on a dock is not floating. Only a bar parented to
    // that window is.
    return m_floatingParent && parentWidget() == m_floatingParent.data();
}

void TCustomToolWindow::initToolWindow()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Registration here and removal in finishToolWindow keep allBars() listing exactly the live
    // bars, which the hook loop relies on.
    allBars().append(this);
    InstallHookProc(
        toolWindowHook, THookProcCodes(hpSendActivateApp) | hpSendWindowPosChanged | hpSendWindowDestroyed);
    // Only the frame: the derived bar is not constructed yet, so nothing is arranged here.
    setContentsMargins(NCMargins(m_dockedTo ? m_dockedTo->DockType() : TDockType::dtNotDocked));
}

void TCustomToolWindow::finishToolWindow()
{
    // A bar destroyed in the middle of a drag or resize ends it first. This releases the keyboard
    // grab, the override cursor and the outline window.
    if (m_mouse == Mouse::Dragging || m_mouse == Mouse::Resizing)
        endDrag();
    allBars().removeAll(this);
    UninstallHookProc(toolWindowHook);
    // Deferred, so the window is not destroyed while this bar's destruction is still running.
    if (m_floatingParent)
        m_floatingParent->deleteLater();
}

int TCustomToolWindow::floatingFrame() const
{
    // A bar that resizes from its edges has the sizing frame.
    return TToolWindowMetrics::SizingFrame;
}

int TCustomToolWindow::captionHeight() const
{
    return m_showCaption ? TToolWindowMetrics::CaptionHeight() : 0;
}

QMargins TCustomToolWindow::NCMargins(TDockType dockType) const
{
    // Floating margins put the frame on all four sides plus the caption on top. For example, frame
    // 3 and caption 15 give left 3, top 18, right 3, bottom 3.
    if (dockType == TDockType::dtNotDocked) {
        const int f = floatingFrame();
        return { f, f + captionHeight(), f, f };
    }
    const int b = TToolWindowMetrics::DockedBorder;
    int handle = 0;
    const TDock* dock = m_dockedTo;
    // The handle space is reserved only when there is no dock or the dock allows dragging. A
    // docked close button takes precedence over the handle style, and dhNone without a close
    // button reserves nothing.
    if (!dock || dock->AllowDrag()) {
        if (m_closeButtonWhenDocked)
            handle = TToolWindowMetrics::HandleWithClose;
        else if (m_dragHandleStyle == dhDouble)
            handle = TToolWindowMetrics::HandleDouble;
        else if (m_dragHandleStyle == dhSingle)
            handle = TToolWindowMetrics::HandleSingle;
    }
    // The handle sits along the top of a bar on a vertical dock and along the left of a bar on a
    // horizontal one.
    if (dockType == TDockType::dtVertical)
        return { b, b + handle, b, b };
    return { b + handle, b, b, b };
}

void TCustomToolWindow::recalcNC()
{
    const TDockType type = m_dockedTo ? m_dockedTo->DockType() : TDockType::dtNotDocked;
    const QMargins margins = NCMargins(type);
    // Re-arranges only when the margins actually change, because Arrange may resize the bar. A
    // repaint happens every time.
    if (margins != contentsMargins()) {
        setContentsMargins(margins);
        Arrange();
    }
    update();
}

void TCustomToolWindow::Arrange()
{
    // While locked or unparented, the arrange is skipped and m_arrangePending records that one is
    // owed.
    if (m_arrangeLock > 0 || !parentWidget()) {
        m_arrangePending = true;
        return;
    }
    m_arrangePending = false;
    QSize client = ArrangeControls(true, m_dockedTo);
    const QMargins m = contentsMargins();
    if (m_dockedTo) {
        const bool vertical = m_dockedTo->DockType() == TDockType::dtVertical;
        const int row = m_dockedTo->RowThickness().value(m_dockRow, 0);
        // On a dock, the bar is at least as thick as its row. For example, a horizontal row of 26
        // stretches a client height of 22 to 26. A full-size bar also spans the dock's client
        // length minus its own margins.
        if (vertical) {
            client.setWidth(std::max(client.width(), row));
            if (m_fullSize)
                client.setHeight(m_dockedTo->ClientLength() - m.top() - m.bottom());
        } else {
            client.setHeight(std::max(client.height(), row));
            if (m_fullSize)
                client.setWidth(m_dockedTo->ClientLength() - m.left() - m.right());
        }
    }
    const QSize total = client.grownBy(m);
    if (total != size())
        resize(total);
    // A hidden bar gets its resize event only when shown: its window follows at once.
    if (Floating())
        m_floatingParent->resize(total);
}

QRect TCustomToolWindow::CloseButtonRect() const
{
    // An empty rect means no button, and hit tests and painting treat it that way. Docked, a
    // button exists only when enabled and the dock allows dragging.
    if (Floating()) {
        TFloatingFrame f;
        f.size = size();
        f.frame = floatingFrame();
        f.caption = captionHeight();
        f.closeButton = m_closeButton;
        return FloatingCloseButtonRect(f);
    }
    if (!m_dockedTo || !m_closeButtonWhenDocked || !m_dockedTo->AllowDrag())
        return {};
    const int s = TToolWindowMetrics::DockedCloseButton;
    // On a vertical dock the button sits at the top right, 11 pixels in from the right edge. On a
    // horizontal dock it sits at x 5, y 4.
    if (m_dockedTo->DockType() == TDockType::dtVertical)
        return { width() - 2 - 9, 2 + 3, s, s };
    return { 2 + 3, 2 + 2, s, s };
}

void TCustomToolWindow::SetFloatingPosition(QPoint value)
{
    m_floatingPosition = value;
    // A docked bar only stores the position, so nothing moves.
    if (Floating())
        m_floatingParent->move(value);
}

void TCustomToolWindow::MoveOnScreen(bool onlyIfFullyOffscreen)
{
    if (!Floating())
        return;
    QRect r(m_floatingPosition, size());
    const QRect area = GetRectOfMonitorContaining(r, true);
    // With onlyIfFullyOffscreen, a window that still overlaps the work area stays where it is. An
    // empty area also leaves it alone.
    if (area.isEmpty() || (onlyIfFullyOffscreen && r.intersects(area)))
        return;
    // Right and bottom are clamped before left and top, so an oversized window keeps its top-left
    // corner visible. For example, with an area of 0..1023 and width 1200 at x 100, moveRight sets
    // left to -176, and moveLeft then sets it to 0.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    SetFloatingPosition(r.topLeft());
}

// ---- Visibility ----

void TCustomToolWindow::UpdateFloatingVisibility()
{
    if (!Floating())
        return;
    TFloatingVisibilityInput in;
    in.barShowing = !isHidden();
    // While the bar changes parent, it is reported as hidden by a dock change, so the decision
    // does not react to the transient hide.
    in.hiddenByDockChange = m_changingParent > 0;
    in.onTopOfAllForms = m_floatingMode == fmOnTopOfAllForms;
    const QWidget* form = m_floatingParent->ParentForm();
    in.formVisible = form && form->isVisible();
    in.formMinimized = form && form->isMinimized();
    in.appMinimized = false; // a program minimises its forms, each one is seen above
    in.hideWhenInactive = m_hideWhenInactive;
    in.appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The caption dims only for bars that stay shown while the program is inactive. The bar
    // repaints only when the dimmed state changes.
    const bool dimmed = !m_hideWhenInactive && !in.appActive;
    if (dimmed != m_captionDimmed) {
        m_captionDimmed = dimmed;
        update();
    }
    m_floatingParent->SetShouldShow(FloatingBarShouldShow(in));
}

// ---- Properties ----

void TCustomToolWindow::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    update();
}

void TCustomToolWindow::SetCaption(const QString& value)
{
    m_caption = value;
    setWindowTitle(value);
    update();
}

void TCustomToolWindow::SetCloseButton(bool value)
{
    m_closeButton = value;
    update();
}

void TCustomToolWindow::SetCloseButtonWhenDocked(bool value)
{
    if (m_closeButtonWhenDocked == value)
        return;
    m_closeButtonWhenDocked = value;
    recalcNC();
}

void TCustomToolWindow::SetDragHandleStyle(TDragHandleStyle value)
{
    if (m_dragHandleStyle == value)
        return;
    m_dragHandleStyle = value;
    recalcNC();
}

void TCustomToolWindow::SetFloatingMode(TToolWindowFloatingMode value)
{
    if (m_floatingMode == value)
        return;
    m_floatingMode = value;
    // A docked bar only records the mode.
    if (!Floating())
        return;
    // The stacking of a mapped window is not changed reliably by every window manager: the bar
    // moves into a new floating window made with the new mode.
    QPointer<TFloatingWindowParent> old = m_floatingParent.data();
    // The new window is made for the same form and given the old geometry before the bar moves
    // into it, so the bar is never without a parent.
    m_floatingParent = new TFloatingWindowParent(old->ParentForm(), value);
    m_floatingParent->setGeometry(old->geometry());
    const bool wasHidden = isHidden();
    // While raised, m_changingParent suppresses OnMove in moveEvent and marks the visibility input
    // as a dock change.
    ++m_changingParent;
    QWidget::setParent(m_floatingParent);
    move(0, 0);
    // Reparenting a widget hides it, so the bar is shown again only if it was shown before.
    if (!wasHidden)
        show();
    --m_changingParent;
    // The old window is hidden and deleted only after the bar has left it, so its deletion does
    // not take the bar along.
    old->hide();
    old->deleteLater();
    UpdateFloatingVisibility();
}

void TCustomToolWindow::SetHideWhenInactive(bool value)
{
    m_hideWhenInactive = value;
    UpdateFloatingVisibility();
}

void TCustomToolWindow::SetShowCaption(bool value)
{
    if (m_showCaption == value)
        return;
    m_showCaption = value;
    recalcNC();
}

void TCustomToolWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The dock draws its background with this bar passed in, so a move repaints the bar.
    if (m_dockedTo && m_dockedTo->UsingBackground())
        update();
    if (m_changingParent == 0)
        emit OnMove();
}

// ---- Painting ----

void TCustomToolWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (Floating())
        paintFloating(p);
    else
        paintDocked(p);
}

void TCustomToolWindow::paintDocked(QPainter& p)
{
    const QPalette& pal = palette();
    const QColor face = ColorsQt::toQColor(clBtnFace, pal);
    p.fillRect(rect(), face);
    // The background fills only inside the 2-pixel border drawn next.
    if (m_dockedTo && m_dockedTo->UsingBackground() && m_dockedTo->BackgroundOnToolbars())
        m_dockedTo->DrawBackground(p, this, rect().adjusted(2, 2, -2, -2));
    if (m_borderStyle == bsSingle)
        qDrawWinPanel(&p, rect(), pal, false);
    else
        qDrawPlainRect(&p, rect(), face, 2);
    if (!m_dockedTo || !m_dockedTo->AllowDrag() || m_dragHandleStyle == dhNone)
        return;
    // The grips: 3 pixels wide each, a raised inner edge, across the bar.
    const bool vertical = m_dockedTo->DockType() == TDockType::dtVertical;
    const bool withClose = m_closeButtonWhenDocked;
    const int count = m_dragHandleStyle == dhDouble ? 2 : 1;
    // The first grip starts at offset 4 (5 with a close button) for double grips, and at 3 (7 with
    // a close button) for a single grip. The loop advances each further grip by 3.
    int at = m_dragHandleStyle == dhDouble ? (withClose ? 5 : 4) : (withClose ? 7 : 3);
    const int extent = (vertical ? width() : height()) - 2;
    // Grips run across the bar's thickness less 2. With a docked close button, horizontal grips
    // start below the button, and vertical grips stop short of it.
    const int from = withClose && !vertical ? 2 + 2 + TToolWindowMetrics::DockedCloseButton : 2;
    const int to = withClose && vertical ? extent - TToolWindowMetrics::DockedCloseButton - 2 : extent;
    const QColor highlight = ColorsQt::toQColor(clBtnHighlight, pal);
    for (int i = 0; i < count; ++i, at += 3) {
        const QRect grip = vertical ? QRect(from, at, to - from, 3) : QRect(at, from, 3, to - from);
        qDrawShadePanel(&p, grip, pal, false, 1);
        // Adds one highlight pixel at the far corner of each grip.
        p.fillRect(vertical ? QRect(grip.right(), grip.top(), 1, 1) : QRect(grip.left(), grip.bottom(), 1, 1),
            highlight);
    }
    const QRect close = CloseButtonRect();
    if (!close.isEmpty()) {
        qDrawWinButton(&p, close, pal, m_closePressed);
        p.setPen(ColorsQt::toQColor(clBtnText, pal));
        // The X is inset 3 pixels on the top and left and 4 on the bottom and right. It shifts by
        // one pixel while the button is pressed.
        const QRect x
            = close.adjusted(3, 3, -4, -4).translated(m_closePressed ? 1 : 0, m_closePressed ? 1 : 0);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
}

void TCustomToolWindow::paintFloating(QPainter& p)
{
    const QPalette& pal = palette();
    p.fillRect(rect(), ColorsQt::toQColor(clBtnFace, pal));
    qDrawWinPanel(&p, rect(), pal, false);
    const int f = floatingFrame();
    const int c = captionHeight();
    if (c <= 0)
        return;
    // The caption band sits inside the frame and is one row shorter than the caption height. That
    // last row is painted in the face colour as a separating line.
    const QRect caption(f, f, width() - 2 * f, c - 1);
    const QPalette::ColorGroup group = m_captionDimmed ? QPalette::Inactive : QPalette::Active;
    QLinearGradient gradient(caption.topLeft(), caption.topRight());
    gradient.setColorAt(0, pal.color(group, QPalette::Highlight));
    gradient.setColorAt(1, pal.color(group, QPalette::Highlight).lighter(150));
    p.fillRect(caption, gradient);
    // The line under the caption.
    p.fillRect(QRect(f, f + c - 1, width() - 2 * f, 1), ColorsQt::toQColor(clBtnFace, pal));
    const QRect close = CloseButtonRect();
    // The text keeps 2 pixels at each end. The right end leaves room for the close button's width
    // plus 2 when there is one.
    QRect text = caption.adjusted(2, 0, -(close.isEmpty() ? 2 : close.width() + 2), 0);
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(pal.color(group, QPalette::HighlightedText));
    p.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft, ShortenCaption(m_caption, QFontMetrics(font), text.width()));
    if (!close.isEmpty()) {
        const QRect button = close.adjusted(1, 1, -1, -2);
        qDrawWinButton(&p, button, pal, m_closePressed);
        p.setPen(ColorsQt::toQColor(clBtnText, pal));
        const QRect x
            = button.adjusted(3, 3, -4, -4).translated(m_closePressed ? 1 : 0, m_closePressed ? 1 : 0);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
}

QString ShortenCaption(const QString& caption, const QFontMetrics& metrics, int width)
{
    // A caption of 4 characters or fewer is returned whole, even when it is too wide.
    if (metrics.horizontalAdvance(caption) <= width || caption.size() <= 4)
        return caption;
    const QString dots = QStringLiteral("...");
    // Characters are removed before the dots until it fits, never fewer than 4 left.
    for (qsizetype keep = caption.size() - 1; keep > 4; --keep) {
        const QString candidate = caption.left(keep) + dots;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // When no candidate of 5 or more characters fits, the first 4 characters plus dots are
    // returned, even if wider than width.
    return caption.left(4) + dots;
}
