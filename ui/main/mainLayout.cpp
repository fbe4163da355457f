// The main window's frame above and below the list: the top dock Dock1 with the toolbar and its
// buttons, the list column, Splitter1, the bottom dock Dock2 with the info panel's place, and the
// stored placement FormStorage1. The toolbar's right-button menu lists the buttons to show. The
// commands' actions and menus are the part TMainMenus; here the window binds it to the toolbar and
// the list.
#include "ui/main/main.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/extended/Placemnt.h"
#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBDock.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "ui/ConnectionListCommands.h"
#include "ui/MainMenus.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPauseGroup = 1;
constexpr int kFilterOnTopGroup = 2;

// A button's glyph: the style's standard picture at 16 x 16 (the program ships no image files).
QImage glyphOf(const QWidget* window, QStyle::StandardPixmap which)
{
    return window->style()->standardIcon(which, nullptr, window).pixmap(16, 16).toImage();
}

// The width that shows a button's glyph, caption and drop-down arrow whole.
int buttonWidth(const TToolbarButton& b, bool arrow)
{
    QString text = b.Caption();
    text.remove(u'&');
    // The glyph (16), the spacing, the caption and two pixels of frame on each side; a glyph alone
    // keeps the classic 23 pixels.
    int width = 23;
    if (!text.isEmpty())
        width = 16 + b.Spacing() + b.fontMetrics().horizontalAdvance(text.trimmed()) + 4;
    if (arrow)
        width += b.DropdownArrowWidth();
    return width;
}

} // namespace

void TfrmMain::setupLayout()
{
    auto* central = new QWidget(this);
    central->setObjectName(u"central"_s);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ----- Top dock and toolbar -----
    Dock1 = new TDock(central, dpTop);
    Dock1->setObjectName(u"Dock1"_s);
    outer->addWidget(Dock1);

    toolbar = new TToolbar(Dock1);
    toolbar->setObjectName(u"toolbar"_s);
    toolbar->SetCaption(u"Toolbar"_s);
    toolbar->SetFullSize(true);
    toolbar->SetDragHandleStyle(dhSingle);
    toolbar->SetCloseButton(false);
    toolbar->SetFloatingMode(fmOnTopOfAllForms);
    toolbar->installEventFilter(this);
    // The window's design font is 8 points: the buttons keep it, so the whole row fits the
    // start-up width.
    QFont small = toolbar->font();
    small.setPointSize(8);
    toolbar->setFont(small);

    const auto add = [this](const QString& name, const QString& caption, const QString& hint,
                         QStyle::StandardPixmap glyph) {
        auto* b = new TToolbarButton(toolbar);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->setToolTip(hint);
        b->SetGlyph(glyphOf(this, glyph));
        b->installEventFilter(this);
        toolbar->addControl(b);
        return b;
    };
    const auto separator = [this] {
        auto* sep = new TToolbarSep(toolbar);
        toolbar->addControl(sep);
    };
    tb4 = add(u"tb4"_s, u"&Options"_s, u"Change Options and Settings"_s, QStyle::SP_FileDialogDetailedView);
    tb2 = add(u"tb2"_s, u"&Info"_s, u"Show Connection Information"_s, QStyle::SP_MessageBoxInformation);
    tb1 = add(u"tb1"_s, u"&Refresh"_s, u"Refresh Connection List"_s, QStyle::SP_BrowserReload);
    tb3 = add(u"tb3"_s, u"Tra&y"_s, u"Minimize Quorvel to System Tray"_s, QStyle::SP_TitleBarMinButton);
    tb5 = add(u"tb5"_s, u"&Help"_s, u"Click Here for Help"_s, QStyle::SP_DialogHelpButton);
    tb6 = add(u"tb6"_s, u"E&xit"_s, u"Close Quorvel"_s, QStyle::SP_DialogCloseButton);
    separator();
    separator();
    tb7 = add(u"tb7"_s, u"&Kill "_s, u"Kill This Connection"_s, QStyle::SP_BrowserStop);
    tb8 = add(u"tb8"_s, u"&Programs"_s, u"Launch a Program, File, or URL"_s, QStyle::SP_DirOpenIcon);
    tb9 = add(u"tb9"_s, u"Net &Stats"_s, u"Show Network Statistics"_s, QStyle::SP_DriveNetIcon);
    tb10 = add(u"tb10"_s, u"&Logs"_s, u"Quorvel Logs"_s, QStyle::SP_FileIcon);
    tbPause = add(u"tbPause"_s, QString(), u"Pause AutoRefresh"_s, QStyle::SP_MediaPause);
    tb11 = add(u"tb11"_s, u"Look&up"_s, u"Start Lookup Tools"_s, QStyle::SP_FileDialogContentsView);
    tbFilter = add(u"tbFilter"_s, QString(), u"Filter Connection Table"_s, QStyle::SP_FileDialogListView);
    tbOnTop = add(u"tbOnTop"_s, QString(), u"Always On Top"_s, QStyle::SP_TitleBarShadeButton);
    tbViewbar = add(u"tbViewbar"_s, QString(), u"Minimize to Viewbar"_s, QStyle::SP_TitleBarUnshadeButton);

    // Each button as wide as its glyph, caption and drop-down arrow.
    for (TToolbarButton* b :
        { tb4, tb2, tb1, tb3, tb5, tb6, tb7, tb8, tb9, tb10, tbPause, tb11, tbFilter, tbOnTop, tbViewbar })
        b->resize(buttonWidth(*b, b == tb5 || b == tb10), 22); // Help and Logs drop their menus

    // Pause: a toggle in a group of its own, hidden until the settings show it.
    tbPause->SetGroupIndex(kPauseGroup);
    tbPause->SetAllowAllUp(true);
    tbPause->hide();
    connect(tbPause, &QAbstractButton::clicked, this, [this] {
        if (m_settings.autorefresh && pauseUp())
            refresher->start();
        else
            refresher->stop();
        SetStatusText(pauseUp() ? m_table.StatusBaseText() : m_table.StatusBaseText() + u" (Paused)"_s);
    });
    // Filter and On Top: one group that may be all up (pressing one releases the other).
    for (TToolbarButton* b : { tbFilter, tbOnTop }) {
        b->SetGroupIndex(kFilterOnTopGroup);
        b->SetAllowAllUp(true);
    }
    // Programs: the glyph right of the text, no arrow.
    tb8->SetLayout(blGlyphRight);
    tb8->SetDropdownArrow(false);

    // Blue captions under the cursor while TBhighlight is on.
    for (TToolbarButton* b : { tb1, tb2, tb3, tb4, tb5, tb6, tb7, tb8, tb9, tb10, tb11 }) {
        connect(b, &TToolbarButton::OnMouseEnter, b, [this, b] {
            if (m_settings.TBhighlight)
                b->SetFontColor(QColor(0, 0, 255));
        });
        connect(b, &TToolbarButton::OnMouseExit, b, [b] { b->SetFontColor(QColor()); });
    }

    // ----- The list column, the splitter, the bottom dock and the info panel's place -----
    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    auto* listColumn = new QWidget(Splitter1);
    listColumn->setObjectName(u"listColumn"_s);
    centralLayout = new QVBoxLayout(listColumn);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    auto* bottom = new QWidget(Splitter1);
    bottom->setObjectName(u"bottomColumn"_s);
    m_bottomColumn = bottom;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    Dock2 = new TDock(bottom, dpBottom);
    Dock2->setObjectName(u"Dock2"_s);
    bottomLayout->addWidget(Dock2);
    iPan = new QWidget(bottom);
    iPan->setObjectName(u"iPan"_s);
    iPan->hide();
    bottomLayout->addWidget(iPan, 1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    outer->addWidget(Splitter1, 1);
    setCentralWidget(central);
    Dock1->Loaded();
    Dock2->Loaded();

    // ----- The toolbar's right-button menu -----
    custToolbarPop = new QMenu(this);
    custToolbarPop->setObjectName(u"custToolbarPop"_s);
    addToolbarButtonItems(custToolbarPop);
    connect(custToolbarPop, &QMenu::aboutToShow, this, [this] { ToolbarButtonsMenuOpen(custToolbarPop); });

    // ----- Stored placement -----
    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(u"FormStorage1"_s);
    FormStorage1->SetStorage(m_store.sections());
    FormStorage1->SetIniSection(u"FormSettings2"_s);
    FormStorage1->SetOptions(AppUtils::fpPosition);
    QStringList props;
    for (int i = 1; i <= 11; ++i)
        props << u"tb"_s + QString::number(i) + u".Visible"_s;
    props << u"toolbar.Visible"_s << u"toolbar.DockedTo"_s << u"tbOnTop.Visible"_s << u"tbPause.Visible"_s;
    FormStorage1->SetStoredProps(props);
    // The Pause button shows with autorefresh, whatever was stored.
    connect(FormStorage1, &TFormPlacement::OnRestorePlacement, this,
        [this] { setPauseVisible(m_settings.autorefresh); });
    FormStorage1->ApplicationIconic = [this] { return isMinimized() || !isVisible(); };
    FormStorage1->Loaded();
}

void TfrmMain::setupMenus()
{
    m_menus->bindToolbar(*toolbar);
    bindWindowCommands();
    m_menus->attachListPane(*m_listPane);
    connect(m_listPane, &TConnectionListPane::selectionChanged, this, &TfrmMain::lvChange);
    connect(m_listPane, &TConnectionListPane::rowDoubleClicked, this, [this] {
        if (tb2->isEnabled())
            m_listCommands->tb2Click();
    });
    lvChange();
}

QAction* TfrmMain::action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TfrmMain::lvChange()
{
    m_menus->followSelection();
    UpdateInfoPanel(true);
}

void TfrmMain::savePlacement()
{
    FormStorage1->FormDestroy();
}

bool TfrmMain::toolbarShown() const
{
    return !toolbar->isHidden();
}

bool TfrmMain::pauseUp() const
{
    return !tbPause->Down();
}

void TfrmMain::setPauseVisible(bool visible)
{
    tbPause->setVisible(visible);
}

bool TfrmMain::pauseVisible() const
{
    return !tbPause->isHidden();
}

QList<QPair<QString, TToolbarButton*>> TfrmMain::toolbarButtonItems() const
{
    return { { u"Refresh"_s, tb1 }, { u"Pause"_s, tbPause }, { u"Stay On Top"_s, tbOnTop },
        { u"Filter"_s, tbFilter }, { u"Info"_s, tb2 }, { u"Kill"_s, tb7 }, { u"Lookup"_s, tb11 },
        { u"Tray"_s, tb3 }, { u"Options"_s, tb4 }, { u"Help"_s, tb5 }, { u"Exit"_s, tb6 },
        { u"Programs"_s, tb8 }, { u"Net Stats"_s, tb9 }, { u"Logs"_s, tb10 } };
}

void TfrmMain::addToolbarButtonItems(QMenu* menu)
{
    for (const auto& [caption, button] : toolbarButtonItems()) {
        QAction* item = menu->addAction(caption);
        item->setCheckable(true);
        item->setObjectName(menu->objectName() + u'_' + button->objectName());
        TToolbarButton* b = button;
        connect(item, &QAction::triggered, this, [b](bool on) { b->setVisible(on); });
    }
}

void TfrmMain::ToolbarButtonsMenuOpen(QMenu* menu)
{
    const auto items = toolbarButtonItems();
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < items.size() && i < actions.size(); ++i)
        actions[i]->setChecked(!items[i].second->isHidden());
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A right button released on the toolbar or one of its buttons: the buttons menu at the
    // cursor, 8 pixels up and left of it.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton
            && (watched == toolbar
                || (watched->parent() == toolbar && qobject_cast<TToolbarButton*>(watched)))) {
            custToolbarPop->popup(mouse->globalPosition().toPoint() - QPoint(8, 8));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
