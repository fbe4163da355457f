// The rule editor's fields apart from its window: filled from a rule, checked, stored back.
#include "rules/RuleEdit.h"

#include <functional>

#include <gtest/gtest.h>

#include "rules/unRules.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a default TRule and lets the caller's lambda set only the fields one case cares about, so
// each table row stays a single expression inside the aggregate initializer.
TRule ruleWith(const std::function<void(TRule&)>& set)
{
    TRule rule;
    set(rule);
    return rule;
}

// What a rule reads back after filling and storing, field by field.
QString stored(const TRule& r)
{
    // Flattens every field the editor writes into one string, so a single EXPECT_EQ checks them
    // all and a failure shows which field differs. The multi-string arg calls fill %1 and %2, then
    // %7 to %9, while each single-value arg takes the lowest placeholder still open. The bools
    // print as 0 or 1, as the expected texts show. The two halves are joined with +, and the
    // second has its own %1 to %4.
    return u"ip=%1 prc=%2 conns=%3 lport=%4 rport=%5 time=%6 prog=%7 url=%8 wav=%9 "_s
               .arg(r.ipTrig, r.prcTrig)
               .arg(r.connectionsTrig)
               .arg(r.lportTrig)
               .arg(r.rportTrig)
               .arg(r.timeTrig)
               .arg(r.runProg, r.runURL, r.playWav)
        + u"msg=%1 mail=%2 kill=%3 lookup=%4"_s.arg(r.msgAlertTxt, r.sendEmailTo)
              .arg(r.killConn)
              .arg(r.lookup);
}

// Each row runs the whole editor cycle: fill the fields from a rule, check what the editor shows,
// validate, store back into a copy of the same rule and compare every stored field. A row whose
// expected text is empty must be refused by validation and is never stored.
TEST(RuleEdit, FillAndStoreRoundTripTable)
{
    struct Case {
        // Passed to SCOPED_TRACE, so a failure names the row it came from.
        const char* what;
        TRule rule;
        std::function<void(RuleEditFields&)> check; // what the editor shows
        QString after; // the rule stored back unchanged
    };
    const Case cases[] = {
        { "anyone", ruleWith([](TRule& r) { r.ipTrig = u"anyone"_s; }),
            [](RuleEditFields& f) {
                // The rule text "anyone" becomes the ticked any-address box with an empty address
                // field, and storing turns it back into "anyone".
                EXPECT_TRUE(f.anyAddress);
                EXPECT_TRUE(f.address.isEmpty());
            },
            u"ip=anyone prc= conns=0 lport=0 rport=0 time=0 prog= url= wav= msg= mail= kill=0 lookup=0"_s },
        { "loaded defaults: ports -1 open unchecked and store 0", ruleWith([](TRule& r) {
             r.ipTrig = u"10.0.0.1"_s;
             r.connectionsTrig = 1;
             // A port of -1 leaves the port box unticked, and storing an unticked port writes 0,
             // so the expected text reads lport=0 rport=0 rather than -1.
             r.lportTrig = -1;
             r.rportTrig = -1;
             r.timeTrig = 10;
             r.msgAlertTxt = u"notFOUND!"_s;
         }),
            [](RuleEditFields& f) {
                EXPECT_FALSE(f.anyAddress);
                EXPECT_EQ(f.address, u"10.0.0.1"_s);
                // A connection count of 1 and a time of 10 both show as ticked boxes holding those
                // numbers, and both store back unchanged.
                EXPECT_TRUE(f.minConns);
                EXPECT_EQ(f.conns, 1);
                EXPECT_FALSE(f.lport);
                EXPECT_FALSE(f.rport);
                EXPECT_TRUE(f.timeReq);
                EXPECT_EQ(f.time, 10);
            },
            u"ip=10.0.0.1 prc= conns=1 lport=0 rport=0 time=10 prog= url= wav= msg=notFOUND! mail= kill=0 lookup=0"_s },
        { "every condition and action", ruleWith([](TRule& r) {
             r.ipTrig = u"example.com"_s;
             r.prcTrig = u"firefox"_s;
             r.connectionsTrig = 3;
             r.lportTrig = 8080;
             r.rportTrig = 443;
             // Accepted here, while the validation table refuses 100000, so 99999 is the largest
             // time the editor keeps.
             r.timeTrig = 99999;
             // The quotes and spaces of the command line must come back exactly, as runProgText
             // shows them in the check below.
             r.runProg = u"\"/opt/my tools/alarm\" --loud \"a b\""_s;
             r.runURL = u"https://example.com/x?a=1"_s;
             r.playWav = u"/music/Song [Live].wav"_s;
             r.msgAlertTxt = u"Look"_s;
             r.sendEmailTo = u"a@example.com; b@example.com"_s;
             r.killConn = true;
             r.lookup = true;
         }),
            [](RuleEditFields& f) {
                // Ports are shown as decimal text; validation parses that text back, which is
                // where the port rules in the validation table apply.
                EXPECT_EQ(f.lportText, u"8080"_s);
                EXPECT_EQ(f.rportText, u"443"_s);
                EXPECT_TRUE(f.email);
                // Addresses read from a rule clear the sample flag, so storing copies them (see
                // the sample test below).
                EXPECT_FALSE(f.emailSample); // real addresses, not the sample
                EXPECT_EQ(f.runProgText, u"\"/opt/my tools/alarm\" --loud \"a b\""_s);
            },
            u"ip=example.com prc=firefox conns=3 lport=8080 rport=443 time=99999 "
            u"prog=\"/opt/my tools/alarm\" --loud \"a b\" url=https://example.com/x?a=1 wav=/music/Song "
            u"[Live].wav "
            u"msg=Look mail=a@example.com; b@example.com kill=1 lookup=1"_s },
        { "an empty address stays empty, never anyone", ruleWith([](TRule& r) { r.ipTrig = QString(); }),
            [](RuleEditFields& f) {
                // An empty rule address is not read as "anyone": the box stays unticked with an
                // empty field, which validation then refuses as an empty must-contain text.
                EXPECT_FALSE(f.anyAddress);
                EXPECT_TRUE(f.address.isEmpty());
            },
            QString() }, // refused: see the validation test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fields object for each row, filled only from that row's rule.
        RuleEditFields fields = RuleEditFieldsOf(c.rule);
        c.check(fields);
        // An empty expected text marks a row that validation must refuse, so it is never stored.
        if (c.after.isEmpty()) {
            EXPECT_TRUE(CheckRuleEditFields(fields).has_value());
            continue;
        }
        // ASSERT rather than EXPECT, so a row that unexpectedly fails validation does not go on to
        // store fields the editor would have refused.
        ASSERT_FALSE(CheckRuleEditFields(fields).has_value());
        // Storing into a copy of the original rule lets the comparison show that only the editor's
        // own fields were rewritten.
        TRule back = c.rule;
        StoreRuleEditFields(fields, back);
        EXPECT_EQ(stored(back), c.after);
    }
}

TEST(RuleEdit, UncheckedBoxesStoreEmptyAndZero)
{
    TRule rule = ruleWith([](TRule& r) {
        r.ipTrig = u"h"_s;
        // hostTrig and enabled are not editor fields; they are set here to prove that storing
        // leaves them alone.
        r.hostTrig = u"kept host"_s;
        r.enabled = true;
        r.sendEmailTo = u"a@example.com"_s;
        r.runProg = u"prog"_s;
        r.lportTrig = 22;
    });
    RuleEditFields f = RuleEditFieldsOf(rule);
    f.email = false; // unticking stops the e-mails
    // An unticked run-program box stores an empty program even though the fields still hold the
    // old text.
    f.runProg = false;
    // The unticked local port stores 0, not the 22 it was filled with.
    f.lport = false;
    // Ticking any address stores "anyone" even though the address field still holds the rule's old
    // text.
    f.anyAddress = true;
    StoreRuleEditFields(f, rule);
    EXPECT_EQ(rule.sendEmailTo, QString());
    EXPECT_EQ(rule.runProg, QString());
    EXPECT_EQ(rule.lportTrig, 0);
    EXPECT_EQ(rule.ipTrig, u"anyone"_s);
    // What the editor does not show stays.
    EXPECT_EQ(rule.hostTrig, u"kept host"_s);
    EXPECT_TRUE(rule.enabled);
}

TEST(RuleEdit, TheSampleAddressesAreNeverStored)
{
    // A default fields object starts with emailSample set, marking its address text as the sample
    // rather than real addresses.
    RuleEditFields f;
    EXPECT_TRUE(f.emailSample);
    f.email = true;
    TRule rule;
    // Even with the e-mail box ticked, sample text stores an empty address list.
    StoreRuleEditFields(f, rule);
    EXPECT_EQ(rule.sendEmailTo, QString());
    // Only once the sample flag is cleared does storing copy the address text.
    f.emailSample = false;
    f.emails = u"me@example.com"_s;
    StoreRuleEditFields(f, rule);
    EXPECT_EQ(rule.sendEmailTo, u"me@example.com"_s);
}

// Each row changes a default fields object and expects either no problem or a problem naming one
// field with a non-empty message.
TEST(RuleEdit, ValidationTable)
{
    using P = RuleEditProblem;
    struct Case {
        const char* what;
        std::function<void(RuleEditFields&)> set;
        // nullopt means the fields must pass.
        std::optional<P::Field> problem;
    };
    const Case cases[] = {
        { "defaults", [](RuleEditFields&) {}, std::nullopt },
        { "empty must-contain", [](RuleEditFields& f) { f.anyAddress = false; }, P::Address },
        { "blank must-contain",
            [](RuleEditFields& f) {
                // The defaults pass with an empty address because any address is ticked by
                // default; unticking it makes the empty text a problem.
                f.anyAddress = false;
                // Spaces alone count as an empty must-contain text.
                f.address = u"  "_s;
            },
            P::Address },
        { "empty address with any address", [](RuleEditFields& f) { f.address.clear(); }, std::nullopt },
        { "ticked empty local port", [](RuleEditFields& f) { f.lport = true; }, P::LocalPort },
        { "local port 0",
            [](RuleEditFields& f) {
                // With the rows below, this fixes the accepted port range: 0 and 65536 fail, 65535
                // passes.
                f.lport = true;
                f.lportText = u"0"_s;
            },
            P::LocalPort },
        { "local port 65536",
            [](RuleEditFields& f) {
                f.lport = true;
                f.lportText = u"65536"_s;
            },
            P::LocalPort },
        { "local port 99999",
            [](RuleEditFields& f) {
                // A five-digit number is refused for its value alone, not only for its length.
                f.lport = true;
                f.lportText = u"99999"_s;
            },
            P::LocalPort },
        { "local port 65535",
            [](RuleEditFields& f) {
                f.lport = true;
                f.lportText = u"65535"_s;
            },
            std::nullopt },
        { "remote port with a sign",
            [](RuleEditFields& f) {
                f.rport = true;
                // A leading plus sign is refused although 80 is in range, so port text must be
                // plain digits.
                f.rportText = u"+80"_s;
            },
            P::RemotePort },
        { "unticked bad port is not looked at", [](RuleEditFields& f) { f.rportText = u"x"_s; },
            std::nullopt },
        { "connections 1000",
            [](RuleEditFields& f) {
                f.minConns = true;
                // Together with the next row: 1000 and 0 are refused, while 1 and 3 pass in the
                // round-trip table.
                f.conns = 1000;
            },
            P::MinConns },
        { "connections 0",
            [](RuleEditFields& f) {
                f.minConns = true;
                f.conns = 0;
            },
            P::MinConns },
        { "time 100000",
            [](RuleEditFields& f) {
                f.timeReq = true;
                // 100000 is refused while 99999 passes in the round-trip table, and 1 passes in
                // the row below.
                f.time = 100000;
            },
            P::Time },
        { "time 1",
            [](RuleEditFields& f) {
                f.timeReq = true;
                f.time = 1;
            },
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh defaults for each row, so no row's changes leak into the next.
        RuleEditFields f;
        c.set(f);
        const std::optional<P> problem = CheckRuleEditFields(f);
        // Checks presence first, so the dereference below only runs when a problem exists.
        ASSERT_EQ(problem.has_value(), c.problem.has_value());
        if (problem) {
            EXPECT_EQ(problem->field, *c.problem);
            EXPECT_FALSE(problem->text.isEmpty());
        }
    }
    // A ticked remote port with empty text: the exact message names the accepted range, matching
    // the bounds the rows above prove for the local port.
    RuleEditFields port;
    port.rport = true;
    EXPECT_EQ(CheckRuleEditFields(port)->text, u"The remote port must be a number from 1 to 65535."_s);
}

} // namespace
