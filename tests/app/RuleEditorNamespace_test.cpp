// A kill rule made in the rule editor closes a real connection, through the program's own wiring
// and the system's own tables, inside a private network namespace (never on the machine's own
// network): the test runs itself again under `unshare --net`, where it opens a loopback
// connection of its own, makes the rule in the editor, refreshes, and sees the connection closed.
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "core/ConnectionList.h"
#include "core/Settings.h"
#include "framework/IniFile.h"
#include "framework/MessageBox.h"
#include "platform/Processes.h"
#include "rules/forms/frmEditRule.h"
#include "rules/unRules.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TestSettings.h"
#include "ui/main/main.h"

using namespace Qt::StringLiterals;
using namespace LiveSockets;

namespace {

// Inside the namespace: this executable's namespace tests.
const QString kScript = uR"(
exec "$1" --gtest_filter='RuleEditorInNamespaceChild.*'
)"_s;

TEST(RuleEditorInNamespace, AKillRuleMadeInTheEditorClosesAConnection)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s };
    child.script = kScript;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

TEST(RuleEditorInNamespaceChild, KillRuleFromTheEditor)
{
    ASSERT_TRUE(Processes::hasPrivilege(Processes::Privilege::CloseConnections))
        << "root of the namespace may close its connections";
    QuietProgram quiet;
    const MsgBox::Handler oldBox
        = MsgBox::setHandler([](const QString& text, const QString& caption, unsigned) {
              ADD_FAILURE() << "message box: " << caption.toStdString() << ": " << text.toStdString();
              return int(MsgBox::kIdOk);
          });
    TestSettings().showlistens = false;
    ASSERT_TRUE(SaveSettings());
    TfrmMain& window = quiet.start(nullptr).mainWindow(); // the system's own tables, in this namespace

    Fd listener = tcpListener();
    ASSERT_GE(listener.get(), 0);
    auto [client, server] = tcpPair(listener.get());
    ASSERT_GE(server.get(), 0);
    auto [bystander, bystanderPeer] = tcpPair(listener.get());
    ASSERT_GE(bystanderPeer.get(), 0);
    const int clientPort = localPort(client.get());
    const int serverPort = localPort(listener.get());

    // The rule, made in the editor as a user makes it.
    onModal<TfrmEditRule>([&](TfrmEditRule* editor) {
        editor->rbAddrMustContain->setChecked(true);
        editor->edtAddress->setText(u"127.0.0.1"_s);
        editor->chkLport->setChecked(true);
        editor->edtLport->setText(QString::number(clientPort));
        editor->chkRport->setChecked(true);
        editor->edtRport->setText(QString::number(serverPort));
        editor->chkKillConn->setChecked(true);
        editor->btnOK->click();
    });
    ASSERT_EQ(AddRuleWithEditor(&window, RuleList()), 0);
    ASSERT_TRUE(SaveRules(quiet.program->rulesData()));
    IniFile saved(RulesFileName());
    EXPECT_EQ(saved.readString(u"Rule0"_s, u"ipTrig"_s, QString()), u"127.0.0.1"_s);
    EXPECT_EQ(saved.readInteger(u"Rule0"_s, u"killConn"_s, 0), 1);

    window.tb1Click(); // a refresh: the rules run on the table it read

    int killed = 0;
    for (const auto& row : ConnectionList()) {
        if (row->RuleIcon == -1)
            continue;
        ++killed;
        EXPECT_EQ(row->LocalPort, clientPort);
        EXPECT_EQ(row->RuleIcon, 0) << "the kill failed";
    }
    EXPECT_EQ(killed, 1);
    pollfd p { server.get(), POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte;
    EXPECT_EQ(::recv(server.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // The connection no rule names is untouched.
    EXPECT_EQ(::send(bystander.get(), "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(::recv(bystanderPeer.get(), &byte, 1, 0), 1);

    quiet.program.reset();
    MsgBox::setHandler(oldBox);
}

} // namespace
