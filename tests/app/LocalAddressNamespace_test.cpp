// The machine's own address as the program shows and serves it, in a private network namespace
// where the test sets the links up itself: with only the loopback interface the program shows and
// serves 127.0.0.1 (never an empty address); an interface with an address but no default route
// gives that address; the default route's interface comes first. The test runs itself again under
// `unshare --net`, where it is the namespace's root.
#include <QProcess>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Launcher.h"
#include "platform/NetTables.h"
#include "tests/support/FakeNetTableSource.h"
#include "stats/StatusHttpServer.h"
#include "stats/forms/unWebServ.h"
#include "tests/support/FindTool.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TestSettings.h"
#include "ui/ConnectionListCommands.h"
#include "ui/MainStatusArea.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;

namespace {

TEST(LocalAddressInNamespace, TheLoopbackStandsInWhereTheMachineHasNoAddressOfItsOwn)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s };
    child.script = u"exec \"$1\" --gtest_filter='LocalAddressInNamespaceChild.*'\n"_s;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

// Runs ip with the arguments; false when it failed.
bool ip(const QString& arguments)
{
    return QProcess::execute(TestTools::findTool(u"ip"_s), arguments.split(u' ')) == 0;
}

TEST(LocalAddressInNamespaceChild, ShownServedAndFollowedByTheRefresh)
{
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    QuietProgram quiet;
    TestSettings().checkIPChanges = true;
    ASSERT_TRUE(SaveSettings());
    NetTables::FakeNetTableSource source;
    Program& program = quiet.start(&source);
    TfrmMain& window = program.mainWindow();

    // Only the loopback interface is up: the status bar, the pages and the server's address say
    // 127.0.0.1.
    EXPECT_EQ(program.facts().LocalAddress().toStdString(), "127.0.0.1");
    EXPECT_EQ(window.statusArea().panelText(1).toStdString(), "127.0.0.1");
    const QString page
        = QString::fromUtf8(program.listCommands().ConnectionTablePage(u"Quorvel Connections"_s));
    EXPECT_TRUE(page.contains(u"<H3>"_s + program.facts().LocalHostName() + u" (127.0.0.1)</H3><br>"_s))
        << page.left(400).toStdString();
    program.setStatusServerOptions(u"127.0.0.1"_s, StatusHttpServer::Limits {}, 0);
    TestSettings().wsEnabled = true;
    program.ApplySettings();
    ASSERT_NE(program.webServWindow(), nullptr);
    program.webServWindow()->ShowReport1->trigger();
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(
        launcher.urls.at(0).toStdString(), "http://127.0.0.1:" + std::to_string(program.statusServerPort()));

    // Links as they come and go; each refresh reads the address again.
    struct Case {
        const char* what;
        QStringList commands;
        QString address;
    };
    const Case cases[] = {
        { "an address without a default route",
            { u"link add v0 type veth peer name v1"_s, u"addr add 10.78.0.5/24 dev v0"_s, u"link set v0 up"_s,
                u"link set v1 up"_s },
            u"10.78.0.5"_s },
        { "the default route's interface before the first one",
            { u"link add v2 type veth peer name v3"_s, u"addr add 10.79.0.7/24 dev v2"_s, u"link set v2 up"_s,
                u"link set v3 up"_s, u"route add default via 10.79.0.1 dev v2"_s },
            u"10.79.0.7"_s },
        { "the default route gone", { u"route del default"_s }, u"10.78.0.5"_s },
        { "a link that is down has no address to give", { u"link set v0 down"_s }, u"10.79.0.7"_s },
        { "no link up but the loopback", { u"link set v2 down"_s }, u"127.0.0.1"_s },
    };
    for (const Case& c : cases) {
        for (const QString& command : c.commands)
            ASSERT_TRUE(ip(command)) << c.what << ": ip " << command.toStdString();
        window.tb1Click();
        EXPECT_EQ(program.facts().LocalAddress().toStdString(), c.address.toStdString()) << c.what;
        EXPECT_EQ(window.statusArea().panelText(1).toStdString(), c.address.toStdString()) << c.what;
    }

    quiet.program.reset();
    Launcher::setInstance(nullptr);
}

} // namespace
