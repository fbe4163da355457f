/*
 * Checks how AddConnectionEvent sends an event to the view bar, a tray balloon or neither, and how
 * it records every event in the recent-messages text. The route depends on the connEvents setting
 * and on two fixture flags. The fixture swaps the action callbacks for lambdas that log each route
 * into routed and count balloon hides, so a test only needs to set the flags and inspect the log.
 * Other tests cover the text's block layout, its length limit, the rule flag and the cleaning of
 * control characters. The last two tests drive TRecentMessages directly.
 */
#include "RulesFixture.h"
#include "tests/support/TestSettings.h"

namespace {

class EventsTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // The callbacks read the fixture flags at call time, so each case only has to set barOpen
        // and trayVisible before the event.
        actions.ViewBarOpen = [this] { return barOpen; };
        actions.TrayIconVisible = [this] { return trayVisible; };
        // The "bar:" and "balloon:" prefixes let a check tell the route from the first logged
        // entry alone.
        actions.AddViewBarEvent = [this](const QString& e) { routed.append(u"bar:"_s + e); };
        actions.ShowTrayBalloon
            = [this](const QString& t, const QString& x) { routed.append(u"balloon:"_s + t + u'|' + x); };
        // Counted, not logged; BlocksAreNewestFirstWithTimeAndOneEmptyLine expects one hide per
        // event.
        actions.HideTrayBalloon = [this] { ++hides; };
    }
    bool barOpen = false;
    bool trayVisible = false;
    QStringList routed;
    int hides = 0;
};

TEST_F(EventsTest, RoutingFollowsConnEventsBarAndTray)
{
    struct Case {
        int connEvents;
        bool bar;
        bool tray;
        const char* expected; // "bar", "balloon" or "" (only recorded)
    };
    // connEvents 0 uses the balloon whenever the tray is visible, whether or not the bar is open.
    // 1 uses the bar only when it is open. 2 prefers the bar and falls back to the balloon, so {2,
    // false, true} gives "balloon". 3 never routes.
    const Case cases[] = {
        { 0, false, false, "" },
        { 0, false, true, "balloon" },
        { 0, true, true, "balloon" },
        { 0, true, false, "" },
        { 1, true, false, "bar" },
        { 1, true, true, "bar" },
        { 1, false, true, "" },
        { 1, false, false, "" },
        { 2, true, true, "bar" },
        { 2, true, false, "bar" },
        { 2, false, true, "balloon" },
        { 2, false, false, "" },
        { 3, true, true, "" },
        { 3, false, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "connEvents " << c.connEvents << " bar " << c.bar << " tray " << c.tray);
        // Cleared each pass, because the checks below look at the size of routed and at the start
        // of the text.
        routed.clear();
        RecentMessages().clear();
        TestSettings().connEvents = c.connEvents;
        barOpen = c.bar;
        trayVisible = c.tray;
        AddConnectionEvent(data(), Settings(), u"New Connection"_s, u"host"_s, actions);
        const QString expected = QString::fromLatin1(c.expected);
        if (expected.isEmpty()) {
            EXPECT_TRUE(routed.isEmpty()) << routed.join(u',').toStdString();
        } else {
            // ASSERT rather than EXPECT, so first() is never called on an empty list.
            ASSERT_EQ(routed.size(), 1);
            EXPECT_TRUE(routed.first().startsWith(expected + u':')) << routed.first().toStdString();
        }
        // Recorded whatever the route.
        EXPECT_TRUE(RecentMessagesText().startsWith(u"New Connection ["_s));
    }
}

TEST_F(EventsTest, BlocksAreNewestFirstWithTimeAndOneEmptyLine)
{
    AddConnectionEvent(data(), Settings(), u"New Connection"_s, u"a.example\r\nline two"_s, actions);
    // The fixture clock first shows 1:05:09 PM; advance(2000) moves it two seconds, to 1:05:11.
    advance(2000);
    AddConnectionEvent(data(), Settings(), u"Connection Closed"_s, u"b.example"_s, actions);
    // Each block is "title [time]\r\n", then the text with its own line breaks, then "\r\n\r\n",
    // and the newest block comes first.
    EXPECT_EQ(RecentMessagesText(),
        u"Connection Closed [1:05:11 PM]\r\nb.example\r\n\r\n"
        u"New Connection [1:05:09 PM]\r\na.example\r\nline two\r\n\r\n"_s);
    EXPECT_EQ(hides, 2);
}

TEST_F(EventsTest, PassingTheLimitEmptiesTheTextWithTheNewEvent)
{
    const QString text(1000, u'x');
    AddConnectionEvent(data(), Settings(), u"New Connection"_s, text, actions);
    const qsizetype block = RecentMessages().length();
    // Adds blocks until one more would pass kMaxLength, so the event after the loop is the one
    // that crosses the limit.
    while (RecentMessages().length() + block <= TRecentMessages::kMaxLength)
        AddConnectionEvent(data(), Settings(), u"New Connection"_s, text, actions);
    ASSERT_GT(RecentMessages().length(), TRecentMessages::kMaxLength - block);
    // This event takes the text past 200000 characters: all of it goes, the new event too.
    AddConnectionEvent(data(), Settings(), u"New Connection"_s, text, actions);
    EXPECT_EQ(RecentMessages().length(), 0);
    EXPECT_TRUE(RecentMessagesText().isEmpty());
    // After the text has been emptied, the next event starts again from nothing: exactly one block
    // long.
    AddConnectionEvent(data(), Settings(), u"New Connection"_s, text, actions);
    EXPECT_EQ(RecentMessages().length(), block);
}

TEST_F(EventsTest, LastEventWasRuleFollowsTheTitle)
{
    AddConnectionEvent(data(), Settings(), u"Rule #3 triggered"_s, u"h"_s, actions);
    // "Rule #3 triggered" counts as a rule event; a later event with another title clears the
    // flag.
    EXPECT_TRUE(LastEventWasRule());
    AddConnectionEvent(data(), Settings(), u"New Connection"_s, u"h"_s, actions);
    EXPECT_FALSE(LastEventWasRule());
    AddConnectionEvent(data(), Settings(), u"rule in lower case"_s, u"h"_s, actions); // case-sensitive
    EXPECT_FALSE(LastEventWasRule());
}

TEST_F(EventsTest, ViewBarEntryIsOneLine)
{
    TestSettings().connEvents = 1;
    barOpen = true;
    AddConnectionEvent(data(), Settings(), u"Connection Closed"_s, u"a\r\nb\r\nc"_s, actions);
    ASSERT_EQ(routed.size(), 1);
    // The bar gets a single line: the title, " : ", then the text's lines joined by " / ".
    EXPECT_EQ(routed.first(), u"bar:Connection Closed : a / b / c"_s);
}

TEST_F(EventsTest, HostileTextKeepsLineBreaksButNoOtherControls)
{
    TestSettings().connEvents = 0;
    trayVisible = true;
    AddConnectionEvent(
        data(), Settings(), u"New\x1b[2J Connection"_s, u"evil\x07host\r\n<script>"_s, actions);
    // ESC and BEL each become a blank, CR LF stays, and markup such as <script> passes through as
    // plain text.
    EXPECT_EQ(RecentMessagesText(), u"New [2J Connection [1:05:09 PM]\r\nevil host\r\n<script>\r\n\r\n"_s);
    ASSERT_EQ(routed.size(), 1);
    // The balloon receives the same cleaned title and text, line breaks included.
    EXPECT_EQ(routed.first(), u"balloon:New [2J Connection|evil host\r\n<script>"_s);
}

TEST(RecentMessagesBlocks, NewestKeepsWholeBlocksWithinTheLimit)
{
    TRecentMessages m;
    m.add(u"A"_s, u"t"_s, QString(10, u'a')); // block length 1+4+2+10+4 = 21
    m.add(u"B"_s, u"t"_s, QString(10, u'b'));
    m.add(u"C"_s, u"t"_s, QString(10, u'c'));
    // Three blocks of 21 characters each: 3 × 21 = 63.
    EXPECT_EQ(m.length(), 63);
    EXPECT_EQ(m.newest(1000), m.text());
    // A limit of 50 holds two whole blocks (42), but not three (63).
    EXPECT_EQ(m.newest(50), u"C [t]\r\ncccccccccc\r\n\r\nB [t]\r\nbbbbbbbbbb\r\n\r\n"_s);
    EXPECT_EQ(m.newest(10), u"C [t]\r\nccc"_s); // the newest block alone is too long: its start
    // A limit of zero gives an empty string, not the start of the newest block.
    EXPECT_TRUE(m.newest(0).isEmpty());
}

TEST(RecentMessagesBlocks, TextEqualsPrependingEachBlock)
{
    TRecentMessages m;
    QString expected;
    // Five hundred blocks check that text() equals prepending every block, and that length()
    // matches the string's size.
    for (int i = 0; i < 500; ++i) {
        const QString text = QString::number(i);
        m.add(u"T"_s, u"x"_s, text);
        expected = u"T [x]\r\n"_s + text + u"\r\n\r\n"_s + expected;
    }
    EXPECT_EQ(m.text(), expected);
    EXPECT_EQ(m.length(), expected.size());
}

} // namespace
