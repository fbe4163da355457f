// The update check and Tools > Get External IP Address, in the program's wiring, against an HTTP
// peer on 127.0.0.1.
#include <QGuiApplication>
#include <QTest>

#include "framework/InputBox.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HttpPeer.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/support/TestSettings.h"
#include "ui/main/CheckUpThreadUnit.h"
#include "ui/ExternalIP.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using namespace MainWindowFixture;

namespace {

// The address an OK answer to the update box must open; no request is ever sent to it, the
// launcher only records it.
const QString kHomepage = u"https://product.example/"_s;

// Every request of these tests goes to the local peer: SetUp points the update check at it and
// swaps the input box for a handler that records what it would have shown and answers OK.
class CheckUpTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TestEndpoints().updateCheckUrl = peer.url(u"/version.txt"_s);
        TestEndpoints().productHomepageUrl = kHomepage;
        // The previous handler is kept so that TearDown can put it back for the tests that follow.
        m_oldInput
            = InputBox::setHandler([this](const QString& caption, const QString& prompt, QString& value) {
                  // The prefilled value goes into the Box's text field; flags stay 0 because an
                  // input box has none.
                  inputs.append({ value, caption, 0 });
                  prompts.append(prompt);
                  return true;
              });
    }
    void TearDown() override
    {
        InputBox::setHandler(m_oldInput);
        MainWindowTest::TearDown();
    }

    // A check is running exactly while a TCheckUp child hangs under the window, so waiting for it
    // to disappear waits for the check's end, failure included.
    bool checkRunning() const { return window->findChild<TCheckUp*>() != nullptr; }
    // Starts the check as the start-up timer does and waits for its end.
    void runCheck()
    {
        emit window->updateCheckDue();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !checkRunning(); }, 10000));
    }
    // Panel 0 reads "Checking for update..." while the check runs and the refresh time again once
    // it has ended.
    QString statusText() const { return window->statusArea().panelText(0).trimmed(); }
    // Only boxes captioned "Update Available" are counted, so other messages from the window don't
    // count as announcements.
    QList<Box> updateBoxes() const
    {
        QList<Box> found;
        for (const Box& b : boxes.all) {
            if (b.caption == u"Update Available"_s)
                found.append(b);
        }
        return found;
    }

    HttpPeer peer;
    QList<Box> inputs; // text: the prefilled value
    QStringList prompts;
    InputBox::Handler m_oldInput;
};

struct VersionCase {
    const char* name;
    QByteArray body;
    bool announced;
};

class VersionFileTest : public CheckUpTest, public ::testing::WithParamInterface<VersionCase> { };

TEST_P(VersionFileTest, AnnouncesOnlyANewerRelease)
{
    peer.body = GetParam().body;
    // Cancel keeps the homepage closed, so the launcher must stay empty even when the box appears.
    boxes.answer = MsgBox::kIdCancel;
    runCheck();
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.header("User-Agent"), kVersionCheckerAgent);
    EXPECT_EQ(updateBoxes().size(), GetParam().announced ? 1 : 0);
    // UpdateAnnounced is asked about the same body, so the function's verdict and the window's
    // behaviour have to agree.
    EXPECT_EQ(UpdateAnnounced(GetParam().body), GetParam().announced);
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(statusText(), u"Last Refresh:   9:00:00 AM"_s);
}

// 38408 is the running release: only a larger number is announced. "384089" reads as 38408, "3840"
// as the smaller 3840, and a blank or sign in the first five characters gives no number.
INSTANTIATE_TEST_SUITE_P(Bodies, VersionFileTest,
    ::testing::Values(VersionCase { "this release", "38408", false },
        VersionCase { "next release", "38409", true },
        VersionCase { "next release with a line end", "38409\r\n", true },
        VersionCase { "short file", "3840", false }, VersionCase { "digits then text", "99999xyz", true },
        VersionCase { "six digits read as five", "384089", false }, VersionCase { "letters", "abcde", false },
        VersionCase { "leading blank", " 3841", false }, VersionCase { "sign", "+3841", false },
        VersionCase { "empty file", "", false }),
    [](const auto& info) { return caseName(info.param.name); });

// Only the first five characters are read; they must all be digits, so "12a45" gives no number,
// while "99999xyz" ignores its tail.
TEST_F(CheckUpTest, VersionNumberIsTheFirstFiveDigits)
{
    EXPECT_EQ(VersionFileNumber("3840"), 3840);
    EXPECT_EQ(VersionFileNumber("99999xyz"), 99999);
    EXPECT_EQ(VersionFileNumber("12a45"), std::nullopt);
    EXPECT_EQ(VersionFileNumber(""), std::nullopt);
}

TEST_F(CheckUpTest, OkOpensTheHomepageAndMinimises)
{
    peer.body = "38409";
    // With checkUpdates off, the start-up timer can't start a second check alongside the one
    // emitted here.
    TestSettings().checkUpdates = false; // the start-up timer checks nothing: the test does
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    emit window->updateCheckDue();
    // Read right after the emit, before any reply, so it sees the text shown while the check is
    // under way.
    EXPECT_EQ(statusText(), u"Checking for update..."_s);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !checkRunning(); }, 10000));
    ASSERT_EQ(updateBoxes().size(), 1);
    const Box box = updateBoxes().first();
    EXPECT_EQ(box.flags, unsigned(MsgBox::kOkCancel | MsgBox::kIconInformation));
    EXPECT_TRUE(box.text.startsWith(
        u"An update for Quorvel is available.  Click OK to go to the Quorvel Professional homepage."_s));
    EXPECT_TRUE(box.text.endsWith(u"turn off \"Check For Updates\" in Options."_s));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl(kHomepage));
    // Minimising may also leave the window hidden, so either state passes.
    EXPECT_TRUE(window->isMinimized() || !window->isVisible());
    EXPECT_EQ(statusText(), u"Last Refresh:   9:00:00 AM"_s);
}

TEST_F(CheckUpTest, FailuresSayNothing)
{
    // A short timeout lets the silent peer's check end quickly instead of hanging until the
    // ten-second wait runs out.
    TestEndpoints().httpTimeoutMs = 200;
    const auto check = [this](const char* what) {
        SCOPED_TRACE(what);
        boxes.clear();
        runCheck();
        EXPECT_TRUE(updateBoxes().isEmpty());
        EXPECT_EQ(statusText(), u"Last Refresh:   9:00:00 AM"_s);
    };
    peer.body = "38409";
    peer.status = 404;
    check("404");
    peer.status = 500;
    check("500");
    peer.mode = HttpPeer::Mode::Silent;
    check("silent peer");
    // 404, 500 and silence each reach the peer once; the refused port and the ftp address below
    // never connect, so the count of connections stays at 3.
    EXPECT_EQ(peer.requests.size(), 3);
    TestEndpoints().updateCheckUrl = u"http://127.0.0.1:1/version.txt"_s;
    check("refused");
    TestEndpoints().updateCheckUrl = u"ftp://127.0.0.1:%1/version.txt"_s.arg(peer.port());
    check("not http");
    EXPECT_EQ(peer.connections, 3);
}

TEST_F(CheckUpTest, NoAddressMeansNoRequestAndNoStatusText)
{
    // With no address, no TCheckUp is made; the 100 ms wait gives a stray request time to show up
    // as a connection.
    TestEndpoints().updateCheckUrl.clear();
    const QString before = statusText();
    emit window->updateCheckDue();
    EXPECT_FALSE(checkRunning());
    QTest::qWait(100);
    EXPECT_EQ(peer.connections, 0);
    EXPECT_EQ(statusText(), before);
}

TEST_F(CheckUpTest, StartUpTimerChecksOnlyWhenSwitchedOn)
{
    peer.body = "38408";
    TestSettings().checkUpdates = false;
    // runonceTimer starts a check only while checkUpdates is on; the body equals the running
    // release, so no box follows.
    window->runonceTimer();
    EXPECT_FALSE(checkRunning());
    TestSettings().checkUpdates = true;
    window->runonceTimer();
    EXPECT_TRUE(checkRunning());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !checkRunning(); }, 10000));
    EXPECT_EQ(peer.requests.size(), 1);
}

TEST_F(CheckUpTest, AClosingProgramEndsTheCheck)
{
    peer.mode = HttpPeer::Mode::Silent;
    emit window->updateCheckDue();
    // The silent peer holds the request open, so the check is surely under way when the program is
    // destroyed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer.requests.size() == 1; }, 5000));
    program.reset(); // the check goes with the window, without a box
    EXPECT_TRUE(updateBoxes().isEmpty());
}

// ----- Get External IP Address -----

TEST_F(CheckUpTest, ExternalAddressShowsTheAnswerWithoutLineEnds)
{
    // The trailing CR LF must be stripped from the value the input box is prefilled with.
    peer.body = "203.0.113.7\r\n";
    TestEndpoints().externalIpUrl = peer.url(u"/ip"_s);
    act("actExternalIp")->trigger();
    EXPECT_TRUE(act("actExternalIp")->isEnabled());
    // While the request runs, the action stays enabled and a busy cursor is set; the cursor has to
    // be gone once the answer is shown.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !inputs.isEmpty(); }, 10000));
    EXPECT_EQ(inputs.first().text, u"203.0.113.7"_s);
    EXPECT_EQ(inputs.first().caption, u"External IP"_s);
    EXPECT_EQ(prompts.first(), u"Your external IP address is: "_s);
    EXPECT_EQ(peer.header("Accept"), "text/html, */*");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CheckUpTest, ExternalAddressFailureAndLongAnswer)
{
    TestEndpoints().externalIpUrl = peer.url(u"/ip"_s);
    peer.status = 500;
    peer.body = "203.0.113.7";
    act("actExternalIp")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return inputs.size() == 1; }, 10000));
    // A 500 reply still opens the input box, only empty.
    EXPECT_EQ(inputs[0].text, QString());
    peer.status = 200;
    peer.body = QByteArray(10 * 1024 * 1024, '1');
    act("actExternalIp")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return inputs.size() == 2; }, 10000));
    // A 10 MiB answer is cut to its first 1024 characters.
    EXPECT_EQ(inputs[1].text, QString(1024, u'1'));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CheckUpTest, ExternalAddressNotConfigured)
{
    TestEndpoints().externalIpUrl.clear();
    act("actExternalIp")->trigger();
    EXPECT_TRUE(inputs.isEmpty());
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(
        boxes.all[0].text.contains(u"not configured"_s) || boxes.all[0].text.contains(u"No address-echo"_s));
    EXPECT_EQ(peer.connections, 0);
}

TEST_F(CheckUpTest, ExternalAddressEndsWithTheWindow)
{
    peer.mode = HttpPeer::Mode::Silent;
    TestEndpoints().externalIpUrl = peer.url(u"/ip"_s);
    act("actExternalIp")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer.requests.size() == 1; }, 5000));
    program.reset();
    // Destroying the program mid-request must still remove the busy cursor and open no input box.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(inputs.isEmpty());
}

} // namespace
