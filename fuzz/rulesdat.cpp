// Fuzz target for rules.dat: any bytes load without a crash, every section becomes one rule, and
// saving the rules and loading them again gives the same rules (load -> save -> load is stable).
#include <cstdint>
#include <cstdlib>

#include "framework/IniFile.h"
#include "rules/unRules.h"

namespace {

bool same(const TRule& a, const TRule& b)
{
    return a.ipTrig == b.ipTrig && a.hostTrig == b.hostTrig && a.prcTrig == b.prcTrig
        && a.connectionsTrig == b.connectionsTrig && a.rportTrig == b.rportTrig && a.lportTrig == b.lportTrig
        && a.timeTrig == b.timeTrig && a.runProg == b.runProg && a.runURL == b.runURL
        && a.playWav == b.playWav && a.msgAlertTxt == b.msgAlertTxt && a.sendEmailTo == b.sendEmailTo
        && a.killConn == b.killConn && a.lookup == b.lookup && a.popupMsg == b.popupMsg
        && a.enabled == b.enabled && !b.ignored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile file { QString() };
    file.setText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    TRuleList first;
    LoadRulesFromIni(first, file);
    if (first.Count() != file.sections().size())
        std::abort();
    IniFile saved { QString() };
    if (!SaveRulesToIni(first, saved))
        std::abort();
    IniFile reread { QString() };
    reread.setText(saved.toText());
    TRuleList second;
    LoadRulesFromIni(second, reread);
    if (second.Count() != first.Count())
        std::abort();
    for (int i = 0; i < first.Count(); ++i)
        if (!same(*first[i], *second[i]))
            std::abort();
    return 0;
}
