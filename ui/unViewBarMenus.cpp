// The view bar's menus: the QRV menu vbMenu (owner-drawn) with its Options, and the row menu viewpop.
#include "ui/unViewBar.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "core/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// The pictures of vbMenu, by index.
enum MenuImage {
    // Each enumerator is an index into m_menuImages->images, so this order must match the order
    // the pictures are filled in buildMenus: main window, close, dock top, dock bottom, refresh,
    // exit.
    kImageMainWindow,
    kImageClose,
    kImageDockTop,
    kImageDockBottom,
    kImageRefresh,
    kImageExit,
};

// Takes the running style's standard icon as a 16 by 16 image, so the pictures follow the
// platform's style rather than bundled files.
QImage standardImage(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which).pixmap(16, 16).toImage();
}

} // namespace

// Searches the bar's children recursively, through vbMenu, its submenus and viewpop, by object
// name, and returns null if no action has that name. Each name given in buildMenus is distinct, so
// the first match is the intended action.
QAction* Tvb::menuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

void Tvb::buildMenus()
{
    // The bar owns the picture vector. The destructor detaches it from vbMenu so the menu,
    // destroyed later with the window's children, never reaches freed pictures.
    m_menuImages = std::make_unique<TMenuImageVector>();
    m_menuImages->images
        = { standardImage(QStyle::SP_TitleBarNormalButton), standardImage(QStyle::SP_TitleBarCloseButton),
              standardImage(QStyle::SP_ArrowUp), standardImage(QStyle::SP_ArrowDown),
              standardImage(QStyle::SP_BrowserReload), standardImage(QStyle::SP_DialogCloseButton) };

    vbMenu = new TExPopupMenu(this);
    vbMenu->setObjectName(u"vbMenu"_s);
    vbMenu->SetStyle(TExMenuStyleKind::msOwnerDraw);
    vbMenu->SetShowCheckMarks(false);
    vbMenu->SetImages(m_menuImages.get());
    // Adds an action named for later lookup through menuItem. An image of -1 leaves it without a
    // picture, as the Options check items are. The member-function pointer is called on this bar
    // when the action is triggered.
    const auto item
        = [this](QMenu* menu, const QString& name, const QString& text, int image, void (Tvb::*handler)()) {
              QAction* a = menu->addAction(text);
              a->setObjectName(name);
              if (image >= 0)
                  TExPopupMenu::SetImageIndex(a, image);
              connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
              return a;
          };
    item(vbMenu, u"vbMainWindow"_s, u"Main Window"_s, kImageMainWindow, &Tvb::MainWindowClick);
    item(vbMenu, u"vbCloseViewbar"_s, u"Close Viewbar"_s, kImageClose, &Tvb::CloseViewbarClick);
    vbMenu->addSeparator();
    // The starting text and picture are replaced each time the menu opens, by vbMenuPopup.
    item(vbMenu, u"vbDock"_s, u"Dock to Top"_s, kImageDockTop, &Tvb::DockClick);

    // Options: plain menus, so their items show their checks.
    auto* options = vbMenu->addMenu(u"Options"_s);
    options->setObjectName(u"vbOptions"_s);
    auto* clock = options->addMenu(u"Clock"_s);
    clock->setObjectName(u"vbClock"_s);
    // Captures item by reference; both lambdas are used only within this function.
    const auto check = [&](QMenu* menu, const QString& name, const QString& text, void (Tvb::*handler)()) {
        QAction* a = item(menu, name, text, -1, handler);
        a->setCheckable(true);
        return a;
    };
    check(clock, u"vbEnableClock"_s, u"Enable Clock"_s, &Tvb::EnableClockClick);
    check(clock, u"vbShowBorder"_s, u"Show Border"_s, &Tvb::ShowBorderClick);
    check(clock, u"vbShowSeconds"_s, u"Show Seconds"_s, &Tvb::ShowSecondsClick);
    check(options, u"vbScrollConnections"_s, u"Scroll Connections"_s, &Tvb::ScrollConnectionsClick);
    check(options, u"vbBlendIn"_s, u"Blend In Connections"_s, &Tvb::BlendInClick);
    check(options, u"vbShowLights"_s, u"Show Lights"_s, &Tvb::ShowLightsClick);
    // Auto-hide shows the setting and does nothing: it is switched in the options.
    QAction* autoHide = options->addAction(u"AutoHide"_s);
    autoHide->setObjectName(u"vbAutoHide"_s);
    autoHide->setCheckable(true);
    autoHide->setEnabled(false);
    // Runs when either the Options menu or the Clock submenu opens, so the checks follow the
    // stored values however they were changed. Renaming an action breaks this lookup by name.
    const auto checkOptions = [this] {
        menuItem(u"vbEnableClock"_s)->setChecked(m_settings.values().vbShowClock);
        menuItem(u"vbShowBorder"_s)->setChecked(m_settings.values().vbShowBorder);
        menuItem(u"vbShowSeconds"_s)->setChecked(m_settings.values().vbShowSecs);
        menuItem(u"vbScrollConnections"_s)->setChecked(m_settings.values().vbScroll);
        menuItem(u"vbBlendIn"_s)->setChecked(m_settings.values().vbAltStyle);
        menuItem(u"vbShowLights"_s)->setChecked(m_settings.values().vbShowLights);
        menuItem(u"vbAutoHide"_s)->setChecked(m_settings.values().vbAutoHide);
    };
    connect(options, &QMenu::aboutToShow, this, checkOptions);
    connect(clock, &QMenu::aboutToShow, this, checkOptions);

    vbMenu->addSeparator();
    item(vbMenu, u"vbRefresh"_s, u"Refresh"_s, kImageRefresh, &Tvb::RefreshClick);
    item(vbMenu, u"vbExit"_s, u"Exit QRV"_s, kImageExit, &Tvb::ExitClick);
    connect(vbMenu, &QMenu::aboutToShow, this, [this] { vbMenuPopup(); });

    // The row menu.
    viewpop = new QMenu(this);
    viewpop->setObjectName(u"viewpop"_s);
    QAction* heading = viewpop->addAction(u"Copy to clipboard"_s);
    heading->setObjectName(u"vpHeading"_s);
    viewpop->addSeparator();
    // Unlike item, the handler is any callable, which lets the copy items pass a column number.
    const auto rowItem = [this](const QString& name, const QString& text, std::function<void()> handler) {
        QAction* a = viewpop->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(handler));
    };
    rowItem(u"vpAll"_s, u"All information fields"_s, [this] { CopyAll(); });
    rowItem(u"vpHostname"_s, u"Hostname"_s, [this] { CopyCell(1); });
    rowItem(u"vpIP"_s, u"IP"_s, [this] { CopyIP(); });
    rowItem(u"vpLocalPort"_s, u"Local port"_s, [this] { CopyCell(2); });
    rowItem(u"vpRemotePort"_s, u"Remote port"_s, [this] { CopyCell(3); });
    rowItem(u"vpStatus"_s, u"Status"_s, [this] { CopyCell(4); });
    rowItem(u"vpTimestamp"_s, u"Connection timestamp"_s, [this] { CopyCell(5); });
    viewpop->addSeparator();
    rowItem(u"vpConnInfo"_s, u"Connection Information..."_s, [this] { ConnectionInformation(); });
    // Each time the row menu opens, every non-separator item, the heading included, is enabled
    // only while HasRow finds a shown row with a caption.
    connect(viewpop, &QMenu::aboutToShow, this, [this] {
        const bool row = HasRow();
        for (QAction* a : viewpop->actions()) {
            if (!a->isSeparator())
                a->setEnabled(row);
        }
    });
    // The list control shows this menu for the one shown row.
    lv->SetPopupMenu(viewpop);
}

void Tvb::vbMenuPopup()
{
    // The dock item offers the other edge.
    QAction* dock = menuItem(u"vbDock"_s);
    // Offers the opposite edge. Docked at the bottom, it shows "Dock to Top" with kImageDockTop;
    // docked at the top, it shows "Dock to Bottom" with kImageDockBottom.
    const bool bottom = Edge() == abeBottom;
    dock->setText(bottom ? u"Dock to Top"_s : u"Dock to Bottom"_s);
    TExPopupMenu::SetImageIndex(dock, bottom ? kImageDockTop : kImageDockBottom);
}

void Tvb::qrvbutClick()
{
    activateWindow();
    setFocus();
    // The button's rectangle in screen coordinates. For a button at y 0 that is 24 high, bottom()
    // is 23, so a bar at the top opens the menu at y 24, just under it.
    const QRect button(qrvbut->mapToGlobal(QPoint(0, 0)), qrvbut->size());
    // Below the button at the top edge; over it at the bottom (the menu moves up to fit).
    if (Edge() == abeBottom)
        vbMenu->Popup(button.left(), button.top() + 2);
    else
        vbMenu->Popup(button.left() - 1, button.bottom() + 1);
}

void Tvb::saveToggle()
{
    // Called by each toggle handler after it has written the store.
    SaveBarSettings();
}

void Tvb::MainWindowClick()
{
    m_host.ShowMainWindow();
}

void Tvb::CloseViewbarClick()
{
    // The host frees the bar: after the menu's handler has returned.
    QTimer::singleShot(0, this, [this] { m_host.CloseViewBar(); });
}

void Tvb::DockClick()
{
    // The new setting is the opposite of the current edge: a bar at the top stores vbStartBottom
    // true and then moves to abeBottom. The setting is saved before the bar moves.
    m_settings.setVbStartBottom(Edge() == abeTop);
    saveToggle();
    SetEdge(m_settings.values().vbStartBottom ? abeBottom : abeTop);
}

void Tvb::EnableClockClick()
{
    // The toggles read the current stored flag, write its inverse, apply it to the clock at once,
    // then save.
    m_settings.setVbShowClock(!m_settings.values().vbShowClock);
    applyClock();
    saveToggle();
}

void Tvb::ShowBorderClick()
{
    m_settings.setVbShowBorder(!m_settings.values().vbShowBorder);
    applyClock();
    saveToggle();
}

void Tvb::ShowSecondsClick()
{
    m_settings.setVbShowSecs(!m_settings.values().vbShowSecs);
    applyClock();
    saveToggle();
}

void Tvb::ScrollConnectionsClick()
{
    // runScrollTimer reads the new value: switching on starts the timer unless the pause button is
    // down, and switching off stops it. An event already in view then stays until a row step
    // dismisses it.
    m_settings.setVbScroll(!m_settings.values().vbScroll);
    runScrollTimer();
    saveToggle();
}

void Tvb::BlendInClick()
{
    // Nothing is repainted here. The list's colour and border follow vbAltStyle the next time
    // ApplyViewBarSettings runs, and stepRow reads the flag on each step.
    m_settings.setVbAltStyle(!m_settings.values().vbAltStyle);
    saveToggle();
}

void Tvb::ShowLightsClick()
{
    // applyLights both hides the panel and sets its fixed width to zero, so the clock and list
    // take the freed space.
    m_settings.setVbShowLights(!m_settings.values().vbShowLights);
    applyLights();
    saveToggle();
}

void Tvb::RefreshClick()
{
    // Does the same as the bar's Refresh button, passing the request to the host.
    m_host.Refresh();
}

void Tvb::ExitClick()
{
    // Deferred like Close Viewbar, so the menu's handler returns before shutdown starts. The
    // context object means the call is dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, [this] { m_host.ExitProgram(); });
}
