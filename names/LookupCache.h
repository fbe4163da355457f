#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "framework/TextFile.h"
#include "names/LookupThreadUnit.h"

// The name cache: an ordered list of "address=name" lines, persisted as "cache.dat".
//
// Implementation notes
// - Two kinds of line: pending ("ip=") and resolved ("ip=name"). The key is the text before the
//   first "=" (a line without one has the empty key); when several lines carry a key, the last one
//   counts. Keys compare case-sensitively.
// - A lookup that finds no name (the resolver has none, or gives back the text it was asked)
//   leaves no line: its pending line goes, and the key is kept apart in a set of failed keys, so
//   that it shows as itself and is not asked again while the cache lives (until it is cleared or
//   the key deleted). Nothing unresolved is ever a line, counted, read back or saved.
// - Lines stay in file order; a hash index from key to its line positions makes every look-up
//   O(1) instead of a scan from the end. Deleting a line rebuilds the index (rare: clear,
//   and the lookup tools asking an address again).
// - One mutex serialises every single operation. A lookup job resolves with the mutex released
//   and then stores its result under the key found again at that moment; when the key is gone
//   (cleared or deleted meanwhile) the result is dropped.
// - Lookups run on a bounded LookupPool. Each one raises the pending count when it is queued and
//   lowers it when it ends, then posts the pending-changed callback to the GUI thread.
// Lives on the GUI thread and runs the pending-changed callback there, once per ended lookup.
class EndNotifier final : public QObject {
public:
    // Any thread: hands the report to the GUI thread (GuiThread::post).
    void notifyFromWorker();
    // GUI thread.
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

private:
    // GUI thread: one callback per lookup ended since the last report.
    void reportEnded();

    std::mutex m_mutex;
    int m_unreported = 0;
    std::function<void()> m_callback;
};

class NameCache final {
public:
    struct Options {
        ReverseResolver resolver = systemReverseLookup;
        int maxWorkers = 48;
        // The pending-lookup count this cache raises and lowers; a fresh one when null.
        std::shared_ptr<std::atomic<int>> pending;
    };

    // Must be created on the GUI thread: the pending-changed callback runs on this thread.
    NameCache();
    explicit NameCache(Options options);
    // Waits for lookups still running (tests); the program's cache is never destroyed.
    ~NameCache();
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    // Called on the creating thread each time a lookup ends (queued from the worker).
    void setPendingChangedCallback(std::function<void()> callback);

    // The name to show for an address text; never blocks. "" gives "", "0.0.0.0" gives itself
    // and adds nothing; an unknown address gets a pending line and a lookup and gives itself, as
    // does a pending one and one whose lookup failed; otherwise the cached value. A text holding
    // "=" or a control character (outside input of the lookup tools) is given back as it is, with
    // no line and no lookup.
    QString ResolveHostName(const QString& ip);
    // Index of the last line whose key equals key, or -1.
    int CacheIndexOf(const QString& key) const;
    // Value of the last line with the key; empty when none or the line has no "=".
    QString CacheValueOf(const QString& key) const;
    // Removes every line of the key (and forgets a failed lookup of it) so the address is looked
    // up again on its next use. With Qt::CaseInsensitive the key is matched without regard to case
    // (a scan). Returns the number of lines removed.
    int deleteKey(const QString& key, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    void clear();
    int count() const;
    int pendingLookups() const;
    // A copy of the lines in order.
    QStringList lines() const;
    // The lines in order without the pending ones (what save() writes).
    QStringList settledLines() const;

    // The largest cache file that is read, and so the largest one written.
    static constexpr qint64 kMaxFileBytes = TextFile::kDefaultMaxBytes;

    // Replaces the lines with the file's, read through TextFile (regular files only, at most
    // maxBytes, CR/LF/CR LF, Latin-1 for lines that are not UTF-8). A missing file leaves the cache
    // as it is; an unreadable or refused one leaves it as it is and says why. The characters the
    // resolver's names lose (bidirectional controls, line separators: sanitizeHostName) are taken
    // out of the stored names too. Empty lines, lines holding control characters (a damaged file),
    // pending "ip=" lines and unresolved ones (isUnresolvedLine) are skipped; the rest is kept.
    TextFile::Outcome loadFile(const QString& path, qint64 maxBytes = kMaxFileBytes);
    // loadFile() as a flag: true when loaded or missing; otherwise false with error set.
    bool load(const QString& path, QString* error = nullptr, qint64 maxBytes = kMaxFileBytes);
    // Writes the lines with CR LF ends, atomically, except the pending ones: an address whose
    // lookup had not ended is not stored, so it is looked up again next time. The file never
    // grows past maxBytes, the size load() reads: the oldest lines are left out instead. A
    // snapshot is taken under the lock and written outside it.
    bool save(const QString& path, QString* error = nullptr, qint64 maxBytes = kMaxFileBytes) const;
    // The bytes save() writes for lines: each with CR LF, the oldest left out while the whole would
    // be larger than maxBytes.
    static QByteArray fileBytes(const QStringList& lines, qint64 maxBytes = kMaxFileBytes);

    // "Clear DNS Cache" once the user agreed: empties the cache and writes the empty file. False
    // (with error) when the file could not be written; the cache is empty all the same.
    bool clearAndSave(const QString& path, QString* error = nullptr);
    // "Edit DNS Cache": saves first when save is set, then opens the file in the desktop's editor
    // through the launcher. The window tells the user what failed.
    enum class EditResult {
        Opened,
        SaveFailed, // error says why
        OpenFailed,
    };
    EditResult saveAndOpen(const QString& path, bool save, QString* error = nullptr);

    // Parses cache file bytes into lines, names cleaned (exposed for the fuzz target and tests).
    static QStringList parseFile(const QByteArray& bytes);
    // A line that records no name: "key=key" (a failed lookup stored the text itself) or
    // "key=255.255.255.255" (the resolver's "no address" taken for an address), as files written
    // before such lines were left out may hold.
    static bool isUnresolvedLine(QStringView line);
    // Whether a lookup's answer for key is a name to store: not when it is empty, the key itself
    // or the all-ones address (a failed lookup).
    static bool isName(QStringView key, QStringView name);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<LookupPool> m_pool;
    std::unique_ptr<EndNotifier> m_notifier;
};

// The confirmation text of "Clear DNS Cache" for a count of lines (locale digit grouping).
QString clearCacheQuestion(int count);
