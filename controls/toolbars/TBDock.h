#pragma once

#include <functional>

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "controls/toolbars/TBDockArrange.h"
#include "framework/Colors.h"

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

    // ---- Events ----
    std::function<void(bool inserting, TCustomToolWindow* bar)> OnInsertRemoveBar;
    // Asked by a drag before it docks bar here; clearing accept makes the drag try the next dock.
    std::function<void(TCustomToolWindow* bar, bool& accept)> OnRequestDock;
    std::function<void()> OnResize;
    std::function<void(QMouseEvent* event)> OnMouseDown;
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<void(QMouseEvent* event)> OnMouseUp;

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
    // forceRemove; a change of membership re-arranges and fires OnInsertRemoveBar.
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

// The base of every dockable bar (the toolbar derives from it). It carries the bar's place on a
// dock and the operations the dock calls while arranging; dragging, floating and the docked frame
// are built on it by the tool-window code. A bar created on a dock is listed there at once and
// joins the dock's visible bars (OnInsertRemoveBar, arrangement) from the event loop, once the
// derived class is constructed.
class TCustomToolWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomToolWindow)
    Q_PROPERTY(int DockRow READ DockRow WRITE SetDockRow)
    Q_PROPERTY(int DockPos READ DockPos WRITE SetDockPos)
    Q_PROPERTY(bool FullSize READ FullSize WRITE SetFullSize)
    Q_PROPERTY(bool UseLastDock READ UseLastDock WRITE SetUseLastDock)
    Q_PROPERTY(QString DockedTo READ DockedToName WRITE SetDockedToName)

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
    // and returns the client size.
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
    // Docks onto dock, or with nullptr places the bar directly on its form (undocked).
    void SetDockedTo(TDock* dock);
    // The dock by its objectName, for stored settings: empty when not docked; setting a name
    // docks onto the dock of that name on the bar's form (an empty or unknown name undocks).
    QString DockedToName() const;
    void SetDockedToName(const QString& name);
    TDock* LastDock() const { return m_lastDock; }
    // While UseLastDock is set and the bar is docked, the last dock is always the current one.
    void SetLastDock(TDock* dock);
    bool UseLastDock() const { return m_useLastDock; }
    void SetUseLastDock(bool value);
    QString Version() const;
    void SetVersion(const QString&) { }

    // Applies bounds given by the dock's arrangement; the bar does not treat them as its own
    // change of size (BoundsSetByDock is true meanwhile).
    void SetBoundsByDock(const QRect& bounds);
    bool BoundsSetByDock() const { return m_boundsByDock > 0; }

    std::function<void()> OnVisibleChanged;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TDock;

    QPointer<TDock> m_dockedTo;
    QPointer<TDock> m_lastDock;
    int m_dockRow = 0;
    int m_dockPos = -1;
    bool m_fullSize = false;
    bool m_useLastDock = true;
    bool m_announcePending = false; // created on a dock, not yet reported to it
    int m_boundsByDock = 0;
};
