// The main window's part of the info panel.
#include "ui/main/main.h"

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
#include "ui/ConnectionListCommands.h"
#include "ui/InfoPanel.h"

using namespace Qt::StringLiterals;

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
    connect(
        panel, &TInfoPanel::viewAlertRequested, m_listCommands, &TConnectionListCommands::ViewAlert1Click);
    connect(panel, &TInfoPanel::recognizeRequested, this, [this] {
        if (const TConnection* c = m_listPane->selectedConnection())
            m_listCommands->recognizeRow(*c);
    });
    connect(m_listCommands, &TConnectionListCommands::recognizedNameChanged, panel->lblRecognizedText,
        &QLabel::setText);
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
