// The main window's commands of the status server: "Quorvel Server" switches it on and off,
// "Show WebServer status" shows its window, and so does a double-click on the server picture (which
// offers to start a stopped server). The server itself and its window are the program's
// (stats/forms/unWebServ.h); the window only follows the settings.
#include "ui/main/main.h"

#include <QAction>

#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

void TfrmMain::QuorvelServer1Click()
{
    // On when it does not run: also after it could not start, the command tries again.
    const bool on = !serverRunning();
    SetStatusText(on ? u"Starting Server..."_s : u"Stopping Server..."_s);
    m_statusArea->setServerPicture(-1);
    if (on) {
        m_statusArea->setServerPicture(3);
    } else {
        m_statusArea->repaintServerPicture();
        m_statusArea->setServerPicture(2);
    }
    // The store saves the switch and the program follows it (starting or stopping the server). Still
    // on after a start that failed: the program follows the settings again, which tries again.
    if (!settingsStore().setWsEnabled(on))
        settingsStore().announceAgain({ Setting::wsEnabled });
    const bool running = serverRunning();
    QString text = running ? u"Quorvel Server running."_s : u"Quorvel Server stopped."_s;
    if (!running && on && m_server && !m_server->serverFailure().isEmpty())
        text = m_server->serverFailure();
    SetStatusText(text);
    action(u"actServer"_s)->setChecked(running);
    m_statusArea->LayoutStatusPanels();
}

void TfrmMain::webserv1Click()
{
    if (m_server)
        m_server->showServerWindow();
}

void TfrmMain::imgServerDblClick()
{
    if (serverRunning()) {
        webserv1Click();
        return;
    }
    if (MsgBox::show(
            u"Start Quorvel Server?"_s, u"Remote Access"_s, MsgBox::kOkCancel | MsgBox::kIconQuestion)
        == MsgBox::kIdOk)
        QuorvelServer1Click();
}
