// What the main window's menus set when they open, and the row commands' enabling that follows
// the list's selection.
#include "ui/main.h"

#include <QAction>
#include <QMenu>

#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/extended/ExMenus.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "ui/WebCommands.h"
#include "ui/frmShutDown.h"

using namespace Qt::StringLiterals;

void TfrmMain::FileMenuOpen()
{
    QAction* server = action(u"actServer"_s);
    server->setChecked(serverRunning());
    server->setText(serverRunning() ? u"Quorvel Server [ON]"_s : u"Quorvel Server [OFF]"_s);
}

void TfrmMain::ViewMenuOpen()
{
    action(u"actShowViewbar"_s)->setChecked(m_settings.vbEnabled);
    action(u"actShortNames"_s)->setChecked(m_settings.useShortNames);
    action(u"actShowUDP"_s)->setChecked(m_settings.showUDPs);
    action(u"actShowTCP"_s)->setChecked(m_settings.showlistens);
    action(u"actShowToolbar"_s)->setChecked(!toolbar->isHidden());
}

void TfrmMain::ToolsMenuOpen()
{
    // Enabled only while the status server runs.
    action(u"actWebStatus"_s)->setEnabled(serverRunning());
    for (QMenu* rwhois : { mnuRwhois, static_cast<QMenu*>(trayRwhois) })
        FillRwhoisMenu(rwhois, settingsStore().endpoints(), Launcher::instance(),
            [this]() -> const TConnection* { return m_listPane->selectedConnection(); });
    action(u"actShutDown"_s)->setVisible(ShutDownAvailable(sessionPower()));
}

void TfrmMain::helpMenuOpen(QMenu* menu)
{
    m_lastHelpMenu = menu; // a shared item's command asks which menu it came from
    // The web pages show while their address is configured.
    const EndpointValues& endpoints = m_store.endpoints();
    const std::pair<const char16_t*, QString> pages[] = { { u"actFaq", endpoints.faqUrl },
        { u"actHomepage", endpoints.productHomepageUrl }, { u"actMakerHomepage", endpoints.makerHomepageUrl },
        { u"actFeedback",
            endpoints.feedbackMail.isEmpty() ? QString() : u"mailto:"_s + endpoints.feedbackMail } };
    for (const auto& [name, url] : pages) {
        QAction* a = action(QString::fromUtf16(name));
        a->setData(url);
        a->setVisible(!url.isEmpty());
    }
}

void TfrmMain::ConnectionMenuOpen()
{
    updateRowCommands(false);
}

void TfrmMain::cmenu1Popup()
{
    updateRowCommands(true);
}

void TfrmMain::lvChange()
{
    updateRowCommands(false);
    UpdateInfoPanel(true);
}

void TfrmMain::updateRowCommands(bool contextMenu)
{
    const TConnection* c = m_listPane->selectedConnection();
    const bool selected = c != nullptr;
    const bool remote = selected && !c->RemoteHost.isEmpty();
    // Info with a selection, Kill for an established row with a remote address (their buttons
    // follow the actions).
    for (const char16_t* name :
        { u"actConnInfo", u"actLocalPortInfo", u"actRemotePortInfo", u"actProcessInfo" })
        action(QString::fromUtf16(name))->setEnabled(selected);
    for (const char16_t* name : { u"mnuCopy", u"cmenu1Copy" })
        findChild<QMenu*>(QString::fromUtf16(name))->setEnabled(selected);
    action(u"actKill"_s)->setEnabled(remote && c->State == 5);
    for (const char16_t* name : { u"actRecognize", u"actTraceRoute", u"actNbLookup" })
        action(QString::fromUtf16(name))->setEnabled(remote);
    for (const char16_t* name : { u"mnuExtKill", u"cmenu1ExtKill", u"mnuWhois", u"cmenu1Whois" })
        findChild<QMenu*>(QString::fromUtf16(name))->setEnabled(remote);
    const QString local = selected ? QString::number(c->LocalPort) : QString();
    const QString remotePort = selected ? QString::number(c->RemotePort) : QString();
    action(u"actLocalPortInfo"_s)
        ->setText(selected ? u"&Local Port Info ["_s + local + u']' : u"&Local Port Info"_s);
    action(u"actRemotePortInfo"_s)
        ->setText(selected ? u"Re&mote Port Info ["_s + remotePort + u']' : u"Re&mote Port Info"_s);

    // View Alert: icon 10 in the Connection menu; 10, 0 or 1 in the context menu, with its separator.
    const int icon = selected ? c->RuleIcon : -1;
    const bool alert = contextMenu ? (icon == 10 || icon == 0 || icon == 1) : icon == 10;
    QAction* viewAlert = action(u"actViewAlert"_s);
    viewAlert->setVisible(alert);
    mnuConnection->setDefaultAction(alert ? viewAlert : nullptr);
    cmenu1->setDefaultAction(alert ? viewAlert : nullptr);
    cmenu1->findChild<QAction*>(u"cmenu1AlertSep"_s)->setVisible(alert);
    // "Automatic" lookup and Process Info belong to the context menu's own rules.
    action(u"actWhoisAuto"_s)->setVisible(contextMenu);
    action(u"actProcessInfo"_s)->setVisible(!contextMenu || m_settings.useAdvApi);
}
