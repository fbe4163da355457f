/*
 * Exercises the alert list that rule matches fill: AddMessageAlert's five-minute duplicate window,
 * its size limit, view mode and popup flags, the body and actions texts, and how a stored alert
 * finds its row and rule again after the lists change. The fixture builds one row marked as met by
 * rule and keeps a second rule for rows that carry another Id. It also records every position the
 * code asks the alert window to show. Time is moved with the fixture's advance and by setting
 * m_now. Refresh checks call BeginAlertRefresh before the adds and pass its result to
 * AlertWindowWanted afterwards.
 */
#include "RulesFixture.h"

namespace {

class AlertsTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // Records each requested position so the view-mode tests can tell which alert would be
        // opened, and that none was for kind '/'.
        actions.ShowAlertWindow = [this](int pos) { shown.append(pos); };
        rule = std::make_unique<TRule>();
        other = std::make_unique<TRule>();
        row = makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80);
        // Icon 10, index 0 and the rule's Id mark the row as met by rule #0, which is why the
        // bodies below end in 'Rule: #0'; elsewhere icon 0 means killed, 1 a failed kill and -1 no
        // rule.
        row->RuleIcon = 10;
        row->RuleIndex = 0;
        row->RuleId = rule->Id;
    }
    // Picks rule when the row's RuleId equals its Id and other for any other value. The 4 is
    // passed for the row and appears as '#5' in the body text.
    AlertAddResult add(const TConnection& r, const QString& kind = u"/"_s, AlertMode mode = AlertMode::Add)
    {
        return AddMessageAlert(AlertList(), u"H"_s, kind, r.RuleId == rule->Id ? rule.get() : other.get(), &r,
            4, mode, &actions);
    }

    std::unique_ptr<TRule> rule;
    std::unique_ptr<TRule> other;
    std::unique_ptr<TConnection> row;
    QList<int> shown;
};

// Trace: kept at 0 minutes; at 4 the same row, rule and kind is dropped and the list stays at one;
// at 6 it is kept, the first being over five minutes old.
TEST_F(AlertsTest, DuplicatesWithinFiveMinutesAreDropped)
{
    EXPECT_TRUE(add(*row).added);
    advance(4 * 60 * 1000);
    const AlertAddResult dup = add(*row);
    EXPECT_FALSE(dup.added);
    EXPECT_EQ(dup.position, -1);
    EXPECT_EQ(AlertList().Count(), 1);
    advance(2 * 60 * 1000); // 6 minutes after the first
    EXPECT_TRUE(add(*row).added);
    EXPECT_EQ(AlertList().Count(), 2);
    // Within 5 minutes of the second: dropped again (the old one is passed over, the new one found).
    advance(60 * 1000);
    EXPECT_FALSE(add(*row).added);
    // The wall clock is set back an hour: the window still runs on elapsed time.
    m_now = m_now.addSecs(-3600);
    advance(5 * 60 * 1000);
    // Twelve minutes have passed, six since the second alert, so it is kept although the wall
    // clock now reads earlier than both.
    EXPECT_TRUE(add(*row).added);
}

// Only an identical match is a duplicate: a new remote port (81), another rule's Id or another
// host each makes a new alert, four in all.
TEST_F(AlertsTest, AnotherPortOrRuleIsANewAlert)
{
    add(*row);
    auto port = makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 81);
    port->RuleId = rule->Id;
    EXPECT_TRUE(add(*port).added);
    auto byOther = makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80);
    byOther->RuleId = other->Id;
    EXPECT_TRUE(add(*byOther).added);
    auto host = makeRow(u"10.0.0.17"_s, u"b.example"_s, 1000, 80);
    host->RuleId = rule->Id;
    EXPECT_TRUE(add(*host).added);
    EXPECT_EQ(AlertList().Count(), 4);
}

// The 51st add empties the list rather than dropping the oldest alert, so the new one goes to
// position 0 and the count falls from 50 to 1.
TEST_F(AlertsTest, TheFiftyFirstAddClearsTheList)
{
    for (int i = 0; i < TMessageAlertList::kMaxAlerts; ++i) {
        auto r = makeRow(u"10.0.0.1"_s, u"h"_s, 1, 1000 + i);
        r->RuleId = rule->Id;
        ASSERT_TRUE(add(*r).added);
    }
    EXPECT_EQ(AlertList().Count(), 50);
    const AlertAddResult r = add(*row);
    EXPECT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(r.position, 0);
}

// The count falls from 50 to 1 here and AlertWindowWanted is still true, so the request does not
// depend on the list having grown since BeginAlertRefresh.
TEST_F(AlertsTest, AHeadedAlertThatClearsAFullListStillPopsUp)
{
    for (int i = 0; i < TMessageAlertList::kMaxAlerts; ++i) {
        auto r = makeRow(u"10.0.0.1"_s, u"h"_s, 1, 1000 + i);
        r->RuleId = rule->Id;
        ASSERT_TRUE(add(*r, u"/"_s).added);
    }
    const int before = BeginAlertRefresh(data().Alerts);
    const AlertAddResult r = add(*row, u"%"_s); // the full list is cleared for it
    ASSERT_TRUE(r.added);
    EXPECT_EQ(AlertList().Count(), 1);
    EXPECT_TRUE(AlertWindowWanted(data().Alerts, before));
}

// Pins the body format, then checks AlertActionsText case by case against a rule's options, the
// row's icon and the record of which actions were done.
TEST_F(AlertsTest, BodyAndActionsTexts)
{
    add(*row, u"%"_s);
    EXPECT_EQ(AlertList().Items(0).Body,
        u"Connection has met rule criteria.\r\rConnection: #5 [a.example]\rRule: #0\r"_s);

    struct Case {
        std::function<void(TRule&)> set;
        int icon;
        QString expected;
    };
    AlertActionsDone all;
    // Marks every optional action as done, so the cases show only how the rule's options and the
    // icon pick the lines.
    all.ranProgram = all.loadedUrl = all.playedSound = all.startedLookup = true;
    all.email = AlertMail::Sent;
    // Icon 0 with killConn gives the success line, 1 the failure line and 10 only a bare line end.
    // Lines keep one order whatever the rule sets: program, URL, sound, e-mail, kill, lookup,
    // alert.
    const Case cases[] = {
        { [](TRule&) {}, 10, QString() },
        { [](TRule& r) { r.msgAlertTxt = u"x"_s; }, 10, u"- Showed this Alert\r\n"_s },
        { [](TRule& r) { r.killConn = true; }, 0, u"- Successfully killed connection\r\n"_s },
        { [](TRule& r) { r.killConn = true; }, 1, u"- Couldn't kill connection!\r\n"_s },
        { [](TRule& r) { r.killConn = true; }, 10, u"\r\n"_s },
        { [](TRule& r) {
             r.runProg = u"p"_s;
             r.lookup = true;
         },
            10, u"- Ran program p\r\n- Started Lookup\r\n"_s },
        { [](TRule& r) {
             r.runURL = u"u"_s;
             r.playWav = u"w"_s;
             r.sendEmailTo = u"a@x; b@y"_s;
         },
            10, u"- Loaded u\r\n- Played WAV sound\r\n- Sent Email to a@x; b@y\r\n"_s },
    };
    for (const Case& c : cases) {
        TRule r;
        c.set(r);
        EXPECT_EQ(AlertActionsText(r, c.icon, all), c.expected);
    }

    // The e-mail's line says what became of it.
    TRule mailing;
    mailing.sendEmailTo = u"a@x; b@y"_s;
    // Each e-mail state has its own wording and None gives no line. A failure reason has CR and LF
    // each turned into a blank so it stays on the line, and with no reason the line stops after
    // the recipients.
    const std::tuple<AlertMail, QString, QString> mails[] = {
        { AlertMail::None, QString(), QString() },
        { AlertMail::Sending, QString(), u"- Sending Email to a@x; b@y\r\n"_s },
        { AlertMail::Sent, QString(), u"- Sent Email to a@x; b@y\r\n"_s },
        { AlertMail::Failed, u"no answer from relay:25\r\nin time"_s,
            u"- Couldn't send Email to a@x; b@y: no answer from relay:25  in time\r\n"_s },
        { AlertMail::Failed, QString(), u"- Couldn't send Email to a@x; b@y\r\n"_s },
    };
    for (const auto& [state, why, expected] : mails) {
        AlertActionsDone done;
        done.email = state;
        done.emailFailure = why;
        EXPECT_EQ(AlertActionsText(mailing, 10, done), expected) << int(state);
    }

    // What was not done is not listed: a program the cap skipped, a URL not opened, no e-mail or
    // lookup while those are not available.
    TRule every;
    every.runProg = u"p"_s;
    every.runURL = u"u"_s;
    every.playWav = u"w"_s;
    every.sendEmailTo = u"a@x"_s;
    every.lookup = true;
    every.killConn = true;
    every.msgAlertTxt = u"x"_s;
    EXPECT_EQ(AlertActionsText(every, 0, AlertActionsDone {}),
        u"- Successfully killed connection\r\n- Showed this Alert\r\n"_s);
    AlertActionsDone some;
    some.playedSound = true;
    some.ranProgram = true;
    EXPECT_EQ(AlertActionsText(every, 1, some),
        u"- Ran program p\r\n- Played WAV sound\r\n- Couldn't kill connection!\r\n- Showed this Alert\r\n"_s);
}

// A kind that is neither '/' nor '%' is stored as the body itself; the actions text stays empty
// although the rule names a program, and no popup is asked for.
TEST_F(AlertsTest, OtherKindsAreTheBodyWithNoActions)
{
    rule->runProg = u"p"_s;
    AddMessageAlert(AlertList(), u"A rule has been triggered."_s, u"custom body"_s, rule.get(), row.get(), 2,
        AlertMode::Add);
    EXPECT_EQ(AlertList().Items(0).Body, u"custom body"_s);
    EXPECT_TRUE(AlertList().Items(0).Actions.isEmpty());
    EXPECT_FALSE(AlertPopupPending());
}

TEST_F(AlertsTest, PendingFlagOnlyForPercentKind)
{
    add(*row, u"/"_s);
    EXPECT_FALSE(AlertPopupPending());
    auto r2 = makeRow(u"10.0.0.1"_s, u"x"_s, 1, 2);
    add(*r2, u"%"_s);
    EXPECT_TRUE(AlertPopupPending());
}

// View mode looks the row up regardless of age. It is found at 0 and shown there, while r3, which
// has no alert, is appended at 2 and shown, so shown is {0, 2}; r4 with '/' asks for no show.
TEST_F(AlertsTest, ViewModeFindsTheExistingAlertOrAppendsAndShows)
{
    add(*row);
    auto r2 = makeRow(u"10.0.0.1"_s, u"x"_s, 1, 2);
    r2->RuleId = rule->Id;
    add(*r2);
    advance(60 * 60 * 1000); // age does not matter for view mode
    const AlertAddResult found = add(*row, u"%"_s, AlertMode::View);
    EXPECT_FALSE(found.added);
    EXPECT_EQ(found.position, 0);
    EXPECT_EQ(AlertList().Count(), 2);
    auto r3 = makeRow(u"10.0.0.2"_s, u"y"_s, 1, 2);
    r3->RuleId = rule->Id;
    const AlertAddResult appended = add(*r3, u"%"_s, AlertMode::View);
    EXPECT_TRUE(appended.added);
    EXPECT_EQ(appended.position, 2);
    EXPECT_EQ(shown, (QList<int> { 0, 2 }));
    // Kind "/" in view mode does not show the window.
    auto r4 = makeRow(u"10.0.0.3"_s, u"z"_s, 1, 2);
    add(*r4, u"/"_s, AlertMode::View);
    EXPECT_EQ(shown.size(), 2);
}

// The alert stores the row's key and the rule's Id, so the lookups follow them through reordering
// and give -1 or nullptr once they are gone.
TEST_F(AlertsTest, AlertFollowsItsConnectionByKeyAndItsRuleById)
{
    TConnectionList conns;
    conns.Add(makeRow(u"10.0.0.1"_s, u"one"_s, 1, 11));
    conns.Add(makeRow(u"10.0.0.2"_s, u"two"_s, 2, 22));
    TRuleList rules;
    rules.Add(std::make_unique<TRule>());
    rules.Add(std::make_unique<TRule>());
    TConnection* two = conns[1];
    two->RuleIcon = 10;
    two->RuleIndex = 1;
    two->RuleId = rules[1]->Id;
    AddMessageAlert(AlertList(), u"h"_s, u"%"_s, rules[1], two, 1, AlertMode::Add);
    const TMessageAlert& a = AlertList().Items(0);
    EXPECT_EQ(a.ConnectionIndex, 1);
    EXPECT_EQ(a.RemoteIP, u"10.0.0.2"_s);

    // A refresh re-sorts the rows and the options dialog reorders the rules.
    conns.Reorder({ 1, 0 });
    rules.Move(1, 0);
    EXPECT_EQ(AlertRowIndex(conns, a), 0);
    EXPECT_EQ(conns[AlertRowIndex(conns, a)]->RemoteHost, u"two"_s);
    EXPECT_EQ(AlertRule(rules, a), rules[0]);
    // The row goes away and the rule is deleted: nothing to act on.
    conns.Delete(0);
    rules.Delete(0);
    EXPECT_EQ(AlertRowIndex(conns, a), -1);
    EXPECT_EQ(AlertRule(rules, a), nullptr);
}

// A row's icon decides what ViewAlertForRow adds. An icon of -1 or an index past the end adds
// nothing; 0 adds the killed-connection text with no rule Id and no connection link; 10 adds the
// rule-triggered text naming the rule.
TEST_F(AlertsTest, ViewCommandsOnRows)
{
    TConnectionList conns;
    conns.Add(makeRow(u"10.0.0.1"_s, u"none"_s, 1, 11));
    conns.Add(makeRow(u"10.0.0.2"_s, u"killed"_s, 2, 22));
    conns.Add(makeRow(u"10.0.0.3"_s, u"met"_s, 3, 33));
    TRuleList& rules = data().Rules;
    rules.Add(std::make_unique<TRule>());
    conns[0]->RuleIcon = -1;
    conns[1]->RuleIcon = 0;
    conns[2]->RuleIcon = 10;
    conns[2]->RuleIndex = 0;
    conns[2]->RuleId = rules[0]->Id;

    ViewAlertForRow(conns, data(), 0, actions);
    EXPECT_EQ(AlertList().Count(), 0);
    ViewAlertForRow(conns, data(), 7, actions); // past the end
    EXPECT_EQ(AlertList().Count(), 0);

    ViewAlertForRow(conns, data(), 1, actions);
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(AlertList().Items(0).Header, u"Killed Connection"_s);
    EXPECT_EQ(AlertList().Items(0).Body,
        u"This connection has been successfully killed because it met a rule's criteria. It will not appear "
        u"in the next refresh.\r\rConnection: #1 [killed]\r"_s);
    EXPECT_EQ(AlertList().Items(0).RuleId, 0u);
    EXPECT_FALSE(AlertList().Items(0).HasConnection);

    ViewAlertForRow(conns, data(), 2, actions);
    ASSERT_EQ(AlertList().Count(), 2);
    EXPECT_EQ(AlertList().Items(1).Header, u"A rule has been triggered."_s);
    EXPECT_EQ(AlertList().Items(1).Body,
        u"Connection has met rule criteria.\r\rConnection: #3 [met]\rRule: #0\r"_s);

    // The Rules menu's item carries the key: found again after a re-sort, finds the same alert.
    const TConnKey key = conns[2]->Key;
    conns.Reorder({ 2, 0, 1 });
    ViewAlertForKey(conns, data(), key, actions);
    EXPECT_EQ(AlertList().Count(), 2);
    EXPECT_EQ(shown.last(), 1);
    // A row that is gone does nothing.
    conns.Delete(0);
    ViewAlertForKey(conns, data(), key, actions);
    EXPECT_EQ(AlertList().Count(), 2);
}

// Each CR or LF in the host becomes a blank, CR LF giving two, so the host cannot start a line of
// its own in the body; other text, tags included, is kept as it is.
TEST_F(AlertsTest, HostileHostStaysOnItsLine)
{
    row->RemoteHost = u"evil\r\nRule: #9\r<b>x</b>"_s;
    add(*row, u"%"_s);
    EXPECT_EQ(AlertList().Items(0).Body,
        u"Connection has met rule criteria.\r\rConnection: #5 [evil  Rule: #9 <b>x</b>]\rRule: #0\r"_s);
}

} // namespace

namespace {

// Trace: a '/' add grows the list without asking for the window; a '%' add for a new row asks for
// it; re-adding that row within five minutes is dropped, and the window is not wanted even though
// the pending flag goes up.
TEST_F(AlertsTest, RefreshWantsTheWindowOnlyWhenAHeadedAlertWasAdded)
{
    // AlertPopupPending returns a reference, so the flag is raised here to show BeginAlertRefresh
    // lowering it.
    AlertPopupPending() = true;
    int before = BeginAlertRefresh(data().Alerts);
    EXPECT_FALSE(AlertPopupPending());
    add(*row, u"/"_s);
    EXPECT_FALSE(AlertWindowWanted(data().Alerts, before)); // grew, but no "%" alert

    before = BeginAlertRefresh(data().Alerts);
    auto r2 = makeRow(u"10.0.0.9"_s, u"n"_s, 1, 2);
    add(*r2, u"%"_s);
    EXPECT_TRUE(AlertWindowWanted(data().Alerts, before));

    before = BeginAlertRefresh(data().Alerts);
    add(*r2, u"%"_s); // a duplicate: dropped, though it sets the flag
    EXPECT_TRUE(AlertPopupPending());
    EXPECT_FALSE(AlertWindowWanted(data().Alerts, before));
}

} // namespace
