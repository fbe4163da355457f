// The main window's part of the info panel and of the connection and process information windows.
#include "ui/main.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBDock.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "names/forms/unRecognize.h"
#include "ui/InfoPanel.h"
#include "ui/unConnInfo.h"
#include "ui/unPrcInfo.h"

using namespace Qt::StringLiterals;

void TfrmMain::recognizeRow(const TConnection& row)
{
    if (refuseWhileRefreshing() || row.RemoteHost.isEmpty())
        return;
    TfrmRecog::Context context;
    context.rows = [this] {
        TConnectionList& list = m_table.list();
        std::vector<TConnection*> rows;
        rows.reserve(size_t(list.Count()));
        for (int i = 0; i < list.Count(); ++i)
            rows.push_back(list.Items(i));
        return rows;
    };
    context.setRecognizedLabel = [this](const QString& name) {
        if (infoPanel)
            infoPanel->lblRecognizedText->setText(name);
    };
    context.repaintList = [this] { m_listPane->Repaint(); };
    // The dialog copies what it shows from the row before it runs; a refresh meanwhile is harmless.
    const TConnection copy = row;
    RecognizeAs(copy, std::move(context), this);
}

// Keeps the panel inside a window made smaller: when the window's height less 150 is below the
// panel's height, the panel gets the window's height less 100.
class TfrmMain::PanelHeightKeeper final : public QObject {
public:
    // place: the panel's place in the window.
    PanelHeightKeeper(TfrmMain& window, const QWidget& place)
        : QObject(&window)
        , m_window(window)
        , m_place(place)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Resize && m_window.infoPanel
            && m_window.infoPanel->isOpen() && m_place.isVisible()) {
            const int height = m_window.height();
            if (height - 150 < m_window.settingsStore().values().infoPanHeight && height > 100) {
                m_window.settingsStore().setInfoPanHeight(height - 100);
                m_window.setInfoPanelOpen(true);
            }
        }
        return false;
    }

private:
    TfrmMain& m_window;
    const QWidget& m_place;
};

void TfrmMain::setInfoPanel(TInfoPanel* panel)
{
    infoPanel = panel;
    auto* layout = new QVBoxLayout(iPan);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    iPan->show();
    connect(panel, &TInfoPanel::refreshRequested, this, [this] { tb1Click(); });
    connect(panel, &TInfoPanel::minimizeRequested, this, [this] { minimizeProgram(); });
    connect(panel, &TInfoPanel::statusText, this, &TfrmMain::SetStatusText);
    connect(panel, &TInfoPanel::viewAlertRequested, this, [this] { ViewAlert1Click(); });
    connect(panel, &TInfoPanel::recognizeRequested, this, [this] {
        if (const TConnection* c = m_listPane->selectedConnection())
            recognizeRow(*c);
    });
    connect(panel, &TInfoPanel::closeRequested, this, [this] { ShowInfoPan1Click(); });
    connect(panel, &TInfoPanel::openChanged, this, [this](bool open) {
        if (!open)
            settingsStore().setInfoPanHeight(iPan->height()); // the open height, kept for opening again
        setInfoPanelOpen(open);
    });
    connect(this, &TfrmMain::refreshed, panel, [this] { UpdateInfoPanel(false); });
    connect(panel, &TInfoPanel::tabChanged, this, [this] { UpdateInfoPanel(true); });
    // Dragging the splitter while the panel is open keeps its new height.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (infoPanel && infoPanel->isOpen() && iPan->isVisible())
            settingsStore().setInfoPanHeight(iPan->height());
    });
    new PanelHeightKeeper(*this, *iPan);
    // A bar docked at the bottom (or gone from there) changes what the bottom column holds.
    connect(Dock2, &TDock::OnResize, this, [this, thickness = Dock2->minimumHeight()]() mutable {
        const int now = Dock2->minimumHeight();
        if (now == thickness)
            return;
        thickness = now;
        placeInfoPanel();
    });
    QAction* show = action(u"actShowInfoPan"_s);
    show->setCheckable(true);
    show->setChecked(true);
}

void TfrmMain::UpdateInfoPanel(bool selectionOrTab)
{
    if (infoPanel && iPan->isVisible())
        infoPanel->UpdateInfoPanel(m_listPane->selectedConnection(), selectionOrTab);
}

void TfrmMain::ShowInfoPan1Click()
{
    if (!infoPanel)
        return;
    iPan->setVisible(iPan->isHidden());
    action(u"actShowInfoPan"_s)->setChecked(!iPan->isHidden());
    placeInfoPanel();
    if (!iPan->isHidden())
        UpdateInfoPanel(true);
}

void TfrmMain::WhoisAutomaticClick()
{
    if (!infoPanel || !m_listPane->selectedConnection())
        return;
    if (iPan->isHidden())
        ShowInfoPan1Click();
    setInfoPanelOpen(true);
    if (infoPanel->currentPage() != TInfoPanel::LocationPage)
        infoPanel->setCurrentPage(TInfoPanel::LocationPage);
    else
        UpdateInfoPanel(true);
    if (infoPanel->btnDomainLookup->isEnabled())
        infoPanel->btnDomainLookup->click();
    else
        infoPanel->btnIPLookup->click();
}

void TfrmMain::setInfoPanelOpen(bool open)
{
    if (!infoPanel)
        return;
    infoPanel->setOpen(open);
    settingsStore().setInfoPanelUp(open);
    placeInfoPanel();
}

void TfrmMain::placeInfoPanel()
{
    // The bottom column (the bottom dock and the panel's place) gets what it shows: the panel's open
    // height, its tab strip when collapsed, nothing when closed; the list takes the rest, so no
    // empty band stays between them.
    const bool shown = infoPanel && !iPan->isHidden();
    const bool open = shown && infoPanel->isOpen();
    const int panel = !shown ? 0
        : open               ? std::max(m_settings.infoPanHeight, TInfoPanel::kCollapsedHeight)
                             : TInfoPanel::kCollapsedHeight;
    const int bottom = panel + (Dock2->isHidden() ? 0 : Dock2->minimumHeight());
    // Collapsed or closed, it keeps to that whatever the splitter or a resize of the window does.
    iPan->setMaximumHeight(open ? QWIDGETSIZE_MAX : TInfoPanel::kCollapsedHeight);
    m_bottomColumn->setMaximumHeight(open ? QWIDGETSIZE_MAX : bottom);
    // Before the window is first laid out the splitter has no height: the sizes are kept, and the
    // list, the one part that stretches, gets what the window gives beyond the panel.
    const QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    Splitter1->setSizes({ std::max(total - bottom, 1), bottom });
}

void TfrmMain::applyInfoPanelSettings(const SettingSet& changed)
{
    if (infoPanel && (changed.contains(Setting::InfoPanelUp) || changed.contains(Setting::infoPanHeight)))
        setInfoPanelOpen(m_settings.InfoPanelUp);
}

TfrmConnInfo* TfrmMain::ShowConnectionInfo(int index, bool show)
{
    const TConnection* c
        = index >= 0 && index < m_table.list().Count() ? m_table.list().Items(index) : nullptr;
    if (!c)
        return nullptr;
    auto* form = new TfrmConnInfo(m_settings, this);
    form->fill(*c, index);
    connect(
        form, &TfrmConnInfo::processInfoRequested, this, [this](quint32 pid) { ShowProcessInfoWindow(pid); });
    connect(form, &TfrmConnInfo::recognizeRequested, this,
        [this](const TConnection& entry) { recognizeRow(entry); });
    if (show)
        form->show();
    return form;
}

TfrmPrcInfo* TfrmMain::ShowProcessInfoWindow(quint32 pid)
{
    TfrmPrcInfo* form
        = ShowProcessInfo(pid, Launcher::instance(), m_settings, settingsStore().endpoints(), this);
    if (form) {
        connect(form, &TfrmPrcInfo::processEnded, this, [this] {
            tb1Click();
            UpdateInfoPanel(true);
        });
        connect(form, &TfrmPrcInfo::searchOpened, this, [this] { minimizeProgram(); });
    }
    return form;
}

void TfrmMain::ProcessInfo1Click()
{
    const int index = m_listPane->selectedEntry();
    if (index < 0)
        return;
    // As the connection information window's process button does, without showing that window.
    TfrmConnInfo* form = ShowConnectionInfo(index, false);
    if (!form)
        return;
    form->btnProcLookupClick();
    form->close();
}
