#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "names/LookupThread.h"

class CancelFlag;

// The NetBIOS node status of a machine, as "nbtstat -A" gives it, and the facts the program keeps
// about its own machine: the workgroup and the MAC address.
//
// IMPLEMENTATION NOTES
// - The query is our own (NodeStatus): one UDP datagram to port 137, sent again after each silent
//   try. Nothing is run and nothing is written to disk, so no text reaches a command line and two
//   queries at once never share a file.
// - A target that is not a unicast IPv4 address (a name that does not resolve, the broadcast
//   address, anything that is not an address) is never asked: nbtstat's "Host not found." text.

// How the node-status query is made (tests ask a responder on a port of their own).
struct NbtstatOptions {
    quint16 port = 137;
    int tries = 3;
    int tryTimeoutMs = 1500;
    // A host name is resolved within this time.
    int resolveTimeoutMs = 8000;
};

// The node-status text of an address or host name (lines ended by CR LF): the name table with the
// MAC address, "    Host not found." when nobody answers, or "Operation timed out." when the
// query could not be made. Blocks for up to tries x tryTimeoutMs (plus the name's resolution);
// every wait ends at once when cancel (may be null) is raised. Worker threads only.
QString RunNbtstat(
    const QString& target, const NbtstatOptions& options = {}, const CancelFlag* cancel = nullptr);

// The workgroup in a node-status text: "UNKNOWN" for no text, "???" when no name is a registered
// group, else the text of that line from its fifth character up to the marker
// "GROUP       R" (the name with its suffix, as the text shows them).
QString GetWorkgroup(const QString& netBIOSText);
// The MAC address in a node-status text: "UNKNOWN" for no text, "???" when it names none (or an
// empty one), else the text after "MAC Address = " up to the end of its line.
QString GetMACAddress(const QString& netBIOSText);

// What the program keeps from the NetBIOS lookup of its own address.
struct NetBIOSFacts {
    QString NetBIOSText; // the whole node-status text
    QString Workgroup;
    QString MACAddress;
    bool operator==(const NetBIOSFacts&) const = default;
};

// The facts of the local machine from the node-status text of its address `ip`: when the text
// names no MAC address (nobody answered, the usual case on Linux, where only Samba's nmbd answers)
// or only zeros (nmbd sends no hardware address), the MAC address is that of the interface that
// holds `ip`.
NetBIOSFacts LocalNetBIOSFacts(const QString& ip, const QString& netBIOSText);

// The NetBIOS lookup of the local address, run once shortly after start-up: the node-status query
// on a thread of its own, then finished() on the GUI thread, after which the object frees itself.
// Destroying it earlier ends the query at once (finished() then never comes).
class TNBLookup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNBLookup)

public:
    // Starts the lookup of ip. Create on the GUI thread.
    explicit TNBLookup(const QString& ip, const NbtstatOptions& options = {}, QObject* parent = nullptr);
    ~TNBLookup() override;

    const QString& IP() const { return m_ip; }

signals:
    void finished(const NetBIOSFacts& facts);

private:
    const QString m_ip;
    // A weak reference made on the GUI thread before the thread starts, so the one the thread takes
    // to hand its result over (GuiThread::post) finds it made.
    const QPointer<QObject> m_self;
    // Last: it ends the thread before anything else of the object goes.
    LookupThread m_thread;
};

// The NetBIOS facts of the local machine: empty until the start-up lookup ends; nothing repeats
// it. GUI thread only.
class LocalNetBIOS final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalNetBIOS)

public:
    explicit LocalNetBIOS(const NbtstatOptions& options = {}, QObject* parent = nullptr);
    ~LocalNetBIOS() override;

    // Starts the lookup of the local address ip; false (and nothing started) when one was started
    // before. started() comes at once, finished() when the facts are in.
    bool start(const QString& ip);
    bool running() const { return m_lookup != nullptr; }
    const NetBIOSFacts& facts() const { return m_facts; }

signals:
    void started();
    void finished();

private:
    const NbtstatOptions m_options;
    bool m_started = false;
    TNBLookup* m_lookup = nullptr;
    NetBIOSFacts m_facts;
};
