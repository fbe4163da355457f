/*
 * Converts between a stored rule and the editor's per-control fields. RuleEditFieldsOf fills the
 * fields from a rule, CheckRuleEditFields reports the first field that cannot be stored, and
 * StoreRuleEditFields writes the fields back. Check must run before store: both read port texts
 * through portOf, and store quietly turns a bad port into 0.
 */
#include "rules/RuleEdit.h"

#include "rules/unRules.h"

using namespace Qt::StringLiterals;

namespace {

// A port typed into its edit: digits only, 1..65535.
std::optional<int> portOf(const QString& text)
{
    // Surrounding blanks are trimmed, so " 80 " is accepted. More than five characters fails
    // before toInt, so "000080" is refused.
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    // Only ASCII digits pass, so signs and inner blanks such as "+80" or "8 0" fail here. "65536"
    // passes this loop and then fails the range test.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int port = digits.toInt();
    if (port < kPortLow || port > kPortHigh)
        return std::nullopt;
    return port;
}

} // namespace

RuleEditFields RuleEditFieldsOf(const TRule& rule)
{
    RuleEditFields f;
    // Only the exact "anyone" text selects any address. An empty trigger leaves anyAddress false
    // with an empty address, which CheckRuleEditFields then reports.
    f.anyAddress = rule.ipTrig == kAnyoneAddress;
    if (!f.anyAddress)
        f.address = rule.ipTrig;
    // A value of 0 or below leaves the box unticked and keeps the default, for example conns 1 or
    // time 120.
    if (rule.connectionsTrig > 0) {
        f.minConns = true;
        f.conns = rule.connectionsTrig;
    }
    if (rule.lportTrig > 0) {
        f.lport = true;
        f.lportText = QString::number(rule.lportTrig);
    }
    if (rule.rportTrig > 0) {
        f.rport = true;
        f.rportText = QString::number(rule.rportTrig);
    }
    if (rule.timeTrig > 0) {
        f.timeReq = true;
        f.time = rule.timeTrig;
    }
    if (!rule.prcTrig.isEmpty()) {
        f.process = true;
        f.processText = rule.prcTrig;
    }
    if (!rule.runProg.isEmpty()) {
        f.runProg = true;
        f.runProgText = rule.runProg;
    }
    if (!rule.runURL.isEmpty()) {
        f.openUrl = true;
        f.url = rule.runURL;
    }
    if (!rule.playWav.isEmpty()) {
        f.playWav = true;
        f.wavFile = rule.playWav;
    }
    f.killConn = rule.killConn;
    f.startTrace = rule.lookup;
    if (!rule.msgAlertTxt.isEmpty()) {
        f.showMessage = true;
        f.message = rule.msgAlertTxt;
    }
    if (!rule.sendEmailTo.isEmpty()) {
        f.email = true;
        f.emails = rule.sendEmailTo;
        // Marks the e-mail text as real addresses. While emailSample is true, StoreRuleEditFields
        // stores an empty e-mail.
        f.emailSample = false;
    }
    return f;
}

std::optional<RuleEditProblem> CheckRuleEditFields(const RuleEditFields& f)
{
    using P = RuleEditProblem;
    // The order of these tests decides which problem is reported when several fields are wrong:
    // address, connections, local port, remote port, time.
    if (!f.anyAddress && f.address.trimmed().isEmpty())
        return P { P::Address,
            u"Enter the text that the remote address or host name must contain, "
            u"or choose \"Any remote address\"."_s };
    if (f.minConns && (f.conns < kMinConnsLow || f.conns > kMinConnsHigh))
        return P {
            P::MinConns,
            u"The minimum number of connections must be from %1 to %2."_s.arg(kMinConnsLow).arg(kMinConnsHigh)
        };
    // A ticked port fails when portOf refuses its text, for example "0", "70000" or "abc".
    if (f.lport && !portOf(f.lportText))
        return P { P::LocalPort,
            u"The local port must be a number from %1 to %2."_s.arg(kPortLow).arg(kPortHigh) };
    if (f.rport && !portOf(f.rportText))
        return P { P::RemotePort,
            u"The remote port must be a number from %1 to %2."_s.arg(kPortLow).arg(kPortHigh) };
    if (f.timeReq && (f.time < kTimeLow || f.time > kTimeHigh))
        return P { P::Time, u"The time must be from %1 to %2 seconds."_s.arg(kTimeLow).arg(kTimeHigh) };
    return std::nullopt;
}

void StoreRuleEditFields(const RuleEditFields& f, TRule& rule)
{
    // An unticked box stores an empty text even when its edit still holds a value.
    auto text = [](bool on, const QString& value) { return on ? value : QString(); };
    rule.ipTrig = f.anyAddress ? kAnyoneAddress : f.address;
    rule.connectionsTrig = f.minConns ? f.conns : 0;
    // An unchecked, invalid port text stores 0, which means no port condition.
    rule.lportTrig = f.lport ? portOf(f.lportText).value_or(0) : 0;
    rule.rportTrig = f.rport ? portOf(f.rportText).value_or(0) : 0;
    rule.timeTrig = f.timeReq ? f.time : 0;
    rule.prcTrig = text(f.process, f.processText);
    // Only the command line is trimmed; the other texts are stored as typed.
    rule.runProg = text(f.runProg, f.runProgText.trimmed());
    rule.runURL = text(f.openUrl, f.url);
    rule.playWav = text(f.playWav, f.wavFile);
    rule.killConn = f.killConn;
    rule.lookup = f.startTrace;
    rule.msgAlertTxt = text(f.showMessage, f.message);
    // Addresses still equal to the sample are stored as empty, so the rule sends no e-mail.
    rule.sendEmailTo = text(f.email && !f.emailSample, f.emails);
}
