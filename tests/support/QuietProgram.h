#pragma once

// The program started as the user starts it (Program::StartUp, which ends with the first refresh),
// in a data folder of the test's own and from stored settings that keep it quiet: no log file, no
// name lookups, no countdown to the next refresh, no splash and no tips, so no dialog comes up and
// no name is looked up. A test changes TestSettings() for what it needs otherwise, then stores them
// (SaveSettings) before start().

#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "core/ConnectionTable.h"
#include "core/Settings.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TcpRows.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSettings.h"
#include "ui/ConnectionListCommands.h"
#include "ui/main/main.h"

class QuietProgram final {
public:
    QuietProgram()
    {
        TestSettings().lDoLog = false;
        TestSettings().autoresolve = false;
        TestSettings().autorefresh = false;
        TestSettings().showSplash = false;
        TestSettings().showTips = false;
    }
    QuietProgram(const QuietProgram&) = delete;
    QuietProgram& operator=(const QuietProgram&) = delete;

    // Builds the program on the scripted table `source` (nullptr: the system's own tables) and runs
    // its start-up, which loads the stored settings.
    Program& start(NetTables::NetTableSource* source)
    {
        program = std::make_unique<Program>();
        if (source)
            program->table().setSource(source);
        program->StartUp();
        return *program;
    }

    TempHome home; // the data folder and the settings file
    std::unique_ptr<Program> program; // once started; the test may end it earlier
};

// A test of the running program on a scripted connection table, with every message box recorded
// and answered (boxes). A fixture sets the table's rows and calls startStored() in its SetUp, or
// stores the settings there and each test calls startProgram() once it has stored what start-up
// should find.
class QuietProgramTest : public ::testing::Test {
protected:
    void TearDown() override { program.reset(); }

    // Stores the settings and starts the program.
    void startStored()
    {
        ASSERT_TRUE(SaveSettings());
        startProgram();
    }
    // Starts the program on what is stored.
    void startProgram()
    {
        quiet.start(&source);
        window = &program->mainWindow();
        commands = &program->listCommands();
    }
    // An established row from 127.0.0.<host> to a remote port, owned by this process.
    static NetTables::TcpRow row(int host, int remotePort)
    {
        NetTables::TcpRow r = TestTcpRow(host, remotePort, 0x7F000000u);
        r.pid = quint32(::getpid());
        return r;
    }

    MessageBoxRecorder boxes; // every box shown, answered with boxes.answer
    NetTables::FakeNetTableSource source;
    QuietProgram quiet;
    TempHome& home = quiet.home;
    std::unique_ptr<Program>& program = quiet.program;
    TfrmMain* window = nullptr;
    TConnectionListCommands* commands = nullptr;
};
