/*
 * Builds the info panel's system information as a list of padded text lines from a SystemInfoFacts
 * that the caller fills. SetConnectionCounters looks up four TCP and UDP rows of a statistics
 * snapshot by their labels and stores their values as text. It should run on a snapshot that read
 * those pages before GetSystemInfoText formats the facts, since rows that were not read stay
 * empty. Every line goes through line(), so all the colons fall in one column.
 */
#include "stats/SystemInfo.h"
#include "framework/Product.h"

#include "core/RowTexts.h"
#include "names/NBLookupThreadUnit.h"

using namespace Qt::StringLiterals;

namespace {

// 31 is the length of the longest label, "TCP Cumulative # of connections", so that label gets no
// padding and every colon lines up.
constexpr int kLabelWidth = 31;

QString line(const QString& label, const QString& value)
{
    // leftJustified pads with blanks and does not cut longer text. For example, "Memory" (6
    // characters) gets 25 blanks, then ": " and the value.
    return label.leftJustified(kLabelWidth, u' ') + u": "_s + value;
}

// The value of the row labelled `label` on a page; empty when it is not there or was not read.
QString rowValue(StatsPages::Page page, const StatsPages::Snapshot& snapshot, const QString& label)
{
    // StatsPages::values gives one string per row of the page, so a row index also picks its
    // value; an unread page yields an empty result.
    QStringList values;
    if (!StatsPages::values(page, snapshot, QString(), values))
        return {};
    // Row 0 is the heading row, so the search starts at 1; values.value(r) gives an empty string
    // when the list is shorter than the page.
    for (int r = 1; r < StatsPages::rowCount(page); ++r) {
        if (StatsPages::label(page, r) == label)
            return values.value(r);
    }
    return {};
}

} // namespace

void SetConnectionCounters(SystemInfoFacts& facts, const StatsPages::Snapshot& snapshot)
{
    // Each call reads the page's values anew, so the TCP page is evaluated three times for its
    // three rows.
    facts.establishedConnections = rowValue(StatsPages::kTcpPage, snapshot, u"Established connections"_s);
    facts.tcpActiveOpens = rowValue(StatsPages::kTcpPage, snapshot, u"Active opens"_s);
    facts.tcpCumulativeConnections
        = rowValue(StatsPages::kTcpPage, snapshot, u"Cumulative number of connections"_s);
    facts.udpAddresses
        = rowValue(StatsPages::kUdpPage, snapshot, u"Number of entries in UDP listened table"_s);
}

QStringList GetSystemInfoText(const SystemInfoFacts& facts)
{
    return {
        line(u"Quorvel Professional Version"_s, Product::version()),
        line(u"Built on"_s, Product::buildDateText()),
        line(u"QRV Uptime"_s, AgeText(facts.programUptimeSeconds)),
        line(u"System Uptime"_s, AgeText(facts.systemUptimeSeconds)),
        QString(),
        line(u"Username"_s, facts.userName),
        line(u"Workgroup"_s, facts.netBIOS ? facts.netBIOS->workgroup : GetWorkgroup(QString())),
        line(u"Network Adapter"_s, facts.adapter),
        line(u"MAC Address"_s, facts.netBIOS ? facts.netBIOS->macAddress : GetMACAddress(QString())),
        line(u"Local IP"_s, facts.localIP),
        line(u"Local Hostname"_s, facts.localHostname),
        line(u"Computer Name"_s, facts.computerName),
        line(u"Established connections"_s, facts.establishedConnections),
        line(u"TCP Active Opens"_s, facts.tcpActiveOpens),
        line(u"TCP Cumulative # of connections"_s, facts.tcpCumulativeConnections),
        line(u"UDP Number of Addresses"_s, facts.udpAddresses),
        QString(),
        line(u"Kernel"_s, facts.machine.kernel),
        line(u"Distribution"_s, facts.machine.distribution),
        line(u"Processor"_s, facts.machine.processor),
        line(u"Memory"_s, facts.machine.memory),
    };
}
