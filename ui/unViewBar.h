#pragma once

#include <memory>

#include <QPointer>
#include <QStringList>

#include "toolkit/export/ListItem.h"
#include "controls/appbar/AppBar.h"
#include "core/Connection.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class SettingsStore;
class TAdvListView;
class TExClock;
class TExPopupMenu;
class TLED;
class TMenuImageVector;

// What the view bar needs of the program: the main list's rows as it shows them, the main
// window's commands, and the settings' saving. The main window implements it.
class ViewBarHost {
public:
    virtual ~ViewBarHost() = default;
    // The rows of the main list as it shows them (its order, its filters).
    virtual int RowCount() = 0;
    // Row `row` as the main list shows it: the caption ("#") and every sub-item text.
    virtual TListItem Row(int row) = 0;
    // The connection of a row: its key, remote address and protocol text; false outside the list.
    virtual bool RowConnection(int row, TConnKey& key, QString& remoteIP, QString& protocol) = 0;
    // The row that shows the connection with this key now; -1 when it is gone or filtered out.
    virtual int RowOfKey(const TConnKey& key) = 0;
    // Selects a row of the main list and brings the main window forward when it is visible.
    virtual void SelectRow(int row) = 0;
    // The connection information of the connection with this key.
    virtual void ShowConnectionInfo(const TConnKey& key) = 0;
    // The main window's Refresh.
    virtual void Refresh() = 0;
    // Shows the main window (restoring the program from the tray when it is there).
    virtual void ShowMainWindow() = 0;
    // Closes the main window: the program shuts down.
    virtual void ExitProgram() = 0;
    // vbEnabled was switched off: the view bar is closed.
    virtual void CloseViewBar() = 0;
    // The settings store the bar reads its values from and its menu toggles set them through (it
    // saves them, and the program follows them). Asked once, when the bar is made.
    virtual SettingsStore& settingsStore() = 0;
    // Whether TBhighlight colours the buttons under the cursor.
    virtual bool ButtonHighlight() = 0;
};

// The view bar: a 26-pixel bar docked to the top or bottom edge of the desktop that shows one row of
// the connection list at a time, stepping through the list on a timer (scrollconn), and breaks in
// with each connection event as it happens (lblMessage over the row). It carries the QRV menu
// button, the previous/next/refresh/pause buttons, the send and receive lights and a clock.
//
// The shown row keeps its connection's key: double-click and Connection Information look the
// connection up by it, so a re-sorted or shrunk list never shows another connection.
class Tvb final : public TAppBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tvb)

public:
    static constexpr int kHeight = 26;
    static constexpr int kLightsWidth = 31;
    // The most events that wait to be shown (the newest are kept).
    static constexpr int kEventQueueLimit = 10;

    // The bar follows and sets its values in the host's settings store (taken here, kept for the
    // bar's life).
    Tvb(DesktopShell& shell, ViewBarHost& host);
    ~Tvb() override;

    // The parts, left to right.
    QWidget* Panel2 = nullptr;
    QToolButton* qrvbut = nullptr;
    TExPopupMenu* vbMenu = nullptr;
    TAdvListView* lv = nullptr;
    QLabel* lblMessage = nullptr;
    QWidget* butPan = nullptr;
    QToolButton* tbUP = nullptr;
    QToolButton* tbDown = nullptr;
    QToolButton* tbRefresh = nullptr;
    QToolButton* tbPause = nullptr;
    QWidget* ledPan = nullptr;
    TLED* ledSent = nullptr;
    TLED* ledRcvd = nullptr;
    TExClock* clock1 = nullptr;
    QTimer* scrollconn = nullptr;
    QTimer* topTimer = nullptr;
    QMenu* viewpop = nullptr;

    // Follows the Viewbar settings: the clock, the lights, the list's look, the slide effect and
    // auto-hide (when the bar opens, and the program's ApplySettings).
    void ApplyViewBarSettings(bool opening);
    // The edge from vbStartBottom, then docked there.
    void DockFromSettings();

    // ---- The event queue ----
    // Appends a connection event's text, dropping the oldest waiting beyond kEventQueueLimit; the
    // list shows and the scroll timer runs when vbScroll is on.
    void AddConnectionEvent(const QString& entry);
    const QStringList& EventQueue() const { return m_queue; }
    bool EventInView() const;

    // ---- Rows ----
    // One scroll tick: the next queued event, or the next row when the queue is empty.
    void scrollconnTimer();
    void tbDownClick();
    void tbUPClick();
    void tbRefreshClick();
    // The pause button: down stops the scrolling.
    void tbPauseClick(bool down);
    // The shown row's place in the main list (the list control's tag), and its connection.
    int RowIndex() const { return m_rowIndex; }
    bool HasRow() const;
    const TConnKey& RowKey() const { return m_rowKey; }
    // The text of one cell of the shown row.
    QString CellText(int column) const;
    // Double-click on the row: selects its connection in the main list.
    void lvDblClick();
    // The copy items of the row menu.
    QString AllInformationText() const;
    void CopyAll();
    void CopyCell(int column);
    void CopyIP();
    void ConnectionInformation();

    // The timers of the program's timer pair.
    void StopViewBarTimers();
    void StartViewBarTimers();
    // Every 10 s: the list's scroll bars stay hidden (nothing is painted for it).
    void topTimerTimer();

    // ---- The lights (the main window's lights tick copies its lamps here) ----
    void CopyLights(bool sentLit, const QString& sentHint, bool receivedLit, const QString& receivedHint);

    // ---- vbMenu ----
    void vbMenuPopup();
    void qrvbutClick();
    QAction* menuItem(const QString& name) const;
    void MainWindowClick();
    void CloseViewbarClick();
    void DockClick();
    void EnableClockClick();
    void ShowBorderClick();
    void ShowSecondsClick();
    void ScrollConnectionsClick();
    void BlendInClick();
    void ShowLightsClick();
    void RefreshClick();
    void ExitClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildParts();
    void buildMenus();
    void stepRow(int delta);
    void dismissEvent();
    void hideScrollBars();
    void applyClock();
    void applyLights();
    void runScrollTimer();
    // After a menu toggle: the bar's record (the store saves the setting itself).
    void saveToggle();

    ViewBarHost& m_host;
    SettingsStore& m_settings;
    QStringList m_queue;
    int m_rowIndex = 0;
    TConnKey m_rowKey = TConnKey::none();
    QString m_rowRemoteIP;
    QString m_rowProtocol;
    bool m_hasRow = false;
    std::unique_ptr<TMenuImageVector> m_menuImages;
};
