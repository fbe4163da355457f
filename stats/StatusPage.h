#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "stats/HTMLPages.h"

// The status server's page and the texts of its window. Logic only: the page is put together
// from what the caller read on the GUI thread (the rows through a row source, the statistics
// from a reading), never from a window.

// What the page carries besides the table.
struct StatusPageOptions {
    bool metaRefresh = false; // wsMetaRefresh
    int metaSeconds = 10; // wsMetaTime, at least 1 (MetaRefreshSeconds)
    bool includeStats = false; // wsIncludeStats

    bool operator==(const StatusPageOptions&) const = default;
};

// The meta refresh time of wsMetaTime: at least one second, so a page never reloads itself
// without pause (0 would hammer the server), and at most 999 as the options allow.
int MetaRefreshSeconds(int wsMetaTime);

// The statistics for the page, when it includes them.
struct StatusPageStats {
    const StatsPages::Snapshot* snapshot = nullptr;
    QString adapter;
};

// The page: the header titled "Quorvel 5.2 Server" (with the meta refresh when asked), the table,
// the statistics when asked, the footer; every line ended by CR LF. The table's lines are written
// straight into the page. O(rows x columns).
QByteArray StatusPageText(const PageFacts& facts, const StatusPageOptions& options,
    const QList<ListExport::ShownColumn>& shown, const ListExport::RowSource& rows,
    const StatusPageStats& stats);

// The body of a refused login: the error heading, CR, the sentence, then the page footer.
QByteArray AuthFailedPage();

// The page kept for reuse: the same bytes (shared, not copied) while nothing it shows changed.
// The key holds what changes it: the shown table's generation, the second of the local time and
// the uptimes, and the options.
class KeptStatusPage final {
public:
    struct Key {
        quint64 generation = 0;
        qint64 second = 0;
        StatusPageOptions options;
        bool operator==(const Key&) const = default;
    };
    // The kept page when key is the kept one, else build()'s page, kept from now on.
    QByteArray page(const Key& key, const std::function<QByteArray()>& build);
    // The page last given, kept even when the key moved on (empty before the first).
    const QByteArray& last() const { return m_page; }
    bool reused() const { return m_reused; }
    int builds() const { return m_builds; }
    void clear();

private:
    bool m_valid = false;
    bool m_reused = false;
    int m_builds = 0;
    Key m_key;
    QByteArray m_page;
};

// The server window's request log: lines appended, and the whole text cleared as soon as it
// grows beyond 31000 characters (the line that pushed it over goes with it).
class ServerMemo final {
public:
    static constexpr qsizetype kMaxChars = 31000;
    explicit ServerMemo(QString text = {});
    void append(const QString& line); // line + CR LF
    const QString& text() const { return m_text; }
    // Times the text was cleared.
    int clears() const { return m_clears; }

private:
    QString m_text;
    int m_clears = 0;
};

namespace ServerTexts {
// "Webserver started " + the date and time.
QString started(const QDateTime& now);
// "GET from " + address + " [" + the date and time + "]".
QString getFrom(const QString& address, const QDateTime& now);
// "  >> Sent " + bytes in the count form + " bytes".
QString sent(quint64 bytes);
// N + " requests" (N as it is).
QString requests(quint64 count);
// "Served " + bytes in the count form + " bytes.".
QString served(quint64 bytes);
// "Requests: " + N in the count form (the server picture's hint).
QString hint(quint64 count);
// "QRV Server: GET from " + address (the main status text).
QString statusGet(const QString& address);
// "Quorvel Server could not start: " + reason.
QString couldNotStart(const QString& reason);
} // namespace ServerTexts
