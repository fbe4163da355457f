#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "toolkit/appbarrules/AppBarRules.h"
#include "framework/SettingsStorage.h"
#include "platform/DesktopShell.h"

// A top-level window that docks to a screen edge and reserves that strip of the desktop, or floats
// as an ordinary tool window. Docked it can auto-hide: it slides out of view to a strip of two
// pixels and back in when the pointer touches the strip. The user moves it between the edges and
// floating by dragging its client area (not a child), with Ctrl held to float; a docked bar sizes
// from its inner side. The settings are one 84-byte record (TAppBarSettings) that SaveBarSettings
// and LoadBarSettings keep under KeyName in the RecordStorage its owner hands it (the settings
// store's); without one they keep nothing.
//
// IMPLEMENTATION NOTES
// - The desktop is reached only through DesktopShell: on X11 a docked bar is a window of the dock
//   type with a strut reserving its strip. The dock type is read when the window is mapped, so a
//   change between docked and floating hides the window, sets the flags and the type, and shows it.
// - The docked rectangle is computed from the work area that the other windows' reservations leave
//   (this bar's own added back), so UpdateBar twice never moves the bar.
// - Slides run on a timer; the move and size loop is ours (a dock window has no window-manager
//   frame): press, moves and release stand for entering, moving and leaving the move. A change of
//   look (caption on or off) that a drag proposes is made when the drag ends, since hiding the
//   window would end the pointer grab.
// - Where the desktop cannot reserve an edge the bar floats at the edge's rectangle and tells why
//   once (dockingUnavailable).
// A plain QWidget: no Qt class docks a top-level window to a screen edge (QDockWidget docks in a
// QMainWindow); the bar is a window of its own.
class TAppBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAppBar)
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE SetAutoHide)
    Q_PROPERTY(bool AlwaysOnTop READ AlwaysOnTop WRITE SetAlwaysOnTop)
    Q_PROPERTY(bool SlideEffect READ SlideEffect WRITE SetSlideEffect)
    Q_PROPERTY(int SlideTime READ SlideTime WRITE SetSlideTime)

public:
    // shell: the desktop the bar docks to (not owned; outlives the bar).
    explicit TAppBar(DesktopShell& shell, QWidget* parent = nullptr);
    ~TAppBar() override;

    // ---- Properties ----
    // The proposed edge while a move is under way, else the current edge.
    TAppBarEdge Edge() const;
    // Docks the bar to an edge, floats it (abeFloat) or removes it from the desktop (abeUnknown).
    void SetEdge(TAppBarEdge edge);
    TAppBarFlags Flags() const { return m_s.Flags; }
    void SetFlags(TAppBarFlags flags) { m_s.Flags = flags; }
    // The plain fields below take effect at the next SetEdge or UpdateBar.
    bool AutoHide() const { return m_s.AutoHide; }
    void SetAutoHide(bool on) { m_s.AutoHide = on; }
    bool AlwaysOnTop() const { return m_s.AlwaysOnTop; }
    void SetAlwaysOnTop(bool on) { m_s.AlwaysOnTop = on; }
    bool SlideEffect() const { return m_s.SlideEffect; }
    void SetSlideEffect(bool on) { m_s.SlideEffect = on; }
    int SlideTime() const { return m_s.SlideTime; }
    // Also the auto-hide timer's interval.
    void SetSlideTime(int ms);
    int HorzSizeInc() const { return m_s.HorzSizeInc; }
    void SetHorzSizeInc(int value) { m_s.HorzSizeInc = value; }
    int VertSizeInc() const { return m_s.VertSizeInc; }
    void SetVertSizeInc(int value) { m_s.VertSizeInc = value; }
    int VertDockSize() const { return m_s.VertDockSize; }
    void SetVertDockSize(int value) { m_s.VertDockSize = value; }
    int HorzDockSize() const { return m_s.HorzDockSize; }
    void SetHorzDockSize(int value) { m_s.HorzDockSize = value; }
    QRect FloatRect() const { return m_s.floatRect(); }
    void SetFloatRect(const QRect& rect) { m_s.setFloatRect(rect); }
    TAppBarTaskEntry TaskEntry() const { return m_s.TaskEntry; }
    void SetTaskEntry(TAppBarTaskEntry entry) { m_s.TaskEntry = entry; }
    // The whole record (the size limits too).
    const TAppBarSettings& BarSettings() const { return m_s; }
    void SetBarSettings(const TAppBarSettings& settings);
    int BottomCoOrds() const { return m_bottomCoOrds; }
    void SetBottomCoOrds(int value) { m_bottomCoOrds = value; }
    bool FixedSize() const { return m_fixedSize; }
    void SetFixedSize(bool on) { m_fixedSize = on; }
    bool DockLow() const { return m_dockLow; }
    void SetDockLow(bool on) { m_dockLow = on; }
    int DockedHeight() const { return m_dockedHeight; }
    void SetDockedHeight(int value) { m_dockedHeight = value; }
    // Where the record is kept (nullptr: nowhere).
    void SetRecordStorage(std::shared_ptr<RecordStorage> storage) { m_records = std::move(storage); }
    QString KeyName() const { return m_keyName; }
    void SetKeyName(const QString& name) { m_keyName = name; }

    // ---- Overridable operations ----
    // Caption and system menu on for floating, off for an edge (with checkDragMode: only while the
    // system shows window contents during a drag).
    virtual void SetFloatingStyle(bool checkDragMode, TAppBarEdge edge);
    // The desktop refused a second auto-hidden bar on the edge: tells the user.
    virtual void AutoHideRefused();
    // A full-screen window opened or closed: kept, then UpdateBar.
    virtual void FullScreenAppChanged(bool open);
    // The desktop's work area changed: UpdateBar unless floating or auto-hidden.
    virtual void PosChanged();
    // The desktop arranges its windows (beginning or end): nothing.
    virtual void WindowArrange(bool beginning);
    // SetEdge with the current edge.
    virtual void UpdateBar();
    // The record from the storage (only a record of exactly 84 bytes); true when read.
    virtual bool LoadBarSettings();
    // The record to the storage; true when it was stored.
    virtual bool SaveBarSettings();
    virtual bool IsFullScreenAppOpen() const { return m_fullScreenOpen; }

    // ---- Auto-hide ----
    // Whether an auto-hidden bar is shown (true for any bar that is not auto-hidden).
    bool AutoHideShown() const { return m_shown; }
    // Slides an auto-hidden bar into view, or out of it; nothing for other bars.
    void ShowAutoHideBar() { placeAutoHide(true); }
    void HideAutoHideBar() { placeAutoHide(false); }
    // One tick of the auto-hide timer: hides the bar when it is not active and the cursor is away.
    void AutoHideTimerTick(QPoint cursor);
    // Whether the auto-hide timer runs: only for an auto-hidden bar at an edge, and not while
    // SlideTime is 0.
    bool AutoHideTimerRunning() const { return m_autoHideTimer.isActive(); }
    // Whether a slide is running, and where it goes.
    bool Sliding() const { return m_slideTimer.isActive(); }
    QRect SlideTarget() const { return m_slideTo; }

    // ---- Geometry ----
    // The docked rectangle an edge has now (empty for floating).
    QRect DockedRectOf(TAppBarEdge edge);
    // The strip this bar reserves now (empty when none), in logical pixels.
    QRect ReservedStrip() const { return m_strip; }
    // Whether the bar takes the docked look (false where the desktop cannot reserve an edge).
    bool CanDock() const;
    // The screen the bar docks on.
    QRect ScreenRect() const;
    const AppBarMetrics& Metrics() const { return m_metrics; }
    void SetMetrics(const AppBarMetrics& metrics) { m_metrics = metrics; }

    // ---- The move and size loop (the mouse handlers drive it; tests may too) ----
    bool InSizeMove() const { return m_loop != Loop::None; }
    void EnterSizeMove(QPoint global);
    void Moving(QPoint global, bool ctrl);
    void EnterSizing(QPoint global, AppBarRules::HitArea side);
    void Sizing(QPoint global);
    void ExitSizeMove();
    // The hit-test of a point of the window (its own coordinates), before the remapping.
    AppBarRules::HitArea RawHitTest(QPoint pos) const;
    // The width of the sizing strip inside a docked bar's inner side.
    static constexpr int kSizeBorder = 4;

signals:
    // The desktop cannot reserve an edge: why, once per run of the desktop shell.
    void dockingUnavailable(const QString& why);

public:
    // Showing registers and places a bar that was not yet (as the window is created).
    void setVisible(bool visible) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Loop { None, Move, Size };
    void ensureRegistered();
    void applyStyle(bool floating);
    Qt::WindowFlags wantedFlags(bool floating) const;
    void placeAutoHide(bool show);
    // Starts or stops the auto-hide timer for the bar's place and settings.
    void runAutoHideTimer();
    void slideTo(const QRect& target);
    void slideTick();
    void finishSlide();
    // The size limits of a place, for a bar of this size there.
    void applyLimits(TAppBarEdge edge, QSize size);
    quintptr nativeId() const;
    QRect toNative(const QRect& logical) const;
    QRect fromNative(const QRect& native) const;
    QRect workAreaOthers();
    static DesktopShell::Edge shellEdge(TAppBarEdge edge);

    DesktopShell& m_shell;
    TAppBarSettings m_s;
    AppBarMetrics m_metrics;
    TAppBarEdge m_proposed = abeUnknown;
    bool m_registered = false;
    bool m_shown = false; // an auto-hidden bar starts hidden
    bool m_fullScreenOpen = false;
    bool m_styleApplied = false;
    bool m_styleFloating = true;
    bool m_destroying = false;
    int m_bottomCoOrds = 0;
    bool m_fixedSize = false;
    bool m_dockLow = false;
    int m_dockedHeight = 0;
    std::shared_ptr<RecordStorage> m_records;
    QString m_keyName;
    QRect m_strip; // reserved now (logical)
    QRect m_reservedNative; // as handed to the shell
    TAppBarEdge m_reservedEdge = abeUnknown;
    quintptr m_reservedWindow = 0;
    QTimer m_autoHideTimer;
    QTimer m_slideTimer;
    QElapsedTimer m_slideClock;
    QRect m_slideFrom;
    QRect m_slideTo;
    Loop m_loop = Loop::None;
    AppBarRules::HitArea m_sizeSide = AppBarRules::HitArea::Client;
    QPoint m_pressGlobal;
    QPoint m_grabOffset;
    QRect m_pressRect;
};
