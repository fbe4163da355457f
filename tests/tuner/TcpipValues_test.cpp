// The mapping of the tuning values onto the net.ipv4 sysctls, read and written, against a
// fixture /proc/sys tree.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Sysctl.h"
#include "tests/tuner/SysctlFixture.h"
#include "tuner/TcpipValues.h"

using namespace TcpipValues;

TEST(TcpipParse, Integers)
{
    struct Case {
        const char* text;
        int count;
        bool ok;
        qint64 a, b, c;
    };
    // count is how many numbers the text must hold exactly. Two numbers for three fails, as does
    // four for three; trailing letters, an empty text and a value beyond qint64 also fail.
    const Case cases[] = {
        { "4096\t131072\t6291456\n", 3, true, 4096, 131072, 6291456 },
        { "4096 87380 33554432", 3, true, 4096, 87380, 33554432 },
        { "64\n", 1, true, 64, 0, 0 },
        { "-1\n", 1, true, -1, 0, 0 },
        { "", 1, false, 0, 0, 0 },
        { "abc\n", 1, false, 0, 0, 0 },
        { "4096 131072\n", 3, false, 0, 0, 0 },
        { "1 2 3 4\n", 3, false, 0, 0, 0 },
        { "64x\n", 1, false, 0, 0, 0 },
        { "99999999999999999999999\n", 1, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // out starts zeroed, and the single-number cases expect out[1] and out[2] to still be 0
        // after parsing.
        std::array<qint64, 3> out {};
        EXPECT_EQ(parseIntegers(QByteArray(c.text), c.count, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out[0], c.a) << c.text;
            EXPECT_EQ(out[1], c.b) << c.text;
            EXPECT_EQ(out[2], c.c) << c.text;
        }
    }
}

TEST(TcpipRead, MapsEachValue)
{
    struct Case {
        Knob knob;
        const char* text;
        TuningField field;
        qint32 expected;
    };
    // Tcp1323Opts combines two sysctls, scaling as 1 and timestamps as 2. Scaling 0 with
    // timestamps on gives 2, timestamps 0 gives 1, and timestamps 2 still counts as on, giving 3.
    const Case cases[] = {
        { TcpRmem, "4096 224360 33554432\n", TuningField::TcpWindowSize, 224360 },
        { TcpReordering, "5\n", TuningField::TcpMaxDupAcks, 5 },
        { IpDefaultTtl, "128\n", TuningField::DefaultTTL, 128 },
        { TcpWindowScaling, "0\n", TuningField::Tcp1323Opts, 2 }, // timestamps still on
        { TcpTimestamps, "0\n", TuningField::Tcp1323Opts, 1 },
        { TcpTimestamps, "2\n", TuningField::Tcp1323Opts, 3 }, // 2: on without random offsets
        { TcpSack, "0\n", TuningField::SackOpts, 0 },
        { TcpSack, "1\n", TuningField::SackOpts, 1 },
        // Inverted: 0 and 3 (hardened) keep discovery on, 1 and 2 switch it off.
        { IpNoPmtuDisc, "0\n", TuningField::EnablePMTUDiscovery, 1 },
        { IpNoPmtuDisc, "1\n", TuningField::EnablePMTUDiscovery, 0 },
        { IpNoPmtuDisc, "2\n", TuningField::EnablePMTUDiscovery, 0 },
        { IpNoPmtuDisc, "3\n", TuningField::EnablePMTUDiscovery, 1 },
        { TcpMtuProbing, "1\n", TuningField::EnablePMTUBHDetect, 1 },
        { TcpMtuProbing, "2\n", TuningField::EnablePMTUBHDetect, 1 },
    };
    for (const Case& c : cases) {
        SysctlFixture fx;
        fx.set(c.knob, c.text);
        TuningValues v;
        // A marker MTU checks that toTuning leaves that field alone.
        v.MTU = 1234;
        // Each case uses a new fixture, so it sees only its own change on top of the defaults.
        toTuning(read(SysctlTree(fx.root())), v);
        EXPECT_EQ(fieldValue(v, c.field), c.expected) << knobName(c.knob).toStdString() << " = " << c.text;
        EXPECT_EQ(v.MTU, 1234); // not a sysctl
    }
}

TEST(TcpipRead, MissingOrMalformedValueShowsZero)
{
    SysctlFixture fx;
    fx.remove(IpDefaultTtl);
    fx.set(TcpRmem, "garbage\n");
    QStringList trace;
    // A removed file and an unparsable one both read as 0, while untouched values such as
    // reordering keep their fixture reading; the trace names each failed sysctl by its full dotted
    // name.
    const Snapshot s = read(SysctlTree(fx.root()), &trace);
    TuningValues v;
    toTuning(s, v);
    EXPECT_EQ(v.DefaultTTL, 0);
    EXPECT_EQ(v.TcpWindowSize, 0);
    EXPECT_EQ(v.TcpMaxDupAcks, 3);
    EXPECT_TRUE(trace.join(u'\n').contains(QStringLiteral("net.ipv4.ip_default_ttl")));
    EXPECT_TRUE(trace.join(u'\n').contains(QStringLiteral("net.ipv4.tcp_rmem")));
}

namespace {
TuningValues fixtureDefaults()
{
    // These are the values the fixture's files read as (window 131072, reordering 3, TTL 64, both
    // RFC 1323 options on, SACK on, discovery on, probing off) plus an MTU of 1500. Each case
    // therefore differs from the tree only in what it changes.
    return { 131072, 3, 64, 1500, 3, 1, 1, 0 };
}
} // namespace

TEST(TcpipWrite, WritesOnlyChangedValuesWithExactTexts)
{
    struct Case {
        const char* name;
        void (*setup)(const SysctlFixture&);
        void (*change)(TuningValues&);
        Knob knob;
        const char* before;
        const char* after; // the file after Apply; nullptr: nothing is written at all
    };
    // Written texts use single spaces and no newline. A window above rmem's max of 6291456 also
    // raises the max, giving "4096 8000000 8000000"; a window within the max changes only the
    // middle number.
    const Case cases[] = {
        { "window within max", nullptr, [](TuningValues& v) { v.TcpWindowSize = 224360; }, TcpRmem,
            "4096\t131072\t6291456\n", "4096 224360 6291456" },
        { "window raises max", nullptr, [](TuningValues& v) { v.TcpWindowSize = 8000000; }, TcpRmem,
            "4096\t131072\t6291456\n", "4096 8000000 8000000" },
        { "ttl", nullptr, [](TuningValues& v) { v.DefaultTTL = 128; }, IpDefaultTtl, "64\n", "128" },
        { "dup acks", nullptr, [](TuningValues& v) { v.TcpMaxDupAcks = 5; }, TcpReordering, "3\n", "5" },
        { "window scaling off", nullptr, [](TuningValues& v) { v.Tcp1323Opts = 2; }, TcpWindowScaling, "1\n",
            "0" },
        { "timestamps off", nullptr, [](TuningValues& v) { v.Tcp1323Opts = 1; }, TcpTimestamps, "1\n", "0" },
        { "timestamps 2 kept while on", [](const SysctlFixture& f) { f.set(TcpTimestamps, "2\n"); },
            [](TuningValues&) {}, TcpTimestamps, "2\n", nullptr },
        { "sack off", nullptr, [](TuningValues& v) { v.SackOpts = 0; }, TcpSack, "1\n", "0" },
        { "discovery off", nullptr, [](TuningValues& v) { v.EnablePMTUDiscovery = 0; }, IpNoPmtuDisc, "0\n",
            "1" },
        { "hardened discovery kept", [](const SysctlFixture& f) { f.set(IpNoPmtuDisc, "3\n"); },
            [](TuningValues&) {}, IpNoPmtuDisc, "3\n", nullptr },
        { "hardened discovery off", [](const SysctlFixture& f) { f.set(IpNoPmtuDisc, "3\n"); },
            [](TuningValues& v) { v.EnablePMTUDiscovery = 0; }, IpNoPmtuDisc, "3\n", "1" },
        { "discovery off 2 kept", [](const SysctlFixture& f) { f.set(IpNoPmtuDisc, "2\n"); },
            [](TuningValues& v) { v.EnablePMTUDiscovery = 0; }, IpNoPmtuDisc, "2\n", nullptr },
        { "discovery back on", [](const SysctlFixture& f) { f.set(IpNoPmtuDisc, "2\n"); },
            [](TuningValues&) {}, IpNoPmtuDisc, "2\n", "0" },
        { "black hole on", nullptr, [](TuningValues& v) { v.EnablePMTUBHDetect = 1; }, TcpMtuProbing, "0\n",
            "1" },
        { "probing 2 kept while on", [](const SysctlFixture& f) { f.set(TcpMtuProbing, "2\n"); },
            [](TuningValues& v) { v.EnablePMTUBHDetect = 1; }, TcpMtuProbing, "2\n", nullptr },
        { "probing off", [](const SysctlFixture& f) { f.set(TcpMtuProbing, "2\n"); }, [](TuningValues&) {},
            TcpMtuProbing, "2\n", "0" },
    };
    for (const Case& c : cases) {
        SysctlFixture fx;
        if (c.setup)
            c.setup(fx);
        const SysctlTree tree(fx.root());
        TuningValues want = fixtureDefaults();
        c.change(want);
        // The plan compares on/off states, not texts. Kernel values that mean "on" (timestamps 2,
        // probing 2, hardened discovery 3) and no_pmtu_disc 2 for "off" are kept while the wanted
        // state matches; a change of state writes the plain value, such as 0 for discovery back
        // on.
        const Plan p = plan(read(tree), want);
        EXPECT_TRUE(p.refused.isEmpty()) << c.name;
        const auto results = apply(tree, p);
        // When nothing is written, the file keeps its original text byte for byte, newline
        // included.
        if (!c.after) {
            EXPECT_TRUE(results.empty()) << c.name;
            EXPECT_EQ(fx.get(c.knob), QByteArray(c.before)) << c.name;
            continue;
        }
        // A single changed field touches only its own sysctl.
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].knob, c.knob) << c.name;
        EXPECT_EQ(results[0].error, 0) << c.name;
        EXPECT_EQ(fx.get(c.knob), QByteArray(c.after)) << c.name;
        // Applying the same values again writes nothing: the write rule is idempotent.
        EXPECT_TRUE(plan(read(tree), want).writes.empty()) << c.name;
    }
}

TEST(TcpipWrite, OutOfRangeValuesAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        void (*change)(TuningValues&);
        const char* field;
    };
    // Each case breaks one field's range: TTL 0 or 256, a window below 4096, reordering 0 or 301
    // (one above the fixture's tcp_max_reordering of 300), Tcp1323Opts 4, SACK 2, or a negative
    // flag.
    const Case cases[] = {
        { "ttl 0", [](TuningValues& v) { v.DefaultTTL = 0; }, "DefaultTTL" },
        { "ttl 256", [](TuningValues& v) { v.DefaultTTL = 256; }, "DefaultTTL" },
        { "window below min", [](TuningValues& v) { v.TcpWindowSize = 4095; }, "TcpWindowSize" },
        { "never-saved slot window 1", [](TuningValues& v) { v.TcpWindowSize = 1; }, "TcpWindowSize" },
        { "reordering 0", [](TuningValues& v) { v.TcpMaxDupAcks = 0; }, "TcpMaxDupAcks" },
        { "reordering above max", [](TuningValues& v) { v.TcpMaxDupAcks = 301; }, "TcpMaxDupAcks" },
        { "rfc1323 4", [](TuningValues& v) { v.Tcp1323Opts = 4; }, "Tcp1323Opts" },
        { "sack 2", [](TuningValues& v) { v.SackOpts = 2; }, "SackOpts" },
        { "negative", [](TuningValues& v) { v.EnablePMTUBHDetect = -1; }, "EnablePMTUBHDetect" },
    };
    for (const Case& c : cases) {
        SysctlFixture fx;
        const SysctlTree tree(fx.root());
        TuningValues want = fixtureDefaults();
        want.DefaultTTL = 100; // a valid change that must not be written either
        c.change(want);
        const Plan p = plan(read(tree), want);
        // One bad field refuses the whole plan, and the refusal names the field by its
        // TuningValues name.
        ASSERT_FALSE(p.refused.isEmpty()) << c.name;
        EXPECT_TRUE(p.refused.join(u'\n').contains(QString::fromLatin1(c.field))) << c.name;
        EXPECT_TRUE(p.writes.empty()) << c.name;
        EXPECT_TRUE(apply(tree, p).empty()) << c.name;
        // The TTL file still holds the fixture's 64.
        EXPECT_EQ(fx.get(IpDefaultTtl), QByteArray("64\n")) << c.name;
    }
}

TEST(TcpipWrite, MissingValueIsSkippedNotCreated)
{
    SysctlFixture fx;
    fx.remove(TcpSack);
    const SysctlTree tree(fx.root());
    TuningValues want = fixtureDefaults();
    want.SackOpts = 0;
    want.DefaultTTL = 65;
    const Plan p = plan(read(tree), want);
    // A sysctl absent from the tree is listed by field name as skipped. The TTL change is still
    // written, and the missing file is not created.
    EXPECT_TRUE(p.skipped.contains(QStringLiteral("SackOpts")));
    const auto results = apply(tree, p);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].knob, IpDefaultTtl);
    EXPECT_EQ(fx.get(TcpSack), QByteArray("<missing>"));
}

TEST(TcpipWrite, EveryRefusedWriteIsReportedAndTheOthersStillWritten)
{
    SysctlFixture fx;
    const SysctlTree tree(fx.root());
    const Snapshot before = read(tree);
    // The two values are made unwritable only after the read, so the plan still sees them as
    // present and plans their writes.
    fx.makeUnwritable(IpDefaultTtl);
    fx.makeUnwritable(TcpSack);
    TuningValues want = fixtureDefaults();
    want.DefaultTTL = 100;
    want.SackOpts = 0;
    want.TcpMaxDupAcks = 4;
    // apply goes on past failed writes and returns one result for each planned write.
    const auto results = apply(tree, plan(before, want));
    ASSERT_EQ(results.size(), 3u);
    int failed = 0;
    for (const WriteResult& r : results) {
        if (r.knob == IpDefaultTtl || r.knob == TcpSack) {
            EXPECT_EQ(r.error, EISDIR) << knobName(r.knob).toStdString();
            ++failed;
        } else {
            EXPECT_EQ(r.error, 0);
        }
    }
    EXPECT_EQ(failed, 2);
    // The written text has no newline, unlike the fixture's "3\n".
    EXPECT_EQ(fx.get(TcpReordering), QByteArray("4"));
}

TEST(SysctlTree, RefusesUnsafeNames)
{
    SysctlFixture fx;
    const SysctlTree tree(fx.root());
    // Empty parts, a slash inside a part and ".." are refused, with EINVAL from read and write and
    // an empty path from pathOfParts; a well-formed but missing name gives ENOENT.
    EXPECT_EQ(tree.read(QStringLiteral("net..ipv4")).error, EINVAL);
    EXPECT_EQ(tree.write(QStringLiteral("net.ipv4./etc"), "1"), EINVAL);
    EXPECT_TRUE(tree.pathOfParts({ QStringLiteral("net"), QStringLiteral("..") }).isEmpty());
    EXPECT_EQ(tree.read(QStringLiteral("net.ipv4.nonexistent")).error, ENOENT);
}
