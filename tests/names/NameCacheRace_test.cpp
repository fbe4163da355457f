// Many lookups finishing while the GUI thread reads, appends, deletes, clears and saves.
// Run under ThreadSanitizer in the tsan build; the checks below hold in every build.
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <QSet>

#include "names/LookupCache.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

TEST(NameCacheRace, StoresRacingWithReadsDeletesClearsAndSaves)
{
    TempHome home;
    NameCache::Options o;
    o.maxWorkers = 16;
    o.resolver = [](const QString& ip) -> QString {
        thread_local std::minstd_rand rng(std::hash<std::thread::id>()(std::this_thread::get_id()));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
        return u"h-"_s + ip;
    };
    NameCache cache(o);
    int posted = 0;
    cache.setPendingChangedCallback([&] { ++posted; });
    const QString file = home.home() + u"cache.dat"_s;

    std::minstd_rand rng(12345);
    int appended = 0;
    for (int i = 0; i < 4000; ++i) {
        const QString ip = u"10.%1.%2.%3"_s.arg(rng() % 2).arg(rng() % 16).arg(rng() % 32);
        const bool known = cache.CacheIndexOf(ip) >= 0;
        const QString shown = cache.ResolveHostName(ip);
        if (!known)
            ++appended;
        EXPECT_TRUE(shown == ip || shown == u"h-"_s + ip) << qPrintable(shown);
        switch (i % 97) {
        case 13:
            cache.deleteKey(ip);
            break;
        case 41:
            ASSERT_TRUE(cache.save(file));
            break;
        case 77:
            if (i % 3 == 0)
                cache.clear();
            break;
        default:
            (void)cache.CacheValueOf(ip);
        }
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }, 30000));
    ASSERT_TRUE(pumpUntil([&] { return posted == appended; }, 5000)) << posted << " of " << appended;

    // Every line that is left has its own result, and no key was appended twice.
    QSet<QString> keys;
    for (const QString& line : cache.lines()) {
        const QString key = line.section(u'=', 0, 0);
        EXPECT_FALSE(keys.contains(key)) << qPrintable(line);
        keys.insert(key);
        EXPECT_EQ(line, key + u"=h-"_s + key);
    }
    // The last save wrote whole lines only.
    NameCache reloaded(NameCache::Options { o.resolver, 1, nullptr });
    ASSERT_TRUE(reloaded.load(file));
    for (const QString& line : reloaded.lines()) {
        const QString key = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1);
        EXPECT_TRUE(value.isEmpty() || value == u"h-"_s + key) << qPrintable(line);
    }
}

} // namespace
