// The whois server of a top-level domain from whoislist.dat (the shipped table, and a copy in the
// data folder first), and the system's DNS servers from the resolver configuration.
#include "names/DNSServer.h"
#include "names/DomainLocationLookupThreadUnit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "framework/IniFile.h"
#include "framework/Problems.h"
#include "names/WhoisText.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"

using namespace Qt::StringLiterals;

namespace {

const QString kShippedList = TestSourceDir() + u"/data/whoislist.dat"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(WhoisServers, ShippedTableNamesTheRegistries)
{
    EXPECT_EQ(GetWhoisServer(u"www.example.com"_s, kShippedList), u"whois.verisign-grs.com"_s);
    EXPECT_EQ(GetWhoisServer(u"example.net"_s, kShippedList), u"whois.verisign-grs.com"_s);
    EXPECT_EQ(GetWhoisServer(u"wikipedia.org"_s, kShippedList), u"whois.pir.org"_s);
    EXPECT_EQ(GetWhoisServer(u"heise.DE"_s, kShippedList), u"whois.denic.de"_s);
    EXPECT_EQ(GetWhoisServer(u"bbc.co.uk"_s, kShippedList), u"whois.nic.uk"_s);
    // Not listed: the default server.
    EXPECT_EQ(GetWhoisServer(u"example.zzz"_s, kShippedList), u"whois.iana.org"_s);
    EXPECT_EQ(GetWhoisServer(u"localhost"_s, kShippedList), u"whois.iana.org"_s);

    // Every entry is a well-formed server for a lower-case top-level domain.
    IniFile list(kShippedList);
    ASSERT_TRUE(list.loadOutcome().loaded());
    EXPECT_EQ(list.skippedLines(), 0);
    const QStringList keys = list.keys(u"WHOIS"_s);
    EXPECT_GT(keys.size(), 50);
    for (const QString& key : keys) {
        EXPECT_EQ(key, key.toLower());
        const QString server = list.readString(u"WHOIS"_s, key, QString());
        EXPECT_EQ(Whois::parseServer(server), (Whois::Endpoint { server, 43 })) << qPrintable(key);
    }
}

TEST(WhoisServers, MissingTableOrKeyGivesTheDefault)
{
    QTemporaryDir dir;
    EXPECT_EQ(GetWhoisServer(u"example.com"_s, dir.filePath(u"none.dat"_s)), u"whois.iana.org"_s);
    EXPECT_EQ(GetWhoisServer(u"example.com"_s, QString()), u"whois.iana.org"_s);
    const QString own = dir.filePath(u"own.dat"_s);
    writeFile(own, "[WHOIS]\ncom=whois.own.example\nnet=\n");
    EXPECT_EQ(GetWhoisServer(u"example.com"_s, own), u"whois.own.example"_s);
    EXPECT_EQ(GetWhoisServer(u"example.net"_s, own), u"whois.iana.org"_s);
}

// A list that is there but cannot be read (a FIFO, a folder, a device, a file too large): the
// default server, and the user is told which file could not be read and why; nothing blocks.
TEST(WhoisServers, AnUnreadableTableIsReportedWithItsReason)
{
    QStringList problems;
    const Problems::Sink old = Problems::setSink([&](const QString& text) { problems.append(text); });
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString list = HostileFiles::make(dir.filePath(u"whoislist.dat"_s), c.kind);
        ASSERT_FALSE(list.isEmpty());
        problems.clear();
        EXPECT_EQ(GetWhoisServer(u"example.com"_s, list), u"whois.iana.org"_s);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].startsWith(u"Could not read "_s + list + u": "_s))
            << problems[0].toStdString();
        EXPECT_GT(problems[0].size(), (u"Could not read "_s + list + u": "_s).size() + 3)
            << "with the reason";
    }
    // A readable list, or none at all, is no problem.
    problems.clear();
    QTemporaryDir dir;
    GetWhoisServer(u"example.com"_s, dir.filePath(u"none.dat"_s));
    GetWhoisServer(u"example.com"_s, kShippedList);
    EXPECT_TRUE(problems.isEmpty());
    Problems::setSink(old);
}

// The data folder's copy is read before the installed table.
TEST(WhoisServers, DataFolderCopyComesFirst)
{
    TempHome home;
    writeFile(home.home() + u"whoislist.dat"_s, "[WHOIS]\ncom=whois.mine.example\n");
    EXPECT_EQ(whoisListFile(), home.home() + u"whoislist.dat"_s);
    EXPECT_EQ(GetWhoisServer(u"example.com"_s), u"whois.mine.example"_s);
}

TEST(DNSServers, FromTheResolverConfiguration)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(u"resolv.conf"_s);
    writeFile(conf,
        "# written by a tool\n"
        "search example.test\n"
        "; nameserver 192.0.2.99\n"
        "nameserver 2001:db8::53\n"
        "nameserver   192.0.2.1  # the first\n"
        "options timeout:1\n"
        "nameserver 192.0.2.2\n"
        "nameserver not-an-address\n"
        "nameserver 192.0.2.3");
    EXPECT_EQ(GetDNSServer(0, conf), u"192.0.2.1"_s);
    EXPECT_EQ(GetDNSServer(1, conf), u"192.0.2.2"_s);
    EXPECT_EQ(GetDNSServer(2, conf), u"192.0.2.3"_s);
    EXPECT_EQ(GetDNSServer(3, conf), u"127.0.0.1"_s);
    EXPECT_EQ(GetDNSServer(-1, conf), u"127.0.0.1"_s);
    EXPECT_EQ(GetDNSServer(0, dir.filePath(u"missing"_s)), u"127.0.0.1"_s);
    writeFile(conf, "search example.test\n");
    EXPECT_EQ(GetDNSServer(0, conf), u"127.0.0.1"_s);
    // The system's own file: whatever it names is an address.
    EXPECT_FALSE(GetDNSServer(0).isEmpty());
}

} // namespace
