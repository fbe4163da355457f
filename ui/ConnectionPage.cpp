/*
 * Turns one connection-list entry, or one port number, into the plain texts the info pages show,
 * with no widgets touched. ConnectionPage copies addresses and ports, prefers resolved host names,
 * picks the process text from useAdvApi and the entry's owner, and derives the recognition and
 * rule texts. PortPage reads one record of the port database. The remaining helpers each work on a
 * single string for the location and system memos.
 */
#include "ui/ConnectionPage.h"

#include "core/Connection.h"
#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/ProcessNames.h"
#include "core/RowTexts.h"
#include "core/Settings.h"
#include "ui/MainHelpers.h"

using namespace Qt::StringLiterals;

ConnectionPageTexts ConnectionPage(const TConnection& c, const SettingsValues& settings)
{
    ConnectionPageTexts t;
    t.ip = c.RemoteIP;
    t.localIP = c.LocalIP;
    // An empty resolved name falls back to the address, so the host line is never blank while
    // RemoteIP is set.
    t.hostname = c.ResolvedRemoteHost().isEmpty() ? c.RemoteIP : c.ResolvedRemoteHost();
    t.localHostname = c.ResolvedLocalHost().isEmpty() ? c.LocalIP : c.ResolvedLocalHost();
    t.localPort = QString::number(c.LocalPort);
    t.remotePort = QString::number(c.RemotePort);
    t.state = c.StateText();
    t.protocol = c.Protocol();
    if (settings.useAdvApi) {
        // A row without an owner says so, and one whose owner this user may not see says that.
        if (c.ProcessID != 0)
            t.process = GetProcessName(c.ProcessID);
        else if (c.OwnerHidden)
            t.process = u"(another user's process: seeing it needs cap_sys_ptrace and cap_dac_read_search)"_s;
        else
            t.process = u"(no owning process)"_s;
        t.processId = c.ProcessID;
    } else {
        // Without useAdvApi, processId keeps its default of 0.
        t.process = u"Unknown"_s;
    }
    GetStateDescription(c.State, t.stateDescription);
    t.awareSince
        = c.FirstSeen.time().toString(u"h:mm:ss AP"_s) + u"   [Age: "_s + ConnectionAgeText(c) + u']';
    t.recognizeLink = c.Recognized == u"???"_s;
    t.recognized = t.recognizeLink ? QString::fromUtf16(kClickToRecognize) : c.Recognized;
    // Both RuleIndex and RuleIcon must differ from -1; either one alone still counts as no rule
    // tripped.
    t.ruleTripped = c.RuleIndex != -1 && c.RuleIcon != -1;
    t.ruleStatus
        = t.ruleTripped ? u"Rule Tripped: "_s + QString::number(c.RuleIndex) : u"(No rules triggered)"_s;
    return t;
}

PortPageTexts PortPage(qint64 port, const QString& databaseFile)
{
    PortPageTexts t;
    const QString n = QString::number(port);
    PortRecord rec;
    // An empty database name, a failed read or a record not found all give the single "not found"
    // line and no trojans or label.
    if (databaseFile.isEmpty() || !ReadPortRecord(databaseFile, port, rec) || !rec.Found) {
        t.memo << u"Port "_s + n + u" not found."_s;
        return t;
    }
    t.memo << u"Port "_s + n << u"["_s + rec.ShortName() + u"]"_s;
    // Each '|' starts a new memo line, so "a|b" adds two lines.
    t.memo << rec.Description().split(u'|');
    t.memo << QString() << RemoveQuotes(rec.Note());
    t.trojans = ParseTrojans(rec.Trojans());
    if (!t.trojans.isEmpty())
        t.trojanLabel = u"Trojans using Port "_s + n + u":"_s;
    return t;
}

QString LocationLabel(const TConnection& c)
{
    return c.ResolvedRemoteHost() + u'\n' + u'(' + c.RemoteIP + u')';
}

bool HostHasLetter(const QString& host)
{
    for (const QChar ch : host)
        if (ch.isLetter())
            return true;
    return false;
}

int LocationSelectionStart(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return -1;
    // For "Host:   name" the colon is at 4 and the blanks are skipped to 8, the 'n'; a line ending
    // in blanks gives its length.
    qsizetype start = colon + 1;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    return int(start);
}

int SystemSelectionStart(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return -1;
    // Two past the colon, capped at the length: "OS: Linux" gives 4, the 'L'; "OS:" gives 3.
    return int(std::min(colon + 2, line.size()));
}
