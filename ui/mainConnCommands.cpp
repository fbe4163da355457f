// The main window's commands on the connection list: Kill, Nuke and the Copy items. The logic lives
// in core/ConnectionCommands and core/RowTexts; this file gives it the window's selection, cursor,
// timers, event loop, question and clipboard.
#include "ui/main.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include "controls/listview/AdvListV.h"
#include "core/ConnectionCommands.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "framework/MessageBox.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;

namespace {

void copyField(const TfrmMain& w, CopyField field)
{
    if (const TConnection* c = w.listPane().selectedConnection())
        QApplication::clipboard()->setText(CopyFieldText(*c, field));
}

// The window's side of Nuke: timers, busy cursor and the event loop between two closes.
class WindowNukeHost final : public NukeHost {
public:
    explicit WindowNukeHost(TfrmMain& window)
        : m_window(window)
    {
    }
    void begin() override
    {
        m_window.stopTimers();
        m_window.setAutoRefresh(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // No event loop between two closes: a command or refresh run there would change the list that
    // Nuke walks. The status text is painted at once instead.
    void afterClose() override { m_window.statusArea().repaintNow(); }
    void end() override
    {
        QApplication::restoreOverrideCursor();
        m_window.tableWantsAutoRefresh(true); // the countdown again, unless paused
    }
    void refresh() override { m_window.tb1Click(); }
    void startTimers() override { m_window.startTimers(); }

private:
    TfrmMain& m_window;
};

} // namespace

bool TfrmMain::tb7Click()
{
    if (refuseWhileRefreshing())
        return false;
    return KillSelectedConnection(m_table, m_listPane->selectedConnection(), [this] { tb1Click(); });
}

void TfrmMain::Killconnection1Click()
{
    tb7Click();
}

int TfrmMain::Nukeconnections1Click()
{
    if (refuseWhileRefreshing())
        return -1;
    if (MsgBox::show(NukeQuestion(), u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
        != MsgBox::kIdOk)
        return -1;
    WindowNukeHost host(*this);
    return NukeConnections(m_table, host);
}

void TfrmMain::Localport3Click()
{
    copyField(*this, CopyField::LocalPort);
}
void TfrmMain::Remoteport3Click()
{
    copyField(*this, CopyField::RemotePort);
}
void TfrmMain::Status3Click()
{
    copyField(*this, CopyField::Status);
}
void TfrmMain::Connectiontimestamp3Click()
{
    copyField(*this, CopyField::Timestamp);
}
void TfrmMain::Recognized3Click()
{
    copyField(*this, CopyField::Recognized);
}
void TfrmMain::Protocol3Click()
{
    copyField(*this, CopyField::Protocol);
}
void TfrmMain::LocalAddr3Click()
{
    copyField(*this, CopyField::LocalAddr);
}
void TfrmMain::Age3Click()
{
    copyField(*this, CopyField::Age);
}
void TfrmMain::Process3Click()
{
    copyField(*this, CopyField::Process);
}
