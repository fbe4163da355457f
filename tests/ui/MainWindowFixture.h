#pragma once

// The main window in the program's own wiring, on a scripted connection table, a moved clock, a
// scripted message box and a recording launcher, in a temporary home.
#include <QAction>
#include <QMenu>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/extended/ExMenus.h"
#include "controls/listview/AdvListV.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "core/Columns.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Endpoints.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "platform/Paths.h"
#include "rules/forms/RulesMenus.h"
#include "rules/unAlerts.h"
#include "rules/unRules.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/ConnectionListCommands.h"
#include "ui/main/main.h"

namespace MainWindowFixture {

class FakePower final : public SessionPower {
public:
    bool available() const override { return present; }
    void request(Action, Done done) override { done(QString()); }
    bool present = false;
};

// One box shown through MsgBox.
using Box = MessageBoxRecorder::Box;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings();
        Clock::setClockForTesting({ [this] { return now; }, [this] { return tick; } });
        Launcher::setInstance(&launcher);
        program = std::make_unique<Program>();
        TestSettings().lDoLog = false; // the program's own settings
        TestSettings().showTips = false;
        program->actions().rebuildLogsMenu(); // the Logs menus follow lDoLog, as when logging is switched
        StartingUp() = false; // the start-up routine has ended
        window = &program->mainWindow();
        commands = &program->listCommands();
        window->setSessionPower(&power);
        program->table().setSource(&source);
        QObject::connect(program.get(), &Program::finished, [this] { ++finished; });
        program->table().setStatusBaseText(QStringLiteral("Last Refresh:   9:00:00 AM"));
    }
    void TearDown() override
    {
        program.reset();
        Clock::resetClock();
        Launcher::setInstance(nullptr);
        Problems::setSink({});
    }

    // An established row from 127.0.0.1:(40000+host) to 10.0.0.<host>:remotePort.
    static NetTables::TcpRow row(int host, int remotePort, quint32 state = NetTables::kTcpEstablished)
    {
        return TestTcpRow(host, remotePort, 0x0A000000u, state);
    }

    // Refreshes with the rows and selects one (-1: none).
    void showRows(const std::vector<NetTables::TcpRow>& rows, int select)
    {
        source.tcp.rows = rows;
        window->tb1Click();
        MainWindowParts::listView(window)->SetItemIndex(select);
        window->lvChange();
    }

    QAction* act(const char* name) const { return window->action(QString::fromLatin1(name)); }

    TempHome home;
    NetTables::FakeNetTableSource source;
    RecordingLauncher launcher;
    FakePower power;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    qint64 tick = 1000;
    MessageBoxRecorder boxes; // every box shown, answered with boxes.answer
    std::unique_ptr<Program> program;
    TfrmMain* window = nullptr;
    TConnectionListCommands* commands = nullptr;
    int finished = 0;
};

// The menu as rows "path|text|shortcut|state": state "E" enabled or "d" disabled, "[x]"/"[ ]"
// for checkable items, " hidden" for items not shown. Separators are "path|-". Submenus follow
// their item, their path extended by the item's text. Each menu's aboutToShow runs first, as when
// it opens.
inline QStringList dumpMenu(QMenu* menu, const QString& path)
{
    emit menu->aboutToShow();
    QStringList rows;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            rows << path + QStringLiteral("|-") + (a->isVisible() ? QString() : QStringLiteral(" hidden"));
            continue;
        }
        QString state = a->isEnabled() ? QStringLiteral("E") : QStringLiteral("d");
        if (a->isCheckable())
            state += a->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
        if (!a->isVisible())
            state += QStringLiteral(" hidden");
        rows << path + u'|' + QString(a->text()).replace(u'\t', QStringLiteral("\\t")) + u'|'
                + a->shortcut().toString() + u'|' + state;
        if (a->menu())
            rows += dumpMenu(a->menu(), path + u'/' + a->text());
    }
    return rows;
}

} // namespace MainWindowFixture
