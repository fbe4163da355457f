// The program's name source for the core, over the program's own objects.
#include "names/NameService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "core/ConnectionList.h"
#include "core/Settings.h"
#include "framework/Problems.h"
#include "names/LookupCache.h"
#include "names/readport.h"
#include "names/RecognizedNames.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The program-wide objects live for the whole process, so one test covers them all.
TEST(NameService, UsesTheCacheTheRecognizedNamesAndThePortDatabase)
{
    TempHome home;
    SettingsValues settings; // what the name cache's saving follows
    writeFile(home.home() + u"cache.dat"_s, "192.0.2.1=one.example\r\n192.0.2.2=\r\n");
    writeFile(home.home() + u"qrvfnames.ini"_s,
        "[Lab]\r\nHostname=quorvelEmptyString\r\nIP=192.0.2.\r\npartial=1\r\n");
    ASSERT_TRUE(
        QFile::copy(TestBinaryDir() + QStringLiteral("/data/portdb.ppd"), home.home() + u"portdb.ppd"_s));

    LoadDNSCache();
    EXPECT_TRUE(DNSCacheLoaded());
    NameService service;
    EXPECT_EQ(service.resolveHostName(u"192.0.2.1"_s), u"one.example"_s);
    // Pending in the file (its lookup had not ended): not loaded, so it is looked up when next seen.
    EXPECT_EQ(DNSCache().CacheIndexOf(u"192.0.2.2"_s), -1);
    EXPECT_EQ(CacheValueOf(u"192.0.2.1"_s), u"one.example"_s);
    EXPECT_EQ(service.pendingLookups(), 0);
    EXPECT_EQ(service.portShortName(22), u"ssh"_s);
    EXPECT_EQ(service.portShortName(12345), u"netbus"_s);
    EXPECT_EQ(PortNameCache().dbPath(), home.home() + u"portdb.ppd"_s);

    TConnectionList connections; // the rows the recognized names are put on
    auto row = std::make_unique<TConnection>();
    row->RemoteIP = u"192.0.2.77"_s;
    row->Recognized = u"???"_s;
    TConnection* r = row.get();
    connections.Add(std::move(row));
    service.applyRecognizedNames(connections);
    EXPECT_EQ(r->Recognized, u"Lab"_s);
    connections.Clear();

    // Saved at shut-down only with cachedns on.
    settings.cachedns = false;
    SaveDNSCacheIfEnabled(settings);
    QFile saved(dnsCacheFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "192.0.2.1=one.example\r\n192.0.2.2=\r\n");
    saved.close();
    settings.cachedns = true;
    SaveDNSCacheIfEnabled(settings);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "192.0.2.1=one.example\r\n");
    EXPECT_EQ(HostToIPText(u"192.0.2.9"_s), u"192.0.2.9"_s);
    saved.close();

    QStringList problems;
    const Problems::Sink oldSink = Problems::setSink([&](const QString& text) { problems << text; });

    // An unreadable recognized-names file is reported once (not at every refresh); the names last
    // read stay in use. It is reported again only after it could be read in between.
    const QString names = home.home() + u"qrvfnames.ini"_s;
    auto unreadable = [&] {
        QFile::remove(names);
        ASSERT_TRUE(QDir().mkpath(names + u"/inside"_s));
    };
    unreadable();
    row = std::make_unique<TConnection>();
    row->RemoteIP = u"192.0.2.78"_s;
    row->Recognized = u"???"_s;
    r = row.get();
    connections.Add(std::move(row));
    service.applyRecognizedNames(connections);
    service.applyRecognizedNames(connections);
    ASSERT_EQ(problems.size(), 1);
    // What is wrong with the file, said once.
    EXPECT_EQ(problems[0],
        u"Recognized names: \""_s + names
            + u"\" was not read: it is a folder, not a file. The names last read are used, and new names "
              u"cannot be stored until it can be read."_s);
    EXPECT_EQ(r->Recognized, u"Lab"_s);
    QString error;
    EXPECT_FALSE(RecognizedNames().SaveFriendlyName(u"h"_s, u"192.0.2.5"_s, u"New"_s, false, &error));
    EXPECT_TRUE(QFileInfo(names + u"/inside"_s).isDir());
    ASSERT_TRUE(QDir(names).removeRecursively());
    writeFile(names, "[Lab]\r\nIP=192.0.2.\r\npartial=1\r\n");
    service.applyRecognizedNames(connections);
    EXPECT_EQ(problems.size(), 1);
    unreadable();
    service.applyRecognizedNames(connections);
    EXPECT_EQ(problems.size(), 2);
    connections.Clear();

    // A cache.dat that cannot be read is reported and never written over at shut-down.
    problems.clear();
    QFile::remove(dnsCacheFile());
    ASSERT_TRUE(QDir().mkpath(dnsCacheFile() + u"/inside"_s));
    LoadDNSCache();
    EXPECT_FALSE(DNSCacheLoaded());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0],
        u"\""_s + dnsCacheFile()
            + u"\" was not read: it is a folder, not a file. The name cache is not saved in this session; "
              u"the "
              u"file is left as it is."_s);
    settings.cachedns = true;
    bool lookupEnded = false;
    setPendingChangedCallback([&lookupEnded] { lookupEnded = true; });
    DNSCache().ResolveHostName(u"192.0.2.3"_s);
    SaveDNSCacheIfEnabled(settings);
    EXPECT_EQ(problems.size(), 1); // not even tried (a try would fail on the folder and say so)
    EXPECT_TRUE(QFileInfo(dnsCacheFile() + u"/inside"_s).isDir());
    // The lookup's end is taken on this thread before the test ends: an end still queued when the
    // application goes would be freed there, behind the lookup thread's back.
    QElapsedTimer waited;
    waited.start();
    while (!lookupEnded && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(lookupEnded);
    setPendingChangedCallback({});

    Problems::setSink(oldSink);
}

} // namespace
