#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/Exceptions.h"

// The string holder: a non-visual component that carries a list of lines, a key for its stored
// form and the macros found in its text.
//
// Stored form: "InternalVer" 1 and "StrData" = [KeyString, XorEncode(key, line0), ...] (see
// exStrUtils). The key only obfuscates the lines; a holder must never carry a secret.

// A name that a collection already holds (names compare without regard to case).
class EDuplicateName final : public Exception {
public:
    EDuplicateName()
        : Exception(QStringLiteral("String list does not allow duplicates"))
    {
    }
};

enum class TDuplicates {
    dupIgnore,
    dupAccept,
    dupError,
};

class TMacro final {
public:
    using GetTextEvent = std::function<void(const TMacro& macro, QString& text)>;

    const QString& Name() const { return m_name; }
    const QVariant& Value() const { return m_value; }
    void SetValue(const QVariant& value) { m_value = value; }
    // The display name: the name when set.
    QString DisplayName() const { return m_name; }
    // The value as text, as OnGetText leaves it.
    QString Text() const;

    GetTextEvent OnGetText;

private:
    friend class TMacros;
    QString m_name;
    QVariant m_value;
};

// The macros of a holder, in the order the scanner found them.
class TMacros final {
public:
    int Count() const { return int(m_items.size()); }
    TMacro& operator[](int index) { return m_items[size_t(index)]; }
    const TMacro& operator[](int index) const { return m_items[size_t(index)]; }

    // The macro of that name (without regard to case), or nullptr.
    TMacro* FindMacro(const QString& name);
    const TMacro* FindMacro(const QString& name) const;
    int IndexOf(const QString& name) const;
    // Adds a macro; raises EDuplicateName when the name is taken.
    TMacro& Add(const QString& name);
    // Renames a macro; raises EDuplicateName when another macro has the name.
    void SetName(int index, const QString& name);
    void Clear() { m_items.clear(); }
    // For every macro of source, copies its value into the macro of the same name here.
    void AssignValues(const TMacros& source);

private:
    std::vector<TMacro> m_items;
};

// The stored form of a holder: the two extra values in its owner's layout.
struct TStrHolderData {
    std::optional<int> InternalVer;
    std::optional<QStringList> StrData;
};

// Macro names in text: MacroChar starts a name outside quotes (one quote state for ' and ");
// a doubled MacroChar is a literal; a name runs to the next space , ; ) CR LF or "." outside
// quotes; one pair of ' and then of " is stripped from it. Names are unique without regard to
// case, in order of first appearance. Empty names are not kept. A MacroChar of 0 finds none.
QStringList ScanMacroNames(const QString& text, QChar macroChar);

class TStrHolder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStrHolder)

public:
    explicit TStrHolder(QObject* owner = nullptr);
    ~TStrHolder() override;

    // The lines.
    const QStringList& Strings() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }
    // Text with every line followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of text (CR LF, LF or CR end a line).
    void SetText(const QString& text);
    void SetStrings(const QStringList& lines);
    // Adds a line (in sorted order when Sorted, with Duplicates applied); returns its index, or -1
    // when a duplicate was ignored. dupError raises EDuplicateName.
    int Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Put(int index, const QString& line);
    void Clear();
    // Copies the lines of another holder.
    void Assign(const TStrHolder& other) { SetStrings(other.Strings()); }

    int Capacity() const { return m_capacity; }
    void SetCapacity(int capacity);
    bool Sorted() const { return m_sorted; }
    // Turning sorting on sorts the lines (without regard to case).
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates value) { m_duplicates = value; }

    // The key of the stored form; empty means plain hex.
    const QString& KeyString() const { return m_key; }
    void SetKeyString(const QString& key) { m_key = key; }

    // The character that starts a macro name; QChar(0) turns the scan off. Setting it rescans.
    QChar MacroChar() const { return m_macroChar; }
    void SetMacroChar(QChar ch);
    const TMacros& Macros() const { return m_macros; }
    TMacros& Macros() { return m_macros; }
    // Copies the values of source's macros into the macros of the same names.
    void SetMacros(const TMacros& source) { m_macros.AssignValues(source); }

    // While loading (the owner's layout being read) no events fire and no scan runs; EndLoading
    // scans once.
    void BeginLoading() { m_loading = true; }
    void EndLoading();
    bool Loading() const { return m_loading; }

    // The stored form. InternalVer is written when there is no ancestor; StrData when there are
    // lines or a key, and with an ancestor only when the count, the key or a line (without regard
    // to case) differs from it.
    TStrHolderData WriteData(const TStrHolder* ancestor = nullptr) const;
    // Reads a stored form: the first StrData item is the key, the others the lines, decoded by
    // XOR-and-hex when InternalVer >= 1, else by the older per-character XOR (lines cut to 255).
    void ReadData(const TStrHolderData& data);

signals:
    // Before a change of the lines, and after it (the macros rescanned); neither while loading.
    void OnChanging();
    void OnChange();
    // Kept for the layout; the program never expands macros, so it is never emitted.
    void OnExpandMacros();

private:
    void changing();
    void changed();
    void rescan();
    int findSorted(const QString& line, bool* found) const;

    QStringList m_lines;
    QString m_key;
    TMacros m_macros;
    QChar m_macroChar = QLatin1Char('%');
    int m_capacity = 0;
    bool m_sorted = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    bool m_loading = false;
};
