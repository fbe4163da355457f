/*
 * Holds a registry hive as a tree of Node objects and converts it to and from a line-based text
 * form. Each node owns its children through unique pointers and keeps case-folded hash indexes
 * over children and values, so lookups ignore case while stored names keep their first spelling.
 * serialize walks the tree depth first, writing a K record with the escaped path of each key
 * followed by its values. parse reads records back, creating keys along each K path and attaching
 * the following S, D and B records to the last one.
 */
#include "core/settingsfile/HiveFile.h"

namespace HiveFile {

namespace {

    const QByteArray kHeader = QByteArrayLiteral("QRV-HIVE 1");

    QString fold(const QString& name)
    {
        return name.toCaseFolded();
    }

    int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    // Recursive. path holds the escaped names from the root down to node and is pushed before each
    // child and popped after, so the root writes a bare "K" and a grandchild writes "K a b".
    void writeNode(const Node& node, QByteArrayList& path, QByteArray& out)
    {
        out += 'K';
        for (const QByteArray& part : std::as_const(path)) {
            out += ' ';
            out += part;
        }
        out += '\n';
        for (const auto& [name, value] : node.values) {
            const QByteArray escapedName = escape(name.toUtf8());
            switch (value.type) {
            case Registry::ValueType::String:
                out += "S " + escapedName + ' ' + escape(value.text.toUtf8());
                break;
            case Registry::ValueType::DWord:
                out += "D " + escapedName + ' ' + QByteArray::number(value.dword);
                break;
            case Registry::ValueType::Binary:
                out += "B " + escapedName + ' ' + escape(value.binary);
                break;
            }
            out += '\n';
        }
        for (const auto& child : node.children) {
            path.append(escape(child->name.toUtf8()));
            writeNode(*child, path, out);
            path.removeLast();
        }
    }

} // namespace

Node* Node::child(const QString& name) const
{
    return childIndex.value(fold(name), nullptr);
}

Node* Node::addChild(const QString& name)
{
    // Adding a name that already exists, in any case, returns the existing child, so repeated K
    // paths in a file merge into one key.
    if (Node* existing = child(name))
        return existing;
    auto node = std::make_unique<Node>();
    node->name = name;
    Node* raw = node.get();
    children.push_back(std::move(node));
    childIndex.insert(fold(name), raw);
    return raw;
}

bool Node::removeChild(const QString& name)
{
    // take removes the index entry first. Erasing the owning unique_ptr then frees the child and
    // its whole subtree.
    Node* target = childIndex.take(fold(name));
    if (!target)
        return false;
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() == target) {
            children.erase(it);
            break;
        }
    }
    return true;
}

const Registry::Value* Node::value(const QString& name) const
{
    const auto it = valueIndex.constFind(fold(name));
    return it == valueIndex.cend() ? nullptr : &values[size_t(*it)].second;
}

void Node::setValue(const QString& name, const Registry::Value& value)
{
    const QString key = fold(name);
    const auto it = valueIndex.constFind(key);
    if (it != valueIndex.cend()) {
        values[size_t(*it)].second = value; // the name keeps the case it was created with
        return;
    }
    values.emplace_back(name, value);
    valueIndex.insert(key, qsizetype(values.size()) - 1);
}

bool Node::removeValue(const QString& name)
{
    const auto it = valueIndex.constFind(fold(name));
    if (it == valueIndex.cend())
        return false;
    // Erasing shifts every later value down by one, so the whole index is rebuilt from the
    // remaining names rather than patched.
    values.erase(values.begin() + *it);
    valueIndex.clear();
    for (qsizetype i = 0; i < qsizetype(values.size()); ++i)
        valueIndex.insert(fold(values[size_t(i)].first), i);
    return true;
}

QByteArray escape(const QByteArray& bytes)
{
    // A lone "%" stands for the empty string. escape never produces it otherwise, because a real
    // "%" becomes "%25". This keeps every field non-empty, so the reader can split on blanks.
    if (bytes.isEmpty())
        return QByteArrayLiteral("%");
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Blanks, control bytes, bytes from 0x7F up (including each UTF-8 byte of non-ASCII text)
        // and "%" itself become %XX; for example, a blank gives "%20".
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<QByteArray> unescape(const QByteArray& token)
{
    if (token == "%")
        return QByteArray();
    if (token.isEmpty())
        return std::nullopt;
    QByteArray out;
    out.reserve(token.size());
    for (qsizetype i = 0; i < token.size(); ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c == '%') {
            // A "%" needs two more bytes after it, so "%4" or a trailing "%" is refused.
            if (i + 2 >= token.size())
                return std::nullopt;
            // Lower-case hex digits are accepted on reading, although escape writes upper case.
            const int hi = hexDigit(token[i + 1]);
            const int lo = hexDigit(token[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += char((hi << 4) | lo);
            i += 2;
        } else if (c > 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

QByteArray serialize(const Node& root)
{
    QByteArray out = kHeader + '\n';
    QByteArrayList path;
    writeNode(root, path, out);
    return out;
}

bool parse(const QByteArray& text, Node& root, QString* error)
{
    auto fail = [&](qsizetype lineNo, const char* why) {
        // Resetting root on every failure means the caller never sees a half-read tree.
        root = Node();
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(QLatin1String(why));
        return false;
    };
    // Fields are runs of non-blank bytes; blanks, tabs and CR only separate them.
    const auto fieldsOf = [](const QByteArray& line) {
        QByteArrayList fields;
        qsizetype i = 0;
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (i < line.size()) {
            while (i < line.size() && blank(line[i]))
                ++i;
            const qsizetype start = i;
            while (i < line.size() && !blank(line[i]))
                ++i;
            if (i > start)
                fields.append(line.mid(start, i - start));
        }
        return fields;
    };
    const QByteArrayList lines = text.split('\n');
    // The header is compared field by field, so extra blanks or a CR around "QRV-HIVE 1" still
    // pass.
    if (lines.isEmpty() || fieldsOf(lines.first()) != QByteArrayList { "QRV-HIVE", "1" })
        return fail(1, "not a hive file");
    Node* current = nullptr;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArrayList fields = fieldsOf(lines[n]);
        if (fields.isEmpty())
            continue; // a blank line
        const QByteArray& kind = fields.first();
        if (kind == "K") {
            if (fields.size() - 1 > kMaxDepth)
                return fail(n + 1, "key too deep");
            // Each K record walks from the root again and creates missing keys, so a deep key's
            // record needs no separate record for its parents.
            current = &root;
            for (qsizetype i = 1; i < fields.size(); ++i) {
                const auto name = unescape(fields[i]);
                // An empty key name is refused here, although an empty value name is accepted
                // below.
                if (!name || name->isEmpty())
                    return fail(n + 1, "bad key name");
                current = current->addChild(QString::fromUtf8(*name));
            }
            continue;
        }
        if (!current)
            return fail(n + 1, "value before any key");
        if (fields.size() != 3 || kind.size() != 1)
            return fail(n + 1, "malformed record");
        const auto name = unescape(fields[1]);
        if (!name)
            return fail(n + 1, "bad value name");
        Registry::Value value;
        if (kind == "S") {
            const auto data = unescape(fields[2]);
            if (!data)
                return fail(n + 1, "bad string");
            value.type = Registry::ValueType::String;
            value.text = QString::fromUtf8(*data);
        } else if (kind == "D") {
            bool ok = false;
            const qulonglong number = fields[2].toULongLong(&ok, 10);
            // A leading sign is refused explicitly, and numbers above 0xFFFFFFFF do not fit a
            // DWORD, so "4294967296" fails.
            if (!ok || number > 0xFFFFFFFFULL || fields[2].startsWith('+') || fields[2].startsWith('-'))
                return fail(n + 1, "bad number");
            value.type = Registry::ValueType::DWord;
            value.dword = quint32(number);
        } else if (kind == "B") {
            const auto data = unescape(fields[2]);
            if (!data)
                return fail(n + 1, "bad bytes");
            value.type = Registry::ValueType::Binary;
            value.binary = *data;
        } else {
            return fail(n + 1, "unknown record");
        }
        // A repeated value name under the same key overwrites the earlier one, so the last record
        // wins.
        current->setValue(QString::fromUtf8(*name), value);
    }
    return true;
}

QStringList splitPath(const QString& path)
{
    // Both "a\\b\\" and "\\a\\\\b" give the names a and b.
    return path.split(u'\\', Qt::SkipEmptyParts);
}

} // namespace HiveFile
