#include "names/LookupCache.h"

#include <algorithm>

#include <QCoreApplication>
#include <QSet>
#include <QFile>
#include <QLocale>
#include <QUrl>

#include "framework/GuiThread.h"
#include "framework/IniFile.h"
#include "framework/Launcher.h"
#include "framework/SaveFile.h"
#include "framework/TextChars.h"
#include "framework/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxValue = 1000;
const QString kZeroAddress = u"0.0.0.0"_s;

// A copy of the text that shares no storage with the original. Texts cross threads here (the
// GUI thread reads what the workers store, the workers store what the GUI thread asked for),
// and a shared QString's storage is freed by whichever thread drops the last reference, often
// inside Qt, outside the lock and out of the race detector's sight. So nothing handed in or out
// of the cache is shared: every text kept in the lines belongs to the lines alone and is only
// touched under the mutex; every text given out is the caller's own.
QString own(QStringView text)
{
    return text.isNull() ? QString() : QString(text.data(), text.size());
}

// A line is kept split, so reading a key or a value costs no copy of text.
struct Line {
    QString k; // text before the first "="; empty for a line without one
    QString rest; // text after the first "=", or the whole line when it has none
    bool sep = false; // the line has a "="

    const QString& key() const { return k; }
    // Private copies (see own()).
    QString value() const { return sep ? own(QStringView(rest).left(kMaxValue)) : QString(); }
    QString text() const { return sep ? k + u'=' + rest : own(rest); }
    // A lookup that has not ended: "ip=".
    bool isPending() const { return sep && rest.isEmpty() && !k.isEmpty(); }
};

Line makeLine(QStringView text)
{
    const qsizetype at = text.indexOf(u'=');
    if (at < 0)
        return Line { QString(), own(text), false };
    return Line { own(text.left(at)), own(text.mid(at + 1)), true };
}

} // namespace

struct NameCache::Shared {
    mutable std::mutex mutex;
    std::vector<Line> lines;
    QHash<QString, std::vector<int>> index; // key -> positions, ascending
    QSet<QString> failed; // keys whose lookup found no name: shown as themselves, not asked again
    ReverseResolver resolver;
    std::shared_ptr<std::atomic<int>> pending;
    std::function<void()> post; // tells the GUI thread that a lookup ended

    int lastIndexLocked(const QString& key) const
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? -1 : it->back();
    }
    void appendLocked(const QString& text)
    {
        lines.push_back(makeLine(text));
        index[lines.back().key()].push_back(static_cast<int>(lines.size()) - 1);
    }
    void rebuildIndexLocked()
    {
        index.clear();
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            index[lines[static_cast<size_t>(i)].key()].push_back(i);
    }
};

namespace {

// One lookup: the life of a lookup thread. It counts as pending from its creation until its
// destruction, which also posts the pending-changed call to the GUI thread.
class TLookup final : public LookupPool::Job {
public:
    TLookup(std::shared_ptr<NameCache::Shared> shared, const QString& ip)
        : m_shared(std::move(shared))
        , IP(own(ip)) // the caller's text stays the caller's
    {
        m_shared->pending->fetch_add(1);
    }
    ~TLookup() override
    {
        m_shared->pending->fetch_sub(1);
        if (m_shared->post)
            m_shared->post();
    }

    void run() override
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->lastIndexLocked(IP) < 0)
                return; // the line was removed meanwhile
        }
        // The blocking part, with no lock held. An exception leaves the line pending.
        QString name = own(sanitizeHostName(m_shared->resolver(IP)));
        std::lock_guard lock(m_shared->mutex);
        const int idx = m_shared->lastIndexLocked(IP);
        if (idx < 0)
            return; // cleared or deleted meanwhile: the result is dropped
        if (!NameCache::isName(IP, name)) {
            // No name (a name that is all control characters is none either): the pending line
            // goes, and the key is remembered as failed, so it is not asked again. A line that
            // holds a name meanwhile (a reloaded file) stays.
            if (m_shared->lines[static_cast<size_t>(idx)].isPending()) {
                m_shared->lines.erase(m_shared->lines.begin() + idx);
                m_shared->rebuildIndexLocked();
            }
            if (m_shared->lastIndexLocked(IP) < 0)
                m_shared->failed.insert(own(IP));
            return;
        }
        // Moved in: the worker keeps no reference, and the old value (owned by the line alone)
        // is freed here, under the lock.
        m_shared->lines[static_cast<size_t>(idx)].rest = std::move(name);
    }

private:
    std::shared_ptr<NameCache::Shared> m_shared;
    const QString IP;
};

} // namespace

NameCache::NameCache()
    : NameCache(Options {})
{
}

NameCache::NameCache(Options options)
    : m_shared(std::make_shared<Shared>())
    , m_pool(std::make_unique<LookupPool>(options.maxWorkers))
    , m_notifier(std::make_unique<EndNotifier>())
{
    m_shared->resolver
        = options.resolver ? std::move(options.resolver) : ReverseResolver(systemReverseLookup);
    m_shared->pending = options.pending ? std::move(options.pending) : std::make_shared<std::atomic<int>>(0);
    EndNotifier* notifier = m_notifier.get();
    m_shared->post = [notifier] { notifier->notifyFromWorker(); };
}

NameCache::~NameCache()
{
    // Joins the workers first; only then may the notifier (and the events queued for it) go.
    m_pool.reset();
    m_shared->post = nullptr;
}

void NameCache::setPendingChangedCallback(std::function<void()> callback)
{
    m_notifier->setCallback(std::move(callback));
}

void EndNotifier::notifyFromWorker()
{
    // The report is posted under the lock the GUI thread takes before it looks at the count, so
    // everything the worker did happens-before the handling, also for tools that cannot see
    // inside Qt's own locking.
    std::lock_guard lock(m_mutex);
    ++m_unreported;
    GuiThread::post(this, [this] { reportEnded(); });
}

void EndNotifier::reportEnded()
{
    int ended = 0;
    {
        std::lock_guard lock(m_mutex);
        ended = std::exchange(m_unreported, 0);
    }
    // One call per ended lookup; later events of a burst find nothing left to report.
    for (int i = 0; i < ended; ++i) {
        if (m_callback)
            m_callback();
    }
}

QString NameCache::ResolveHostName(const QString& ip)
{
    if (ip.isEmpty())
        return QString();
    if (ip == kZeroAddress)
        return ip;
    // A text that could not be its own key ("=" inside) or would break the line-based file
    // (a line break) gets no line: it would add a new line and lookup on every call.
    if (ip.contains(u'=') || !IniFile::isSafeText(ip))
        return ip;
    {
        std::lock_guard lock(m_shared->mutex);
        const int idx = m_shared->lastIndexLocked(ip);
        if (idx >= 0) {
            const QString value = m_shared->lines[static_cast<size_t>(idx)].value();
            return value.isEmpty() ? ip : value;
        }
        if (m_shared->failed.contains(ip))
            return ip;
        // Check and append under one lock hold.
        m_shared->appendLocked(ip + u'=');
    }
    if (!m_pool->submit(std::make_unique<TLookup>(m_shared, ip))) {
        // No thread could be started at all: forget the pending line so a later call retries.
        std::lock_guard lock(m_shared->mutex);
        const int idx = m_shared->lastIndexLocked(ip);
        if (idx >= 0 && m_shared->lines[static_cast<size_t>(idx)].value().isEmpty()) {
            m_shared->lines.erase(m_shared->lines.begin() + idx);
            m_shared->rebuildIndexLocked();
        }
    }
    return ip;
}

int NameCache::CacheIndexOf(const QString& key) const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->lastIndexLocked(key);
}

QString NameCache::CacheValueOf(const QString& key) const
{
    std::lock_guard lock(m_shared->mutex);
    const int idx = m_shared->lastIndexLocked(key);
    return idx < 0 ? QString() : m_shared->lines[static_cast<size_t>(idx)].value();
}

int NameCache::deleteKey(const QString& key, Qt::CaseSensitivity cs)
{
    std::lock_guard lock(m_shared->mutex);
    auto& lines = m_shared->lines;
    const auto before = lines.size();
    if (cs == Qt::CaseSensitive) {
        m_shared->failed.remove(key);
        if (m_shared->lastIndexLocked(key) < 0)
            return 0;
        std::erase_if(lines, [&](const Line& l) { return l.key() == key; });
    } else {
        m_shared->failed.removeIf([&](const QString& k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        std::erase_if(lines, [&](const Line& l) { return l.key().compare(key, Qt::CaseInsensitive) == 0; });
    }
    const auto removed = static_cast<int>(before - lines.size());
    if (removed > 0)
        m_shared->rebuildIndexLocked();
    return removed;
}

void NameCache::clear()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->lines.clear();
    m_shared->index.clear();
    m_shared->failed.clear();
}

int NameCache::count() const
{
    std::lock_guard lock(m_shared->mutex);
    return static_cast<int>(m_shared->lines.size());
}

int NameCache::pendingLookups() const
{
    return m_shared->pending->load();
}

QStringList NameCache::lines() const
{
    std::lock_guard lock(m_shared->mutex);
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_shared->lines.size()));
    for (const Line& l : m_shared->lines)
        out.append(l.text());
    return out;
}

QStringList NameCache::settledLines() const
{
    std::lock_guard lock(m_shared->mutex);
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_shared->lines.size()));
    for (const Line& l : m_shared->lines) {
        if (!l.isPending())
            out.append(l.text());
    }
    return out;
}

QStringList NameCache::parseFile(const QByteArray& bytes)
{
    QStringList out = TextFile::decodeLines(bytes);
    // Lines holding control characters: a damaged file.
    out.removeIf([](const QString& text) {
        return std::any_of(
            text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    });
    for (QString& text : out) {
        // The name after the first "=" is outside text (an earlier lookup, an editor): the
        // characters a resolver's answer loses (sanitizeHostName) are taken out of it too, so it
        // shows no more than a looked-up name would.
        const qsizetype at = text.indexOf(u'=');
        if (at < 0)
            continue;
        const auto unsafe = [](QChar c) { return isBidiControl(c) || isBreakingChar(c); };
        if (std::any_of(text.cbegin() + at + 1, text.cend(), unsafe)) {
            QString clean = text.left(at + 1);
            for (qsizetype i = at + 1; i < text.size(); ++i) {
                if (!unsafe(text.at(i)))
                    clean.append(text.at(i));
            }
            text = clean;
        }
    }
    // Empty lines, pending lines ("ip=" with nothing after it: a lookup that had not ended when
    // the file was written, which is asked again when the address is next seen) and lines that
    // record no name (asked again as well).
    out.removeIf([](const QString& text) {
        if (text.isEmpty())
            return true;
        const qsizetype at = text.indexOf(u'=');
        return (at > 0 && at == text.size() - 1) || isUnresolvedLine(text);
    });
    return out;
}

bool NameCache::isName(QStringView key, QStringView name)
{
    // The all-ones address is the resolver's "no address", never a host's name.
    return !name.isEmpty() && name != key && name != u"255.255.255.255";
}

bool NameCache::isUnresolvedLine(QStringView line)
{
    const qsizetype at = line.indexOf(u'=');
    if (at <= 0)
        return false;
    return !isName(line.left(at), line.mid(at + 1));
}

TextFile::Outcome NameCache::loadFile(const QString& path, qint64 maxBytes)
{
    TextFile::Bytes read = TextFile::readBytes(path, maxBytes);
    if (read.loaded()) {
        const QStringList parsed = parseFile(read.data);
        std::lock_guard lock(m_shared->mutex);
        m_shared->lines.clear();
        m_shared->lines.reserve(static_cast<size_t>(parsed.size()));
        for (const QString& text : parsed)
            m_shared->lines.push_back(makeLine(text));
        m_shared->rebuildIndexLocked();
    }
    return std::move(static_cast<TextFile::Outcome&>(read));
}

bool NameCache::load(const QString& path, QString* error, qint64 maxBytes)
{
    const TextFile::Outcome outcome = loadFile(path, maxBytes);
    if (error && outcome.failed())
        *error = outcome.reason;
    return outcome.mayWrite();
}

QByteArray NameCache::fileBytes(const QStringList& lines, qint64 maxBytes)
{
    QByteArray data;
    std::vector<qsizetype> starts; // where each line begins
    starts.reserve(size_t(lines.size()));
    for (const QString& text : lines) {
        starts.push_back(data.size());
        data += text.toUtf8();
        data += "\r\n";
    }
    if (data.size() <= maxBytes)
        return data;
    // The oldest lines come first: the file starts at the first line from which the rest fits.
    const auto first = std::lower_bound(starts.begin(), starts.end(), data.size() - maxBytes);
    data.remove(0, first == starts.end() ? data.size() : *first);
    return data;
}

bool NameCache::save(const QString& path, QString* error, qint64 maxBytes) const
{
    return SaveFile::writeAtomically(path, fileBytes(settledLines(), maxBytes), std::nullopt, error);
}

QString clearCacheQuestion(int count)
{
    return u"The Cache has "_s + QLocale().toString(count) + u" entries.  Do you want to clear them?"_s;
}

bool NameCache::clearAndSave(const QString& path, QString* error)
{
    clear();
    return save(path, error);
}

NameCache::EditResult NameCache::saveAndOpen(const QString& path, bool saveFirst, QString* error)
{
    if (saveFirst && !save(path, error))
        return EditResult::SaveFailed;
    if (!Launcher::instance().openUrl(QUrl::fromLocalFile(path)))
        return EditResult::OpenFailed;
    return EditResult::Opened;
}
