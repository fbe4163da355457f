/*
 * Covers the binary port database: its layout as PortDbBuilder writes it, the readers that look up
 * one port, the short-name cache, the trojan list parser and URL filter, the texts for the port
 * window, and the source parser that feeds the generator. A file is a 15-byte signature, then a
 * table of 65,536 little-endian 4-byte record offsets indexed by port, then records of port, block
 * length and a block of NUL-terminated strings. Most tests build a small database in memory,
 * damage it in one way and expect the port to read as not found. The last test checks the shipped
 * database against its source.
 */
#include "names/readport.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <QFile>

#include "names/PortDbSource.h"
#include "tests/support/TestPaths.h"
#include "tests/names/PortDbBuilder.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

QByteArrayView view(const std::string& s)
{
    // Wraps the builder's bytes without copying, so the string must outlive the view.
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

PortDbBuilder sample()
{
    // Ports at the low, middle and top of the range: 80 has two trojans and a quoted note, 12345
    // one trojan and a plain note, 65535 only a short name.
    PortDbBuilder b;
    b.add(80,
        { "http", "", "World Wide Web|second line", "**A%%http://a.example/u1**B%%https://b.example/u2", "",
            "", "\"Quoted note\"" });
    b.add(12345, { "netbus", "", "Trojan port", "**NetBus%%https://n.example/", "", "", "plain note" });
    b.add(65535, { "last", "", "", "", "", "", "" });
    return b;
}

TEST(PortDbLayout, BytesAreWhereTheFormatSaysAndRecordsFollowTheWholeTable)
{
    const std::string b = sample().bytes();
    ASSERT_GT(b.size(), size_t(PortDb::kTableEnd));
    EXPECT_EQ(b.substr(0, 15), "PelCarrow PPD 2");
    // An offset of 0 marks a port with no record; it cannot clash with a real record, since
    // records start after the table.
    EXPECT_EQ(PortDbBuilder::recordOf(b, 0), 0u);
    EXPECT_EQ(PortDbBuilder::recordOf(b, 81), 0u);
    // Records sit after the 65,536-entry table, sorted by port.
    const uint32_t r80 = PortDbBuilder::recordOf(b, 80);
    // 262159 = 15 signature bytes + 65,536 slots × 4 bytes; 80 is the lowest port in the sample,
    // so its record comes first.
    EXPECT_EQ(r80, 262159u);
    EXPECT_EQ(PortDbBuilder::getU32(b, r80), 80u);
    // The block length follows the port; the block holds all seven strings, each ending in NUL,
    // including the empty ones.
    const uint32_t len = PortDbBuilder::getU32(b, r80 + 4);
    EXPECT_EQ(std::string(b.data() + r80 + 8, len),
        std::string("http\0\0World Wide Web|second line\0**A%%http://a.example/u1**B%%https://b.example/u2"
                    "\0\0\0\"Quoted note\"\0",
            len));
    // Records are packed: the next starts 8 header bytes plus one block past the previous.
    EXPECT_EQ(PortDbBuilder::recordOf(b, 12345), r80 + 8 + len);
    EXPECT_GT(PortDbBuilder::recordOf(b, 65535), PortDbBuilder::recordOf(b, 12345));
    // Little-endian offsets: the low byte comes first.
    EXPECT_EQ(static_cast<unsigned char>(b[PortDbBuilder::slotOf(80)]), r80 & 0xFF);
}

TEST(PortDbLayout, BuildRefusesWhatTheFormatCannotHold)
{
    // 65536 has no slot, a repeated port would need two records in one slot, and a NUL inside a
    // string would split it within the block.
    EXPECT_THROW(PortDbBuilder().add(65536, {}).bytes(), std::invalid_argument);
    EXPECT_THROW(PortDbBuilder().add(7, {}).add(7, {}).bytes(), std::invalid_argument);
    EXPECT_THROW(PortDbBuilder().add(7, { std::string("a\0b", 3) }).bytes(), std::invalid_argument);
}

TEST(PortDbReader, ReadsAValidRecord)
{
    const std::string b = sample().bytes();
    // Description keeps the "|" and Note keeps its quotes; splitting and unquoting happen only
    // when the window texts are made.
    const PortRecord rec = readPortRecordFrom(view(b), 80);
    ASSERT_TRUE(rec.Found);
    EXPECT_EQ(rec.Port, 80);
    EXPECT_EQ(rec.ShortName(), u"http"_s);
    EXPECT_EQ(rec.Description(), u"World Wide Web|second line"_s);
    EXPECT_EQ(rec.Note(), u"\"Quoted note\""_s);
    EXPECT_EQ(readPortShortNameFrom(view(b), 12345), u"netbus"_s);
    EXPECT_EQ(readPortShortNameFrom(view(b), 65535), u"last"_s);
}

TEST(PortDbReader, PortWithoutRecordGivesItsNumberAsShortName)
{
    const std::string b = sample().bytes();
    // A port with no record answers with its number, unlike a damaged file, which gives an empty
    // string below.
    EXPECT_EQ(readPortShortNameFrom(view(b), 81), u"81"_s);
    EXPECT_EQ(readPortShortNameFrom(view(b), 0), u"0"_s);
    EXPECT_FALSE(readPortRecordFrom(view(b), 81).Found);
}

TEST(PortDbReader, DamagedFilesReadAsNotFound)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // r80 comes from an undamaged copy; each case then damages a fresh copy at that offset.
    const uint32_t r80 = PortDbBuilder::recordOf(sample().bytes(), 80);
    const auto setLen = [r80](std::string& b, uint32_t len) { PortDbBuilder::setU32(b, r80 + 4, len); };
    const Case cases[] = {
        { "bad signature", [](std::string& b) { b[0] = 'p'; } },
        { "record of another port", [r80](std::string& b) { PortDbBuilder::setU32(b, r80, 81); } },
        { "offset past the end",
            [](std::string& b) {
                PortDbBuilder::setU32(b, PortDbBuilder::slotOf(80), uint32_t(b.size() + 10));
            } },
        { "offset with no room for the header",
            [](std::string& b) {
                PortDbBuilder::setU32(b, PortDbBuilder::slotOf(80), uint32_t(b.size() - 4));
            } },
        { "offset inside the table",
            [](std::string& b) { PortDbBuilder::setU32(b, PortDbBuilder::slotOf(80), 100); } },
        { "offset into the signature",
            [](std::string& b) { PortDbBuilder::setU32(b, PortDbBuilder::slotOf(80), 1); } },
        { "length past the end", [&](std::string& b) { setLen(b, uint32_t(b.size())); } },
        { "huge length", [&](std::string& b) { setLen(b, 0xFFFFFFFFu); } },
        { "zero length", [&](std::string& b) { setLen(b, 0); } },
        { "no NUL in the block",
            [r80](std::string& b) {
                const uint32_t len = PortDbBuilder::getU32(b, r80 + 4);
                // Turning every NUL in the block into 'x' leaves no complete string.
                std::replace(b.begin() + r80 + 8, b.begin() + r80 + 8 + len, '\0', 'x');
            } },
        { "last string unterminated",
            [r80](std::string& b) { b[r80 + 8 + PortDbBuilder::getU32(b, r80 + 4) - 1] = 'x'; } },
        { "truncated inside the table", [](std::string& b) { b.resize(PortDbBuilder::slotOf(80) + 2); } },
        { "truncated inside the record", [r80](std::string& b) { b.resize(r80 + 12); } },
        { "shorter than the signature", [](std::string& b) { b.resize(10); } },
        { "empty", [](std::string& b) { b.clear(); } },
    };
    for (const Case& c : cases) {
        std::string b = sample().bytes();
        c.damage(b);
        EXPECT_FALSE(readPortRecordFrom(view(b), 80).Found) << c.what;
        EXPECT_EQ(readPortShortNameFrom(view(b), 80), QString()) << c.what;
        // Other ports of a file with a good signature and table still read.
        if (std::string_view(c.what) == "record of another port") {
            EXPECT_EQ(readPortShortNameFrom(view(b), 12345), u"netbus"_s);
        }
    }
}

TEST(PortDbReader, PortsOutsideTheTableAreNotFound)
{
    const std::string b = sample().bytes();
    // -1, 65536 and 2^40 check negative and large qint64 ports, none of which may index the table.
    for (const qint64 port : { qint64(-1), qint64(65536), qint64(1) << 40 }) {
        EXPECT_FALSE(readPortRecordFrom(view(b), port).Found) << port;
        EXPECT_EQ(readPortShortNameFrom(view(b), port), QString()) << port;
    }
}

TEST(PortDbReader, StringCountAndEncoding)
{
    PortDbBuilder b;
    // "caf\xC3\xA9" is UTF-8 and "latin\xE9" is not valid UTF-8; both are expected to read back as
    // é.
    b.add(1, { "one", "", "caf\xC3\xA9", "", "", "", "" });
    b.add(2, { "latin\xE9", "", "", "", "", "", "" });
    std::string bytes = b.bytes();
    // Port 3: only three strings. Port 4: nine strings, of which seven count.
    const auto appendRecord = [&bytes](uint32_t port, const std::string& block) {
        PortDbBuilder::setU32(bytes, PortDbBuilder::slotOf(port), uint32_t(bytes.size()));
        PortDb::putU32(bytes, port);
        PortDb::putU32(bytes, uint32_t(block.size()));
        bytes += block;
    };
    // 12 bytes: "three", "" and "desc", each with its NUL; the missing later strings read as
    // empty.
    appendRecord(3, std::string("three\0\0desc\0", 12));
    // 27 bytes: nine two-letter strings with their NULs; only the first seven count, so Note is
    // s7.
    appendRecord(4, std::string("s1\0s2\0s3\0s4\0s5\0s6\0s7\0s8\0s9\0", 27));
    EXPECT_EQ(readPortRecordFrom(view(bytes), 1).Description(), u"caf\u00e9"_s);
    EXPECT_EQ(readPortShortNameFrom(view(bytes), 2), u"latin\u00e9"_s);
    const PortRecord three = readPortRecordFrom(view(bytes), 3);
    ASSERT_TRUE(three.Found);
    EXPECT_EQ(three.Description(), u"desc"_s);
    EXPECT_EQ(three.Note(), QString());
    const PortRecord four = readPortRecordFrom(view(bytes), 4);
    ASSERT_TRUE(four.Found);
    EXPECT_EQ(four.Note(), u"s7"_s);
}

TEST(PortDbReader, FileReadersReportOnlyAnOpenFailureApart)
{
    TempHome home;
    const QString path = home.home() + u"portdb.ppd"_s;
    PortRecord rec;
    // With no file the short name is nullopt and the record reader returns false.
    EXPECT_FALSE(ReadPortShortName(path, 80).has_value());
    EXPECT_FALSE(ReadPortRecord(path, 80, rec));
    EXPECT_FALSE(rec.Found);
    ASSERT_TRUE(PortDbBuilder::write(path, sample().bytes()));
    EXPECT_EQ(ReadPortShortName(path, 80), u"http"_s);
    EXPECT_EQ(ReadPortShortName(path, 81), u"81"_s);
    ASSERT_TRUE(ReadPortRecord(path, 12345, rec));
    EXPECT_TRUE(rec.Found);
    EXPECT_EQ(rec.Note(), u"plain note"_s);
    // An opened file that is not a database gives an empty name, and ReadPortRecord returns true
    // with Found false.
    ASSERT_TRUE(PortDbBuilder::write(path, "not a database"));
    EXPECT_EQ(ReadPortShortName(path, 80), QString());
    EXPECT_TRUE(ReadPortRecord(path, 80, rec));
    EXPECT_FALSE(rec.Found);
}

TEST(PortShortNames, CacheCountsHitsAndLookups)
{
    TempHome home;
    const QString path = home.home() + u"portdb.ppd"_s;
    ASSERT_TRUE(PortDbBuilder::write(path, sample().bytes()));
    // hits counts answers from the cache, lookups counts answers that needed the file.
    PortShortNameCache cache(path);
    EXPECT_EQ(cache.GetPortShortName(u"80"_s), u"http"_s);
    EXPECT_EQ(cache.GetPortShortName(u"80"_s), u"http"_s);
    EXPECT_EQ(cache.GetPortShortName(u"81"_s), u"81"_s); // no record: its number, cached
    EXPECT_EQ(cache.GetPortShortName(u"81"_s), u"81"_s);
    EXPECT_EQ(cache.GetPortShortName(u"abc"_s), u"abc"_s); // not a number: the text, cached
    EXPECT_EQ(cache.GetPortShortName(u"abc"_s), u"abc"_s);
    // Each of the three keys was looked up once and answered from the cache once.
    EXPECT_EQ(cache.hits(), 3);
    EXPECT_EQ(cache.lookups(), 3);
    EXPECT_EQ(cache.statisticsText(), u"3 cache hits, 3 looked up thru file"_s);
    // The file is read once per port: changing it now does not change cached answers.
    ASSERT_TRUE(PortDbBuilder::write(path, "garbage"));
    EXPECT_EQ(cache.GetPortShortName(u"80"_s), u"http"_s);
}

// A damaged database is read once and reported once, whatever kind of damage; its unreadable
// records show the port number instead of blanking the cell, and the file is never read again.
TEST(PortShortNames, DamagedDatabaseIsReadOnceAndReportedOnce)
{
    const std::string good = sample().bytes();
    std::string badRecord = good;
    // Writes 7 into the port field of 12345's record.
    PortDbBuilder::setU32(badRecord, PortDbBuilder::recordOf(good, 12345), 7); // a record of another port
    struct Row {
        const char* what;
        std::string bytes;
        const char* problem;
        const char* port80;
        const char* port12345;
        const char* port65535;
    };
    // Each row gives the expected problem text and three short names: an unreadable record shows
    // its port number, and a bad signature or cut table gives numbers for all three.
    const std::vector<Row> rows {
        { "cut short inside the records", good.substr(0, good.size() - 5),
            "1 of its 3 records cannot be read", "http", "netbus", "65535" },
        { "cut short inside the table", good.substr(0, 1000), "it is cut short", "80", "12345", "65535" },
        { "another signature", "PelCarrow PPD 1 and more", "it is not a port database", "80", "12345",
            "65535" },
        { "a record of another port", badRecord, "1 of its 3 records cannot be read", "http", "12345",
            "last" },
        { "empty", "", "it is not a port database", "80", "12345", "65535" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempHome home;
        const QString path = home.home() + u"portdb.ppd"_s;
        ASSERT_TRUE(PortDbBuilder::write(path, row.bytes));
        PortShortNameCache cache(path);
        EXPECT_EQ(cache.GetPortShortName(u"80"_s), QString::fromLatin1(row.port80));
        EXPECT_EQ(cache.GetPortShortName(u"12345"_s), QString::fromLatin1(row.port12345));
        EXPECT_EQ(cache.GetPortShortName(u"65535"_s), QString::fromLatin1(row.port65535));
        EXPECT_TRUE(cache.problem().contains(QString::fromLatin1(row.problem)))
            << qPrintable(cache.problem());
        EXPECT_TRUE(cache.problem().contains(path));
        // Read once: the file repaired now changes nothing, and repeated cells are cache hits.
        ASSERT_TRUE(PortDbBuilder::write(path, good));
        EXPECT_EQ(cache.GetPortShortName(u"80"_s), QString::fromLatin1(row.port80));
        // One hit from the repeated 80; the three first requests each count as a lookup even
        // though the file was damaged.
        EXPECT_EQ(cache.hits(), 1);
        EXPECT_EQ(cache.lookups(), 3);
    }
    TempHome home;
    const QString path = home.home() + u"portdb.ppd"_s;
    ASSERT_TRUE(PortDbBuilder::write(path, good));
    PortShortNameCache sound(path);
    // A sound database reports no problem, both through the cache and through checkPortDatabase on
    // the raw bytes.
    EXPECT_EQ(sound.problem(), QString());
    EXPECT_EQ(checkPortDatabase(view(good)), QString());
}

// A thing in place of the database is refused without blocking, reported, and left alone.
TEST(PortShortNames, HostileFileInPlaceOfTheDatabase)
{
    // Each hostile case is made in its own temporary home and fingerprinted first, so the test can
    // show the cache and reader leave it unchanged.
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString target = HostileFiles::make(home.path() + u"/"_s + QString::fromLatin1(c.name), c.kind);
        ASSERT_FALSE(target.isEmpty());
        const std::string before = HostileFiles::fingerprint(target);
        PortShortNameCache cache(target);
        EXPECT_EQ(cache.GetPortShortName(u"80"_s), u"80"_s);
        EXPECT_TRUE(cache.problem().contains(u"was not read"_s)) << qPrintable(cache.problem());
        PortRecord rec;
        EXPECT_FALSE(ReadPortRecord(target, 80, rec));
        EXPECT_EQ(HostileFiles::fingerprint(target), before);
    }
}

TEST(PortShortNames, MissingDatabaseGivesThePortTextCached)
{
    // An empty path means no database; the port text is still cached.
    PortShortNameCache cache { QString() };
    EXPECT_EQ(cache.GetPortShortName(u"443"_s), u"443"_s);
    EXPECT_EQ(cache.GetPortShortName(u"443"_s), u"443"_s);
    EXPECT_EQ(cache.hits(), 1);
    EXPECT_EQ(cache.lookups(), 1);
}

TEST(Trojans, ParseTable)
{
    struct Case {
        QString text;
        QList<TrojanLink> links;
    };
    // Each case lists the expected name and URL pairs in order.
    const Case cases[] = {
        { u"**A%%u1**B%%u2"_s, { { u"A"_s, u"u1"_s }, { u"B"_s, u"u2"_s } } },
        { u"**A%%http://x/y?q=1"_s, { { u"A"_s, u"http://x/y?q=1"_s } } },
        { u"**A%%u1**A%%u2"_s, { { u"A"_s, u"u1"_s } } }, // a name given twice keeps its first URL
        { u"**Foo"_s, { { u"Foo"_s, QString() } } }, // no "%%": ends instead of looping
        { u"****"_s, { { u"**"_s, QString() } } },
        { u"**%%"_s, { { QString(), QString() } } },
        { u"no trojans"_s, {} },
        { QString(), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTrojans(c.text), c.links) << qPrintable(c.text);
}

TEST(Trojans, AHugeDamagedListIsCutShort)
{
    QString text;
    // 100,000 entries of "**T<i>%%u"; only T0 to T255 are kept.
    for (int i = 0; i < 100000; ++i)
        text += u"**T%1%%u"_s.arg(i);
    const QList<TrojanLink> links = ParseTrojans(text);
    ASSERT_EQ(links.size(), 256);
    EXPECT_EQ(links.front(), (TrojanLink { u"T0"_s, u"u"_s }));
    EXPECT_EQ(links.back().name, u"T255"_s);
}

TEST(Trojans, OnlyWebAddressesAreOpened)
{
    EXPECT_EQ(trojanUrlToOpen(u"\"https://a.example/x\""_s), u"https://a.example/x"_s);
    // Quotes are removed anywhere in the address, not only at its ends.
    EXPECT_EQ(trojanUrlToOpen(u"http://a.example/\"x\""_s), u"http://a.example/x"_s);
    // Anything but http or https, including a path or an option-like string, gives an empty
    // result.
    for (const QString& bad : { u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"ftp://a.example/"_s,
             u"/usr/bin/xterm"_s, u"--help"_s, QString() })
        EXPECT_EQ(trojanUrlToOpen(bad), QString()) << qPrintable(bad);
}

TEST(PortInfo, TextsOfAFoundAndAMissingPort)
{
    const std::string b = sample().bytes();
    // The port is passed apart from the record, so a missing port still gets its number in the
    // heading and memo.
    const PortInfoTexts found = portInfoTexts(readPortRecordFrom(view(b), 80), 80);
    EXPECT_EQ(found.heading, u"Port Info: 80"_s);
    // Memo order: short name in brackets, one line per "|" part, a blank line, then the note
    // without its quotes.
    EXPECT_EQ(found.memo,
        (QStringList { u"[http]"_s, u"World Wide Web"_s, u"second line"_s, QString(), u"Quoted note"_s }));
    EXPECT_EQ(found.trojans.size(), 2);
    EXPECT_EQ(found.trojanLabel, u"These trojans are associated with port 80."_s);
    const PortInfoTexts plain = portInfoTexts(readPortRecordFrom(view(b), 12345), 12345);
    EXPECT_EQ(plain.memo.back(), u"plain note"_s);
    const PortInfoTexts missing = portInfoTexts(readPortRecordFrom(view(b), 81), 81);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.heading, u"Port Info: 81"_s);
    EXPECT_EQ(missing.memo, QStringList { u"Port 81 not found."_s });
    EXPECT_TRUE(missing.trojans.isEmpty());
}

TEST(PortDbSource, ParsesBlocksAndReportsErrorsByLine)
{
    // "[port]" opens a block, key=value lines follow, "#" lines are comments, CRLF is accepted and
    // spaces around key and value are trimmed.
    const auto ok = PortDb::parseSource(
        "# c\n[22]\nshort=ssh\ndesc=Secure Shell\r\n\n[7]\nshort = echo \nnote=\"n\"\n");
    EXPECT_TRUE(ok.errors.empty());
    ASSERT_EQ(ok.entries.size(), 2u);
    EXPECT_EQ(ok.entries[0].port, 22u);
    EXPECT_EQ(ok.entries[0].strings[PortDb::kDescription], "Secure Shell");
    EXPECT_EQ(ok.entries[1].strings[PortDb::kShortName], "echo");
    EXPECT_EQ(ok.entries[1].strings[PortDb::kNote], "\"n\"");
    const auto bad = PortDb::parseSource("short=x\n[70000]\n[5]\n[5]\nwhat=1\n[6]\nnovalue\n");
    EXPECT_EQ(bad.errors,
        (std::vector<std::string> { "line 1: value outside a port block", "line 2: bad port header",
            "line 4: port 5 given twice", "line 5: value outside a port block",
            "line 7: expected key=value" }));
}

TEST(PortDbSource, ServicesFillOnlyTheGaps)
{
    auto src = PortDb::parseSource("[22]\nshort=ours\n");
    // 22 already has its own entry and keeps it; the udp telnet line repeats port 23; a bad port
    // and 99999 add nothing.
    PortDb::addServices(src.entries,
        "# comment\nssh 22/tcp\ntelnet\t23/tcp # Telnet\ntelnet 23/udp\nbad x/tcp\nfoo 99999/tcp\n");
    ASSERT_EQ(src.entries.size(), 2u);
    EXPECT_EQ(src.entries[0].strings[PortDb::kShortName], "ours");
    EXPECT_EQ(src.entries[1].port, 23u);
    EXPECT_EQ(src.entries[1].strings[PortDb::kShortName], "telnet");
    // The trailing comment becomes the description.
    EXPECT_EQ(src.entries[1].strings[PortDb::kDescription], "Telnet");
}

// The IANA-derived list's forms: several protocols on one line and port ranges; a later list
// fills only what the earlier ones left.
TEST(PortDbSource, IanaListFormsAndOrderOfLists)
{
    auto src = PortDb::parseSource("[80]\nshort=ours\n");
    PortDb::addServices(src.entries,
        "# IANA\nhttp\t80/tcp/udp/sctp\t# World Wide Web HTTP\n"
        "discard\t9/tcp/udp/sctp/dccp\t# Discard\n"
        "x11\t6000-6002/tcp/udp\t# X Window System\n"
        "backwards\t7002-7000/tcp\n"
        "huge\t1-60000/tcp\n"
        "edge\t65535/tcp\t# Last\n");
    // The second list only adds 6003, whose description falls back to its name; its 9 line is
    // ignored since the first list already gave 9.
    PortDb::addServices(src.entries, "discard 9/tcp sink null\nnetbase 6003/tcp\n");
    std::map<uint32_t, std::pair<std::string, std::string>> got;
    for (const PortDb::Entry& e : src.entries)
        got[e.port] = { e.strings[PortDb::kShortName], e.strings[PortDb::kDescription] };
    // The reversed range 7002-7000 and the wide range 1-60000 add nothing, while 6000-6002 adds
    // one entry per port.
    const std::map<uint32_t, std::pair<std::string, std::string>> want {
        { 9, { "discard", "Discard" } },
        { 80, { "ours", "" } },
        { 6000, { "x11", "X Window System" } },
        { 6001, { "x11", "X Window System" } },
        { 6002, { "x11", "X Window System" } },
        { 6003, { "netbase", "netbase" } },
        { 65535, { "edge", "Last" } },
    };
    EXPECT_EQ(got, want);
}

TEST(PortDbShipped, GeneratedDatabaseHoldsEverySourceEntry)
{
    // The source text lives in the source tree; the generated portdb.ppd is read from the build
    // tree.
    QFile srcFile(TestSourceDir() + QStringLiteral("/data/ports.src"));
    ASSERT_TRUE(srcFile.open(QIODevice::ReadOnly));
    const QByteArray text = srcFile.readAll();
    const auto src = PortDb::parseSource(std::string_view(text.data(), size_t(text.size())));
    ASSERT_TRUE(src.errors.empty());
    ASSERT_GT(src.entries.size(), 300u);
    const QString shipped = TestBinaryDir() + QStringLiteral("/data/portdb.ppd");
    for (const PortDb::Entry& e : src.entries) {
        PortRecord rec;
        ASSERT_TRUE(ReadPortRecord(shipped, e.port, rec));
        ASSERT_TRUE(rec.Found) << e.port;
        for (int i = 0; i < PortDb::kStringCount; ++i)
            EXPECT_EQ(rec.Strings[size_t(i)], QString::fromStdString(e.strings[size_t(i)]))
                << e.port << " string " << i;
        // Every trojan address in the shipped file must pass the URL filter.
        for (const TrojanLink& t : ParseTrojans(rec.Trojans()))
            EXPECT_FALSE(trojanUrlToOpen(t.url).isEmpty()) << e.port << " " << qPrintable(t.url);
    }
    if (!TestIanaServicesFile().isEmpty()) {
        // Built with the IANA-derived list: thousands of registered ports (1024-49151) are described.
        QFile db(shipped);
        ASSERT_TRUE(db.open(QIODevice::ReadOnly));
        const QByteArray bytes = db.readAll();
        int registered = 0;
        // Counts records in the registered range 1024 to 49151, which the IANA-derived list fills.
        for (qint64 port = 1024; port <= 49151; ++port)
            registered += readPortRecordFrom(bytes, port).Found ? 1 : 0;
        EXPECT_GT(registered, 4000);
        EXPECT_EQ(readPortShortNameFrom(bytes, 3306), u"mysql"_s);
        EXPECT_EQ(checkPortDatabase(bytes), QString());
    }
}

} // namespace
