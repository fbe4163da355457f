#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/settingsfile/Registry.h"

// The in-memory tree of one registry hive and its file form.
//
// File form (UTF-8 text, LF line ends, one record a line, fields separated by one blank):
//   QRV-HIVE 1                        first line
//   K <name> <name> ...               a key, by the names on its path from the root ("K" alone: the root)
//   S <name> <text>                   a string value of the key above
//   D <name> <decimal>                a DWORD value
//   B <name> <bytes>                  a binary value
// Every name, text and byte string is escaped: the bytes "!" to "~" except "%" stand for themselves,
// every other byte is %XX (two upper-case hex digits), and the empty string is a lone "%".
// Keys are written parent first, in creation order, each followed by its values in creation order.
// Since no field holds a raw blank, a hand-edited file may have more blanks or tabs between fields,
// blanks or a CR at either end of a line, and blank lines; the reader takes them.
namespace HiveFile {

// The deepest key path allowed (as in the Windows registry); deeper files are refused,
// which also bounds the recursion that writes and frees the tree.
constexpr int kMaxDepth = 512;

struct Node {
    QString name;
    std::vector<std::unique_ptr<Node>> children;
    QHash<QString, Node*> childIndex; // case-folded name -> child
    std::vector<std::pair<QString, Registry::Value>> values;
    QHash<QString, qsizetype> valueIndex; // case-folded name -> position in values

    Node* child(const QString& name) const;
    Node* addChild(const QString& name);
    bool removeChild(const QString& name);
    const Registry::Value* value(const QString& name) const;
    void setValue(const QString& name, const Registry::Value& value);
    bool removeValue(const QString& name);
};

QByteArray escape(const QByteArray& bytes);
std::optional<QByteArray> unescape(const QByteArray& token);

// The file text of a tree.
QByteArray serialize(const Node& root);
// Parses file text into root (which must be empty). False, with root left empty, when the text is
// not a well-formed hive; error then names the first bad line.
bool parse(const QByteArray& text, Node& root, QString* error = nullptr);

// Splits a "\"-separated key path into its names, ignoring empty parts.
QStringList splitPath(const QString& path);

} // namespace HiveFile
