/*
 * Builds and keeps the alerts raised when a connection meets a rule. TMessageAlertList stores
 * alerts in order and gives each a serial from its count of adds. AddMessageAlert writes an
 * alert's text from the rule, the connection row and the actions done. It drops recent duplicates,
 * or in view mode reuses a matching alert, and asks RuleActions to show the alert window. The
 * ViewAlertFor functions map a connection row or key to such an alert. BeginAlertRefresh and
 * AlertWindowWanted bracket a refresh: the first takes the add count, and the second tells whether
 * alerts came in that asked for the popup.
 */
#include "rules/unAlerts.h"

#include "core/ConnectionList.h"
#include "framework/Clock.h"
#include "rules/RuleActions.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"

using namespace Qt::StringLiterals;

int TMessageAlertList::Add(TMessageAlert alert)
{
    // The returned position (Count() - 1) can change when the list is cleared, while Serial comes
    // from the running count of adds; FindBySerial looks alerts up by that serial.
    alert.Serial = ++m_added;
    m_items.push_back(std::move(alert));
    return Count() - 1;
}

TMessageAlert* TMessageAlertList::FindBySerial(quint32 serial)
{
    for (TMessageAlert& alert : m_items) {
        if (alert.Serial == serial)
            return &alert;
    }
    return nullptr;
}

QString AlertRuleBody(int connectionIndex, const QString& host, int ruleIndex)
{
    // The connection number is shown 1-based, so index 4 appears as "#5"; the host is forced onto
    // one line, and "\r" separates the lines.
    return u"Connection has met rule criteria.\r\rConnection: #"_s % QString::number(connectionIndex + 1)
        % u" ["_s % RuleText::oneLine(host) % u"]\r"_s % u"Rule: #"_s % QString::number(ruleIndex) % u'\r';
}

QString AlertActionsText(const TRule& rule, int icon, const AlertActionsDone& done)
{
    const QString end = u"\r\n"_s;
    QString out;
    // An action gets a line only when it was done and the rule has a value for it.
    if (done.ranProgram && !rule.runProg.isEmpty())
        out += u"- Ran program "_s % rule.runProg % end;
    if (done.loadedUrl && !rule.runURL.isEmpty())
        out += u"- Loaded "_s % rule.runURL % end;
    if (done.playedSound && !rule.playWav.isEmpty())
        out += u"- Played WAV sound"_s % end;
    if (!rule.sendEmailTo.isEmpty()) {
        switch (done.email) {
        case AlertMail::None:
            break;
        case AlertMail::Sending:
            out += u"- Sending Email to "_s % rule.sendEmailTo % end;
            break;
        case AlertMail::Sent:
            out += u"- Sent Email to "_s % rule.sendEmailTo % end;
            break;
        case AlertMail::Failed:
            out += u"- Couldn't send Email to "_s % rule.sendEmailTo
                % (done.emailFailure.isEmpty() ? QString() : u": "_s + RuleText::oneLine(done.emailFailure))
                % end;
            break;
        }
    }
    if (rule.killConn) {
        // RuleIcon 0 means the kill succeeded and 1 that it failed; any other icon adds only the
        // line end.
        if (icon == 0)
            out += u"- Successfully killed connection"_s;
        else if (icon == 1)
            out += u"- Couldn't kill connection!"_s;
        out += end;
    }
    if (done.startedLookup && rule.lookup)
        out += u"- Started Lookup"_s % end;
    if (!rule.msgAlertTxt.isEmpty())
        out += u"- Showed this Alert"_s % end;
    return out;
}

AlertAddResult AddMessageAlert(TMessageAlertList& list, const QString& header, const QString& kind,
    const TRule* rule, const TConnection* row, int rowIndex, AlertMode mode, RuleActions* actions,
    const AlertActionsDone& done, const QDateTime& time)
{
    AlertAddResult result;
    // Only "%" alerts ask for the popup; AlertWindowWanted checks this flag after a refresh.
    if (kind == u"%"_s)
        list.PopupPending = true;
    // When the list is full, it is emptied as a whole rather than trimmed.
    if (list.Count() >= TMessageAlertList::kMaxAlerts)
        list.Clear();

    const qint64 nowTick = Clock::tickCount();
    int found = -1;
    // The rule id comes from the rule, else from the row, else 0.
    const quint64 ruleId = rule ? rule->Id : (row ? row->RuleId : 0);
    if (row) {
        for (int i = 0; i < list.Count(); ++i) {
            const TMessageAlert& a = list.Items(i);
            // A match needs a connection and the same host, rule id and remote port.
            if (!a.HasConnection || a.Host != row->RemoteHost || a.RuleId != ruleId
                || a.RemotePort != row->RemotePort)
                continue;
            if (mode == AlertMode::View) {
                found = i;
                break;
            }
            // Outside view mode, a match younger than kDuplicateMs drops the new alert, and the
            // default result (not added, not shown) is returned.
            if (nowTick - a.TimeTick < TMessageAlertList::kDuplicateMs)
                return result;
        }
    }

    TMessageAlert alert;
    alert.Time = time.isValid() ? time : Clock::now();
    alert.TimeTick = nowTick;
    alert.Header = header;
    // "%" and "/" are markers for a rule alert built from the row; any other kind is used as the
    // body text itself.
    if (kind == u"%"_s || kind == u"/"_s) {
        alert.Body = AlertRuleBody(rowIndex, row ? row->RemoteHost : QString(), row ? row->RuleIndex : -1);
        if (rule)
            alert.Actions = AlertActionsText(*rule, row ? row->RuleIcon : -1, done);
    } else {
        alert.Body = kind;
    }
    if (row) {
        alert.Host = row->RemoteHost;
        alert.RemotePort = row->RemotePort;
        alert.RuleIndex = row->RuleIndex;
        alert.RuleId = ruleId;
        alert.ConnectionIndex = rowIndex;
        alert.Key = row->Key;
        alert.RemoteIP = row->RemoteIP;
        alert.HasConnection = true;
    }

    // View mode reuses the first matching alert's position instead of adding a copy.
    if (mode == AlertMode::View && found >= 0) {
        result.position = found;
    } else {
        result.position = list.Add(std::move(alert));
        result.added = true;
    }
    if (mode == AlertMode::View && kind != u"/"_s) {
        result.show = true;
        // If the window cannot be shown, the status line says so instead.
        if (actions && actions->showAlertWindow(result.position) == ActionResult::NotAvailable)
            actions->showStatus(NotAvailableText(u"The alert window"_s));
    }
    return result;
}

void ViewAlertForRow(const TConnectionList& conns, RulesData& data, int rowIndex, RuleActions& actions)
{
    if (rowIndex < 0 || rowIndex >= conns.Count())
        return;
    const TConnection* row = conns.Items(rowIndex);
    // Icon 0 marks a killed connection. No row is passed, so there is no duplicate check and a new
    // alert is always added.
    if (row->RuleIcon == 0) {
        const QString body
            = u"This connection has been successfully killed because it met a rule's criteria. It will not appear in the next refresh.\r\rConnection: #"_s
            % QString::number(rowIndex) % u" ["_s % RuleText::oneLine(row->RemoteHost) % u"]\r"_s;
        AddMessageAlert(
            data.Alerts, u"Killed Connection"_s, body, nullptr, nullptr, rowIndex, AlertMode::View, &actions);
        return;
    }
    // Icon -1 means no rule applied, so there is nothing to show.
    if (row->RuleIcon == -1)
        return;
    AddMessageAlert(data.Alerts, u"A rule has been triggered."_s, u"%"_s, data.Rules.FindById(row->RuleId),
        row, rowIndex, AlertMode::View, &actions);
}

void ViewAlertForKey(const TConnectionList& conns, RulesData& data, const TConnKey& key, RuleActions& actions)
{
    const int n = conns.FindConnectionByKey(key);
    if (n < 0)
        return;
    const TConnection* row = conns.Items(n);
    const QString body = AlertRuleBody(n, row->RemoteHost, row->RuleIndex);
    AddMessageAlert(data.Alerts, u"A rule has been triggered."_s, body, data.Rules.FindById(row->RuleId), row,
        n, AlertMode::View, &actions);
}

int BeginAlertRefresh(TMessageAlertList& alerts)
{
    // Clears the popup request and returns the add count as a snapshot for AlertWindowWanted.
    alerts.PopupPending = false;
    return static_cast<int>(alerts.AddedCount());
}

bool AlertWindowWanted(const TMessageAlertList& alerts, int addedBefore)
{
    // True only when alerts were added since the snapshot and one of them was a "%" alert.
    return alerts.AddedCount() != static_cast<quint32>(addedBefore) && alerts.PopupPending;
}

TRule* AlertRule(const TRuleList& rules, const TMessageAlert& alert)
{
    return rules.FindById(alert.RuleId);
}

int AlertRowIndex(const TConnectionList& conns, const TMessageAlert& alert)
{
    // Alerts without a connection give -1; otherwise the row is found by key, with -1 when it is
    // gone.
    if (!alert.HasConnection)
        return -1;
    return conns.FindConnectionByKey(alert.Key);
}
