// Fuzz target for the programs.ini value rules: any value gives a plan without a crash; a plan
// never runs an empty program, never carries more than 999 characters of arguments, and opens only
// URLs whose scheme may come from data. The INI text itself goes through IniFile first.
#include <cstdint>
#include <cstdlib>

#include "core/ProgramsIni.h"
#include "framework/IniFile.h"
#include "framework/Launcher.h"

namespace {

// A deterministic file system: a path exists when its length says so.
PathKind probe(const QString& path)
{
    switch (path.size() % 3) {
    case 0:
        return PathKind::Missing;
    case 1:
        return PathKind::Executable;
    default:
        return PathKind::Document;
    }
}

void check(const QString& value)
{
    const ProgramLaunch plan = PlanProgramLaunch(value, probe);
    switch (plan.kind) {
    case ProgramLaunch::Kind::None:
        break;
    case ProgramLaunch::Kind::Url:
        if (!plan.url.isValid() || !isOpenableScheme(plan.url))
            std::abort();
        break;
    case ProgramLaunch::Kind::OpenFile:
        if (!plan.url.isLocalFile() || plan.program.isEmpty())
            std::abort();
        break;
    case ProgramLaunch::Kind::Run:
        if (plan.program.isEmpty() || plan.arguments.join(QLatin1Char(' ')).size() > kMaxProgramArgumentChars)
            std::abort();
        break;
    }
    const ProgramLaunch typed = PlanCommandLine(value);
    if (typed.kind != ProgramLaunch::Kind::None && typed.kind != ProgramLaunch::Kind::Run)
        std::abort();
    if (typed.kind == ProgramLaunch::Kind::Run && typed.program.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(text);
    IniFile ini { QString() };
    ini.setText(text);
    for (const ProgramEntry& entry : ProgramEntriesFromIni(ini))
        check(entry.value);
    return 0;
}
