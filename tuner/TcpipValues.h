#pragma once

#include <array>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tuner/TuningValues.h"

class SysctlTree;

// The kernel values behind the tuning values: each tuning value maps onto its nearest
// net.ipv4 sysctl of the current network namespace.
//
//   TcpWindowSize        net.ipv4.tcp_rmem (min default max): the default receive buffer, from
//                        which Linux derives the advertised window (the nearest knob, not the same)
//   TcpMaxDupAcks        net.ipv4.tcp_reordering (1 .. net.ipv4.tcp_max_reordering)
//   DefaultTTL           net.ipv4.ip_default_ttl (1 .. 255)
//   Tcp1323Opts bit 0    net.ipv4.tcp_window_scaling
//   Tcp1323Opts bit 1    net.ipv4.tcp_timestamps (0, 1, or 2 = without random offsets)
//   SackOpts             net.ipv4.tcp_sack
//   EnablePMTUDiscovery  net.ipv4.ip_no_pmtu_disc, inverted (0 and 3 = discovery on, 1 and 2 = off)
//   EnablePMTUBHDetect   net.ipv4.tcp_mtu_probing (0 off, 1 on black hole, 2 always)
namespace TcpipValues {

enum Knob {
    TcpRmem,
    TcpReordering,
    IpDefaultTtl,
    TcpWindowScaling,
    TcpTimestamps,
    TcpSack,
    IpNoPmtuDisc,
    TcpMtuProbing,
    TcpMaxReordering, // read for the range of TcpMaxDupAcks only
    KnobCount
};

// "net.ipv4.tcp_rmem" etc.
QString knobName(Knob knob);

struct KnobValue {
    bool present = false; // the file exists and holds the expected count of integers
    std::array<qint64, 3> v {}; // tcp_rmem: min, default, max; the others: v[0]
};

struct Snapshot {
    std::array<KnobValue, KnobCount> knobs {};
    const KnobValue& operator[](Knob k) const { return knobs[size_t(k)]; }
    KnobValue& operator[](Knob k) { return knobs[size_t(k)]; }
};

// Parses a sysctl text of `count` integers separated by blanks or tabs, ending in an optional
// newline. false for anything else.
bool parseIntegers(const QByteArray& text, int count, std::array<qint64, 3>& out);

// Reads every knob; a missing or unreadable one is not present (and traced).
Snapshot read(const SysctlTree& tree, QStringList* trace = nullptr);
// Fills the seven system tuning values from a snapshot (MTU stays); a missing knob gives 0.
void toTuning(const Snapshot& snapshot, TuningValues& values);

struct PlannedWrite {
    TuningField field;
    Knob knob;
    QByteArray oldText;
    QByteArray newText;
};

struct Plan {
    std::vector<PlannedWrite> writes; // only knobs whose meaning changes
    QStringList refused; // values out of range, each naming its field: nothing may be written then
    QStringList skipped; // values whose knob this kernel does not have
};

// Works out the writes that bring the kernel to `wanted` from `now`. A value whose meaning is
// unchanged is not written, so the kernel's own non-binary settings (timestamps 2, mtu probing 2,
// no_pmtu_disc 2 or 3) survive.
Plan plan(const Snapshot& now, const TuningValues& wanted);

struct WriteResult {
    TuningField field;
    Knob knob;
    int error = 0; // 0 or the errno
};

// Writes every planned value (it does not stop at the first refusal) and reports each one.
std::vector<WriteResult> apply(const SysctlTree& tree, const Plan& plan);

} // namespace TcpipValues
