// The main window's part of the view bar: opening and closing it, the menu item and the button,
// the settings' apply step, and what the bar asks of the window (ViewBarHost).
#include "ui/main.h"

#include <cstdio>

#include <QAction>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "rules/RuleActions.h"
#include "ui/ConnectionListCommands.h"
#include "ui/unViewBar.h"
#include "ui/MainStatusArea.h"
#include "ui/MainTray.h"

using namespace Qt::StringLiterals;

// The bar's host on this window; a child of the window, so the bar goes with it.
class TfrmMain::ViewBarLink final : public QObject, public ViewBarHost {
public:
    explicit ViewBarLink(TfrmMain& window)
        : QObject(&window)
        , m_w(window)
    {
    }
    ~ViewBarLink() override { delete bar; }

    int RowCount() override { return m_w.listPane().rowCount(); }
    TListItem Row(int row) override { return m_w.listPane().item(row); }
    bool RowConnection(int row, TConnKey& key, QString& remoteIP, QString& protocol) override
    {
        const int index = m_w.listPane().entryOfRow(row);
        const TConnectionList& list = m_w.m_table.list();
        if (index < 0 || index >= list.Count())
            return false;
        const TConnection& c = *list[index];
        key = c.Key;
        remoteIP = c.RemoteIP;
        protocol = c.Protocol();
        return true;
    }
    int RowOfKey(const TConnKey& key) override
    {
        return m_w.listPane().rowOfEntry(m_w.m_table.list().FindConnectionByKey(key));
    }
    void SelectRow(int row) override
    {
        m_w.listPane().selectRow(row);
        if (m_w.isVisible()) {
            m_w.raise();
            m_w.activateWindow();
            m_w.listPane().setFocus();
        }
    }
    void ShowConnectionInfo(const TConnKey& key) override
    {
        m_w.m_listCommands->ShowConnectionInfo(m_w.m_table.list().FindConnectionByKey(key), true);
    }
    void Refresh() override
    {
        // As a click on Refresh: nothing while a refresh runs (the button is disabled then).
        if (m_w.tb1->isEnabled())
            m_w.tb1Click();
    }
    void ShowMainWindow() override
    {
        if (m_w.m_tray->trayIconShown()) {
            m_w.m_tray->RestoreFromTray();
        } else if (m_w.isMinimized()) {
            m_w.showNormal();
        } else {
            m_w.show();
        }
        m_w.raise();
        m_w.activateWindow();
    }
    void ExitProgram() override { m_w.Exit1Click(); }
    void CloseViewBar() override
    {
        m_w.settingsStore().setVbEnabled(false);
        m_w.CloseViewBar();
    }
    SettingsStore& settingsStore() override { return m_w.settingsStore(); }
    bool ButtonHighlight() override { return m_w.m_settings.TBhighlight; }

    Tvb* bar = nullptr;

private:
    TfrmMain& m_w;
};

Tvb* TfrmMain::vb() const
{
    return m_viewBarLink ? m_viewBarLink->bar : nullptr;
}

bool TfrmMain::viewBarOpen() const
{
    return vb() != nullptr;
}

void TfrmMain::OpenViewBar()
{
    if (vb() || !m_desktopShell)
        return;
    if (!m_viewBarLink)
        m_viewBarLink = new ViewBarLink(*this);
    auto* bar = new Tvb(*m_desktopShell, *m_viewBarLink);
    m_viewBarLink->bar = bar;
    connect(bar, &TAppBar::dockingUnavailable, this, [this](const QString& why) {
        std::fprintf(stderr, "qrv5: %s\n", why.toLocal8Bit().constData());
        std::fflush(stderr);
        SetStatusText(why);
    });
    // Docked as the settings say (auto-hide first, so that docking follows it), then styled.
    bar->DockFromSettings();
    bar->ApplyViewBarSettings(true);
    bar->scrollconn->setInterval(std::clamp(m_settings.vbScrollTime, 1, 3600) * 1000);
    bar->StartViewBarTimers();
    connect(this, &TfrmMain::timersStopped, bar, &Tvb::StopViewBarTimers);
    connect(this, &TfrmMain::timersStarted, bar, &Tvb::StartViewBarTimers);
    bar->show();
}

void TfrmMain::CloseViewBar()
{
    Tvb* bar = vb();
    if (!bar)
        return;
    m_viewBarLink->bar = nullptr;
    // Closing never fails the caller: the bar gives its edge back and goes.
    try {
        bar->StopViewBarTimers();
        bar->hide();
        bar->SetEdge(abeFloat);
    } catch (...) {
    }
    delete bar;
}

void TfrmMain::ShowViewbar1Click()
{
    const bool on = !m_settings.vbEnabled;
    settingsStore().setVbEnabled(on);
    if (on)
        OpenViewBar();
    else
        CloseViewBar();
    action(u"actShowViewbar"_s)->setChecked(on);
}

void TfrmMain::tbViewbarClick()
{
    m_tray->MinimizeToTray();
    if (vb())
        return;
    settingsStore().setVbEnabled(true);
    OpenViewBar();
}

void TfrmMain::applyViewBarSettings()
{
    if (m_settings.vbEnabled && vb())
        vb()->ApplyViewBarSettings(false);
    if (m_settings.vbEnabled && !vb())
        OpenViewBar();
    else if (!m_settings.vbEnabled && vb())
        CloseViewBar();
}

void TfrmMain::AddViewBarEvent(const QString& entry)
{
    if (Tvb* bar = vb())
        bar->AddConnectionEvent(entry);
}

void TfrmMain::copyLightsToViewBar()
{
    if (Tvb* bar = vb()) {
        const TMainStatusArea::Lights lights = m_statusArea->lights();
        bar->CopyLights(lights.sentLit, lights.sentHint, lights.receivedLit, lights.receivedHint);
    }
}
