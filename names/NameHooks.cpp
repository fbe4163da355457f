/*
 * Holds the program-wide name objects: the name cache with its pending-lookup counter, the port
 * short-name cache, and the recognized names with their INI file. Each one is made on the first
 * call through a function-local static pointer and is never deleted. The free functions forward to
 * these objects, and cache.dat sits in the executable's folder. InstallNameHooks must run before
 * the core calls through Hooks: it makes the cache, loads its file, sets the pending callback and
 * points each Hooks entry at these routines.
 */
#include "names/NameHooks.h"

#include "core/ConnectionList.h"
#include "core/ConnectionTable.h"
#include "core/Hooks.h"
#include "core/Settings.h"
#include "core/ip_misc.h"
#include "framework/IniFile.h"
#include "framework/MessageBox.h"
#include "names/LookupCache.h"
#include "names/RecognizedNames.h"
#include "names/readport.h"
#include "platform/Paths.h"

using namespace Qt::StringLiterals;

std::atomic<int>& PendingLookupsCounter()
{
    // Neither the shared_ptr nor the counter it owns is ever deleted, so no static destructor
    // frees the counter at exit.
    static auto* counter = new std::shared_ptr<std::atomic<int>>(std::make_shared<std::atomic<int>>(0));
    return **counter;
}

static std::shared_ptr<std::atomic<int>> sharedCounter()
{
    // The cache shares the counter; it is never freed.
    static auto* counter = new std::shared_ptr<std::atomic<int>>(&PendingLookupsCounter(), [](auto*) {});
    // The no-op deleter means that dropping the last copy never deletes the counter. The cache and
    // PendingLookups therefore read and write the same atomic.
    return *counter;
}

int PendingLookups()
{
    return PendingLookupsCounter().load();
}

NameCache& DNSCache()
{
    // The lambda runs only on the first call. It hands the cache the shared counter, so the
    // cache's lookups move the value that PendingLookups reports.
    static NameCache* cache = [] {
        NameCache::Options options;
        options.pending = sharedCounter();
        return new NameCache(std::move(options));
    }();
    return *cache;
}

QString ResolveHostName(const QString& ip)
{
    return DNSCache().ResolveHostName(ip);
}

QString CacheValueOf(const QString& key)
{
    return DNSCache().CacheValueOf(key);
}

int CacheIndexOf(const QString& key)
{
    return DNSCache().CacheIndexOf(key);
}

QString HostToIPText(const QString& host)
{
    return IPToStr(HostToIP(host));
}

QString dnsCacheFile()
{
    return Paths::ExeDir() + u"cache.dat"_s;
}

static void reportFileError(const QString& what, const QString& error)
{
    MsgBox::show(what + u" "_s + dnsCacheFile() + u": "_s + error, u"Error"_s, MsgBox::kIconError);
}

void LoadDNSCache()
{
    QString error;
    // Loading ignores cachedns. A failed read is shown in an error box that names the file and
    // gives the reason.
    if (!DNSCache().load(dnsCacheFile(), &error))
        reportFileError(u"Could not read"_s, error);
}

void SaveDNSCacheIfEnabled()
{
    QString error;
    // The && stops early, so nothing is written while cachedns is off; only a failed write shows
    // the error box.
    if (Settings.cachedns && !DNSCache().save(dnsCacheFile(), &error))
        reportFileError(u"Could not write"_s, error);
}

void ReloadDNSCacheIfEnabled()
{
    // LoadDNSCache ignores the setting, so the check here is what keeps a disabled cache from
    // being reloaded.
    if (Settings.cachedns)
        LoadDNSCache();
}

void ClearDNSCache()
{
    DNSCache().ClearDNSCache(dnsCacheFile());
}

void EditDNSCache()
{
    DNSCache().EditDNSCache(dnsCacheFile(), Settings.cachedns);
}

void setPendingChangedCallback(std::function<void()> callback)
{
    DNSCache().setPendingChangedCallback(std::move(callback));
}

QString portDatabaseFile()
{
    return Paths::findShippedFile(u"portdb.ppd"_s);
}

PortShortNameCache& PortNameCache()
{
    static auto* cache = new PortShortNameCache(portDatabaseFile());
    return *cache;
}

QString GetPortShortName(const QString& portText)
{
    return PortNameCache().GetPortShortName(portText);
}

IniFile& FriendlyNamesIni()
{
    static auto* ini = new IniFile(Paths::ExeDir() + u"qrvfnames.ini"_s);
    return *ini;
}

FriendlyNames& RecognizedNames()
{
    static auto* names = new FriendlyNames(FriendlyNamesIni());
    return *names;
}

void ApplyFriendlyNames()
{
    RecognizedNames().ApplyFriendlyNames(ConnectionList);
}

void InstallNameHooks()
{
    // Makes the cache, with its counter, here on the calling thread, before the file is loaded and
    // the callback is set.
    DNSCache();
    LoadDNSCache();
    setPendingChangedCallback([] { UpdatePendingStatus(); });
    Hooks::ResolveHostName = [](const QString& ip) { return ResolveHostName(ip); };
    Hooks::CacheValueOf = [](const QString& ip) { return CacheValueOf(ip); };
    Hooks::PendingLookups = [] { return PendingLookups(); };
    // GetPortShortName takes the port as text, so 80 is passed as "80".
    Hooks::PortShortName = [](int port) { return GetPortShortName(QString::number(port)); };
    Hooks::ApplyRecognizedNames = [] { ApplyFriendlyNames(); };
}
