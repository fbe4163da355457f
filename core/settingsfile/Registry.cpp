// IMPLEMENTATION NOTES
// Each hive is loaded once into a shared tree guarded by its own mutex. Every change rewrites the
// hive file atomically (unless a Batch holds the save back). A file that does not parse is moved
// aside as a kept copy "<file>.bad-<date>" and the hive starts empty; the message about it is
// given after every lock is released, because the GUI's handler may run an event loop that
// reaches the registry again. A file that cannot be read at all is left alone and the hive is
// never saved over it.
#include "core/settingsfile/Registry.h"

#include <array>
#include <mutex>

#include <QFile>
#include <QFileInfo>

#include "framework/KeptCopy.h"
#include "framework/Problems.h"
#include "framework/SaveFile.h"
#include "framework/TextFile.h"
#include "core/settingsfile/HiveFile.h"
#include "platform/Paths.h"

namespace Registry {

namespace {

    struct HiveData {
        std::mutex mutex;
        HiveFile::Node root; // guarded by mutex
        QString fileName;
        int batchDepth = 0; // guarded by mutex
        bool dirty = false; // guarded by mutex
        bool readOnly = false; // the file could not be read: never written over this session

        // Saves the tree, or marks it for the outermost batch. Call with mutex held.
        bool changed()
        {
            dirty = true;
            if (batchDepth > 0)
                return true;
            return saveLocked();
        }
        bool saveLocked()
        {
            if (readOnly)
                return false;
            if (SaveFile::writeAtomically(fileName, HiveFile::serialize(root), 0600)) {
                dirty = false;
                return true;
            }
            return false;
        }
    };

    std::mutex g_hivesMutex;
    std::array<std::shared_ptr<HiveData>, 2> g_hives; // guarded by g_hivesMutex

    // Loads a hive file. Returns the text of the problem to report, empty when there is none.
    // A file that cannot be read (permissions, I/O, not a file) is left where it is and the hive
    // is not saved for the rest of the session, so the user's settings are never replaced by
    // defaults; a file that was read but does not parse is renamed to a kept copy and the hive
    // starts empty.
    QString load(HiveData& data)
    {
        const TextFile::Bytes read = TextFile::readBytes(data.fileName);
        if (read.missing())
            return {};
        if (read.failed()) {
            // Not a regular file, far too large or unreadable: left exactly as it is, and never
            // written over in this session.
            data.readOnly = true;
            return QStringLiteral(
                "The settings file \"%1\" cannot be read. %2 The default settings are used "
                "and changes to them are not saved in this session; the file is left as it is.")
                .arg(data.fileName, read.reason);
        }
        QString why;
        if (HiveFile::parse(read.data, data.root, &why))
            return {};
        QString error;
        const auto kept = KeptCopy::moveAside(data.fileName, &error);
        if (!kept) {
            data.readOnly = true;
            return QStringLiteral("The settings file \"%1\" is damaged (%2) and could not be set aside (%3). "
                                  "The default settings are used and changes to them are not saved in this "
                                  "session.")
                .arg(data.fileName, why, error);
        }
        return QStringLiteral("The settings file \"%1\" is damaged (%2). It was kept as \"%3\"; the default "
                              "settings are used.")
            .arg(data.fileName, why, *kept);
    }

    std::shared_ptr<HiveData> hiveData(Hive hive)
    {
        QString message;
        std::shared_ptr<HiveData> data;
        {
            std::lock_guard lock(g_hivesMutex);
            auto& slot = g_hives[size_t(hive)];
            if (!slot) {
                slot = std::make_shared<HiveData>();
                slot->fileName = hiveFileName(hive);
                message = load(*slot);
            }
            data = slot;
        }
        if (!message.isEmpty())
            Problems::report(message);
        return data;
    }

    HiveFile::Node* findNode(HiveFile::Node& root, const QString& path, bool create, bool* created = nullptr)
    {
        const QStringList names = HiveFile::splitPath(path);
        if (names.size() > HiveFile::kMaxDepth)
            return nullptr;
        HiveFile::Node* node = &root;
        for (const QString& name : names) {
            HiveFile::Node* next = node->child(name);
            if (!next) {
                if (!create)
                    return nullptr;
                next = node->addChild(name);
                if (created)
                    *created = true;
            }
            node = next;
        }
        return node;
    }

    // Runs fn on the key's node under the hive lock; def when the key does not exist.
    template <typename Result, typename Fn> Result readKey(Hive hive, const QString& path, Result def, Fn fn)
    {
        auto data = hiveData(hive);
        std::lock_guard lock(data->mutex);
        const HiveFile::Node* node = findNode(data->root, path, false);
        return node ? fn(*node) : def;
    }

    // Runs fn (which returns whether it changed something) on the key's node and saves.
    template <typename Fn> bool changeKey(Hive hive, const QString& path, bool create, Fn fn)
    {
        auto data = hiveData(hive);
        std::lock_guard lock(data->mutex);
        bool created = false;
        HiveFile::Node* node = findNode(data->root, path, create, &created);
        if (!node)
            return false;
        const bool changed = fn(*node);
        return (changed || created) ? data->changed() : true;
    }

    bool setValue(Hive hive, const QString& path, const QString& name, const Value& value)
    {
        return changeKey(hive, path, false, [&](HiveFile::Node& node) {
            node.setValue(name, value);
            return true;
        });
    }

} // namespace

QString hiveFileName(Hive hive)
{
    const QString base = hive == Hive::CurrentUser ? QStringLiteral("current-user.hive")
                                                   : QStringLiteral("local-machine.hive");
    return Paths::configDir() + u'/' + base;
}

void resetForTesting()
{
    std::lock_guard lock(g_hivesMutex);
    for (auto& slot : g_hives)
        slot.reset();
}

Key::Key(Hive hive, QString path)
    : m_hive(hive)
    , m_path(std::move(path))
{
}

std::optional<Key> Key::open(Hive hive, const QString& path, bool create)
{
    if (create) {
        if (!changeKey(hive, path, true, [](HiveFile::Node&) { return false; })) {
            // The key exists in memory even when the file could not be written.
            if (!exists(hive, path))
                return std::nullopt;
        }
        return Key(hive, path);
    }
    if (!exists(hive, path))
        return std::nullopt;
    return Key(hive, path);
}

bool Key::exists(Hive hive, const QString& path)
{
    return readKey(hive, path, false, [](const HiveFile::Node&) { return true; });
}

bool Key::deleteKey(Hive hive, const QString& path)
{
    QStringList parts = HiveFile::splitPath(path);
    if (parts.isEmpty())
        return false; // the root of a hive cannot be deleted
    const QString last = parts.takeLast();
    bool found = false;
    const bool saved = changeKey(hive, parts.join(u'\\'), false, [&](HiveFile::Node& parent) {
        found = parent.removeChild(last);
        return found;
    });
    return found && saved;
}

QStringList Key::subKeys() const
{
    return readKey(m_hive, m_path, QStringList(), [](const HiveFile::Node& node) {
        QStringList names;
        for (const auto& child : node.children)
            names.append(child->name);
        return names;
    });
}

QStringList Key::valueNames() const
{
    return readKey(m_hive, m_path, QStringList(), [](const HiveFile::Node& node) {
        QStringList names;
        for (const auto& entry : node.values)
            names.append(entry.first);
        return names;
    });
}

bool Key::hasValue(const QString& name) const
{
    return value(name).has_value();
}

std::optional<Value> Key::value(const QString& name) const
{
    return readKey(m_hive, m_path, std::optional<Value>(), [&](const HiveFile::Node& node) {
        const Value* v = node.value(name);
        return v ? std::optional<Value>(*v) : std::nullopt;
    });
}

QString Key::readString(const QString& name, const QString& def) const
{
    const auto v = value(name);
    return (v && v->type == ValueType::String) ? v->text : def;
}

quint32 Key::readDWord(const QString& name, quint32 def) const
{
    const auto v = value(name);
    return (v && v->type == ValueType::DWord) ? v->dword : def;
}

QByteArray Key::readBinary(const QString& name) const
{
    const auto v = value(name);
    return (v && v->type == ValueType::Binary) ? v->binary : QByteArray();
}

bool Key::writeString(const QString& name, const QString& value)
{
    Value v;
    v.type = ValueType::String;
    v.text = value;
    return setValue(m_hive, m_path, name, v);
}

bool Key::writeDWord(const QString& name, quint32 value)
{
    Value v;
    v.type = ValueType::DWord;
    v.dword = value;
    return setValue(m_hive, m_path, name, v);
}

bool Key::writeBinary(const QString& name, const QByteArray& value)
{
    Value v;
    v.type = ValueType::Binary;
    v.binary = value;
    return setValue(m_hive, m_path, name, v);
}

bool Key::deleteValue(const QString& name)
{
    bool found = false;
    const bool saved = changeKey(m_hive, m_path, false, [&](HiveFile::Node& node) {
        found = node.removeValue(name);
        return found;
    });
    return found && saved;
}

Batch::Batch(Hive hive)
{
    auto data = hiveData(hive);
    {
        std::lock_guard lock(data->mutex);
        ++data->batchDepth;
    }
    m_data = data;
}

Batch::~Batch()
{
    commit();
}

bool Batch::commit()
{
    if (!m_open)
        return true;
    m_open = false;
    auto* data = static_cast<HiveData*>(m_data.get());
    std::lock_guard lock(data->mutex);
    if (--data->batchDepth > 0 || !data->dirty)
        return true;
    return data->saveLocked();
}

} // namespace Registry
