/*
 * Keeps the rule list in memory and moves it to and from the rules file as INI text. Each rule
 * gets a session id from a shared atomic counter when it is made, and TRuleList owns the rules, so
 * rows and alerts can find a rule by id after the list is reordered. Loading clears the list,
 * refuses an unsafe file, parses sections and measures damage. The RulesData overloads keep the
 * text last loaded or saved, so an unchanged list is never written and a file that was not loaded
 * is never overwritten.
 */
#include "rules/unRules.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>

#include "framework/IniFile.h"
#include "framework/KeptCopy.h"
#include "framework/Problems.h"
#include "platform/Paths.h"
#include "rules/RuleText.h"
#include "rules/RulesData.h"

using namespace Qt::StringLiterals;

namespace {

// Starts at 1 and is only ever incremented, so the first rule gets 1, the next 2, and no rule made
// this session gets 0, the value IndexOfId treats as "no rule".
std::atomic<quint64> g_nextRuleId { 1 };

} // namespace

TRule::TRule()
    : Id(g_nextRuleId.fetch_add(1))
{
}

// The rule is appended, so its number is the last index: on a list of 3 the new rule gets 3.
int TRuleList::Add(std::unique_ptr<TRule> rule)
{
    m_items.push_back(std::move(rule));
    return Count() - 1;
}

void TRuleList::Delete(int index)
{
    // An index outside the list is ignored rather than treated as an error.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TRuleList::Clear()
{
    m_items.clear();
}

void TRuleList::Move(int from, int to)
{
    // Out-of-range or equal positions do nothing. Otherwise the rule is taken out and put back in
    // the shortened list at to, so [A,B,C] with Move(0,2) gives [B,C,A], and Move(2,0) gives
    // [C,A,B].
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto rule = std::move(m_items[static_cast<size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(rule));
}

int TRuleList::IndexOfId(quint64 id) const
{
    // Id 0 never belongs to a rule, so it is answered without a search. Any other id is found by a
    // linear scan.
    if (id == 0)
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)]->Id == id)
            return i;
    return -1;
}

TRule* TRuleList::FindById(quint64 id) const
{
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : Items(i);
}

QString RulesFileName()
{
    return Paths::ExeDir() + u"rules.dat"_s;
}

RulesLoadResult LoadRules(TRuleList& rules, const QString& fileName, QString* damage)
{
    // Cleared before any check, so a refused or unreadable file leaves an empty list, never rules
    // from an earlier load.
    rules.Clear();
    if (damage)
        damage->clear();
    // The ownership and permission check runs only when the file exists, so a missing file goes
    // straight on to the INI reader.
    if (const QString why = QFileInfo::exists(fileName) ? Paths::userFileProblem(fileName) : QString();
        !why.isEmpty()) {
        Problems::report(u"Rules not loaded: "_s + why);
        return RulesLoadResult::Unsafe;
    }
    IniFile ini(fileName);
    if (!ini.reload()) {
        // Says why: unreadable, not a regular file, or far too large (left as it is).
        Problems::report(u"Rules not loaded: "_s + ini.loadOutcome().reason);
        return RulesLoadResult::Unreadable;
    }
    LoadRulesFromIni(rules, ini);
    if (damage)
        *damage = RulesDamage(ini);
    return RulesLoadResult::Loaded;
}

QString RulesDamage(const IniFile& ini)
{
    // Skipped lines are reported first and end the check. Otherwise each key of each section is
    // tested, and only the first problem found is returned.
    if (ini.skippedLines() > 0) {
        return QString::number(ini.skippedLines()) + u" line(s) could not be read, the first at line "_s
            + QString::number(ini.firstSkippedLine());
    }
    static const QStringList kTexts { u"ipTrig"_s, u"hostTrig"_s, u"prcTrig"_s, u"runProg"_s, u"runURL"_s,
        u"playWav"_s, u"msgAlertTxt"_s, u"sendEmailTo"_s };
    static const QStringList kNumbers { u"connectionsTrig"_s, u"rportTrig"_s, u"lportTrig"_s, u"timeTrig"_s,
        u"killConn"_s, u"popupMsg"_s, u"lookup"_s, u"ignored"_s, u"enabled"_s };
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section)) {
            if (kNumbers.contains(key, Qt::CaseInsensitive)) {
                // A value that is not a number loads as the default and would be lost on saving.
                if (ini.readInteger(section, key, 0) != ini.readInteger(section, key, 1))
                    return u"["_s + section + u"] "_s + key + u" is not a number"_s;
            } else if (!kTexts.contains(key, Qt::CaseInsensitive)) {
                // Key names are matched without regard to case. Any key outside the two lists
                // would be dropped by a save, because SaveRulesToIni writes only these keys.
                return u"["_s + section + u"] has an unknown key "_s + key;
            }
        }
    }
    return {};
}

void LoadRulesFromIni(TRuleList& rules, const IniFile& ini)
{
    rules.Clear();
    const QStringList sections = ini.sections();
    for (const QString& s : sections) {
        auto rule = std::make_unique<TRule>();
        // These defaults apply only to absent or non-numeric keys: "default" for the two address
        // texts, 1 connection, -1 for both ports, 10 for time, and enabled on.
        rule->ipTrig = ini.readString(s, u"ipTrig"_s, u"default"_s);
        rule->hostTrig = ini.readString(s, u"hostTrig"_s, u"default"_s);
        rule->prcTrig = ini.readString(s, u"prcTrig"_s, QString());
        rule->connectionsTrig = ini.readInteger(s, u"connectionsTrig"_s, 1);
        rule->rportTrig = ini.readInteger(s, u"rportTrig"_s, -1);
        rule->lportTrig = ini.readInteger(s, u"lportTrig"_s, -1);
        rule->timeTrig = ini.readInteger(s, u"timeTrig"_s, 10);
        rule->runProg = ini.readString(s, u"runProg"_s, QString());
        rule->runURL = ini.readString(s, u"runURL"_s, QString());
        rule->playWav = ini.readString(s, u"playWav"_s, QString());
        rule->msgAlertTxt = ini.readString(s, u"msgAlertTxt"_s, u"notFOUND!"_s);
        rule->sendEmailTo = ini.readString(s, u"sendEmailTo"_s, QString());
        rule->killConn = ini.readInteger(s, u"killConn"_s, 0) != 0;
        rule->popupMsg = ini.readInteger(s, u"popupMsg"_s, 0) != 0;
        rule->lookup = ini.readInteger(s, u"lookup"_s, 0) != 0;
        // The stored "ignored" value is not read, although SaveRulesToIni writes it and
        // RulesDamage accepts it as a number key.
        rule->ignored = false;
        rule->enabled = ini.readInteger(s, u"enabled"_s, 1) != 0;
        rules.Add(std::move(rule));
    }
}

namespace {

// Saving an unchanged list leaves the file alone, so a file that did not load cleanly (and was kept
// as a copy) is only replaced once the user changes the rules.
QString rulesText(const TRuleList& rules)
{
    // An INI with an empty file name is only a buffer. The text it renders is the form used for
    // comparison, so equal lists always give equal text.
    IniFile ini { QString() };
    SaveRulesToIni(rules, ini);
    return ini.toText();
}

} // namespace

void LoadRules(RulesData& data)
{
    const QString fileName = RulesFileName();
    QString damage;
    // RulesOnDisk comes from the parsed list, not the raw file. A damaged file is therefore not
    // rewritten until the list itself changes.
    data.RulesLoaded = LoadRules(data.Rules, fileName, &damage) == RulesLoadResult::Loaded;
    data.RulesOnDisk = rulesText(data.Rules);
    if (!data.RulesLoaded || damage.isEmpty())
        return;
    // Keep what the user had before anything can be written over it.
    QFile file(fileName);
    QString error;
    std::optional<QString> kept;
    // The copy is made from the file's bytes as they are on disk, not from the parsed rules, so
    // skipped lines and unknown keys survive in it.
    if (file.open(QIODevice::ReadOnly))
        kept = KeptCopy::keep(fileName, file.readAll(), &error);
    else
        error = file.errorString();
    if (!kept) {
        // Without a copy the file must not be replaced at all this session.
        data.RulesLoaded = false;
        Problems::report(u"The rules file "_s + fileName + u" did not load cleanly ("_s + damage
            + u") and could not be copied ("_s + error
            + u"). It is left as it is and the rules are not saved in this session."_s);
        return;
    }
    Problems::report(u"The rules file "_s + fileName + u" did not load cleanly ("_s + damage
        + u"). The file was copied to "_s + *kept + u"; it is left as it is until you change the rules."_s);
}

bool SaveRules(const TRuleList& rules, const QString& fileName)
{
    IniFile ini(fileName);
    // The short circuit writes nothing when any value was refused. A failure at either step is
    // reported once.
    const bool ok = SaveRulesToIni(rules, ini) && ini.updateFile();
    if (!ok)
        Problems::report(u"Couldn't save the rules to "_s + fileName);
    return ok;
}

bool SaveRulesToIni(const TRuleList& rules, IniFile& ini)
{
    ini.clear();
    bool ok = true;
    for (int n = 0; n < rules.Count(); ++n) {
        const TRule& r = *rules.Items(n);
        // Sections are numbered by list position, Rule0, Rule1 and so on, so a reordered list
        // renumbers every section, and ids are never written.
        const QString s = u"Rule"_s + QString::number(n);
        auto text = [&](const QString& key, const QString& value) {
            // The write comes before "&& ok", so every key is still written after an earlier
            // failure, and ok then stays false.
            ok = ini.writeString(s, key, RuleText::oneLine(value)) && ok;
        };
        auto number = [&](const QString& key, int value) { ok = ini.writeInteger(s, key, value) && ok; };
        auto flag = [&](const QString& key, bool value) {
            // Flags are written as the texts "1" and "0", which LoadRulesFromIni reads back as
            // integers and compares with 0.
            ok = ini.writeString(s, key, value ? u"1"_s : u"0"_s) && ok;
        };
        text(u"ipTrig"_s, r.ipTrig);
        text(u"hostTrig"_s, r.hostTrig);
        text(u"prcTrig"_s, r.prcTrig);
        number(u"connectionsTrig"_s, r.connectionsTrig);
        number(u"rportTrig"_s, r.rportTrig);
        number(u"lportTrig"_s, r.lportTrig);
        number(u"timeTrig"_s, r.timeTrig);
        text(u"runProg"_s, r.runProg);
        text(u"runURL"_s, r.runURL);
        text(u"playWav"_s, r.playWav);
        text(u"msgAlertTxt"_s, r.msgAlertTxt);
        text(u"sendEmailTo"_s, r.sendEmailTo);
        flag(u"killConn"_s, r.killConn);
        flag(u"popupMsg"_s, r.popupMsg);
        flag(u"lookup"_s, r.lookup);
        flag(u"ignored"_s, r.ignored);
        flag(u"enabled"_s, r.enabled);
    }
    return ok;
}

bool SaveRules(RulesData& data)
{
    const QString text = rulesText(data.Rules);
    // The comparison comes before the RulesLoaded test, so an unchanged list counts as saved even
    // when the file was never loaded.
    if (text == data.RulesOnDisk)
        return true; // unchanged: the file is left as it is
    if (!data.RulesLoaded) {
        Problems::report(u"Rules not saved: "_s + RulesFileName() + u" was not loaded"_s);
        return false;
    }
    if (!SaveRules(data.Rules, RulesFileName()))
        return false;
    // Updated only after a successful write, so a failed save leaves the list counted as changed,
    // and the next call tries again.
    data.RulesOnDisk = text;
    return true;
}

QString RuleDescription(const TRule& rule)
{
    QString out = rule.connectionsTrig != 0
        ? QString::number(rule.connectionsTrig) + u" or more connections from "_s
        : u"Any connection from "_s;
    out += u'"' % rule.ipTrig % u"\" ["_s;
    // Any port of 0 or less, including the loading default -1, reads as "any".
    out += u"LP: "_s % (rule.lportTrig > 0 ? QString::number(rule.lportTrig) : u"any"_s) % u", RP: "_s
        % (rule.rportTrig > 0 ? QString::number(rule.rportTrig) : u"any"_s) % u"] "_s;
    if (rule.timeTrig != 0)
        out += u"older than "_s % QString::number(rule.timeTrig) % u" secs"_s;
    if (!rule.prcTrig.isEmpty())
        out += u" [PRC: "_s % rule.prcTrig % u']';
    return out;
}
