// The INI reader and the registry store at sizes beyond normal use: loading must grow linearly
// with the number of sections and keys, and a batch of settings must cost one file write; the
// program's real settings save is one such batch.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "framework/IniFile.h"
#include "platform/Paths.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TestSettings.h"

namespace {

QString iniText(int sections, int keysPerSection)
{
    QString text;
    for (int s = 0; s < sections; ++s) {
        text += QStringLiteral("[Rule%1]\r\n").arg(s);
        for (int k = 0; k < keysPerSection; ++k)
            text += QStringLiteral("key%1=value number %2, with; separators\r\n").arg(k).arg(s);
    }
    return text;
}

// Many sections with a few keys each (rules.dat, qrvfnames.ini).
void BM_IniManySections(benchmark::State& state)
{
    const QString text = iniText(int(state.range(0)), 20);
    for (auto _ : state) {
        IniFile ini { QString() };
        ini.setText(text);
        benchmark::DoNotOptimize(ini.readString(QStringLiteral("Rule7"), QStringLiteral("key3"), {}));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniManySections)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

// One section with many keys.
void BM_IniOneLargeSection(benchmark::State& state)
{
    const QString text = iniText(1, int(state.range(0)));
    for (auto _ : state) {
        IniFile ini { QString() };
        ini.setText(text);
        benchmark::DoNotOptimize(ini.keys(QStringLiteral("Rule0")).size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniOneLargeSection)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

// Saving every setting (about 150 values) in one batch.
void BM_RegistrySaveSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("QRV_CONFIG", dir.path().toLocal8Bit());
    Paths::resetForTesting();
    Registry::resetForTesting();
    Registry::RegIniFile ini(
        Registry::Hive::CurrentUser, QStringLiteral("\\SOFTWARE\\Quorvel Professional 5"));
    int round = 0;
    for (auto _ : state) {
        Registry::Batch batch(Registry::Hive::CurrentUser);
        for (int i = 0; i < 150; ++i)
            ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("value%1").arg(i), round + i);
        benchmark::DoNotOptimize(batch.commit());
        ++round;
    }
}
BENCHMARK(BM_RegistrySaveSettings)->Unit(benchmark::kMillisecond);

// The program's own settings save: every value of the four sections, one atomic write.
void BM_SaveSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("QRV_CONFIG", dir.path().toLocal8Bit());
    Paths::resetForTesting();
    Registry::resetForTesting();
    Owned<SettingsValues> settings; // as the program's settings store owns them
    LoadSettings();
    int round = 0;
    for (auto _ : state) {
        TestSettings().autorefreshtime = 10 + (round++ % 50); // a changed value, as a menu toggle gives
        if (!SaveSettings())
            state.SkipWithError("the settings file could not be written");
    }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
