/*
 * Checks the About window: its fixed texts and scaled size, the two uptime labels, the optional
 * web and mail links, and the single window ShowAbout keeps. The fixture installs a recording
 * launcher for every test and removes it afterwards, so link clicks are recorded and nothing is
 * opened. Uptimes come from programMs and systemMs through fakeUptimes, which reads them on each
 * call, so a test sets them before it constructs the window or before a tick. One test passes no
 * sources and checks the real ones.
 */
#include "ui/unAbout2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/Endpoints.h"
#include "core/ProgramState.h"
#include "framework/Launcher.h"
#include "framework/Product.h"
#include "framework/widgets/DesignScale.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::StringLiterals;

namespace {

class AboutTest : public ::testing::Test {
protected:
    // Endpoints are empty by default, so the links stay hidden unless a test fills in an address.
    EndpointValues endpoints; // the addresses the window shows
    void SetUp() override { Launcher::setInstance(&launcher); }
    void TearDown() override { Launcher::setInstance(nullptr); }
    // Both sources capture this and read the fields when called, so a changed field shows on the
    // next tick.
    TfrmAbout2::Uptimes fakeUptimes()
    {
        return { [this] { return programMs; }, [this] { return systemMs; } };
    }

    RecordingLauncher launcher;
    StartupFacts facts { u"/nowhere/"_s }; // what start-up found: the uptimes are the test's own
    qint64 programMs = 0;
    qint64 systemMs = 0;
};

TEST_F(AboutTest, FixedTexts)
{
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    EXPECT_EQ(about.windowTitle(), u"About"_s);
    EXPECT_EQ(about.size(), DesignScale::scaled(QSize(311, 364))); // the design size, grown with the font
    EXPECT_EQ(about.lblAppVersion->text(), u"Quorvel Professional 5.2"_s);
    // Regression: it said "February 25th, 2005" for every build; the day this build was made.
    EXPECT_EQ(about.lblBuildDate->text(), u"Build date: "_s + Product::dateText(Product::buildDate()));
    EXPECT_NE(Product::buildDate(), QDate(2005, 2, 25));
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"Bug Reports, Feedback, Ideas, Comments all appreciated."_s));
    EXPECT_TRUE(texts.contains(u"QRV Uptime:"_s));
    EXPECT_TRUE(texts.contains(u"System Uptime:"_s));
    EXPECT_EQ(about.btnOK->text(), u"OK"_s);
    EXPECT_EQ(about.Timer1->interval(), 1000);
    EXPECT_TRUE(about.Timer1->isActive());
}

TEST_F(AboutTest, UptimesClockFormAtCreationThenAgeFormOnEveryTick)
{
    // 3,725,400 ms = 3600 s + 120 s + 5.4 s, shown at creation as 01:02:05 with the fraction
    // dropped.
    programMs = 3725'400; // 1 h 2 min 5 s
    // 90,061,999 ms = 86,400 s + 3,600 s + 60 s + 1.999 s, shown as 1 sec and not rounded up.
    systemMs = 90061'999; // 1 day 1 h 1 min 1 s
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    EXPECT_EQ(about.lblUptime->text(), u"01:02:05"_s);
    EXPECT_EQ(about.lblSysUptime->text(), u"1 days 1 hrs 1 min 1 sec"_s);

    programMs += 1000;
    systemMs += 1000;
    // From the first tick on, the program uptime uses the worded form: 3,726,400 ms reads 1 hrs 2
    // min 6 sec.
    about.Timer1Timer();
    EXPECT_EQ(about.lblUptime->text(), u"1 hrs 2 min 6 sec"_s);
    EXPECT_EQ(about.lblSysUptime->text(), u"1 days 1 hrs 1 min 2 sec"_s);

    // The timer itself drives the tick.
    programMs = 59'000;
    // Waits up to 5 s for Timer1 itself to fire; 59,000 ms shows only seconds, with the zero hours
    // and minutes left out.
    QTRY_COMPARE_WITH_TIMEOUT(about.lblUptime->text(), u"59 sec"_s, 5000);
}

TEST_F(AboutTest, UptimeDoesNotWrapAfterFortyNineDays)
{
    // 60 days plus 5 s is 5,184,005,000 ms, beyond 4,294,967,296, and it still reads as 60 days.
    systemMs = 60LL * 86400 * 1000 + 5000; // past 2^32 ms
    programMs = 50LL * 86400 * 1000;
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    EXPECT_EQ(about.lblSysUptime->text(), u"60 days 0 hrs 0 min 5 sec"_s);
    // Fifty whole days show days, hours and minutes, with the zero seconds left out.
    EXPECT_EQ(about.lblUptime->text(), u"50 days 0 hrs 0 min"_s);
}

TEST_F(AboutTest, TheRealSourcesGiveSensibleValues)
{
    // No sources are passed, so the window reads the system's own uptime.
    TfrmAbout2 about(endpoints, facts);
    // The machine has been up at least as long as this test program.
    EXPECT_FALSE(about.lblSysUptime->text().isEmpty());
    EXPECT_NE(about.lblSysUptime->text(), u"0 sec"_s);
}

TEST_F(AboutTest, LinksAreHiddenWhenNotConfigured)
{
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    EXPECT_TRUE(about.lblWebSite->isHidden());
    EXPECT_TRUE(about.lblEmail->isHidden());
    // Clicking a hidden link opens nothing.
    about.lblWebSiteClick();
    about.lblEmailClick();
    EXPECT_TRUE(launcher.urls.isEmpty());
}

TEST_F(AboutTest, LinksOpenTheSiteAndAFeedbackMail)
{
    endpoints.makerHomepageUrl = u"https://maker.example/qrv/"_s;
    endpoints.feedbackMail = u"feedback@maker.example"_s;
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    about.show();
    // The window is shown and exposed, so the mouse clicks reach the labels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_FALSE(about.lblWebSite->isHidden());
    ASSERT_FALSE(about.lblEmail->isHidden());
    EXPECT_EQ(about.lblEmail->text(), u"feedback@maker.example"_s);
    QTest::mouseClick(about.lblWebSite, Qt::LeftButton);
    QTest::mouseClick(about.lblEmail, Qt::LeftButton);
    // The mail link gets a subject, with its spaces percent-encoded.
    EXPECT_EQ(launcher.urls,
        QStringList({ u"https://maker.example/qrv/"_s,
            u"mailto:feedback@maker.example?subject=Quorvel%20Professional%20feedback"_s }));
}

TEST_F(AboutTest, OnlyTheWebLinkWhenNoMailIsSet)
{
    endpoints.makerHomepageUrl = u"https://maker.example/"_s;
    TfrmAbout2 about(endpoints, facts, nullptr, fakeUptimes());
    EXPECT_FALSE(about.lblWebSite->isHidden());
    EXPECT_TRUE(about.lblEmail->isHidden());
}

TEST_F(AboutTest, ShowAboutKeepsOneWindowThatFreesItself)
{
    TfrmAbout2* about = ShowAbout(endpoints, facts);
    // A second call while the window is open returns the same window.
    EXPECT_EQ(ShowAbout(endpoints, facts), about);
    QTest::mouseClick(about->btnOK, Qt::LeftButton);
    // OK closes the window and schedules its deletion; delivering the deferred deletes destroys
    // it, after which frmAbout2 reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frmAbout2.isNull());
}

} // namespace
