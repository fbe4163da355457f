#include "rules/RuleEngine.h"

#include <memory>
#include <optional>

#include <QHash>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include "core/ConnectionList.h"
#include "core/ConnectionEvents.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "core/LogLines.h"
#include "rules/RuleActions.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"

using namespace Qt::StringLiterals;

namespace {

bool addressMatches(const TRule& rule, const TConnection& row)
{
    if (rule.ipTrig.isEmpty())
        return false;
    if (rule.ipTrig == kAnyoneAddress)
        return true;
    return row.RemoteIP.contains(rule.ipTrig) || row.RemoteHost.contains(rule.ipTrig)
        || row.ResolvedRemoteHost().contains(rule.ipTrig);
}

QUrl urlOf(const QString& text)
{
    return QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile);
}

// The cap on what a rule starts or opens in one check: true (and the target taken) while fewer
// than kMaxProgramStartsPerCheck targets were taken and this one was not.
struct StartCap {
    bool take(QSet<QString>& taken, const QString& target) const
    {
        if (taken.size() >= kMaxProgramStartsPerCheck || taken.contains(target))
            return false;
        taken.insert(target);
        return true;
    }
};

// A rule's e-mail and the alert of its match: the send may end before the alert is made or long
// after, when the list of alerts may have changed. Whichever comes second puts the outcome in the
// alert's actions text.
struct MailOfAlert {
    TRule rule; // the rule as it was when the match was checked
    int icon = -1;
    AlertActionsDone done;
    std::optional<quint32> alert; // its serial number, once it was made
    bool ended = false;
};

void putMailOutcome(TMessageAlertList& alerts, const MailOfAlert& mail)
{
    if (!mail.alert)
        return;
    if (TMessageAlert* alert = alerts.FindBySerial(*mail.alert))
        alert->Actions = AlertActionsText(mail.rule, mail.icon, mail.done);
}

// Sends the rule's e-mail unless one was sent in the last 30 minutes or one is under way.
// The time is taken when the send starts and again when it ends. alertDone: what the alert tells
// of the other actions. The e-mail's part of the alert, or nullptr when no send started.
std::shared_ptr<MailOfAlert> sendEmail(RulesData& data, TRule& rule, const RuleEmail& mail,
    const AlertActionsDone& alertDone, RuleActions& actions)
{
    const qint64 now = Clock::tickCount();
    if (rule.EmailInFlight || (rule.LastEmail && now - *rule.LastEmail <= kEmailIntervalMs))
        return nullptr;
    rule.LastEmail = now;
    rule.EmailInFlight = true;
    auto outcome
        = std::make_shared<MailOfAlert>(MailOfAlert { rule, mail.row.RuleIcon, alertDone, {}, false });
    outcome->done.email = AlertMail::Sending;
    const quint64 id = rule.Id;
    RulesData* rules = &data;
    const ActionResult started
        = actions.sendRuleEmail(mail, [rules, id, outcome](bool ok, const QString& why) {
              if (TRule* r = rules->Rules.FindById(id)) {
                  r->LastEmail = Clock::tickCount();
                  r->EmailInFlight = false;
              }
              outcome->ended = true;
              outcome->done.email = ok ? AlertMail::Sent : AlertMail::Failed;
              outcome->done.emailFailure = ok ? QString() : why;
              putMailOutcome(rules->Alerts, *outcome);
          });
    if (started != ActionResult::Done) {
        if (TRule* r = data.Rules.FindById(id))
            r->EmailInFlight = false;
        if (started == ActionResult::NotAvailable)
            actions.showStatus(NotAvailableText(u"Sending a rule's e-mail"_s));
        return nullptr;
    }
    return outcome;
}

} // namespace

bool RuleMatches(
    const TRule& rule, const TConnection& row, int hostCount, qint64 ageSecs, const QString& processName)
{
    if (!addressMatches(rule, row))
        return false;
    if (rule.connectionsTrig > 0 && (row.RemoteHost.isEmpty() || hostCount < rule.connectionsTrig))
        return false;
    if (rule.lportTrig > 0 && row.LocalPort != rule.lportTrig)
        return false;
    if (rule.rportTrig > 0 && row.RemotePort != rule.rportTrig)
        return false;
    if (rule.timeTrig > 0 && ageSecs <= rule.timeTrig)
        return false;
    if (!rule.prcTrig.isEmpty() && !processName.toUpper().contains(rule.prcTrig.toUpper()))
        return false;
    return true;
}

bool RunRuleProgram(const QString& commandLine)
{
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    return Launcher::instance().startDetached(program, args);
}

void CheckRules(TConnectionList& conns, RulesData& data, const SettingsValues& settings, RuleActions& actions,
    ConnectionEventSink& events)
{
    const TLogBatch batch(data.log());
    TRuleList& rules = data.Rules;
    if (actions.trayIconVisible())
        actions.stopTrayFlash();
    for (const auto& row : conns)
        row->RuleIcon = -1;

    std::vector<int> active;
    for (int n = 0; n < rules.Count(); ++n) {
        const TRule* r = rules.Items(n);
        if (r->enabled && !r->ignored)
            active.push_back(n);
    }
    if (active.empty())
        return;

    const qint64 nowTick = Clock::tickCount();
    const QDateTime checkTime = Clock::now(); // the time of every alert of this check
    const bool logRules = settings.lDoLog && settings.lLogRules;
    // Per rule id: the "host:port" targets a program was started for, a URL or a sound file opened
    // for, in this call.
    QHash<quint64, QSet<QString>> programTargets;
    QHash<quint64, QSet<QString>> urlTargets;
    QHash<quint64, QSet<QString>> soundTargets;
    const StartCap capped;

    for (int i = 0; i < conns.Count(); ++i) {
        TConnection& row = *conns.Items(i);
        const qint64 ageSecs = (nowTick - row.FirstSeenTick) / 1000;
        // The list keeps the per-host counts as rows come and go: O(1) here.
        const int hostCount = conns.CountForRemoteHost(row.RemoteHost);
        QString processName;
        bool processKnown = false;

        for (int n : active) {
            TRule& rule = *rules.Items(n);
            if (!rule.prcTrig.isEmpty() && !processKnown) {
                processName = actions.processNameOf(row);
                processKnown = true;
            }
            if (!RuleMatches(rule, row, hostCount, ageSecs, processName))
                continue;

            row.RuleIcon = 10;
            row.RuleIndex = n;
            row.RuleId = rule.Id;
            const QString host = row.RemoteHost;
            if (actions.trayIconVisible()) {
                actions.setTrayHint(RuleText::oneLine(host) + u" met rule #"_s + QString::number(n));
                actions.startTrayFlash();
            }
            events.addConnectionEvent(u"Rule #"_s + QString::number(n) + u" triggered"_s, host);
            if (logRules) {
                if (!processKnown) {
                    processName = actions.processNameOf(row);
                    processKnown = true;
                }
                events.addLogLine(
                    LogLines::rule(settings, n, host, row.LocalPort, row.RemotePort, processName));
            }
            AlertActionsDone done;
            // Programs, URLs and opened sound files: at most kMaxProgramStartsPerCheck per rule and
            // call, once per remote host and port.
            QString target;
            if (!rule.runProg.isEmpty() || !rule.runURL.isEmpty() || !rule.playWav.isEmpty())
                target = host + u':' + QString::number(row.RemotePort);
            if (!rule.runProg.isEmpty() && capped.take(programTargets[rule.Id], target))
                done.ranProgram = RunRuleProgram(rule.runProg);
            if (!rule.runURL.isEmpty() && capped.take(urlTargets[rule.Id], target))
                done.loadedUrl = Launcher::instance().openUrl(urlOf(rule.runURL));
            if (!rule.playWav.isEmpty()) {
                if (!rule.playWav.toUpper().contains(u".WAV"_s)) {
                    if (capped.take(soundTargets[rule.Id], target))
                        done.playedSound = Launcher::instance().openUrl(urlOf(rule.playWav));
                } else {
                    const ActionResult played = actions.playSound(rule.playWav);
                    done.playedSound = played == ActionResult::Done;
                    if (played == ActionResult::NotAvailable)
                        actions.showStatus(NotAvailableText(u"Playing a sound"_s));
                }
            }
            if (rule.killConn) {
                if (const KillResult killed = actions.killConnection(row.Key)) {
                    actions.showStatus(u"Successfully killed "_s + RuleText::oneLine(host));
                    row.RuleIcon = 0;
                } else {
                    actions.showStatus(KillFailedText(RuleText::oneLine(host), killed));
                    row.RuleIcon = 1;
                }
            }
            if (rule.lookup) {
                // Before the alert is made, so that it can say whether the lookup started.
                const ActionResult lookup = actions.showLookupTools(row.RemoteIP, host);
                done.startedLookup = lookup == ActionResult::Done;
                if (lookup == ActionResult::NotAvailable)
                    actions.showStatus(NotAvailableText(u"The lookup tools window"_s));
            }
            std::shared_ptr<MailOfAlert> mail;
            if (!rule.sendEmailTo.isEmpty()) {
                // After the other actions, so that the e-mail lists the same actions as the alert
                // (the e-mail itself as sent: it is read only when it was).
                AlertActionsDone mailed = done;
                mailed.email = AlertMail::Sent;
                mail = sendEmail(data, rule, { rule, n, row, i, mailed }, done, actions);
                if (mail)
                    done = mail->done; // under way, or its end when that came at once
            }
            const AlertAddResult added = !rule.msgAlertTxt.isEmpty()
                ? AddMessageAlert(data.Alerts, rule.msgAlertTxt, u"%"_s, &rule, &row, i, AlertMode::Add,
                    nullptr, done, checkTime)
                : AddMessageAlert(data.Alerts, host + u" met rule #"_s + QString::number(n), u"/"_s, &rule,
                    &row, i, AlertMode::Add, nullptr, done, checkTime);
            if (mail && added.added && !mail->ended)
                mail->alert = data.Alerts.Items(added.position).Serial;
        }
    }
}

AutoKillReport AutoKill(RulesData& data, const TConnection* selected, bool banish, RuleActions& actions)
{
    if (!selected)
        return { false, u"LV sel is nil!"_s, u"Quorvel"_s, MsgBox::kOk };
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = RuleText::oneLine(selected->RemoteIP);
    rule->hostTrig = RuleText::oneLine(selected->RemoteHost);
    rule->killConn = true;
    rule->enabled = true;
    const QString host = rule->hostTrig;
    data.Rules.Add(std::move(rule));
    SaveRules(data);
    const ActionResult killed = actions.killSelectedRow();
    QString text = u"Rule #"_s % QString::number(data.Rules.Count() - 1) % u" has been created."_s
        % u"\r\n\r\n"_s % u"AutoKill: "_s % host;
    if (killed == ActionResult::NotAvailable)
        text += u"\r\n"_s + NotAvailableText(u"Closing the connection now"_s) + u'.';
    if (banish) {
        QString why;
        const ActionResult banished = actions.banishHost(host, why);
        if (banished == ActionResult::NotAvailable)
            text += u"\r\n"_s + NotAvailableText(u"Banish"_s) + u'.';
        else if (banished == ActionResult::Failed)
            text += u"\r\nCouldn't banish "_s % host % u": "_s % why;
        else
            text += u"\r\nBanish: "_s + host;
    }
    return { true, text, u"Rule Added"_s, MsgBox::kIconInformation };
}
