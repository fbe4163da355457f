// The status bar's arithmetic and texts: panel widths by the Panels flags, the rates of the lights,
// the radar's frames, the customisation window's place, and section Panels in the store.
#include "ui/logic/StatusPanels.h"

#include <deque>

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;
using StatusPanels::Flags;

namespace {

// Text widths of panels 1, 2 and 3 as a bar's font would give them.
int textWidth(int panel)
{
    return panel == 1 ? 70 : panel == 2 ? 50 : 90;
}

Flags only(std::initializer_list<int> panels)
{
    Flags f;
    f.on.fill(false);
    f[StatusPanels::kMain] = true;
    for (int p : panels)
        f[p] = true;
    return f;
}

} // namespace

TEST(StatusPanelsLayout, WidthsAndPositionsByFlags)
{
    struct Case {
        const char* name;
        Flags flags;
        std::array<int, 8> widths;
        int lightsLeft;
        int serverLeft;
        bool lights;
        bool server;
    };
    const Case cases[] = {
        // All optional panels off: panel 0 takes the bar but 18 pixels.
        { "none", only({}), { 782, 0, 0, 0, 0, 0, 0, 0 }, 786, 786, false, false },
        { "ip", only({ 1 }), { 702, 80, 0, 0, 0, 0, 0, 0 }, 786, 786, false, false },
        { "hostname", only({ 2 }), { 722, 0, 60, 0, 0, 0, 0, 0 }, 786, 786, false, false },
        { "ping", only({ 3 }), { 682, 0, 0, 100, 0, 0, 0, 0 }, 786, 786, false, false },
        { "lights", only({ 4 }), { 747, 0, 0, 0, 35, 0, 0, 0 }, 751, 786, true, false },
        { "rates", only({ 5 }), { 602, 0, 0, 0, 0, 180, 0, 0 }, 606, 786, false, false },
        { "progress", only({ 6 }), { 656, 0, 0, 0, 0, 0, 126, 0 }, 660, 786, false, false },
        { "server", only({ 7 }), { 765, 0, 0, 0, 0, 0, 0, 17 }, 769, 769, false, true },
        // The defaults: ping off.
        { "defaults", Flags {}, { 284, 80, 60, 0, 35, 180, 126, 17 }, 428, 769, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusPanels::Layout l = StatusPanels::layout(c.flags, 800, textWidth, 123);
        EXPECT_EQ(l.widths, c.widths);
        EXPECT_EQ(l.lightsLeft, c.lightsLeft);
        EXPECT_EQ(l.serverLeft, c.serverLeft);
        EXPECT_EQ(l.lightsVisible, c.lights);
        EXPECT_EQ(l.lightsTimerOn, c.lights);
        EXPECT_EQ(l.serverVisible, c.server);
    }
}

TEST(StatusPanelsLayout, MainOffKeepsItsWidthAndANarrowBarGivesNoNegativeWidth)
{
    Flags f;
    f[StatusPanels::kMain] = false;
    EXPECT_EQ(StatusPanels::layout(f, 800, textWidth, 123).widths[0], 123);
    EXPECT_EQ(StatusPanels::layout(Flags {}, 100, textWidth, 123).widths[0], 0);
}

TEST(StatusPanelsRates, RateTexts)
{
    struct Case {
        quint64 delta;
        int interval;
        const char16_t* text;
    };
    const Case cases[] = {
        { 3072, 300, u" 10.00" }, // 1000 / 300 x 3072 / 1024, padded to six characters
        { 0, 300, u"  0.00" }, { 1024, 1000, u"  1.00" }, { 512, 1000, u"  0.50" }, { 1, 1000, u"  0.00" },
        { 1023ULL * 1024 * 1024, 1000, u"1,047,552.00" },
        { 5ULL * 1024 * 1024 * 1024 * 1024, 50, u"107,374,182,400.00" }, // beyond 32 bits
        { 3072, 0, u"3,000.00" }, // no interval counts as one millisecond, never a division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(StatusPanels::rateText(c.delta, c.interval), QString::fromUtf16(c.text));
    }
    EXPECT_EQ(StatusPanels::ratesPanelText(3072, 0, 300), u"Rcv:  10.00 KB/s  Xmt:   0.00 KB/s"_s);
}

TEST(StatusPanelsRates, ACounterThatWentBackIsNoChange)
{
    EXPECT_EQ(StatusPanels::counterDelta(100, 250), 150u);
    EXPECT_EQ(StatusPanels::counterDelta(250, 100), 0u); // interface re-created
    EXPECT_EQ(StatusPanels::counterDelta(0xFFFFFFFFULL, 0x100000005ULL), 6u); // past 32 bits
}

TEST(StatusPanelsRadar, TurnsTenFramesAndStopsOnlyAfterFrameTenOnceTheRefreshEnded)
{
    std::deque<int> draws;
    const auto random = [&](int n) {
        EXPECT_EQ(n, 80);
        const int v = draws.empty() ? 0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return v;
    };
    StatusPanels::Radar r { 0, 85 };
    draws = { 10, 20 };
    EXPECT_EQ(StatusPanels::radarStep(r, false, random), 1);
    EXPECT_EQ(r.interval, 95); // odd tag: slower
    EXPECT_EQ(StatusPanels::radarStep(r, false, random), 2);
    EXPECT_EQ(r.interval, 75); // even tag: faster
    for (int frame = 3; frame <= 10; ++frame)
        EXPECT_EQ(StatusPanels::radarStep(r, true, random), frame);
    // Frame 10 done, the refresh still running: around again.
    EXPECT_EQ(StatusPanels::radarStep(r, false, random), 1);
    for (int frame = 2; frame <= 10; ++frame)
        EXPECT_EQ(StatusPanels::radarStep(r, false, random), frame);
    // The refresh ended while frame 10 showed: it stops at rest.
    EXPECT_EQ(StatusPanels::radarStep(r, true, random), 0);
    EXPECT_EQ(r.tag, 0);
    EXPECT_EQ(r.interval, 100);
}

TEST(StatusPanelsRadar, IntervalEdges)
{
    struct Case {
        int tag;
        int interval;
        int draw;
        int after;
    };
    const Case cases[] = {
        { 1, 30, 30, 150 }, // even tag reaches 0: 150
        { 1, 20, 50, 100 }, // below zero: brisk again
        { 0, 990, 20, 100 }, // above 1000: brisk again
        { 0, 1000, 0, 1000 }, // 1000 stays
    };
    for (const Case& c : cases) {
        StatusPanels::Radar r { c.tag, c.interval };
        StatusPanels::radarStep(r, false, [&](int) { return c.draw; });
        EXPECT_EQ(r.interval, c.after) << c.tag << " " << c.interval;
    }
}

TEST(StatusPanelsPlacement, CustomiseWindowSitsAboveTheCursorInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    const QSize window(205, 322);
    struct Case {
        QPoint cursor;
        QPoint pos;
    };
    const Case cases[] = {
        { { 600, 900 }, { 537, 575 } }, // cursor - (63, 325)
        { { 30, 900 }, { 0, 575 } }, // off the left edge
        { { 600, 100 }, { 600 - 63, 0 } }, // off the top
        { { 1270, 1020 }, { 1075, 695 } }, // keeps the whole window on screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPanels::customiseWindowPos(c.cursor, window, screen), c.pos) << c.cursor.x();
    // A second screen to the right: the window stays on the one the cursor is on.
    EXPECT_EQ(StatusPanels::customiseWindowPos({ 1300, 500 }, window, QRect(1280, 0, 1024, 768)),
        QPoint(1280, 175));
}

TEST(StatusPanelsStore, RoundTripMissingValuesAndSaveOrder)
{
    TempHome home;
    SettingsStore store;
    // Nothing stored: the defaults.
    EXPECT_EQ(StatusPanels::LoadPanelSettings(store), Flags {});
    Flags changed;
    changed[StatusPanels::kPing] = true;
    changed[StatusPanels::kRates] = false;
    ASSERT_TRUE(StatusPanels::SavePanelSettings(store, changed));
    Registry::resetForTesting(); // read back from the file
    EXPECT_EQ(StatusPanels::LoadPanelSettings(store), changed);

    Registry::RegIniFile ini(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    EXPECT_EQ(ini.readSection(u"Panels"_s),
        (QStringList { u"main"_s, u"ip"_s, u"hostname"_s, u"ping"_s, u"lights"_s, u"rates"_s, u"progress"_s,
            u"server"_s }));
    EXPECT_EQ(ini.readString(u"Panels"_s, u"rates"_s, {}), u"0"_s);
    // A value that is missing or not a number reads as its default.
    ini.deleteKey(u"Panels"_s, u"ping"_s);
    ini.writeString(u"Panels"_s, u"rates"_s, u"yes"_s);
    const Flags read = StatusPanels::LoadPanelSettings(store);
    EXPECT_FALSE(read[StatusPanels::kPing]);
    EXPECT_TRUE(read[StatusPanels::kRates]);
}
