// The main window's commands on the connection list: Kill, Nuke and the Copy items. The logic lives
// in core/ConnectionCommands and core/RowTexts; this file gives it the window's selection, cursor,
// timers and clipboard.
#include "ui/main.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include "controls/listview/AdvListV.h"
#include "core/ConnectionCommands.h"
#include "core/ConnectionList.h"
#include "core/RowTexts.h"
#include "core/Settings.h"

namespace {

void copyField(const TfrmMain& w, CopyField field)
{
    if (const TConnection* c = w.selectedConnection())
        QApplication::clipboard()->setText(CopyFieldText(*c, field));
}

} // namespace

TConnection* TfrmMain::selectedConnection() const
{
    const int row = lv ? lv->ItemIndex() : -1;
    return row >= 0 && row < ConnectionList.Count() ? ConnectionList.Items(row) : nullptr;
}

void TfrmMain::tb7Click()
{
    KillSelectedConnection(selectedConnection(), [this] { tb1Click(); });
}

void TfrmMain::Killconnection1Click()
{
    tb7Click();
}

void TfrmMain::Nukeconnections1Click()
{
    NukeSteps steps;
    steps.begin = [this] {
        StopTimers();
        refresher->stop();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    steps.processEvents = [] { QCoreApplication::processEvents(); };
    steps.end = [this] {
        QApplication::restoreOverrideCursor();
        if (Settings.autorefresh && pauseUp())
            refresher->start();
    };
    steps.refresh = [this] { tb1Click(); };
    steps.startTimers = [] { StartTimers(); };
    NukeConnections(steps);
}

void TfrmMain::Localport3Click() { copyField(*this, CopyField::LocalPort); }
void TfrmMain::Remoteport3Click() { copyField(*this, CopyField::RemotePort); }
void TfrmMain::Status3Click() { copyField(*this, CopyField::Status); }
void TfrmMain::Connectiontimestamp3Click() { copyField(*this, CopyField::Timestamp); }
void TfrmMain::Recognized3Click() { copyField(*this, CopyField::Recognized); }
void TfrmMain::Protocol3Click() { copyField(*this, CopyField::Protocol); }
void TfrmMain::LocalAddr3Click() { copyField(*this, CopyField::LocalAddr); }
void TfrmMain::Age3Click() { copyField(*this, CopyField::Age); }
void TfrmMain::Process3Click() { copyField(*this, CopyField::Process); }
