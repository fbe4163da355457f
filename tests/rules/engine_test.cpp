/*
 * Drives CheckRules over small connection lists and checks which rows each rule's conditions
 * select and the order and arguments of the actions it runs. It also covers the per-rule e-mail
 * throttle, how an e-mail's outcome reaches its alert, and the per-check caps on programs, URLs
 * and sound files. The fixture replaces the action and event callbacks with recorders that append
 * to log, count e-mails and can hold a send's completion in pendingDone, so a test decides when it
 * ends. Program starts and URL opens are read from the fixture's launcher. Later tests cover
 * AutoKill's report and saved rule, a real script, and the daily log.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "RulesFixture.h"
#include "rules/RuleEngine.h"
#include "tests/support/TestSettings.h"

namespace {

// killWorks sets what each kill returns and completeEmails whether a send ends at once; killed,
// emails and pendingDone record what the callbacks saw.
class EngineTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        // Only process ids 11 and 12 have names; any other row gets an empty name.
        actions.ProcessNameOf = [](const TConnection& row) {
            switch (row.ProcessID) {
            case 11:
                return u"Firefox-bin"_s;
            case 12:
                return u"sshd"_s;
            default:
                return QString(); // not in the snapshot
            }
        };
        events.AddConnectionEvent
            = [this](const QString& t, const QString& x) { log.append(u"event "_s + t + u'|' + x); };
        events.AddLogLine = [this](const QString& l) { log.append(u"logline "_s + l); };
        actions.KillConnection = [this](const TConnKey& k) {
            killed.push_back(k);
            log.append(u"kill"_s);
            return killWorks;
        };
        actions.PlaySound = [this](const QString& f) { log.append(u"sound "_s + f); };
        actions.ShowLookupTools
            = [this](const QString& a, const QString& h) { log.append(u"lookup "_s + a + u' ' + h); };
        actions.SetTrayHint = [this](const QString& h) { log.append(u"hint "_s + h); };
        actions.StartTrayFlash = [this] { log.append(u"flash"_s); };
        actions.StopTrayFlash = [this] { log.append(u"stopflash"_s); };
        // Returns true for a started send. With completeEmails false, the completion is kept in
        // pendingDone for the test to call later with success or a reason.
        actions.SendRuleEmail = [this](const RuleEmail& mail, MailDone done) {
            log.append(u"email "_s + mail.rule.sendEmailTo + u' ' + mail.row.RemoteHost);
            ++emails;
            if (completeEmails)
                done(true, QString());
            else
                pendingDone = std::move(done);
            return true;
        };
        actions.SetStatusText = [this](const QString& t) { log.append(u"status "_s + t); };
    }

    // The fixed list: a remote web peer, two rows from one host, a listening row.
    void fillFixedList()
    {
        // Arguments: remote address, host, local port, remote port, then the age in seconds and
        // the process id, as the age and process cases show. Row 1 is 5 seconds old and row 3 a
        // day and 5 seconds; rows 1 and 3 share host and process 12; row 2 listens on port 22 with
        // no host.
        conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80, 100, 11));
        conns.Add(makeRow(u"10.0.0.2"_s, u"B.example"_s, 1001, 443, 5, 12));
        conns.Add(makeRow(u"0.0.0.0"_s, QString(), 22, 0, 100, 99));
        conns.Add(makeRow(u"10.0.0.3"_s, u"B.example"_s, 1002, 443, 24 * 3600 + 5, 12));
    }
    // The rule list owns the new enabled rule; the reference stays good until the list is cleared.
    TRule& addRule()
    {
        auto r = std::make_unique<TRule>();
        r->enabled = true;
        TRule& ref = *r;
        RuleList().Add(std::move(r));
        return ref;
    }
    // CheckRules leaves RuleIcon at -1 on a row no rule met, so any other icon counts as a match.
    QList<int> matchedRows() const
    {
        QList<int> out;
        for (int i = 0; i < conns.Count(); ++i)
            if (conns[i]->RuleIcon != -1)
                out.append(i);
        return out;
    }

    TConnectionList conns;
    std::vector<TConnKey> killed;
    bool killWorks = true;
    bool completeEmails = true;
    int emails = 0;
    MailDone pendingDone;
};

// Each case clears the rules, adds one and lists the rows it marks. ipTrig is a case-sensitive
// substring of address or host, with 'anyone' for all and empty for none. connectionsTrig 1
// already drops the listening row, 2 keeps the two B.example rows and 3 keeps none. lportTrig -1
// and rportTrig 0 mean any port. timeTrig must be exceeded, so the 5-second row fails at 5.
// prcTrig is a case-insensitive substring of the process name. Disabled or ignored rules match
// nothing.
TEST_F(EngineTest, ConditionTable)
{
    fillFixedList();
    struct Case {
        const char* name;
        std::function<void(TRule&)> set;
        QList<int> expected;
    };
    const Case cases[] = {
        { "anyone", [](TRule& r) { r.ipTrig = u"anyone"_s; }, { 0, 1, 2, 3 } },
        { "empty address never", [](TRule& r) { r.ipTrig = QString(); }, {} },
        { "substring of address", [](TRule& r) { r.ipTrig = u"10.0.0.1"_s; }, { 0 } },
        { "host case-sensitive", [](TRule& r) { r.ipTrig = u"b.example"_s; }, {} },
        { "host substring", [](TRule& r) { r.ipTrig = u"B.ex"_s; }, { 1, 3 } },
        { "one connection skips listening",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.connectionsTrig = 1;
            },
            { 0, 1, 3 } },
        { "two connections",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.connectionsTrig = 2;
            },
            { 1, 3 } },
        { "three connections",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.connectionsTrig = 3;
            },
            {} },
        { "local port",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.lportTrig = 22;
            },
            { 2 } },
        { "local port -1 any",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.lportTrig = -1;
            },
            { 0, 1, 2, 3 } },
        { "remote port 0 any",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.rportTrig = 0;
            },
            { 0, 1, 2, 3 } },
        { "remote port",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.rportTrig = 443;
            },
            { 1, 3 } },
        { "age strictly greater",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.timeTrig = 5;
            },
            { 0, 2, 3 } },
        { "age past 24 hours",
            [](TRule& r) {
                r.ipTrig = u"10.0.0.3"_s;
                r.timeTrig = 10;
            },
            { 3 } },
        { "process case-insensitive",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.prcTrig = u"FIRE"_s;
            },
            { 0 } },
        { "process of two rows",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.prcTrig = u"ssh"_s;
            },
            { 1, 3 } },
        { "process missing from snapshot",
            [](TRule& r) {
                r.ipTrig = u"0.0.0.0"_s;
                r.prcTrig = u"x"_s;
            },
            {} },
        { "all together",
            [](TRule& r) {
                r.ipTrig = u"B.example"_s;
                r.connectionsTrig = 2;
                r.lportTrig = 1002;
                r.rportTrig = 443;
                r.timeTrig = 60;
                r.prcTrig = u"SSH"_s;
            },
            { 3 } },
        { "disabled",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.enabled = false;
            },
            {} },
        { "ignored",
            [](TRule& r) {
                r.ipTrig = u"anyone"_s;
                r.ignored = true;
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleList().Clear();
        TRule& r = addRule();
        r.msgAlertTxt = QString(); // keep the alerts quiet
        c.set(r);
        CheckRules(conns, data(), Settings(), actions, events);
        EXPECT_EQ(matchedRows(), c.expected);
    }
}

// All four rows start at icon 10, as if left from an earlier check, yet only row 0 is marked
// afterwards.
TEST_F(EngineTest, EveryRowIconIsResetBeforeTheCheck)
{
    fillFixedList();
    for (const auto& row : conns)
        row->RuleIcon = 10;
    addRule().ipTrig = u"a.example"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(matchedRows(), QList<int> { 0 });
}

TEST_F(EngineTest, ActionsRunInOrderWithTheirArguments)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80, 100, 11));
    actions.TrayIconVisible = [] { return true; };
    TestSettings().lLogRules = true;
    TestSettings().llPorts = true;
    TestSettings().llProcess = true;
    TRule& r = addRule();
    r.ipTrig = u"a.example"_s;
    // Quotes and shell syntax in the command line let the argument check below show how it is
    // split into words.
    r.runProg = u"/usr/bin/prog -t \"my tag\" $(touch pwned)"_s;
    r.runURL = u"https://example.com/x"_s;
    r.playWav = u"/snd/Ding.Wav"_s;
    r.killConn = true;
    r.sendEmailTo = u"a@x; b@y"_s;
    r.msgAlertTxt = u"Watch out"_s;
    r.lookup = true;
    CheckRules(conns, data(), Settings(), actions, events);
    // The e-mail is sent last, after the kill and the lookup, and the tray flash is stopped before
    // the hint and restarted after it.
    EXPECT_EQ(log,
        (QStringList {
            u"stopflash"_s,
            u"hint a.example met rule #0"_s,
            u"flash"_s,
            u"event Rule #0 triggered|a.example"_s,
            u"logline Rule0 : a.example                     <1000/80>                  [Firefox-bin]"_s,
            u"run /usr/bin/prog"_s,
            u"open https://example.com/x"_s,
            u"sound /snd/Ding.Wav"_s,
            u"kill"_s,
            u"status Successfully killed a.example"_s,
            u"lookup 10.0.0.17 a.example"_s,
            u"email a@x; b@y a.example"_s,
        }));
    ASSERT_EQ(launcher.starts.size(), 1u);
    // No shell: the command line is split into words, "$(...)" stays literal text.
    EXPECT_EQ(
        launcher.starts[0].arguments, (QStringList { u"-t"_s, u"my tag"_s, u"$(touch"_s, u"pwned)"_s }));
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0], conns[0]->Key);
    // Icon 0 records a kill that worked.
    EXPECT_EQ(conns[0]->RuleIcon, 0);
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(AlertList().Items(0).Header, u"Watch out"_s);
    // The alert lists its lines in AlertActionsText's fixed order, so the e-mail comes before the
    // kill although it was sent after it.
    EXPECT_EQ(AlertList().Items(0).Actions,
        u"- Ran program /usr/bin/prog -t \"my tag\" $(touch pwned)\r\n- Loaded https://example.com/x\r\n"
        u"- Played WAV sound\r\n- Sent Email to a@x; b@y\r\n- Successfully killed connection\r\n"
        u"- Started Lookup\r\n- Showed this Alert\r\n"_s);
    // A heading of its own in msgAlertTxt is what makes this alert raise the pending popup flag.
    EXPECT_TRUE(AlertPopupPending());
}

// A sound file not ending in .wav is handed to the launcher as a local file URL instead of going
// to PlaySound; the check is case-insensitive, as Ding.Wav showed. With kills failing, the status
// line says so and the icon is 1.
TEST_F(EngineTest, SoundOtherThanWavIsOpenedAndAKillCanFail)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    killWorks = false;
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.playWav = u"/snd/tune.mp3"_s;
    r.killConn = true;
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls[0], QUrl::fromLocalFile(u"/snd/tune.mp3"_s));
    EXPECT_FALSE(log.join(u',').contains(u"sound"_s));
    EXPECT_TRUE(log.contains(u"status Couldn't kill a.example"_s));
    EXPECT_EQ(conns[0]->RuleIcon, 1);
    // Without a heading of its own the alert is built and does not ask for the window.
    ASSERT_EQ(AlertList().Count(), 1);
    // The built heading is the host, then 'met rule #' and the rule number.
    EXPECT_EQ(AlertList().Items(0).Header, u"a.example met rule #0"_s);
    EXPECT_TRUE(AlertList().Items(0).Actions.contains(u"- Couldn't kill connection!\r\n"_s));
    EXPECT_FALSE(AlertPopupPending());
}

// Each rule marks the row before its event, so the event recorder sees icon 10 both times: the
// second rule's mark replaces the 0 the first rule's kill left. RuleIndex and RuleId end up naming
// the second rule, and each rule adds its own alert.
TEST_F(EngineTest, TwoRulesOnOneRowBothActAndTheLastOneMarksIt)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    QList<int> icons;
    events.AddConnectionEvent = [&](const QString&, const QString&) { icons.append(conns[0]->RuleIcon); };
    TRule& first = addRule();
    first.ipTrig = u"anyone"_s;
    first.killConn = true;
    TRule& second = addRule();
    second.ipTrig = u"a.example"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(icons, (QList<int> { 10, 10 }));
    EXPECT_EQ(killed.size(), 1u);
    EXPECT_EQ(conns[0]->RuleIcon, 10); // back to "met" after the first rule's kill
    EXPECT_EQ(conns[0]->RuleIndex, 1);
    EXPECT_EQ(conns[0]->RuleId, second.Id);
    EXPECT_EQ(AlertList().Count(), 2);
}

// Two matching rows send one e-mail. LastEmail holds the send time, and a new send needs more than
// 30 minutes since it: none at 29 or 30 minutes, one at 30 minutes and 1 second.
TEST_F(EngineTest, EmailAtMostOncePerThirtyMinutesPerRule)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    conns.Add(makeRow(u"10.0.0.18"_s, u"b.example"_s, 1000, 80));
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.sendEmailTo = u"ops@example.com"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 1); // two rows, one e-mail
    ASSERT_TRUE(r.LastEmail.has_value());
    advance(29 * 60 * 1000);
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 1);
    advance(60 * 1000); // exactly 30 minutes: not more than 30
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 1);
    advance(1000);
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 2);
    // Only the alert of the row whose e-mail went lists it: the first check's alert of a.example;
    // the throttle held back b.example's and every one of the second check (later checks made
    // duplicates, which are not added).
    ASSERT_EQ(AlertList().Count(), 4);
    for (int i = 0; i < AlertList().Count(); ++i) {
        const TMessageAlert& alert = AlertList().Items(i);
        EXPECT_EQ(alert.Actions.contains(u"- Sent Email to ops@example.com"_s), i == 0)
            << i << ' ' << alert.Host.toStdString() << ' ' << alert.Actions.toStdString();
    }
}

// The e-mail carries the rule's number (1, after a rule that matches nothing), the row index (1)
// and the record of what was done, so AlertActionsText gives it the same lines as the alert. The
// kill is made to fail so that its result shows in both texts.
TEST_F(EngineTest, TheEmailTellsOfItsMatchAndListsTheActionsOfTheAlert)
{
    conns.Add(makeRow(u"10.0.0.2"_s, u"quiet.example"_s, 999, 22));
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    addRule().ipTrig = u"nothing-matches"_s;
    TRule& r = addRule();
    r.ipTrig = u"a.example"_s;
    r.sendEmailTo = u"ops@example.com"_s;
    r.killConn = true;
    r.lookup = true;
    r.runProg = u"/usr/bin/true"_s;
    killWorks = false;
    QString emailActions;
    int ruleNumber = -1;
    int rowIndex = -1;
    MailDone sent;
    actions.SendRuleEmail = [&](const RuleEmail& mail, MailDone done) {
        log.append(u"email"_s);
        ruleNumber = mail.ruleNumber;
        rowIndex = mail.rowIndex;
        // The row's icon already holds the failed kill (1) when the e-mail goes, so the e-mail's
        // text reports it.
        emailActions = AlertActionsText(mail.rule, mail.row.RuleIcon, mail.done);
        sent = std::move(done);
        return true;
    };
    log.clear();
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(ruleNumber, 1);
    EXPECT_EQ(rowIndex, 1);
    // Sent after the kill and the lookup, so it can say how they went, and before the alert.
    EXPECT_LT(log.indexOf(u"lookup 10.0.0.17 a.example"_s), log.indexOf(u"email"_s))
        << log.join(u'|').toStdString();
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(emailActions,
        u"- Ran program /usr/bin/true\r\n- Sent Email to ops@example.com\r\n"
        u"- Couldn't kill connection!\r\n- Started Lookup\r\n"_s);
    // The alert says the same once the e-mail was delivered; until then, that it is on its way.
    EXPECT_EQ(AlertList().Items(0).Actions,
        u"- Ran program /usr/bin/true\r\n- Sending Email to ops@example.com\r\n"
        u"- Couldn't kill connection!\r\n- Started Lookup\r\n"_s);
    ASSERT_TRUE(sent);
    sent(true, QString());
    // Calling the held completion with success turns the alert's 'Sending' line into the 'Sent'
    // one, matching the e-mail.
    EXPECT_EQ(AlertList().Items(0).Actions, emailActions);
}

// While a send is under way, no check sends another, even past 30 minutes. A failed completion
// still sets LastEmail to the time it ended (m_tick, 31 minutes in). From then, 30 more minutes
// send nothing, and one second past that sends again.
TEST_F(EngineTest, NoSecondEmailWhileOneIsBeingSent)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    completeEmails = false;
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.sendEmailTo = u"ops@example.com"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(emails, 1);
    advance(31 * 60 * 1000);
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 1); // still under way
    ASSERT_TRUE(pendingDone);
    pendingDone(false, u"refused"_s); // the send failed: the time is taken anyway
    EXPECT_EQ(*r.LastEmail, m_tick);
    advance(30 * 60 * 1000);
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 1);
    advance(1000);
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(emails, 2);
}

// The completion finds the alert of its own match: the a.example alert gets the failure reason,
// with CR LF made into two blanks, and b.example's alert keeps its empty actions.
TEST_F(EngineTest, TheAlertTellsWhatBecameOfTheEmailOnceItIsKnown)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    completeEmails = false;
    TRule& r = addRule();
    r.ipTrig = u"a.example"_s;
    r.sendEmailTo = u"ops@example.com"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_EQ(AlertList().Items(0).Actions, u"- Sending Email to ops@example.com\r\n"_s);
    // Later alerts come first; the outcome still reaches the alert of its own match.
    conns.Add(makeRow(u"10.0.0.18"_s, u"b.example"_s, 1001, 80));
    addRule().ipTrig = u"b.example"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(AlertList().Count(), 2);
    ASSERT_TRUE(pendingDone);
    // std::exchange empties pendingDone before the call, so a later check can store the next
    // completion in it.
    std::exchange(pendingDone, {})(false, u"RCPT failed: 550\r\nrefused"_s);
    EXPECT_EQ(AlertList().Items(0).Actions,
        u"- Couldn't send Email to ops@example.com: RCPT failed: 550  refused\r\n"_s);
    EXPECT_EQ(AlertList().Items(1).Actions, QString());

    // An alert that is no longer in the list when its e-mail ends: the others stay as they were.
    advance(31 * 60 * 1000);
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_TRUE(pendingDone);
    ASSERT_EQ(AlertList().Count(), 4);
    ASSERT_EQ(AlertList().Items(2).Host, u"a.example"_s);
    ASSERT_EQ(AlertList().Items(2).Actions, u"- Sending Email to ops@example.com\r\n"_s);
    AlertList().Clear();
    CheckRules(conns, data(), Settings(), actions, events); // new alerts; the e-mail is still on its way
    ASSERT_EQ(AlertList().Count(), 2);
    std::exchange(pendingDone, {})(true, QString());
    for (int i = 0; i < AlertList().Count(); ++i)
        EXPECT_EQ(AlertList().Items(i).Actions, QString()) << i;
}

// The rule list is cleared while the send is held; the test passes if calling the completion
// afterwards returns normally.
TEST_F(EngineTest, EmailDoneAfterTheRuleWasDeletedIsHarmless)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    completeEmails = false;
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.sendEmailTo = u"ops@example.com"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    RuleList().Clear();
    ASSERT_TRUE(pendingDone);
    pendingDone(true, QString());
    SUCCEED();
}

// many matches all twelve rows but starts its program only kMaxProgramStartsPerCheck times. same
// matches two rows with one address and remote port, which count as one target and start once. The
// cap starts over with each check, so two checks give twice kMaxProgramStartsPerCheck + 1 starts.
TEST_F(EngineTest, ProgramStartsAreCappedPerRuleAndTarget)
{
    for (int i = 0; i < 10; ++i)
        conns.Add(makeRow(u"10.0.1."_s + QString::number(i), u"h"_s + QString::number(i), 2000 + i, 80));
    conns.Add(makeRow(u"10.0.2.1"_s, u"same"_s, 3000, 443));
    conns.Add(makeRow(u"10.0.2.1"_s, u"same"_s, 3001, 443));
    TRule& many = addRule();
    many.ipTrig = u"anyone"_s;
    many.runProg = u"/usr/bin/true"_s;
    TRule& same = addRule();
    same.ipTrig = u"same"_s;
    same.runProg = u"/usr/bin/false"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    int trues = 0;
    int falses = 0;
    for (const auto& s : launcher.starts)
        (s.program == u"/usr/bin/true"_s ? trues : falses)++;
    EXPECT_EQ(trues, kMaxProgramStartsPerCheck);
    EXPECT_EQ(falses, 1); // two rows of one host and port: one start
    // The next check may start them again.
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(launcher.starts.size(), 2u * (kMaxProgramStartsPerCheck + 1));
}

// many's URL and its non-WAV sound file are each opened kMaxProgramStartsPerCheck times, and
// same's URL once for its two rows. One check therefore opens 2 × cap + 1 URLs, and two checks
// twice that.
TEST_F(EngineTest, UrlAndSoundFileOpensAreCappedLikeProgramStarts)
{
    for (int i = 0; i < 10; ++i)
        conns.Add(makeRow(u"10.0.1."_s + QString::number(i), u"h"_s + QString::number(i), 2000 + i, 80));
    conns.Add(makeRow(u"10.0.2.1"_s, u"same"_s, 3000, 443));
    conns.Add(makeRow(u"10.0.2.1"_s, u"same"_s, 3001, 443));
    TRule& many = addRule();
    many.ipTrig = u"anyone"_s;
    many.runURL = u"https://example.com/many"_s;
    many.playWav = u"/snd/tune.mp3"_s; // not a WAV: opened like a URL
    TRule& same = addRule();
    same.ipTrig = u"same"_s;
    same.runURL = u"https://example.com/same"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    const auto count = [&](const QUrl& url) { return int(launcher.urls.count(url)); };
    EXPECT_EQ(count(QUrl(u"https://example.com/many"_s)), kMaxProgramStartsPerCheck);
    EXPECT_EQ(count(QUrl::fromLocalFile(u"/snd/tune.mp3"_s)), kMaxProgramStartsPerCheck);
    EXPECT_EQ(count(QUrl(u"https://example.com/same"_s)), 1); // two rows of one host and port: one tab
    // The next check may open them again.
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_EQ(launcher.urls.size(), 2 * (2 * kMaxProgramStartsPerCheck + 1));
}

// With kMaxProgramStartsPerCheck + 2 matching rows, the first cap's worth of alerts list the
// program and URL and the last two list neither. With SendRuleEmail and ShowLookupTools null, no
// alert claims an e-mail or a lookup. After a launcher start fails, the program is left out too.
TEST_F(EngineTest, AnAlertListsOnlyWhatWasDoneForItsRow)
{
    for (int i = 0; i < kMaxProgramStartsPerCheck + 2; ++i)
        conns.Add(makeRow(u"10.0.1."_s + QString::number(i), u"h"_s + QString::number(i), 2000 + i, 80));
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.runProg = u"/usr/bin/true"_s;
    r.runURL = u"https://example.com/x"_s;
    r.sendEmailTo = u"me@example.org"_s;
    r.lookup = true;
    r.msgAlertTxt = u"Watch"_s;
    // E-mail and the lookup tools are not part of the program here.
    actions.SendRuleEmail = nullptr;
    actions.ShowLookupTools = nullptr;
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(AlertList().Count(), kMaxProgramStartsPerCheck + 2);
    for (int i = 0; i < AlertList().Count(); ++i) {
        SCOPED_TRACE(i);
        const QString& text = AlertList().Items(i).Actions;
        EXPECT_FALSE(text.contains(u"Sent Email"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"Started Lookup"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"- Showed this Alert"_s));
        // The rows past the cap got no program and no URL.
        const bool started = i < kMaxProgramStartsPerCheck;
        EXPECT_EQ(text.contains(u"- Ran program /usr/bin/true"_s), started) << text.toStdString();
        EXPECT_EQ(text.contains(u"- Loaded https://example.com/x"_s), started) << text.toStdString();
    }

    // A program that could not be started is not listed either.
    AlertList().Clear();
    launcher.startResult = false;
    conns.Clear();
    conns.Add(makeRow(u"10.0.3.1"_s, u"other"_s, 4000, 80));
    CheckRules(conns, data(), Settings(), actions, events);
    ASSERT_EQ(AlertList().Count(), 1);
    EXPECT_FALSE(AlertList().Items(0).Actions.contains(u"Ran program"_s));
}

// The box a window shows for an AutoKill report: caption, text and flags, as the test's box handler
// records them.
QString shown(const AutoKillReport& report)
{
    // Joins caption, text and flags with '|' so that one comparison checks all three.
    return report.caption + u'|' + report.text + u'|' + QString::number(report.flags);
}

// Without a row, AutoKill adds no rule and reports flags 0. With a row, it appends a rule built
// from the row's address and host, with killConn and enabled on, no count or age limit and no
// alert text. It then saves the rules file, calls KillSelectedRow once and BanishHost with the
// host, and returns the box text instead of showing it.
TEST_F(EngineTest, AutoKillAddsASavedRuleAndTellsTheUser)
{
    EXPECT_EQ(shown(AutoKill(data(), nullptr, false, actions)), u"Quorvel|LV sel is nil!|0"_s);
    EXPECT_EQ(RuleList().Count(), 0);

    boxes.clear();
    int killCommands = 0;
    QStringList banished;
    actions.KillSelectedRow = [&] { ++killCommands; };
    actions.BanishHost = [&](const QString& h) {
        banished.append(h);
        return QString();
    };
    addRule().ipTrig = u"old"_s;
    auto row = makeRow(u"10.9.8.7"_s, u"bad.example"_s, 5555, 6667);
    const AutoKillReport report = AutoKill(data(), row.get(), true, actions);
    EXPECT_TRUE(report.ruleAdded);
    ASSERT_EQ(RuleList().Count(), 2);
    const TRule& r = *RuleList()[1];
    EXPECT_EQ(r.ipTrig, u"10.9.8.7"_s);
    EXPECT_EQ(r.hostTrig, u"bad.example"_s);
    EXPECT_TRUE(r.killConn);
    EXPECT_TRUE(r.enabled);
    EXPECT_EQ(r.connectionsTrig, 0);
    EXPECT_EQ(r.timeTrig, 0);
    EXPECT_TRUE(r.msgAlertTxt.isEmpty());
    EXPECT_EQ(killCommands, 1);
    EXPECT_EQ(banished, QStringList { u"bad.example"_s });
    EXPECT_EQ(shown(report),
        u"Rule Added|Rule #1 has been created.\r\n\r\nAutoKill: bad.example\r\nBanish: bad.example|64"_s);
    EXPECT_TRUE(boxes.lines.isEmpty()); // the logic shows nothing: the window does
    TRuleList saved;
    // Loading the rules file back shows that both rules were saved, the new one included.
    LoadRules(saved, RulesFileName());
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved[1]->ipTrig, u"10.9.8.7"_s);
    EXPECT_TRUE(saved[1]->killConn);
}

TEST_F(EngineTest, AutoKillSaysWhatNoPartOfTheProgramProvides)
{
    // Neither the Kill command nor the banish list is there: the rule is still made and saved, and
    // the message tells that the connection was not closed and nothing was banished.
    auto row = makeRow(u"10.9.8.7"_s, u"bad.example"_s, 5555, 6667);
    // No KillSelectedRow or BanishHost is set here, so the report adds a line for each of them.
    const AutoKillReport report = AutoKill(data(), row.get(), true, actions);
    ASSERT_EQ(RuleList().Count(), 1);
    EXPECT_EQ(shown(report),
        u"Rule Added|Rule #0 has been created.\r\n\r\nAutoKill: bad.example"
        u"\r\nClosing the connection now is not available in this version."
        u"\r\nBanish is not available in this version.|64"_s);
    EXPECT_TRUE(boxes.lines.isEmpty());
    TRuleList saved;
    LoadRules(saved, RulesFileName());
    EXPECT_EQ(saved.Count(), 1);
}

// With PlaySound, ShowLookupTools and SendRuleEmail null, each action becomes a status message
// instead.
TEST_F(EngineTest, ActionsNoPartProvidesAreReportedNotDone)
{
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    r.lookup = true;
    r.playWav = u"/tmp/ding.wav"_s;
    r.sendEmailTo = u"me@example.org"_s;
    actions.PlaySound = nullptr;
    actions.ShowLookupTools = nullptr;
    actions.SendRuleEmail = nullptr;
    log.clear();
    CheckRules(conns, data(), Settings(), actions, events);
    EXPECT_TRUE(log.contains(u"status Playing a sound is not available in this version"_s))
        << log.join(u'|').toStdString();
    EXPECT_TRUE(log.contains(u"status The lookup tools window is not available in this version"_s));
    EXPECT_TRUE(log.contains(u"status Sending a rule's e-mail is not available in this version"_s));
    EXPECT_FALSE(RuleList()[0]->EmailInFlight); // no send is waiting for an end that never comes
}

// A real program: proves the command line never reaches a shell.
TEST_F(EngineTest, RealProgramGetsItsArgumentsLiterally)
{
    // The script writes its arguments one per line to a temporary file and renames it to args.txt.
    // args.txt therefore appears only once complete, and the wait below never reads half a file.
    const QString dir = home.path();
    const QString script = dir + u"/record.sh"_s;
    const QString out = dir + u"/args.txt"_s;
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + out.toUtf8() + "\"\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Removing the fixture's launcher lets the script actually run; the args file it writes is the
    // proof.
    Launcher::setInstance(nullptr);
    conns.Add(makeRow(u"10.0.0.17"_s, u"a.example"_s, 1000, 80));
    TRule& r = addRule();
    r.ipTrig = u"anyone"_s;
    // The quotes make '$(touch …/pwned)' one word, while ';id', '`id`' and 'a' stay separate
    // words. That gives four lines in the file and no pwned file.
    r.runProg = script + u" \"$(touch "_s + dir + u"/pwned)\" ;id `id` a"_s;
    CheckRules(conns, data(), Settings(), actions, events);
    QElapsedTimer t;
    t.start();
    // Polls every 20 ms for up to 10 seconds, since the program runs apart from the test.
    while (!QFileInfo::exists(out) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the program did not run";
    EXPECT_EQ(QString::fromUtf8(f.readAll()), u"$(touch "_s + dir + u"/pwned)\n;id\n`id`\na\n"_s);
    EXPECT_FALSE(QFileInfo::exists(dir + u"/pwned"_s));
}

} // namespace

namespace {

// The program's own path: rule lines through the program's events into today's file, in one batch.
TEST_F(RulesTest, RuleLinesReachTheDailyLog)
{
    // Timestamps, ports and process are off, so each log line is the rule number and the padded
    // host.
    TestSettings().lLogRules = true;
    TestSettings().llTimestamp = false;
    TestSettings().llPorts = false;
    TestSettings().llProcess = false;
    actions.KillConnection = [](const TConnKey&) { return false; };
    ConnectionList().Add(makeRow(u"10.0.0.1"_s, u"one.example"_s, 1, 2));
    ConnectionList().Add(makeRow(u"10.0.0.2"_s, u"two.example"_s, 3, 4));
    auto r = std::make_unique<TRule>();
    r->ipTrig = u".example"_s;
    r->enabled = true;
    RuleList().Add(std::move(r));
    // Both checks write through programEvents, one line per matched row, so the file ends with the
    // two lines twice, after the snapshot of connections taken when the day's file was made. The
    // events also reach the recent messages, newest first, which is why those start with
    // two.example.
    CheckRules(connections.get(), data(), Settings(), actions, programEvents);
    CheckRules(connections.get(), data(), Settings(), actions, programEvents);
    QFile f(DailyLog().pathFor(m_now.date()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QString lines
        = u"Rule0 : one.example                   \r\nRule0 : two.example                   \r\n"_s;
    // The new day's file lists the connections that exist when it is made.
    const QString snapshot = u"*   one.example                   (Established) \r\n"
                             u"*   two.example                   (Established) \r\n"_s;
    EXPECT_TRUE(text.endsWith(u"Existing Connections:\r\n"_s + snapshot + u"\r\n"_s + lines + lines))
        << text.toStdString();
    // The events were recorded too.
    EXPECT_TRUE(RecentMessagesText().startsWith(u"Rule #0 triggered [1:05:09 PM]\r\ntwo.example\r\n\r\n"_s));
}

} // namespace
