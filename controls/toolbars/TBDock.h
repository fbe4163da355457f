#pragma once

#include <memory>

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "toolkit/tbarrange/TBDockArrange.h"
#include "toolkit/tbarrange/TBDragController.h"
#include "framework/Colors.h"

class QFontMetrics;
class QMenu;
class QMouseEvent;
class TCustomToolWindow;

// The dock and the base of the bars it holds.
//
// IMPLEMENTATION NOTES
// TDock is a plain widget that a form puts into its own layout on the edge given by Position (the
// dock never places itself). It keeps BarList (every bar docked here or remembering it as its last
// dock) and VisibleBarList (the bars shown on it), runs the arrangement of TBDockArrange.h and
// applies it: bars get their bounds and the dock fixes its own thickness (height of a horizontal
// dock, width of a vertical one). A resize along the dock re-arranges through a queued call, never
// from inside the resize event. Bound lines are the contents margins (one pixel per line) and are
// painted by the dock.

enum TDockPosition {
    dpTop,
    dpBottom,
    dpLeft,
    dpRight,
};

enum TDockBoundLine {
    blTop = 0x1,
    blBottom = 0x2,
    blLeft = 0x4,
    blRight = 0x8,
};
Q_DECLARE_FLAGS(TDockBoundLines, TDockBoundLine)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDockBoundLines)

// The dock type of a position (horizontal for top and bottom, vertical for left and right).
TDockType DockTypeOf(TDockPosition position);

// A plain QWidget: Qt's toolbar areas belong to QMainWindow and lay out QToolBars by Qt's rules;
// a dock is any widget of a form, and it arranges its bars in rows by its own (TBDockArrange).
class TDock : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDock)
    Q_PROPERTY(bool AllowDrag READ AllowDrag WRITE SetAllowDrag)
    Q_PROPERTY(bool BackgroundOnToolbars READ BackgroundOnToolbars WRITE SetBackgroundOnToolbars)
    Q_PROPERTY(bool BackgroundTransparent READ BackgroundTransparent WRITE SetBackgroundTransparent)
    Q_PROPERTY(bool FixAlign READ FixAlign WRITE SetFixAlign)
    Q_PROPERTY(bool LimitToOneRow READ LimitToOneRow WRITE SetLimitToOneRow)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)

public:
    // Refuses (EInvalidOperation) a parent that is a tool window or a dock, or lies inside one.
    explicit TDock(QWidget* parent = nullptr, TDockPosition position = dpTop);
    ~TDock() override;

    // Re-parents the dock, with the same refusal as the constructor. Use this, not
    // QWidget::setParent, to move a dock.
    void setParent(QWidget* parent);
    // Throws EInvalidOperation when parent may not hold a dock.
    static void CheckParent(const QWidget* parent);

    // The form has been built: arranges the bars for the first time (the toolkit's Loaded). Until
    // then the dock only records arrangement requests; showing the dock also ends the loading.
    void Loaded();
    bool IsLoading() const { return m_loading; }

    // ---- Properties ----
    bool AllowDrag() const { return m_allowDrag; }
    void SetAllowDrag(bool value);
    const QPixmap& Background() const { return m_background; }
    void SetBackground(const QPixmap& value);
    bool BackgroundOnToolbars() const { return m_backgroundOnToolbars; }
    void SetBackgroundOnToolbars(bool value);
    bool BackgroundTransparent() const { return m_backgroundTransparent; }
    void SetBackgroundTransparent(bool value);
    TDockBoundLines BoundLines() const { return m_boundLines; }
    void SetBoundLines(TDockBoundLines value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    bool FixAlign() const { return m_fixAlign; }
    void SetFixAlign(bool value);
    bool LimitToOneRow() const { return m_limitToOneRow; }
    void SetLimitToOneRow(bool value);
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    TDockPosition Position() const { return m_position; }
    // Throws EInvalidOperation when the value changes while the dock has child widgets.
    void SetPosition(int value);
    TDockType DockType() const { return DockTypeOf(m_position); }
    QString Version() const;
    void SetVersion(const QString&) { }

    // ---- Arrangement ----
    // Arranges the bars now (or when the lock is released). clipPositions stores the packed
    // positions back into the bars' DockPos, as a drop does.
    void ArrangeBars(bool clipPositions = false);
    void LockArrange() { ++m_arrangeLock; }
    // The call that brings the lock back to 0 arranges once if an arrangement was asked meanwhile.
    void UnlockArrange();
    int ArrangeCount() const { return m_arrangeCount; }
    const QList<int>& RowThickness() const { return m_rowThickness; }
    // Client size along the dock and across it (window size less the bound lines).
    int ClientLength() const;

    // ---- Bars (for the tool windows) ----
    const QList<TCustomToolWindow*>& BarList() const { return m_barList; }
    const QList<TCustomToolWindow*>& VisibleBarList() const { return m_visibleBarList; }
    // Adds bar to BarList or removes it from both lists; then updates the visible list.
    void InsertRemoveBar(TCustomToolWindow* bar, bool inserting);
    // Puts bar into VisibleBarList when it counts here (docked here and not hidden) unless
    // forceRemove; a change of membership re-arranges and emits OnInsertRemoveBar.
    void UpdateVisibleBarList(TCustomToolWindow* bar, bool forceRemove = false);
    // Whether bar is docked here and shown.
    bool BarCounts(const TCustomToolWindow* bar) const;
    // Row under a point across the rows (client pixels) and whether a new row goes there.
    TDockRowAtPoint GetRowOf(int pos) const;
    // Moves every bar of row and below one row down.
    void InsertRowBefore(int row);
    // Number of bars in row other than notThis.
    int GetNumberOfToolbarsOnRow(int row, const TCustomToolWindow* notThis) const;

    // ---- Background shared with the bars ----
    // Whether there is a tile to paint (on bars only with BackgroundOnToolbars).
    bool UsingBackground() const { return !m_background.isNull(); }
    // Tiles the background over rect of target (target's coordinates); the pattern is anchored at
    // the top-left corner of the window, so the dock and its bars show one seamless tile.
    void DrawBackground(QPainter& painter, const QWidget* target, const QRect& rect);

signals:
    void OnInsertRemoveBar(bool inserting, TCustomToolWindow* bar);
    // Asked by a drag before it docks bar here; a receiver that clears accept makes the drag try
    // the next dock. The answer is read when the emission returns, so receivers connect directly
    // (the default in the GUI thread); a queued connection could not answer.
    void OnRequestDock(TCustomToolWindow* bar, bool& accept);
    // The dock's size changed (after the bars were arranged for it).
    void OnResize();
    void OnMouseDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseUp(QMouseEvent* event);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TCustomToolWindow;
    void applyThickness(int thickness);
    void applyBoundLines();
    void repaintWithBars();
    const QPixmap& backgroundTile();
    void forgetBar(TCustomToolWindow* bar);
    void scheduleArrange(bool fromResize);
    void announceBar(TCustomToolWindow* bar);

    TDockPosition m_position = dpTop;
    bool m_allowDrag = true;
    bool m_backgroundOnToolbars = true;
    bool m_backgroundTransparent = false;
    bool m_fixAlign = false;
    bool m_limitToOneRow = false;
    bool m_loading = true;
    TDockBoundLines m_boundLines;
    TColor m_color = clBtnFace;
    QPixmap m_background;
    QPixmap m_transparentTile;
    QPointer<QMenu> m_popupMenu;

    QList<TCustomToolWindow*> m_barList;
    QList<TCustomToolWindow*> m_visibleBarList;
    QList<int> m_rowThickness;
    int m_arrangeLock = 0;
    bool m_arrangePending = false;
    bool m_clipPending = false;
    bool m_arrangeQueued = false;
    bool m_resizeQueued = false;
    bool m_arrangeForced = false;
    int m_arrangeCount = 0;
    int m_lastLength = -1;
};

enum TDragHandleStyle {
    dhDouble,
    dhNone,
    dhSingle,
};

enum TToolWindowFloatingMode {
    fmOnTopOfParentForm, // stays above its form and goes with it (transient for the form)
    fmOnTopOfAllForms, // stays above every window
};

enum TBorderStyle {
    bsNone,
    bsSingle,
};

// Positions of docks that accept a bar.
enum TDockableToFlag {
    dtTop = 0x1,
    dtBottom = 0x2,
    dtLeft = 0x4,
    dtRight = 0x8,
};
Q_DECLARE_FLAGS(TDockableTo, TDockableToFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDockableTo)

// Sizes of a tool window's frame, fixed so that tests can pin them.
struct TToolWindowMetrics {
    static constexpr int DockedBorder = 2; // on every side of a docked bar
    static constexpr int HandleDouble = 9;
    static constexpr int HandleSingle = 6;
    static constexpr int HandleWithClose = 14; // any style with CloseButtonWhenDocked
    static constexpr int DockedCloseButton = 11; // the square close button on the handle
    static constexpr int SizingFrame = 4; // floating frame of a resizable bar
    static constexpr int FixedFrame = 3; // floating frame of a bar of fixed size
    // Floating caption height: the small caption of the application font.
    static int CaptionHeight();
};

// The floating caption shortened with "..." to fit width, keeping at least 4 characters.
QString ShortenCaption(const QString& caption, const QFontMetrics& metrics, int width);

class TFloatingWindowParent;

// A guarded pointer that never downcasts an object being destroyed: once its destructor has reached
// QWidget's (when destroyed() is emitted and its children are deleted) it is no longer a T, and
// QPointer<T>'s static_cast of it would be undefined. It yields nullptr then, as for one gone.
template <class T> class TLiveGuard {
public:
    TLiveGuard() = default;
    TLiveGuard(T* object)
        : m_object(object)
    {
    }
    TLiveGuard& operator=(T* object)
    {
        m_object = object;
        return *this;
    }
    T* data() const { return qobject_cast<T*>(m_object.data()); }
    operator T*() const { return data(); }
    T* operator->() const { return data(); }

private:
    QPointer<QObject> m_object;
};
class OutlineWindow;
class DragController;
enum class TResizeEdge;

// The base of every dockable bar (the toolbar derives from it). It carries the bar's place on a
// dock, the operations the dock calls while arranging, the docked frame with its drag handle and
// close button, floating in a TFloatingWindowParent, and the drag and resize state machine.
//
// IMPLEMENTATION NOTES
// The frame ("non-client area") is the widget's contents margins, docked and floating alike; the
// derived bar lays out its controls inside contentsRect(). A floating bar fills its
// TFloatingWindowParent, a frameless tool window of the form, and draws its own caption and frame,
// so a press on the caption starts our drag. The drag runs in the mouse handlers (no nested event
// loop): the implicit pointer grab keeps the moves coming, the keyboard is grabbed for Ctrl and
// Escape, a watch on the application cancels the drag when another window takes the pointer, and
// DragController (TBDragController.h) makes every decision. The outline is a separate input-
// transparent window whose mask is the ring. A bar created on a dock is listed there at once
// and joins the dock's visible bars (OnInsertRemoveBar, arrangement) from the event loop, once the
// derived class is constructed. Receivers may delete the bar: it holds a QPointer to itself across
// every signal it emits.
// A plain QWidget: QToolBar and QDockWidget dock only into QMainWindow's areas and float in Qt's
// own frame; a bar here docks into a TDock and floats in a TFloatingWindowParent, dragged by our rules.
class TCustomToolWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomToolWindow)
    Q_PROPERTY(int DockRow READ DockRow WRITE SetDockRow)
    Q_PROPERTY(int DockPos READ DockPos WRITE SetDockPos)
    Q_PROPERTY(bool FullSize READ FullSize WRITE SetFullSize)
    Q_PROPERTY(bool UseLastDock READ UseLastDock WRITE SetUseLastDock)
    Q_PROPERTY(TDock* DockedTo READ DockedTo WRITE SetDockedTo)
    Q_PROPERTY(bool ActivateParent READ ActivateParent WRITE SetActivateParent)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool CloseButton READ CloseButton WRITE SetCloseButton)
    Q_PROPERTY(bool CloseButtonWhenDocked READ CloseButtonWhenDocked WRITE SetCloseButtonWhenDocked)
    Q_PROPERTY(int DragHandleStyle READ DragHandleStyle WRITE SetDragHandleStyleInt)
    Q_PROPERTY(bool HideWhenInactive READ HideWhenInactive WRITE SetHideWhenInactive)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)

public:
    // parent: a dock (the bar is docked there) or a form; anything else is refused
    // (EInvalidOperation).
    explicit TCustomToolWindow(QWidget* parent = nullptr);
    ~TCustomToolWindow() override;

    // ---- What the dock asks of a bar ----
    // Size across a row that the bar needs on a dock of this type (at least 8 for a toolbar).
    virtual int GetMaxControlSize(TDockType dockType) const = 0;
    // Smallest client width and height.
    virtual QSize GetMinimumSize() const = 0;
    // Lays out the children for target (nullptr: floating), moving them only when move is set,
    // and returns the client size. Moved children go inside contentsRect().
    virtual QSize ArrangeControls(bool move, TDock* target) = 0;

    // ---- Place on a dock ----
    int DockRow() const { return m_dockRow; }
    void SetDockRow(int value); // re-arranges the dock when docked
    int DockPos() const { return m_dockPos; }
    void SetDockPos(int value); // re-arranges the dock when docked
    bool FullSize() const { return m_fullSize; }
    void SetFullSize(bool value);
    TDock* DockedTo() const { return m_dockedTo; }
    bool Docked() const { return m_dockedTo != nullptr; }
    // Whether the bar is in its floating window.
    bool Floating() const;
    // Docks onto dock, or with nullptr floats the bar on its form. The property DockedTo is this
    // reference, so stored settings keep the dock's name, and a floating bar stores nothing: the
    // dock stored before comes back at the next start. The change runs in a fixed
    // order: OnDockChanging, OnDockChangingEx, OnRecreating, OnDockChangingHidden, OnMove,
    // OnRecreated, OnDockChanged. Throws EInvalidOperation "Control '%s' has no parent window" when
    // floating needs a form and the bar has none.
    void SetDockedTo(TDock* dock);
    TDock* LastDock() const { return m_lastDock; }
    // While UseLastDock is set and the bar is docked, the last dock is always the current one.
    void SetLastDock(TDock* dock);
    bool UseLastDock() const { return m_useLastDock; }
    void SetUseLastDock(bool value); // False clears LastDock
    TDock* DefaultDock() const { return m_defaultDock; }
    void SetDefaultDock(TDock* dock) { m_defaultDock = dock; }
    TDockableTo DockableTo() const { return m_dockableTo; }
    void SetDockableTo(TDockableTo value) { m_dockableTo = value; }
    TToolWindowDockMode DockMode() const { return m_dockMode; }
    void SetDockMode(TToolWindowDockMode value) { m_dockMode = value; }
    // Further forms whose docks accept this bar in a drag (after the bar's own form).
    QList<QPointer<QWidget>>& ExtraDockForms() { return m_extraDockForms; }
    QString Version() const;
    void SetVersion(const QString&) { }

    // ---- Appearance ----
    bool ActivateParent() const { return m_activateParent; }
    void SetActivateParent(bool value) { m_activateParent = value; }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    bool CloseButton() const { return m_closeButton; }
    void SetCloseButton(bool value);
    bool CloseButtonWhenDocked() const { return m_closeButtonWhenDocked; }
    void SetCloseButtonWhenDocked(bool value);
    TDragHandleStyle DragHandleStyle() const { return m_dragHandleStyle; }
    void SetDragHandleStyle(TDragHandleStyle value);
    void SetDragHandleStyleInt(int value) { SetDragHandleStyle(TDragHandleStyle(value)); }
    TToolWindowFloatingMode FloatingMode() const { return m_floatingMode; }
    void SetFloatingMode(TToolWindowFloatingMode value);
    bool HideWhenInactive() const { return m_hideWhenInactive; }
    void SetHideWhenInactive(bool value);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool value);
    // The stored Visible: the bar's own flag, not whether its form shows now.
    bool Visible() const { return !isHidden(); }

    // ---- Floating ----
    TFloatingWindowParent* FloatingParent() const { return m_floatingParent; }
    // Screen top-left of the floating window.
    QPoint FloatingPosition() const { return m_floatingPosition; }
    void SetFloatingPosition(QPoint value);
    // Pulls a floating bar into the work area of the monitor nearest to it (right and bottom first).
    void MoveOnScreen(bool onlyIfFullyOffscreen);
    // The frame around the client: docked on a dock of dockType, or floating (dtNotDocked).
    QMargins NCMargins(TDockType dockType) const;
    // Lays the controls out again and sizes the bar to them (with the frame).
    void Arrange();
    // The close button's rectangle in the bar (empty when there is none).
    QRect CloseButtonRect() const;
    // Re-evaluates whether a floating bar's window shows (form shown, minimised, application
    // active, FloatingMode); called by the hooks.
    void UpdateFloatingVisibility();
    // Whether the floating caption is drawn inactive.
    bool CaptionDimmed() const { return m_captionDimmed; }
    // Whether a drag or resize is running.
    bool Dragging() const;
    const DragController* Drag() const { return m_drag.get(); }

    // Applies bounds given by the dock's arrangement; the bar does not treat them as its own
    // change of size (BoundsSetByDock is true meanwhile).
    void SetBoundsByDock(const QRect& bounds);
    bool BoundsSetByDock() const { return m_boundsByDock > 0; }

signals:
    void OnVisibleChanged();
    // The close button was released over itself; OnCloseQuery came first and allowed it.
    void OnClose();
    // Asked before the close button hides the bar; a receiver that clears canClose keeps it. The
    // answer is read when the emission returns, so receivers connect directly (the default in the
    // GUI thread); a queued connection could not answer.
    void OnCloseQuery(bool& canClose);
    void OnDockChanging();
    void OnDockChangingEx(TDock* dockingTo);
    void OnRecreating();
    void OnDockChangingHidden(TDock* dockingTo);
    void OnMove();
    void OnRecreated();
    void OnDockChanged();
    void OnResize();

protected:
    // Steps for the derived bar, empty here.
    virtual void ResizeBegin(TResizeEdge) { }
    // May adjust the outline rectangle (screen coordinates) while a floating bar is resized.
    virtual void ResizeTrack(QRect&, TResizeEdge) { }
    virtual void ResizeEnd(bool /*accepted*/) { }
    // Whether a floating bar resizes from its corners too (the toolbar: only from its edges).
    bool m_resizeEightWay = true;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class TDock;
    friend class TFloatingWindowParent;
    enum class Mouse {
        Idle,
        Dragging,
        Resizing,
        Closing,
    };
    void initToolWindow();
    void finishToolWindow();
    void changeParent(QWidget* parent);
    QWidget* hostForm() const;
    void recalcNC();
    void paintDocked(QPainter& p);
    void paintFloating(QPainter& p);
    int floatingFrame() const;
    int captionHeight() const;
    void startDrag(QPoint grab, QPoint global, bool ctrl);
    // The bar holds the pointer while a drag or resize runs; losing it cancels them.
    void watchCapture();
    void captureLost();
    void updateDrag();
    void endDrag();
    void applyDrop();
    void startResize(TResizeEdge edge, QPoint global);
    void trackResize(QPoint global);
    void endResize(bool accepted);
    void finishClose(bool over);
    void floatOrDockBack();
    QList<TDock*> candidateDocks() const;

    QPointer<TDock> m_dockedTo;
    QPointer<TDock> m_lastDock;
    QPointer<TDock> m_defaultDock;
    TLiveGuard<TFloatingWindowParent> m_floatingParent;
    QList<QPointer<QWidget>> m_extraDockForms;
    int m_dockRow = 0;
    int m_dockPos = -1;
    bool m_fullSize = false;
    bool m_useLastDock = true;
    bool m_announcePending = false; // created on a dock, not yet reported to it
    int m_boundsByDock = 0;
    int m_changingParent = 0; // visibility and OnMove suspended
    int m_arrangeLock = 0;
    bool m_arrangePending = false;
    TDockType m_lastDockType = TDockType::dtNotDocked;

    bool m_activateParent = true;
    TBorderStyle m_borderStyle = bsSingle;
    QString m_caption;
    bool m_closeButton = true;
    bool m_closeButtonWhenDocked = false;
    TDragHandleStyle m_dragHandleStyle = dhDouble;
    TToolWindowFloatingMode m_floatingMode = fmOnTopOfParentForm;
    bool m_hideWhenInactive = true;
    bool m_showCaption = true;
    TDockableTo m_dockableTo = TDockableTo(dtTop | dtBottom | dtLeft | dtRight);
    TToolWindowDockMode m_dockMode = TToolWindowDockMode::dmCanFloat;
    QPoint m_floatingPosition;
    bool m_captionDimmed = false;

    Mouse m_mouse = Mouse::Idle;
    std::unique_ptr<DragController> m_drag;
    QList<QPointer<TDock>> m_dragDocks; // the candidates of the running drag
    OutlineWindow* m_outline = nullptr;
    std::unique_ptr<QObject> m_captureWatch; // while a drag or resize runs
    bool m_overrideCursor = false;
    QRect m_resizeStart; // window rectangle when the resize started (screen)
    QPoint m_resizeGrab;
    QRect m_resizeRect;
    TResizeEdge m_resizeEdge {};
    bool m_closePressed = false;
};

// The frameless tool window of the form that hosts a floating bar. Transient for its form (it
// stays above it and goes with it) or, for fmOnTopOfAllForms, above all windows; it never takes
// the focus. Its objectName is "TBFloatingWindowParent_%.8x".
// A plain QWidget: a frameless top-level holder; Qt's floating frames exist only for QDockWidget.
class TFloatingWindowParent final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFloatingWindowParent)

public:
    TFloatingWindowParent(QWidget* form, TToolWindowFloatingMode mode);
    QWidget* ParentForm() const { return m_form; }
    // Shown only while the bar asks for it.
    void SetShouldShow(bool value);
    bool ShouldShow() const { return m_shouldShow; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A close asked of the floating window (by the window manager) is the form's to answer.
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_form;
    bool m_shouldShow = false;
};
