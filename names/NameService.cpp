#include "names/NameService.h"

#include "core/ConnectionList.h"
#include "core/Settings.h"
#include "core/ip_misc.h"
#include "framework/IniFile.h"
#include "framework/Problems.h"
#include "names/LookupCache.h"
#include "names/RecognizedNames.h"
#include "names/readport.h"
#include "platform/Paths.h"

using namespace Qt::StringLiterals;

std::atomic<int>& PendingLookupsCounter()
{
    static auto* counter = new std::shared_ptr<std::atomic<int>>(std::make_shared<std::atomic<int>>(0));
    return **counter;
}

static std::shared_ptr<std::atomic<int>> sharedCounter()
{
    // The cache shares the counter; it is never freed.
    static auto* counter = new std::shared_ptr<std::atomic<int>>(&PendingLookupsCounter(), [](auto*) {});
    return *counter;
}

int PendingLookups()
{
    return PendingLookupsCounter().load();
}

NameCache& DNSCache()
{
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

namespace {
// True once cache.dat was read (or found missing). A file that could not be read is never written
// over: the lookups of this session are not saved, and the user's file stays as it is.
bool g_cacheLoaded = false;
} // namespace

void LoadDNSCache()
{
    QString error;
    g_cacheLoaded = DNSCache().load(dnsCacheFile(), &error);
    if (!g_cacheLoaded) {
        // The reason names the file and says what is wrong with it, as a sentence of its own.
        Problems::report((error.isEmpty() ? u"Could not read "_s + dnsCacheFile() + u'.' : error)
            + u" The name cache is not saved in this session; the file is left as it is."_s);
    }
}

bool DNSCacheLoaded()
{
    return g_cacheLoaded;
}

void SaveDNSCacheIfEnabled(const SettingsValues& settings)
{
    QString error;
    if (settings.cachedns && g_cacheLoaded && !DNSCache().save(dnsCacheFile(), &error))
        Problems::report(u"Could not write "_s + dnsCacheFile() + u": "_s + error);
}

void ReloadDNSCacheIfEnabled(const SettingsValues& settings)
{
    if (settings.cachedns)
        LoadDNSCache();
}

bool ClearDNSCache(QString* error)
{
    return DNSCache().clearAndSave(dnsCacheFile(), error);
}

CacheEditResult EditDNSCache(const SettingsValues& settings, QString* error)
{
    return DNSCache().saveAndOpen(dnsCacheFile(), settings.cachedns && g_cacheLoaded, error);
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

void ApplyFriendlyNames(TConnectionList& list)
{
    FriendlyNames& names = RecognizedNames();
    names.ApplyFriendlyNames(list);
    // Told once each time the file becomes unreadable, not at every refresh.
    static bool reported = false;
    if (names.readFailed() && !reported) {
        // The reader's reason names the file and says what is wrong with it.
        Problems::report(u"Recognized names: "_s + FriendlyNamesIni().loadOutcome().reason
            + u" The names last read are used, and new names cannot be stored until it can be read."_s);
    }
    reported = names.readFailed();
}

QString NameService::resolveHostName(const QString& ip)
{
    return ResolveHostName(ip);
}

int NameService::pendingLookups() const
{
    return PendingLookups();
}

QString NameService::portShortName(int port)
{
    return GetPortShortName(QString::number(port));
}

void NameService::applyRecognizedNames(TConnectionList& list)
{
    ApplyFriendlyNames(list);
}
