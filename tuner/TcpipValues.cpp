/*
 * Reads the net.ipv4 knobs into a Snapshot, converts a snapshot into TuningValues, and plans and
 * applies the writes that bring the kernel to wanted values. The expected order is read, then plan
 * from that snapshot, then apply the plan. Plan compares meanings rather than texts, so a knob
 * whose on/off state or number is already right is left alone. Any refused value empties the
 * writes, and apply then writes nothing. Knob values stay 64-bit integers until they are clamped
 * into the 32-bit tuning fields.
 */
#include "tuner/TcpipValues.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Sysctl.h"

using namespace Qt::StringLiterals;

namespace TcpipValues {

namespace {

    // The kernel's own limit of tcp_reordering when tcp_max_reordering cannot be read.
    constexpr qint64 kDefaultMaxReordering = 300;

    // Saturates into qint32 instead of wrapping: a knob of 5000000000 gives 2147483647.
    qint32 clampInt(qint64 v)
    {
        return qint32(
            std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    }

    QByteArray number(qint64 v)
    {
        return QByteArray::number(v);
    }

    // Rebuilds the kernel's text of a value for oldText: tcp_rmem as three numbers separated by
    // spaces, the others as one number. Empty when the knob is absent.
    QByteArray textOf(const KnobValue& k, Knob knob)
    {
        if (!k.present)
            return {};
        if (knob == TcpRmem)
            return number(k.v[0]) + ' ' + number(k.v[1]) + ' ' + number(k.v[2]);
        return number(k.v[0]);
    }

    // A switch-like value: the state changes only when on/off changes; then 1 or 0 is written.
    void planSwitch(Plan& p, const Snapshot& now, Knob knob, TuningField field, bool wantOn, bool isOn)
    {
        // A missing knob is skipped, not refused, so the rest of the plan still goes ahead.
        if (!now[knob].present) {
            p.skipped << fieldName(field);
            return;
        }
        // Comparing on/off rather than the number keeps a current 2 when on is wanted.
        if (wantOn != isOn)
            p.writes.push_back({ field, knob, textOf(now[knob], knob), wantOn ? "1" : "0" });
    }

    void planRange(
        Plan& p, const Snapshot& now, Knob knob, TuningField field, qint64 want, qint64 lo, qint64 hi)
    {
        // The range is checked before presence, so an out-of-range value is refused even when this
        // kernel lacks the knob.
        if (want < lo || want > hi) {
            p.refused << u"%1: %2 is outside %3..%4"_s.arg(fieldName(field)).arg(want).arg(lo).arg(hi);
            return;
        }
        if (!now[knob].present) {
            p.skipped << fieldName(field);
            return;
        }
        if (now[knob].v[0] != want)
            p.writes.push_back({ field, knob, textOf(now[knob], knob), number(want) });
    }

    void checkBits(Plan& p, TuningField field, qint32 v, qint32 max)
    {
        // Only records a refusal. The actual writes for these fields come from planSwitch and the
        // PMTU branch.
        if (v < 0 || v > max)
            p.refused << u"%1: %2 is outside 0..%3"_s.arg(fieldName(field)).arg(v).arg(max);
    }

} // namespace

QString knobName(Knob knob)
{
    switch (knob) {
    case TcpRmem:
        return u"net.ipv4.tcp_rmem"_s;
    case TcpReordering:
        return u"net.ipv4.tcp_reordering"_s;
    case IpDefaultTtl:
        return u"net.ipv4.ip_default_ttl"_s;
    case TcpWindowScaling:
        return u"net.ipv4.tcp_window_scaling"_s;
    case TcpTimestamps:
        return u"net.ipv4.tcp_timestamps"_s;
    case TcpSack:
        return u"net.ipv4.tcp_sack"_s;
    case IpNoPmtuDisc:
        return u"net.ipv4.ip_no_pmtu_disc"_s;
    case TcpMtuProbing:
        return u"net.ipv4.tcp_mtu_probing"_s;
    case TcpMaxReordering:
        return u"net.ipv4.tcp_max_reordering"_s;
    case KnobCount:
        break;
    }
    return {};
}

bool parseIntegers(const QByteArray& text, int count, std::array<qint64, 3>& out)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    // One trailing newline is dropped; any other trailing character makes the final p == end test
    // fail.
    if (end > p && end[-1] == '\n')
        --end;
    for (int i = 0; i < count; ++i) {
        // Blanks are skipped only between numbers, so leading whitespace before the first number
        // is rejected.
        while (i > 0 && p < end && (*p == ' ' || *p == '\t'))
            ++p;
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return false;
        qint64 v = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // Stops before v * 10 + 9 could pass qint64's maximum, so a number that is too long
            // returns false instead of overflowing.
            if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
                return false;
            v = v * 10 + (*p - '0');
        }
        out[size_t(i)] = negative ? -v : v;
        // Numbers must be separated by at least one blank or tab: "4096 131072" parses as two
        // numbers, while "4096" alone fails when three are wanted.
        if (i + 1 < count && (p == end || (*p != ' ' && *p != '\t')))
            return false;
    }
    return p == end;
}

Snapshot read(const SysctlTree& tree, QStringList* trace)
{
    Snapshot s;
    for (int k = 0; k < KnobCount; ++k) {
        const Knob knob = Knob(k);
        const SysctlTree::Read r = tree.read(knobName(knob));
        KnobValue& value = s[knob];
        // A read error leaves the knob not present, and the loop goes on with the other knobs.
        if (r.error != 0) {
            if (trace)
                *trace << u"%1: %2"_s.arg(knobName(knob), QString::fromLocal8Bit(std::strerror(r.error)));
            continue;
        }
        value.present = parseIntegers(r.text, knob == TcpRmem ? 3 : 1, value.v);
        if (!value.present && trace)
            *trace << u"%1: not a number"_s.arg(knobName(knob));
    }
    return s;
}

void toTuning(const Snapshot& s, TuningValues& t)
{
    auto flag = [&](Knob k) { return s[k].present && s[k].v[0] != 0; };
    auto plain = [&](Knob k) { return s[k].present ? clampInt(s[k].v[0]) : 0; };
    // The window size is the default (middle) value of tcp_rmem: 131072 from "4096 131072
    // 6291456".
    t.TcpWindowSize = s[TcpRmem].present ? clampInt(s[TcpRmem].v[1]) : 0;
    t.TcpMaxDupAcks = plain(TcpReordering);
    t.DefaultTTL = plain(IpDefaultTtl);
    // Bit 0 is window scaling and bit 1 is timestamps, so both on gives 3. A timestamps value of 2
    // also counts as on.
    t.Tcp1323Opts = (flag(TcpWindowScaling) ? 1 : 0) | (flag(TcpTimestamps) ? 2 : 0);
    t.SackOpts = flag(TcpSack) ? 1 : 0;
    // ip_no_pmtu_disc: 1 and 2 switch discovery off; 0 and 3 (hardened) keep it on.
    if (s[IpNoPmtuDisc].present)
        t.EnablePMTUDiscovery = (s[IpNoPmtuDisc].v[0] == 1 || s[IpNoPmtuDisc].v[0] == 2) ? 0 : 1;
    else
        t.EnablePMTUDiscovery = 0;
    t.EnablePMTUBHDetect = flag(TcpMtuProbing) ? 1 : 0;
}

Plan plan(const Snapshot& now, const TuningValues& w)
{
    Plan p;
    // Check-box values: anything but their own states is refused, whatever its origin.
    checkBits(p, TuningField::Tcp1323Opts, w.Tcp1323Opts, 3);
    checkBits(p, TuningField::SackOpts, w.SackOpts, 1);
    checkBits(p, TuningField::EnablePMTUDiscovery, w.EnablePMTUDiscovery, 1);
    checkBits(p, TuningField::EnablePMTUBHDetect, w.EnablePMTUBHDetect, 1);

    // TcpWindowSize: the default of tcp_rmem; the maximum grows with it, the minimum bounds it.
    const KnobValue& rmem = now[TcpRmem];
    // A wanted size below tcp_rmem's minimum, or below 1, is refused. A new default is written
    // with the minimum kept and the maximum raised if needed: from "4096 131072 6291456", wanting
    // 8388608 writes "4096 8388608 8388608".
    if (!rmem.present) {
        p.skipped << fieldName(TuningField::TcpWindowSize);
    } else if (w.TcpWindowSize < rmem.v[0] || w.TcpWindowSize < 1) {
        p.refused << u"%1: %2 is below the minimum receive buffer %3"_s
                         .arg(fieldName(TuningField::TcpWindowSize))
                         .arg(w.TcpWindowSize)
                         .arg(std::max<qint64>(rmem.v[0], 1));
    } else if (w.TcpWindowSize != rmem.v[1]) {
        const qint64 max = std::max<qint64>(rmem.v[2], w.TcpWindowSize);
        p.writes.push_back({ TuningField::TcpWindowSize, TcpRmem, textOf(rmem, TcpRmem),
            number(rmem.v[0]) + ' ' + number(w.TcpWindowSize) + ' ' + number(max) });
    }

    // Falls back to 300 when tcp_max_reordering is unreadable.
    const qint64 maxReordering
        = now[TcpMaxReordering].present ? now[TcpMaxReordering].v[0] : kDefaultMaxReordering;
    planRange(p, now, TcpReordering, TuningField::TcpMaxDupAcks, w.TcpMaxDupAcks, 1, maxReordering);
    planRange(p, now, IpDefaultTtl, TuningField::DefaultTTL, w.DefaultTTL, 1, 255);

    auto isOn = [&](Knob k) { return now[k].present && now[k].v[0] != 0; };
    // Each bit of Tcp1323Opts plans its own knob, so this one field can add two writes or be
    // skipped twice.
    planSwitch(
        p, now, TcpWindowScaling, TuningField::Tcp1323Opts, (w.Tcp1323Opts & 1) != 0, isOn(TcpWindowScaling));
    planSwitch(
        p, now, TcpTimestamps, TuningField::Tcp1323Opts, (w.Tcp1323Opts & 2) != 0, isOn(TcpTimestamps));
    planSwitch(p, now, TcpSack, TuningField::SackOpts, w.SackOpts != 0, isOn(TcpSack));
    // Inverted: the switch is "no discovery". Discovery on keeps 0 or 3, off keeps 1 or 2.
    if (!now[IpNoPmtuDisc].present) {
        p.skipped << fieldName(TuningField::EnablePMTUDiscovery);
    } else {
        const qint64 cur = now[IpNoPmtuDisc].v[0];
        // Wanting discovery on writes 0, and off writes 1. A current 3 or 2 that already has the
        // wanted meaning stays.
        const bool discoveryOn = !(cur == 1 || cur == 2);
        const bool want = w.EnablePMTUDiscovery != 0;
        if (want != discoveryOn)
            p.writes.push_back({ TuningField::EnablePMTUDiscovery, IpNoPmtuDisc,
                textOf(now[IpNoPmtuDisc], IpNoPmtuDisc), want ? "0" : "1" });
    }
    planSwitch(p, now, TcpMtuProbing, TuningField::EnablePMTUBHDetect, w.EnablePMTUBHDetect != 0,
        isOn(TcpMtuProbing));

    // One refusal anywhere drops every planned write, so nothing is written when any value is
    // refused.
    if (!p.refused.isEmpty())
        p.writes.clear();
    return p;
}

std::vector<WriteResult> apply(const SysctlTree& tree, const Plan& plan)
{
    std::vector<WriteResult> results;
    // A plan with refusals writes nothing. Otherwise each write is attempted even after an earlier
    // one failed, and each errno is reported in plan order.
    if (!plan.refused.isEmpty())
        return results;
    for (const PlannedWrite& w : plan.writes)
        results.push_back({ w.field, w.knob, tree.write(knobName(w.knob), w.newText) });
    return results;
}

} // namespace TcpipValues
