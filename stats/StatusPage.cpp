/*
 * Builds the status server's HTML page bytes and its window's log texts from data the caller has
 * already read. StatusPageText assembles the header, table, optional statistics and footer.
 * KeptStatusPage hands back one page's bytes until its key changes, and ServerMemo keeps the log
 * text bounded.
 */
#include "stats/StatusPage.h"
#include "framework/Product.h"

#include <algorithm>

#include "framework/DateTimeText.h"
#include "framework/NumberText.h"

using namespace Qt::StringLiterals;

int MetaRefreshSeconds(int wsMetaTime)
{
    // Examples: a setting of 0 gives 1, and 1500 gives 999.
    return std::clamp(wsMetaTime, 1, 999);
}

QByteArray StatusPageText(const PageFacts& facts, const StatusPageOptions& options,
    const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows,
    const StatusPageStats& stats)
{
    // The page gets a copy so that the clamped refresh time goes into the header without changing
    // the caller's facts.
    PageFacts headerFacts = facts;
    headerFacts.refreshSeconds = MetaRefreshSeconds(options.metaSeconds);
    const QStringList header
        = HTMLPageHeader(u"Quorvel "_s + Product::version() + u" Server"_s, options.metaRefresh, headerFacts);
    QStringList tail;
    if (options.includeStats) {
        // An empty snapshot, built once, stands in when no reading was passed, so the statistics
        // section is still written.
        static const StatsPages::Snapshot kNothingRead;
        tail = NetworkStatsToHTML(stats.snapshot ? *stats.snapshot : kNothingRead, stats.adapter);
    }
    tail += HTMLPageFooter();
    return TablePageText(header, shown, rows, tail);
}

QByteArray AuthFailedPage()
{
    QByteArray page = "<html><head><title>Error</title></head><body><h1>Authentication failed</h1>\r"
                      "Your username and/or password are incorrect.";
    page += PageText({ HTMLPageFooter() });
    return page;
}

QByteArray KeptStatusPage::page(const Key& key, const std::function<QByteArray()>& build)
{
    // This is set on every call, so reused() always reports the latest call. The first call, or
    // the first after clear(), always builds.
    m_reused = m_valid && key == m_key;
    if (!m_reused) {
        m_page = build();
        m_key = key;
        m_valid = true;
        ++m_builds;
    }
    return m_page;
}

void KeptStatusPage::clear()
{
    // Resetting validity forces the next page() call to build, even with the same key as before.
    m_valid = false;
    m_page.clear();
}

ServerMemo::ServerMemo(QString text)
    : m_text(std::move(text))
{
}

void ServerMemo::append(const QString& line)
{
    m_text += line;
    m_text += u"\r\n"_s;
    // The size is checked after the line and CR LF are added. For example, 30990 chars plus a
    // 12-char line comes to 31004, so the whole text is emptied and m_clears becomes 1.
    if (m_text.size() > kMaxChars) {
        m_text.clear();
        ++m_clears;
    }
}

namespace ServerTexts {

QString started(const QDateTime& now)
{
    return u"Webserver started "_s + DateTimeText::dateTime(now);
}

QString getFrom(const QString& address, const QDateTime& now)
{
    return u"GET from "_s + address + u" ["_s + DateTimeText::dateTime(now) + u']';
}

QString sent(quint64 bytes)
{
    return u"  >> Sent "_s + FormatCount(bytes) + u" bytes"_s;
}

QString requests(quint64 count)
{
    return QString::number(count) + u" requests"_s;
}

QString served(quint64 bytes)
{
    return u"Served "_s + FormatCount(bytes) + u" bytes."_s;
}

QString hint(quint64 count)
{
    return u"Requests: "_s + FormatCount(count);
}

QString statusGet(const QString& address)
{
    return u"QRV Server: GET from "_s + address;
}

QString couldNotStart(const QString& reason)
{
    return u"Quorvel Server could not start: "_s + reason;
}

} // namespace ServerTexts
