// The view bar part: opening and closing the bar, the menu item and the button, the settings'
// apply step, and what the bar asks of the program (ViewBarHost).
#include "ui/MainViewBar.h"

#include <cstdio>

#include <QWidget>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "ui/ConnectionListPane.h"
#include "ui/ConnectionListCommands.h"
#include "ui/unViewBar.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"

using namespace Qt::StringLiterals;

// The bar's host; a child of the part, so the bar goes with it.
class TMainViewBar::Link final : public QObject, public ViewBarHost {
public:
    // The link is parented to the part, so Qt frees it with the part, and its destructor then
    // frees any bar still open.
    explicit Link(TMainViewBar& part)
        : QObject(&part)
        , m_w(part)
    {
    }
    // Frees the bar only if CloseViewBar has not already taken it; CloseViewBar clears this
    // pointer before it deletes the bar, so the bar is never freed twice.
    ~Link() override { delete bar; }

    int RowCount() override { return m_w.m_pane.rowCount(); }
    TListItem Row(int row) override { return m_w.m_pane.item(row); }
    // Maps a pane row to its entry in the connection list and copies out the key, remote IP and
    // protocol. It returns false when the entry index falls outside the list, for example -1 or an
    // index equal to Count().
    bool RowConnection(int row, TConnKey& key, QString& remoteIP, QString& protocol) override
    {
        const int index = m_w.m_pane.entryOfRow(row);
        const TConnectionList& list = m_w.m_table.list();
        if (index < 0 || index >= list.Count())
            return false;
        const TConnection& c = *list[index];
        key = c.Key;
        remoteIP = c.RemoteIP;
        protocol = c.Protocol();
        return true;
    }
    // Looks the key up in the connection list, then asks the pane which row shows that list entry.
    int RowOfKey(const TConnKey& key) override
    {
        return m_w.m_pane.rowOfEntry(m_w.m_table.list().FindConnectionByKey(key));
    }
    // Selects the row in every case. Only a visible window is raised, activated and gives the pane
    // focus, so selecting from the bar never brings back a hidden or trayed window.
    void SelectRow(int row) override
    {
        m_w.m_pane.selectRow(row);
        if (m_w.m_window.isVisible()) {
            m_w.m_window.raise();
            m_w.m_window.activateWindow();
            m_w.m_pane.setFocus();
        }
    }
    void ShowConnectionInfo(const TConnKey& key) override
    {
        m_w.m_listCommands.ShowConnectionInfo(m_w.m_table.list().FindConnectionByKey(key), true);
    }
    void Refresh() override { m_w.m_host.refreshAsButton(); }
    // A window in the tray is restored from it, a minimised one is returned to normal size, and
    // any other is simply shown. Each case then raises and activates it.
    void ShowMainWindow() override
    {
        if (m_w.m_tray.trayIconShown()) {
            m_w.m_tray.RestoreFromTray();
        } else if (m_w.m_window.isMinimized()) {
            m_w.m_window.showNormal();
        } else {
            m_w.m_window.show();
        }
        m_w.m_window.raise();
        m_w.m_window.activateWindow();
    }
    void ExitProgram() override { m_w.m_window.close(); }
    // Clearing vbEnabled first keeps the setting in step with a bar closed from its own side, so a
    // later settings apply does not reopen it.
    void CloseViewBar() override
    {
        m_w.m_store.setVbEnabled(false);
        m_w.CloseViewBar();
    }
    SettingsStore& settingsStore() override { return m_w.m_store; }
    bool ButtonHighlight() override { return m_w.m_settings.TBhighlight; }

    // OpenViewBar sets this and CloseViewBar clears it; vb() and viewBarOpen() read open or closed
    // from it alone.
    Tvb* bar = nullptr;

private:
    TMainViewBar& m_w;
};

TMainViewBar::TMainViewBar(QWidget& window, TConnectionListPane& pane, ConnectionTable& table,
    TConnectionListCommands& listCommands, const TMainStatusArea& status, TMainTray& tray,
    SettingsStore& store, MainViewBarHost& host)
    : QObject(&window)
    , m_window(window)
    , m_pane(pane)
    , m_table(table)
    , m_listCommands(listCommands)
    , m_status(status)
    , m_tray(tray)
    , m_store(store)
    , m_settings(store.values())
    , m_host(host)
{
    setObjectName(u"viewBarPart"_s);
}

TMainViewBar::~TMainViewBar() = default;

Tvb* TMainViewBar::vb() const
{
    return m_link ? m_link->bar : nullptr;
}

bool TMainViewBar::viewBarOpen() const
{
    return vb() != nullptr;
}

// Nothing happens while a bar is open or before setDesktopShell has handed over a shell. The link
// is made once and reused across later opens.
void TMainViewBar::OpenViewBar()
{
    if (vb() || !m_desktopShell)
        return;
    if (!m_link)
        m_link = new Link(*this);
    auto* bar = new Tvb(*m_desktopShell, *m_link);
    bar->SetRecordStorage(m_store.records());
    m_link->bar = bar;
    // A docking failure is written to stderr and also shown in the main window's status line.
    connect(bar, &TAppBar::dockingUnavailable, this, [this](const QString& why) {
        std::fprintf(stderr, "qrv5: %s\n", why.toLocal8Bit().constData());
        std::fflush(stderr);
        m_host.setStatusText(why);
    });
    // Docked as the settings say (auto-hide first, so that docking follows it), then styled.
    bar->DockFromSettings();
    bar->ApplyViewBarSettings(true);
    // The scroll time is in seconds, clamped to 1..3600 and turned into milliseconds: 5 gives 5000
    // ms, and 0 or a negative value gives 1000 ms.
    bar->scrollconn->setInterval(std::clamp(m_settings.vbScrollTime, 1, 3600) * 1000);
    bar->StartViewBarTimers();
    bar->show();
}

void TMainViewBar::CloseViewBar()
{
    Tvb* bar = vb();
    if (!bar)
        return;
    // The pointer is cleared before teardown, so anything that calls vb() while the bar is being
    // stopped or freed already sees it as closed.
    m_link->bar = nullptr;
    // Closing never fails the caller: the bar gives its edge back and goes.
    try {
        bar->StopViewBarTimers();
        bar->hide();
        bar->SetEdge(abeFloat);
    } catch (...) {
    }
    delete bar;
}

bool TMainViewBar::ShowViewbar1Click()
{
    // The new state is the inverse of the stored vbEnabled. It is written to the store before the
    // bar is opened or closed to match.
    const bool on = !m_settings.vbEnabled;
    m_store.setVbEnabled(on);
    if (on)
        OpenViewBar();
    else
        CloseViewBar();
    return on;
}

void TMainViewBar::tbViewbarClick()
{
    // Minimising to the tray happens on every click, even when the bar is already open; only a
    // closed bar turns vbEnabled on and opens.
    m_tray.MinimizeToTray();
    if (vb())
        return;
    m_store.setVbEnabled(true);
    OpenViewBar();
}

void TMainViewBar::applyViewBarSettings(const SettingSet& changed)
{
    static const SettingSet kBar { Setting::vbShowClock, Setting::vbShowSecs, Setting::vbShowBorder,
        Setting::vbAutoHide, Setting::vbShowLights, Setting::vbNoSlide, Setting::vbScroll,
        Setting::vbScrollTime, Setting::vbStartBottom, Setting::vbEnabled, Setting::vbAltStyle };
    // A change that touches none of the bar's settings is ignored.
    if (!changed.containsAny(kBar))
        return;
    // An open bar restyles in place with false, not the true OpenViewBar passes. The next step
    // then opens or closes the bar to follow vbEnabled; a bar opened there is styled by
    // OpenViewBar itself.
    if (m_settings.vbEnabled && vb())
        vb()->ApplyViewBarSettings(false);
    if (m_settings.vbEnabled && !vb())
        OpenViewBar();
    else if (!m_settings.vbEnabled && vb())
        CloseViewBar();
}

void TMainViewBar::AddViewBarEvent(const QString& entry)
{
    if (Tvb* bar = vb())
        bar->AddConnectionEvent(entry);
}

void TMainViewBar::copyLightsToViewBar()
{
    if (Tvb* bar = vb()) {
        // Copies the status area's sent and received lamp states and hints to the bar; nothing
        // happens while it is closed.
        const TMainStatusArea::Lights lights = m_status.lights();
        bar->CopyLights(lights.sentLit, lights.sentHint, lights.receivedLit, lights.receivedHint);
    }
}

void TMainViewBar::stopTimers()
{
    if (Tvb* bar = vb())
        bar->StopViewBarTimers();
}

void TMainViewBar::startTimers()
{
    if (Tvb* bar = vb())
        bar->StartViewBarTimers();
}
