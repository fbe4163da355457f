#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

class IniFile;
struct RulesData;

// One rule: trigger conditions on a connection and the actions run when a connection meets them.
// A new rule has every text empty, every number 0 and every flag off; the defaults of rules.dat
// apply only when loading. Each rule gets an in-memory id, unique for the session and never
// stored, by which alerts and rows refer to it while the list is edited and reordered.
// The address trigger of a rule that every remote address meets.
inline const QString kAnyoneAddress = QStringLiteral("anyone");

struct TRule {
    TRule();

    QString ipTrig;
    QString hostTrig;
    QString prcTrig;
    qint32 connectionsTrig = 0;
    qint32 rportTrig = 0;
    qint32 lportTrig = 0;
    qint32 timeTrig = 0;
    QString runProg;
    QString runURL;
    QString playWav;
    QString msgAlertTxt;
    QString sendEmailTo;
    bool killConn = false;
    bool lookup = false;
    bool popupMsg = false;
    bool ignored = false;
    bool enabled = false;

    // Monotonic time (ms) of the last e-mail for this rule; none after loading, never stored.
    std::optional<qint64> LastEmail;
    // True while an e-mail for this rule is being sent.
    bool EmailInFlight = false;
    // Session-unique id, never 0.
    quint64 Id = 0;
};

// The owning list of rules; a rule's number is its index, counted from 0.
class TRuleList final {
public:
    TRuleList() = default;
    TRuleList(const TRuleList&) = delete;
    TRuleList& operator=(const TRuleList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TRule* Items(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    TRule* operator[](int index) const { return Items(index); }
    // Appends a rule and returns its number.
    int Add(std::unique_ptr<TRule> rule);
    void Delete(int index);
    void Clear();
    // Moves the rule at from to position to.
    void Move(int from, int to);

    // The number of the rule with this id, or -1.
    int IndexOfId(quint64 id) const;
    // The rule with this id, or nullptr.
    TRule* FindById(quint64 id) const;

private:
    std::vector<std::unique_ptr<TRule>> m_items;
};

// The program's rules: the current RulesData owner's (rules/RulesData.h).
TRuleList& RuleList();

enum class RulesLoadResult {
    Loaded, // the file was read (a missing file gives an empty list)
    Unsafe, // refused: writable by others or owned by another user; the list is left empty
    Unreadable,
};

// The default rules file: ExeDir + "rules.dat".
QString RulesFileName();

// Clears the list and loads the file's sections in file order (names are not parsed), each key
// with its default when absent or not a number. "ignored" always loads as off.
// Refuses a file that others can write or that another user owns, since it names programs to run.
// A refused or unreadable file is reported (Problems::report). damage, when given, is set to why a
// loaded file did not load cleanly (see RulesDamage), empty when it did.
RulesLoadResult LoadRules(TRuleList& rules, const QString& fileName, QString* damage = nullptr);
// Why writing the parsed file back would lose something: lines the reader skipped, keys a rule does
// not have, numbers that are not numbers. Empty for a clean file.
QString RulesDamage(const IniFile& ini);
// Loads the program's rules (RulesFileName()) into data. When the file is refused or unreadable,
// SaveRules(data) leaves it untouched for the rest of the session instead of replacing it by an
// empty list. When it loaded but not cleanly, a copy is kept (KeptCopy), the user is told, and the
// file stays as it is until the rules change.
void LoadRules(RulesData& data);
// The same from a parsed rules file.
void LoadRulesFromIni(TRuleList& rules, const IniFile& ini);

// Replaces every section of the file by one section per rule, "Rule" + number, in list order.
// Texts holding control characters are written with those characters blanked. False on failure.
bool SaveRules(const TRuleList& rules, const QString& fileName);
// Saves data's rules to RulesFileName() when they differ from what the file holds (as loaded or
// last saved); an unchanged list leaves the file alone. Never writes over a file that was not
// loaded.
bool SaveRules(RulesData& data);
// The same into an INI in memory (replacing its content). False when a value was refused.
bool SaveRulesToIni(const TRuleList& rules, IniFile& ini);

// The one-line description of a rule, as the menus show it.
QString RuleDescription(const TRule& rule);
