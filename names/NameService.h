#pragma once

#include <atomic>
#include <functional>

#include <QString>

#include "core/NameSource.h"
#include "names/LookupCache.h"

class PortShortNameCache;
class IniFile;
class FriendlyNames;
class TConnectionList;
struct SettingsValues;

// The program-wide objects of name resolution and the routines the rest of the program calls.
// Every object is created on first use (on the GUI thread, during start-up) and never freed, so
// lookups still running at exit never touch freed state and exit never waits for them.

// The count of pending lookups: the name cache's lookups and the whois location threads.
std::atomic<int>& PendingLookupsCounter();
int PendingLookups();

NameCache& DNSCache();
QString ResolveHostName(const QString& ip);
QString CacheValueOf(const QString& key);
int CacheIndexOf(const QString& key);
// HostToIP then IPToStr: "255.255.255.255" when the name does not resolve. Blocks.
QString HostToIPText(const QString& host);
// ExeDir + "cache.dat".
QString dnsCacheFile();
// Start-up: loads "cache.dat" when it exists (whatever cachedns says). A file that cannot be read
// is reported (Problems::report) and is then never written over in this session.
void LoadDNSCache();
// True when the last LoadDNSCache read the file (or found none).
bool DNSCacheLoaded();
// Shut-down and before the Options dialog: saves when cachedns is on and the file was loaded.
// Reloads on Options OK. A failed write is reported (Problems::report).
void SaveDNSCacheIfEnabled(const SettingsValues& settings);
void ReloadDNSCacheIfEnabled(const SettingsValues& settings);
// "Clear DNS Cache" after the user agreed: empties the cache and writes the empty file. False (with
// error) when the file could not be written.
bool ClearDNSCache(QString* error = nullptr);
// "Edit DNS Cache": saves first when cachedns is on (and the file was loaded), then opens the file.
using CacheEditResult = NameCache::EditResult;
CacheEditResult EditDNSCache(const SettingsValues& settings, QString* error = nullptr);
// The pending-status routine of the connection table, run on the GUI thread each time a lookup
// ends (ConnectionTable::UpdatePendingStatus).
void setPendingChangedCallback(std::function<void()> callback);

// The short names of ports, through the cache in front of the shipped "portdb.ppd".
PortShortNameCache& PortNameCache();
QString GetPortShortName(const QString& portText);
// The port database file found among the shipped files (empty when none).
QString portDatabaseFile();

// The recognized names and their INI file ExeDir + "qrvfnames.ini".
IniFile& FriendlyNamesIni();
FriendlyNames& RecognizedNames();
// Applies the recognized names to a connection list.
void ApplyFriendlyNames(TConnectionList& list);

// Where a finished lookup is counted while the bulk lookup window is open (the window implements
// it; its opener registers it with the name service for as long as the window exists).
class BulkLookupCounter {
public:
    virtual ~BulkLookupCounter() = default;
    // One more lookup ended: true when the window counted it (it is visible), else false.
    virtual bool countLookupEnded() = 0;
};

// The program's name source for the monitor core: the name cache, the port database and the
// recognized names above. GUI thread only.
class NameService final : public NameSource {
public:
    QString resolveHostName(const QString& ip) override;
    int pendingLookups() const override;
    QString portShortName(int port) override;
    void applyRecognizedNames(TConnectionList& list) override;
    // The bulk lookup window's count while one is registered and counts, else false.
    bool countBulkLookupResolved() override { return m_bulk && m_bulk->countLookupEnded(); }
    // The open bulk lookup window (nullptr when it closes). Not owned.
    void setBulkLookupCounter(BulkLookupCounter* counter) { m_bulk = counter; }

private:
    BulkLookupCounter* m_bulk = nullptr;
};
