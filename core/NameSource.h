#pragma once

#include <QString>

class TConnectionList;

// What the monitor core asks of name resolution (names/ provides it: the name cache, the port
// database and the recognized names). The core never waits on it: every call answers from memory.
class NameSource {
public:
    virtual ~NameSource() = default;
    // The name to show for an address text (the address itself until a lookup has ended).
    virtual QString resolveHostName(const QString& ip) = 0;
    // The number of lookups still pending.
    virtual int pendingLookups() const = 0;
    // The short service name of a port, empty when unknown.
    virtual QString portShortName(int port) = 0;
    // Applies the recognized names to the connection list (after each refresh).
    virtual void applyRecognizedNames(TConnectionList& list) = 0;
    // The bulk lookup window, while it is open and visible, counts one more resolved address and
    // answers true; otherwise false, and the status bar shows the pending lookups instead.
    virtual bool countBulkLookupResolved() = 0;
};

// A name source that knows no names: an address stands for itself, no lookup is ever pending.
// What runs the core without name resolution (tools, benchmarks, tests of the table alone) uses it.
class AddressesOnly final : public NameSource {
public:
    QString resolveHostName(const QString& ip) override { return ip; }
    int pendingLookups() const override { return 0; }
    QString portShortName(int) override { return {}; }
    void applyRecognizedNames(TConnectionList&) override { }
    bool countBulkLookupResolved() override { return false; }
};
