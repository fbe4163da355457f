/*
 * Tests the name cache: a list of key=value lines that maps addresses to names, filled by lookups
 * through a resolver on a bounded number of worker threads, and read and written as a text file.
 * The tests also cover the helpers that clean and decode host names. The fixture builds each cache
 * over a FakeResolver that can hold lookups, set answers, throw and count calls; `posted` counts
 * pending-change callbacks. ResolveHostName returns the address itself until its lookup ends, so
 * tests pump events until nothing is pending before reading results. Files go through load and
 * save with CR LF lines, a byte limit, and refusal of hostile file kinds.
 */
#include "names/LookupCache.h"
#include "platform/Resolver.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "framework/Launcher.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // "<missing>" stands in for an unreadable file, so it can never equal an expected file, even
    // an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure this ASSERT ends only the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class NameCacheTest : public ::testing::Test {
protected:
    // The cache is built from options(), which reads `fake`. That works only because `fake` is
    // declared, and so constructed, before `cache`.
    NameCacheTest()
        : cache(options())
    {
        // Set in the body, after all members exist. It counts every pending-change notice, and
        // tests use the count to see how many posts arrived.
        cache.setPendingChangedCallback([this] { ++posted; });
    }
    NameCache::Options options()
    {
        NameCache::Options o;
        o.resolver = fake.resolver();
        o.maxWorkers = 4;
        return o;
    }
    // Held lookups are released before the members are destroyed. Otherwise the cache's destructor
    // would wait on a lookup that never ends.
    ~NameCacheTest() override { fake.releaseAll(); }
    bool settle()
    {
        return pumpUntil([this] { return cache.pendingLookups() == 0; });
    }
    // home() is joined without a separator, so it is expected to end with one.
    QString file() const { return home.home() + u"cache.dat"_s; }

    TempHome home;
    FakeResolver fake;
    NameCache cache;
    int posted = 0;
};

TEST_F(NameCacheTest, EmptyAndZeroAddressAddNoLine)
{
    EXPECT_EQ(cache.ResolveHostName(QString()), QString());
    EXPECT_EQ(cache.ResolveHostName(u"0.0.0.0"_s), u"0.0.0.0"_s);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.pendingLookups(), 0);
}

TEST_F(NameCacheTest, TextsThatCannotBeKeysAddNoLine)
{
    // Texts holding "=", a line break or a control character could corrupt the key=value file.
    // Each is asked twice, and neither call may add a line or start a lookup.
    for (const QString& text : { u"a=b"_s, u"10.0.0.1\r\n10.0.0.2="_s, u"bad\x01"_s }) {
        EXPECT_EQ(cache.ResolveHostName(text), text);
        EXPECT_EQ(cache.ResolveHostName(text), text);
    }
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.pendingLookups(), 0);
}

TEST_F(NameCacheTest, NewAddressIsPendingThenResolvedWithOnePost)
{
    fake.hold();
    fake.setAnswer(u"10.0.0.1"_s, u"host.example"_s);
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.1"_s), u"10.0.0.1"_s);
    // A pending lookup shows as its key followed by "=" with an empty value.
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.1="_s });
    EXPECT_EQ(cache.pendingLookups(), 1);
    ASSERT_TRUE(fake.waitForRunning(1));
    // Asked again while pending: the address itself, and no second lookup.
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.1"_s), u"10.0.0.1"_s);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.pendingLookups(), 1);
    fake.releaseAll();
    ASSERT_TRUE(settle());
    // The post may arrive after the pending count reaches 0, so the test waits for it separately.
    pumpUntil([this] { return posted > 0; });
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.1"_s), u"host.example"_s);
    EXPECT_EQ(cache.CacheValueOf(u"10.0.0.1"_s), u"host.example"_s);
    EXPECT_EQ(fake.calls(u"10.0.0.1"_s), 1);
    // One more pass of the event queue proves that no second post arrives for the same lookup.
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
}

// A lookup that finds no name (the resolver gives nothing, or the text it was asked) leaves no
// line: the address shows as itself, is not asked again, and neither counts nor reaches the file.
TEST_F(NameCacheTest, FailedLookupLeavesNoLineAndIsNotRetried)
{
    fake.setAnswer(u"not-a-host"_s, QString());
    fake.setAnswer(u"10.0.0.1"_s, u"host.example"_s);
    for (const QString& key : { u"10.0.0.2"_s, u"not-a-host"_s, u"10.0.0.1"_s })
        cache.ResolveHostName(key);
    ASSERT_TRUE(settle());
    // Of the three keys asked, only the one that got a name keeps a line.
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.1=host.example"_s });
    EXPECT_EQ(cache.count(), 1);
    for (const QString& key : { u"10.0.0.2"_s, u"not-a-host"_s }) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cache.ResolveHostName(key), key);
        EXPECT_EQ(cache.CacheIndexOf(key), -1);
        EXPECT_EQ(cache.CacheValueOf(key), QString());
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"10.0.0.2"_s), 1);
    EXPECT_EQ(fake.calls(u"not-a-host"_s), 1);
    ASSERT_TRUE(cache.save(file()));
    EXPECT_EQ(readBytes(file()), "10.0.0.1=host.example\r\n");

    // Deleting the key (the bulk window and the DNS page ask again) or clearing forgets the failure.
    cache.deleteKey(u"10.0.0.2"_s);
    cache.ResolveHostName(u"10.0.0.2"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"10.0.0.2"_s), 2);
    cache.clear();
    cache.ResolveHostName(u"10.0.0.2"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"10.0.0.2"_s), 3);
    cache.ResolveHostName(u"not-a-host"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"not-a-host"_s), 2);
    // An upper-case key deleted without regard to case also clears the record of the lower-case
    // failure, so the address is asked again.
    cache.deleteKey(u"NOT-A-HOST"_s, Qt::CaseInsensitive);
    cache.ResolveHostName(u"not-a-host"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"not-a-host"_s), 3);
}

// A file written when failures were stored keeps them no longer: each is asked again.
TEST_F(NameCacheTest, LoadDropsLinesThatRecordNoName)
{
    writeBytes(file(),
        "not-a-host=255.255.255.255\r\n127.0.0.99=127.0.0.99\r\nwww.example.test=www.example.test\r\n"
        "10.0.0.1=host.example\r\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.1=host.example"_s });
    fake.setAnswer(u"127.0.0.99"_s, u"ninety-nine.example"_s);
    EXPECT_EQ(cache.ResolveHostName(u"127.0.0.99"_s), u"127.0.0.99"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(cache.CacheValueOf(u"127.0.0.99"_s), u"ninety-nine.example"_s);
    ASSERT_TRUE(cache.save(file()));
    // The new answer is added after the lines that were loaded.
    EXPECT_EQ(readBytes(file()), "10.0.0.1=host.example\r\n127.0.0.99=ninety-nine.example\r\n");
}

TEST_F(NameCacheTest, ResultReplacesTheLastLineOfItsKey)
{
    fake.hold();
    fake.setAnswer(u"10.0.0.3"_s, u"new.example"_s);
    cache.ResolveHostName(u"10.0.0.3"_s);
    ASSERT_TRUE(fake.waitForRunning(1));
    // The file is reloaded while the lookup runs: the key now has two lines.
    writeBytes(file(), "10.0.0.3=old.example\r\n10.0.0.9=nine\r\n10.0.0.3=later.example\r\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.CacheIndexOf(u"10.0.0.3"_s), 2);
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.3"_s), u"later.example"_s); // the later line counts
    fake.releaseAll();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(cache.save(file()));
    // The finished lookup overwrites only the last line of its key, so "old.example" at index 0
    // survives.
    EXPECT_EQ(readBytes(file()), "10.0.0.3=old.example\r\n10.0.0.9=nine\r\n10.0.0.3=new.example\r\n");
}

TEST_F(NameCacheTest, ReadsUseTheLaterOfTwoLines)
{
    writeBytes(file(), "10.0.0.4=first\n10.0.0.4=second\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.4"_s), u"second"_s);
    EXPECT_EQ(cache.CacheIndexOf(u"10.0.0.4"_s), 1);
}

// A thing in place of cache.dat is refused at once with the reason, the cache keeps what it
// held, and the thing is left as it is.
TEST_F(NameCacheTest, ThingInPlaceOfTheFileIsRefusedAndKept)
{
    writeBytes(file(), "10.0.0.1=one\r\n");
    ASSERT_TRUE(cache.load(file()));
    // For each hostile kind of file, loadFile must refuse it and give a reason, and load must fail
    // with that same reason. The cache keeps its one line, and the file's fingerprint must not
    // change.
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        const QString target = HostileFiles::make(home.path() + u"/"_s + QString::fromLatin1(c.name), c.kind);
        ASSERT_FALSE(target.isEmpty());
        const std::string before = HostileFiles::fingerprint(target);
        const TextFile::Outcome outcome = cache.loadFile(target);
        EXPECT_EQ(outcome.status, TextFile::Status::Refused);
        QString error;
        EXPECT_FALSE(cache.load(target, &error));
        EXPECT_EQ(error, outcome.reason);
        EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.1=one"_s });
        EXPECT_EQ(HostileFiles::fingerprint(target), before);
    }
}

// A pending line in a file is a lookup that had not ended when it was written (an older
// program saved them): it is not taken as an answer, and the address is looked up again.
TEST_F(NameCacheTest, LoadedPendingLineIsLookedUpAgain)
{
    fake.setAnswer(u"10.0.0.5"_s, u"five.example"_s);
    writeBytes(file(), "10.0.0.5=\r\n10.0.0.6=six\r\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.6=six"_s });
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.5"_s), u"10.0.0.5"_s);
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }));
    EXPECT_EQ(fake.calls(u"10.0.0.5"_s), 1);
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.5"_s), u"five.example"_s);
}

// Lookups still running when the cache is saved (at exit) are not written as answers.
TEST_F(NameCacheTest, SaveLeavesOutLookupsThatHaveNotEnded)
{
    fake.setAnswer(u"10.0.0.7"_s, u"seven.example"_s);
    cache.ResolveHostName(u"10.0.0.7"_s);
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }));
    fake.hold();
    cache.ResolveHostName(u"10.0.0.8"_s);
    ASSERT_TRUE(fake.waitForRunning(1));
    ASSERT_TRUE(cache.save(file()));
    EXPECT_EQ(readBytes(file()), "10.0.0.7=seven.example\r\n");
    // The pending line is left out of the file but kept in memory, so there are still two lines.
    EXPECT_EQ(cache.lines().size(), 2); // still pending in memory
    fake.releaseAll();
    ASSERT_TRUE(pumpUntil([&] { return cache.pendingLookups() == 0; }));
}

TEST_F(NameCacheTest, ClearWhileLookupsRunDropsTheirResults)
{
    fake.hold();
    for (int i = 1; i <= 3; ++i)
        cache.ResolveHostName(u"10.1.0.%1"_s.arg(i));
    ASSERT_TRUE(fake.waitForRunning(3));
    EXPECT_EQ(cache.pendingLookups(), 3);
    cache.clear();
    fake.releaseAll();
    ASSERT_TRUE(settle());
    EXPECT_EQ(cache.count(), 0);
    // Results that were dropped still post once each: 3 posts for 3 lookups.
    ASSERT_TRUE(pumpUntil([this] { return posted == 3; }));
}

TEST_F(NameCacheTest, DeletedAddressIsLookedUpAgain)
{
    fake.setAnswer(u"10.0.0.6"_s, u"six.example"_s);
    cache.ResolveHostName(u"10.0.0.6"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(cache.deleteKey(u"10.0.0.6"_s), 1);
    // deleteKey returns how many lines it removed, so deleting an absent key returns 0.
    EXPECT_EQ(cache.deleteKey(u"10.0.0.6"_s), 0);
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.6"_s), u"10.0.0.6"_s);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fake.calls(u"10.0.0.6"_s), 2);
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.6=six.example"_s });
}

TEST_F(NameCacheTest, DeleteKeyWithoutRegardToCaseRemovesEveryLineOfTheKey)
{
    writeBytes(file(), "Host=a\nother=b\nhost=c\nHOST=d\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.deleteKey(u"host"_s, Qt::CaseInsensitive), 3);
    EXPECT_EQ(cache.lines(), QStringList { u"other=b"_s });
    // The delete removed three lines, and the remaining line's index shifts down to 0.
    EXPECT_EQ(cache.CacheIndexOf(u"other"_s), 0);
}

TEST_F(NameCacheTest, ThrowingLookupLeavesTheLinePending)
{
    fake.setThrows(u"10.0.0.7"_s);
    cache.ResolveHostName(u"10.0.0.7"_s);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pumpUntil([this] { return posted == 1; }));
    // After a throw, the lookup no longer counts as pending, but its line stays as "key=" with an
    // empty value. One post still arrives.
    EXPECT_EQ(cache.lines(), QStringList { u"10.0.0.7="_s });
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.7"_s), u"10.0.0.7"_s);
}

TEST_F(NameCacheTest, NamesFromTheNetworkCannotBreakTheFile)
{
    struct Case {
        QString ip;
        QString answer;
        QString stored;
    };
    const QString longName = QString(300, u'a');
    // Answers from the network are cleaned before they are stored. A line break is removed, so no
    // second line can be planted. Tab, \x01, \x7f and U+2028 are removed. 300 characters are cut
    // to 255. An answer of only a line break leaves nothing and becomes a failed lookup with no
    // line.
    const Case cases[] = {
        { u"10.2.0.1"_s, u"evil\r\n10.9.9.9=planted"_s, u"evil10.9.9.9=planted"_s },
        { u"10.2.0.2"_s, u"tab\there\x01\x7f"_s, u"tabhere"_s },
        { u"10.2.0.3"_s, u"line\u2028sep"_s, u"linesep"_s }, { u"10.2.0.4"_s, longName, QString(255, u'a') },
        { u"10.2.0.5"_s, u"\r\n"_s, QString() }, // nothing left: a failed lookup, no line
    };
    for (const Case& c : cases) {
        fake.setAnswer(c.ip, c.answer);
        cache.ResolveHostName(c.ip);
    }
    ASSERT_TRUE(settle());
    for (const Case& c : cases)
        EXPECT_EQ(cache.CacheValueOf(c.ip), c.stored) << qPrintable(c.ip);
    ASSERT_TRUE(cache.save(file()));
    // Four lines are stored (the fifth case leaves none), so the file has four CR LF line ends.
    // Reloading it must give back the same lines.
    EXPECT_EQ(readBytes(file()).count("\r\n"), 4);
    NameCache reloaded(options());
    ASSERT_TRUE(reloaded.load(file()));
    EXPECT_EQ(reloaded.lines(), cache.lines());
}

TEST_F(NameCacheTest, FileReadingTable)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const QByteArray longValue(1200, 'x');
    // Lines may end in CR LF, LF or CR. A BOM and empty lines are skipped, and a line holding
    // control characters or NUL is dropped whole. Bytes that are not valid UTF-8 are read as
    // Latin-1, so both encodings give the same "ü".
    const Case cases[] = {
        { "CR LF", "a=1\r\nb=2\r\n", { u"a=1"_s, u"b=2"_s } },
        { "LF only", "a=1\nb=2", { u"a=1"_s, u"b=2"_s } },
        { "CR only", "a=1\rb=2\r", { u"a=1"_s, u"b=2"_s } },
        { "BOM and empty lines",
            "\xEF\xBB\xBF"
            "a=1\r\n\r\n\nb=2\r\n",
            { u"a=1"_s, u"b=2"_s } },
        { "binary junk between good lines",
            QByteArray("a=1\n\x01\x02garbage") + QByteArray(1, '\0') + "zz\nb=2\n", { u"a=1"_s, u"b=2"_s } },
        { "UTF-8",
            "1.2.3.4=b\xC3\xBC"
            "cher.example\n",
            { u"1.2.3.4=b\u00fccher.example"_s } },
        { "Latin-1 fallback",
            "1.2.3.4=b\xFC"
            "cher.example\n",
            { u"1.2.3.4=b\u00fccher.example"_s } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameCache::parseFile(c.bytes), c.lines) << c.what;
}

TEST_F(NameCacheTest, KeysAndValuesOfUnusualLines)
{
    const QByteArray longValue(1200, 'x');
    writeBytes(file(), "1.1.1.1=a=b.example\nno separator\n2.2.2.2=" + longValue + "\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.CacheValueOf(u"1.1.1.1"_s), u"a=b.example"_s);
    EXPECT_EQ(cache.CacheIndexOf(QString()), 1); // a line without "=" has the empty key
    EXPECT_EQ(cache.CacheValueOf(QString()), QString());
    EXPECT_EQ(cache.CacheValueOf(u"2.2.2.2"_s).size(), 1000);
    EXPECT_EQ(cache.CacheIndexOf(u"1.1.1"_s), -1);
    // Keys match whole: neither a prefix of a key nor text running past the first "=" finds the
    // line.
    EXPECT_EQ(cache.CacheIndexOf(u"1.1.1.1=a"_s), -1);
    // Saving writes the lines as they are, with CR LF.
    ASSERT_TRUE(cache.save(file()));
    EXPECT_EQ(readBytes(file()), "1.1.1.1=a=b.example\r\nno separator\r\n2.2.2.2=" + longValue + "\r\n");
}

// A name put in the file by hand (or by an older version) shows no more than a looked-up name
// would: "a\u202Emoc.evil" must not show as "alive.com".
TEST_F(NameCacheTest, StoredNamesLoseWhatLookedUpNamesLose)
{
    writeBytes(file(),
        QString(u"10.0.0.1=a\u202Emoc.evil\n10.0.0.2=\u2066x\u2069.example\u200F\n10.0.0.3=\u202E\u2028\n"
                "10.0.0.4=plain.example\n10.0.0.5=right\u061Cto\u200Eleft\n"_s)
            .toUtf8());
    // The bidirectional controls and separators are removed as the lines are read. A value made
    // only of them leaves nothing, so its line is dropped. Loading starts no lookups.
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.CacheValueOf(u"10.0.0.1"_s), u"amoc.evil"_s);
    EXPECT_EQ(cache.ResolveHostName(u"10.0.0.1"_s), u"amoc.evil"_s);
    EXPECT_EQ(cache.CacheValueOf(u"10.0.0.2"_s), u"x.example"_s);
    EXPECT_EQ(cache.CacheIndexOf(u"10.0.0.3"_s), -1); // nothing left: asked again when seen
    EXPECT_EQ(cache.CacheValueOf(u"10.0.0.4"_s), u"plain.example"_s);
    EXPECT_EQ(cache.CacheValueOf(u"10.0.0.5"_s), u"righttoleft"_s);
    EXPECT_EQ(cache.pendingLookups(), 0);
}

// The file never grows past the size the next start reads (it used to be written past the
// program's 32 MiB, refused from then on, and never loaded or saved again): the oldest lines are
// left out instead. Saving and loading take the same limit (NameCache::kMaxFileBytes).
TEST_F(NameCacheTest, SavedFileStaysWithinTheSizeLoadReads)
{
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "10.0.0." + QByteArray::number(i) + "=host" + QByteArray::number(i) + ".example\r\n";
    writeBytes(file(), text);
    ASSERT_TRUE(cache.load(file()));
    const qint64 limit = 120;
    ASSERT_TRUE(cache.save(file(), nullptr, limit));
    const QByteArray saved = readBytes(file());
    EXPECT_LE(saved.size(), limit);
    EXPECT_TRUE(text.endsWith(saved)); // whole lines, the newest ones
    EXPECT_TRUE(saved.startsWith("10.0.0."));
    EXPECT_GT(saved.size(), limit - 30); // no more left out than needed
    NameCache again(options());
    // Loading with the same limit reads back the file it wrote.
    EXPECT_TRUE(again.load(file(), nullptr, limit));
    EXPECT_EQ(again.CacheValueOf(u"10.0.0.19"_s), u"host19.example"_s);
    EXPECT_EQ(again.CacheIndexOf(u"10.0.0.0"_s), -1);
}

TEST_F(NameCacheTest, KeysCompareCaseSensitively)
{
    writeBytes(file(), "Host=upper\n");
    ASSERT_TRUE(cache.load(file()));
    EXPECT_EQ(cache.CacheIndexOf(u"host"_s), -1);
    EXPECT_EQ(cache.CacheValueOf(u"Host"_s), u"upper"_s);
}

TEST_F(NameCacheTest, MissingFileLeavesTheCacheAndUnreadableFileIsAnError)
{
    fake.setAnswer(u"10.0.0.8"_s, u"eight.example"_s);
    cache.ResolveHostName(u"10.0.0.8"_s);
    ASSERT_TRUE(settle());
    // A missing file counts as success and leaves the cache as it was.
    EXPECT_TRUE(cache.load(home.home() + u"nothing.dat"_s));
    EXPECT_EQ(cache.count(), 1);
    QString error;
    EXPECT_FALSE(cache.load(home.home(), &error)); // a folder cannot be read as a file
    EXPECT_FALSE(error.isEmpty());
    writeBytes(file(), "plain file");
    error.clear();
    // The path runs through a regular file, so it cannot be written.
    EXPECT_FALSE(cache.save(file() + u"/cache.dat"_s, &error)); // a file is in the way
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(NameCacheTest, ClearAsksWithTheGroupedCount)
{
    const QLocale saved;
    // en_US is set so that 1234 is grouped as "1,234". The earlier default locale is put back
    // afterwards.
    QLocale::setDefault(QLocale(u"en_US"_s));
    EXPECT_EQ(clearCacheQuestion(1234), u"The Cache has 1,234 entries.  Do you want to clear them?"_s);
    EXPECT_EQ(clearCacheQuestion(999), u"The Cache has 999 entries.  Do you want to clear them?"_s);
    QLocale::setDefault(saved);
}

TEST_F(NameCacheTest, ClearEmptiesTheCacheAndLeavesAnEmptyFile)
{
    writeBytes(file(), "a=1\r\n");
    ASSERT_TRUE(cache.load(file()));
    QString error;
    EXPECT_TRUE(cache.clearAndSave(file(), &error)) << error.toStdString();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_TRUE(QFile::exists(file()));
    // The file must exist and be empty afterwards, not be removed.
    EXPECT_EQ(readBytes(file()), QByteArray());
}

TEST_F(NameCacheTest, ClearThatCannotWriteSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(home.home() + u"adir"_s));
    cache.ResolveHostName(u"0.0.0.0"_s);
    QString error;
    // A folder at the target path makes the write fail, and the reason is reported.
    EXPECT_FALSE(cache.clearAndSave(home.home() + u"adir"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(NameCacheTest, EditSavesOnlyWithCacheOnAndOpensTheFile)
{
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    const QString spaced = home.home() + u"my cache.dat"_s;
    writeBytes(file(), "x=1\r\n");
    ASSERT_TRUE(cache.load(file()));
    // With the cache setting off, nothing is saved, but the path is still handed to the launcher.
    // That is why the file does not exist yet.
    EXPECT_EQ(cache.saveAndOpen(spaced, false), NameCache::EditResult::Opened);
    EXPECT_FALSE(QFile::exists(spaced));
    EXPECT_EQ(cache.saveAndOpen(spaced, true), NameCache::EditResult::Opened);
    EXPECT_EQ(readBytes(spaced), "x=1\r\n");
    Launcher::setInstance(nullptr);
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(launcher.opened[1], QUrl::fromLocalFile(spaced));
    // Both opens go through a local-file URL, even with a space in the path. No program is started
    // directly.
    EXPECT_TRUE(launcher.runs.isEmpty());
}

TEST_F(NameCacheTest, EditReportsWhatFailed)
{
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    ASSERT_TRUE(QDir().mkpath(home.home() + u"adir"_s));
    QString error;
    EXPECT_EQ(cache.saveAndOpen(home.home() + u"adir"_s, true, &error), NameCache::EditResult::SaveFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty()); // nothing opened after a failed save
    Launcher::setInstance(nullptr);

    RecordingLauncher refusing;
    // The launcher reports failure, which must come back as OpenFailed, not SaveFailed.
    refusing.setResult(false);
    Launcher::setInstance(&refusing);
    EXPECT_EQ(cache.saveAndOpen(file(), false), NameCache::EditResult::OpenFailed);
    Launcher::setInstance(nullptr);
}

TEST_F(NameCacheTest, ManyNewAddressesUseABoundedNumberOfWorkers)
{
    fake.hold();
    for (int i = 0; i < 200; ++i)
        cache.ResolveHostName(u"10.3.%1.%2"_s.arg(i / 250).arg(i % 250));
    EXPECT_EQ(cache.pendingLookups(), 200);
    ASSERT_TRUE(fake.waitForRunning(4));
    fake.releaseAll();
    ASSERT_TRUE(settle());
    // All 200 are pending at once, yet the resolver never runs more than maxWorkers (4) at the
    // same time.
    EXPECT_LE(fake.maxConcurrent(), 4);
    EXPECT_EQ(fake.totalCalls(), 200);
    ASSERT_TRUE(pumpUntil([this] { return posted == 200; }));
}

TEST(NameCacheLife, DestroyingTheCacheDropsQueuedLookupsAndEndsTheirCount)
{
    FakeResolver fake;
    // The count is shared through a shared_ptr so it can still be read after the cache is gone.
    auto pending = std::make_shared<std::atomic<int>>(0);
    NameCache::Options o;
    o.resolver = fake.resolver();
    o.maxWorkers = 1;
    o.pending = pending;
    // std::optional lets the test destroy the cache at a chosen moment with reset().
    std::optional<NameCache> cache;
    cache.emplace(o);
    fake.hold();
    for (int i = 0; i < 10; ++i)
        cache->ResolveHostName(u"10.4.0.%1"_s.arg(i));
    ASSERT_TRUE(fake.waitForRunning(1));
    EXPECT_EQ(pending->load(), 10);
    // The held lookup is released after 30 ms, so reset(), which waits for the running lookup, can
    // return.
    std::thread releaser([&] {
        QThread::msleep(30);
        fake.releaseAll();
    });
    // Waits for the one running lookup only; the nine queued ones are dropped.
    cache.reset();
    releaser.join();
    EXPECT_EQ(pending->load(), 0);
    // Only one resolver call happened: the nine queued lookups never ran, yet their counts were
    // still taken back.
    EXPECT_EQ(fake.totalCalls(), 1);
}

// Characters that would break a line or reorder what the user reads, by kind.
TEST(HostNames, SanitizeRemovesBreakingAndBidirectionalControls)
{
    const struct {
        const char* what;
        QString in;
        QString out;
    } rows[] = {
        { "CR LF", u"a\r\nb.example"_s, u"ab.example"_s },
        { "C1 control", u"a\u0085b"_s, u"ab"_s },
        { "line separator", u"a\u2028b"_s, u"ab"_s },
        { "right-to-left override", u"moc.\u202Eevil.example"_s, u"moc.evil.example"_s },
        { "embeddings and pop", u"\u202A\u202B\u202C\u202Dx"_s, u"x"_s },
        { "isolates", u"\u2066a\u2067b\u2068c\u2069"_s, u"abc"_s },
        { "marks", u"a\u200Eb\u200Fc\u061Cd"_s, u"abcd"_s },
        { "Arabic letters stay", u"\u0645\u062B\u0627\u0644.example"_s,
            u"\u0645\u062B\u0627\u0644.example"_s },
    };
    // Each row's label is printed if its check fails.
    for (const auto& row : rows)
        EXPECT_EQ(sanitizeHostName(row.in), row.out) << row.what;
}

// The resolver's bytes: UTF-8, else Latin-1, never a replacement character.
TEST(HostNames, ResolverBytesAreDecodedAsUtf8ElseLatin1)
{
    EXPECT_EQ(Resolver::decodeHostName("b\xC3\xBC"
                                       "cher.example"),
        u"b\u00fccher.example"_s);
    EXPECT_EQ(Resolver::decodeHostName("\xE6\x9D\xB1\xE4\xBA\xAC.example"), u"\u6771\u4eac.example"_s);
    EXPECT_EQ(Resolver::decodeHostName("gr\xFC\xDF"
                                       "e.example"),
        u"gr\u00fc\u00dfe.example"_s);
    // A cut-off UTF-8 sequence is not valid, so the whole text falls back to Latin-1 rather than
    // getting a replacement character.
    EXPECT_EQ(Resolver::decodeHostName("cut\xC3"), u"cut\u00c3"_s);
    // Punycode is returned as it is; it is not turned into Unicode.
    EXPECT_EQ(Resolver::decodeHostName("xn--bcher-kva.example"), u"xn--bcher-kva.example"_s);
}

TEST(HostNames, SanitizeKeepsOrdinaryNames)
{
    EXPECT_EQ(sanitizeHostName(u"mail.example.org"_s), u"mail.example.org"_s);
    EXPECT_EQ(sanitizeHostName(u"b\u00fccher.example"_s), u"b\u00fccher.example"_s);
    // A cut never splits a surrogate pair.
    const QString emoji = QString(254, u'a') + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(sanitizeHostName(emoji), QString(254, u'a'));
}

} // namespace
