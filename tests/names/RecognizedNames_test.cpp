/*
 * Checks FriendlyNames, which reads named sections (Hostname, IP, partial) from an ini file and
 * sets each connection row's Recognized text to the name of the last section matching the row's
 * address or host, leaving unmatched rows as they were. The fixture keeps a temporary home, writes
 * and reads the names file directly, owns the rows, and builds the IniFile and FriendlyNames only
 * on first use, so a test can write the file before they read it. FriendlyNameIndex is checked
 * against FriendlyNames::matches, and saving, stopping, name checks, backup copies, reparsing and
 * things that are not plain files are covered in turn.
 */
#include "names/RecognizedNames.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "names/FriendlyNameIndex.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

class RecognizedNamesTest : public ::testing::Test {
protected:
    QString file() const { return home.home() + u"qrvfnames.ini"_s; }
    void writeIni(const QByteArray& text)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray readIni() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TConnection* row(const QString& ip, const QString& host, const QString& recognized = u"???"_s)
    {
        auto c = std::make_unique<TConnection>();
        c->RemoteIP = ip;
        c->setResolvedRemoteHost(host);
        c->Recognized = recognized;
        rows.push_back(std::move(c));
        return rows.back().get();
    }
    void apply() { names().ApplyFriendlyNames(rows); }
    // Built on the first call, after any file the test wrote, then reused for the rest of the
    // test.
    FriendlyNames& names()
    {
        if (!m_names) {
            m_ini = std::make_unique<IniFile>(file());
            m_names = std::make_unique<FriendlyNames>(*m_ini);
        }
        return *m_names;
    }

    TempHome home;
    std::vector<std::unique_ptr<TConnection>> rows;

private:
    // Declared before m_names, so it is destroyed after it: the FriendlyNames built from *m_ini
    // never outlives it.
    std::unique_ptr<IniFile> m_ini;
    std::unique_ptr<FriendlyNames> m_names;
};

TEST_F(RecognizedNamesTest, LaterSectionWinsAndUnmatchedRowsKeepTheirText)
{
    // Row "both" matches First by host and Second by address, and the later section wins;
    // quorvelEmptyString is the stored form of an empty field, so each section tests one field
    // only.
    writeIni("[First]\r\nHostname=www.example.org\r\nIP=quorvelEmptyString\r\npartial=0\r\n"
             "[Second]\r\nHostname=quorvelEmptyString\r\nIP=192.0.2.7\r\npartial=0\r\n");
    TConnection* both = row(u"192.0.2.7"_s, u"www.example.org"_s);
    TConnection* first = row(u"192.0.2.8"_s, u"www.example.org"_s);
    TConnection* none = row(u"192.0.2.9"_s, u"other.example"_s, u"Old Name"_s);
    apply();
    EXPECT_EQ(both->Recognized, u"Second"_s);
    EXPECT_EQ(first->Recognized, u"First"_s);
    EXPECT_EQ(none->Recognized, u"Old Name"_s);
    EXPECT_EQ(names().FriendlyNamesList(), (QStringList { u"First"_s, u"Second"_s }));
}

TEST_F(RecognizedNamesTest, MatchingRulesTable)
{
    struct Case {
        const char* what;
        FriendlyNames::Entry entry;
        QString ip;
        QString host;
        bool match;
    };
    const QString marker = FriendlyNames::kEmptyMarker;
    const Case cases[] = {
        { "exact host", { u"N"_s, u"Mail.example"_s, marker, false }, u"1.2.3.4"_s, u"Mail.example"_s, true },
        { "exact host differs in case", { u"N"_s, u"mail.example"_s, marker, false }, u"1.2.3.4"_s,
            u"Mail.example"_s, false },
        { "exact ip", { u"N"_s, marker, u"1.2.3.4"_s, false }, u"1.2.3.4"_s, u"x"_s, true },
        { "exact ip is not a prefix test", { u"N"_s, marker, u"1.2.3.4"_s, false }, u"1.2.3.45"_s, u"x"_s,
            false },
        { "partial ip network", { u"N"_s, marker, u"10.1."_s, true }, u"10.1.200.3"_s, u"x"_s, true },
        { "partial ip elsewhere", { u"N"_s, marker, u"10.1."_s, true }, u"110.1.2.3"_s, u"x"_s, true },
        { "partial ip no", { u"N"_s, marker, u"10.1."_s, true }, u"10.2.1.3"_s, u"x"_s, false },
        { "partial host", { u"N"_s, u"example"_s, marker, true }, u"1.1.1.1"_s, u"a.example.org"_s, true },
        { "partial host case", { u"N"_s, u"EXAMPLE"_s, marker, true }, u"1.1.1.1"_s, u"a.example.org"_s,
            false },
        { "empty values match nothing", { u"N"_s, QString(), QString(), false }, QString(), QString(),
            false },
        { "empty values match nothing partially", { u"N"_s, QString(), QString(), true }, u"1.1.1.1"_s,
            u"h"_s, false },
        { "marker matches nothing", { u"N"_s, marker, marker, true }, marker, marker, false },
    };
    for (const Case& c : cases) {
        TConnection r;
        r.RemoteIP = c.ip;
        r.setResolvedRemoteHost(c.host);
        EXPECT_EQ(FriendlyNames::matches(c.entry, r), c.match) << c.what;
        // The index the list is named through gives the same answer.
        FriendlyNameIndex index;
        // A one-entry index must return entry 0 exactly when matches() does.
        index.build({ { c.entry.host, c.entry.ip, c.entry.partial } }, marker);
        EXPECT_EQ(index.bestMatch(c.ip, c.host) == 0, c.match) << c.what;
    }
}

// The index names every row as trying each entry from the last one does, over entries that share
// prefixes and suffixes, repeat texts, mix exact and partial, and hold the markers.
TEST_F(RecognizedNamesTest, IndexGivesTheLastMatchingEntryForEveryRow)
{
    // A fixed seed makes each run draw the same entries and rows, so a failure can be replayed.
    std::mt19937 random(20240611);
    const auto pick = [&random](const std::vector<QString>& from) { return from[random() % from.size()]; };
    const std::vector<QString> ipParts { u"10."_s, u"10.1."_s, u"0.1"_s, u"1.2"_s, u"192.0.2."_s, u".3"_s,
        u"3"_s, u"10.1.2.3"_s, u"110.1.2.3"_s, u"192.0.2.7"_s, u"::1"_s, u"ff"_s };
    const std::vector<QString> hostParts { u"example"_s, u"mail.example"_s, u"ail.ex"_s, u"a"_s, u"aa"_s,
        u"aaa"_s, u".org"_s, u"b\u00fccher"_s, u"Mail.example"_s, u"mail.example.org"_s, u"x.y"_s };
    const std::vector<QString> specials { QString(), FriendlyNames::kEmptyMarker, FriendlyNames::kUnknown };
    for (int round = 0; round < 40; ++round) {
        std::vector<FriendlyNames::Entry> entries;
        std::vector<FriendlyNameIndex::Texts> texts;
        const int count = 1 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            FriendlyNames::Entry e;
            e.name = u"N"_s + QString::number(i);
            e.partial = random() % 2;
            // About one field in five takes a special value: empty, the empty marker or the
            // unknown text.
            e.ip = random() % 5 == 0 ? pick(specials) : pick(ipParts);
            e.host = random() % 5 == 0 ? pick(specials)
                                       : pick(hostParts) + (random() % 2 ? pick(hostParts) : QString());
            entries.push_back(e);
            texts.push_back({ e.host, e.ip, e.partial });
        }
        FriendlyNameIndex index;
        index.build(texts, FriendlyNames::kEmptyMarker);
        for (int r = 0; r < 200; ++r) {
            TConnection row;
            row.RemoteIP = random() % 7 == 0 ? pick(specials) : pick(ipParts) + pick(ipParts);
            row.setResolvedRemoteHost(random() % 7 == 0 ? pick(specials) : pick(hostParts) + pick(hostParts));
            int expected = -1;
            // The reference answer scans from the last entry down and stops at the first match; -1
            // when nothing matches.
            for (int i = count - 1; i >= 0; --i) {
                if (FriendlyNames::matches(entries[size_t(i)], row)) {
                    expected = i;
                    break;
                }
            }
            ASSERT_EQ(index.bestMatch(row.RemoteIP, row.ResolvedRemoteHost()), expected)
                << "round " << round << ": " << qPrintable(row.RemoteIP) << " / "
                << qPrintable(row.ResolvedRemoteHost());
        }
    }
}

// Names, hosts and addresses in the file are outside text: a right-to-left override in a name would
// make "a\u202Emoc.evil" show as "alive.com" in the list and its hints.
TEST_F(RecognizedNamesTest, NamesFromTheFileLoseBidirectionalControls)
{
    writeIni(QString(
        u"[a\u202Emoc.evil]\r\nHostname=\u2066evil\u2069.example\r\nIP=quorvelEmptyString\r\npartial=0\r\n"
        "[\u200FPlain]\r\nHostname=quorvelEmptyString\r\nIP=192.0.2.\u202D5\r\npartial=1\r\n"_s)
                 .toUtf8());
    TConnection* byHost = row(u"192.0.2.9"_s, u"evil.example"_s);
    TConnection* byIp = row(u"192.0.2.55"_s, u"other.example"_s);
    apply();
    EXPECT_EQ(byHost->Recognized, u"amoc.evil"_s);
    EXPECT_EQ(byIp->Recognized, u"Plain"_s);
    EXPECT_EQ(names().FriendlyNamesList(), (QStringList { u"amoc.evil"_s, u"Plain"_s }));
    // The dialog finds the entry by the name it shows, and shows it clean.
    const FriendlyNames::Entry e = names().entryFor(u"amoc.evil"_s);
    EXPECT_EQ(e.host, u"evil.example"_s);
    EXPECT_EQ(e.ip, FriendlyNames::kEmptyMarker);
    // Stopping the name as shown erases its section as stored.
    ASSERT_TRUE(names().StopRecognizing(u"amoc.evil"_s, rows));
    EXPECT_FALSE(readIni().contains("moc.evil"));
    EXPECT_TRUE(readIni().contains("Plain"));
}

TEST_F(RecognizedNamesTest, HandEditedEmptyValueDoesNotNameEveryUdpRow)
{
    // Empty values, unlike the marker, come from hand editing; the row with no address, host or
    // name must stay unnamed.
    writeIni("[Everything]\r\nHostname=\r\nIP=\r\npartial=0\r\n");
    TConnection* udp = row(QString(), QString(), QString());
    apply();
    EXPECT_EQ(udp->Recognized, QString());
}

TEST_F(RecognizedNamesTest, MissingKeysReadAsUnknownMarker)
{
    writeIni("[OnlyIP]\r\nIP=198.51.100.1\r\n");
    TConnection* r = row(u"198.51.100.1"_s, u"h"_s);
    const auto entries = names().reloadEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].host, u"???"_s);
    EXPECT_FALSE(entries[0].partial);
    apply();
    EXPECT_EQ(r->Recognized, u"OnlyIP"_s);
}

TEST_F(RecognizedNamesTest, MissingFileHasNoEntriesAndTheFirstSaveCreatesIt)
{
    TConnection* r = row(u"203.0.113.5"_s, QString(), u"keep"_s);
    apply();
    EXPECT_TRUE(names().FriendlyNamesList().isEmpty());
    EXPECT_EQ(r->Recognized, u"keep"_s);
    // Reading and applying never create the file; the first save does.
    EXPECT_FALSE(QFile::exists(file()));
    ASSERT_TRUE(names().SaveFriendlyName(QString(), u"203.0.113.5"_s, u"Router"_s, false));
    const QByteArray text = readIni();
    EXPECT_TRUE(text.contains("[Router]")) << text.constData();
    EXPECT_TRUE(text.contains("Hostname=quorvelEmptyString")) << text.constData();
    EXPECT_TRUE(text.contains("IP=203.0.113.5")) << text.constData();
    EXPECT_TRUE(text.contains("partial=0")) << text.constData();
    // Empty host: matches by address only, never a row without a host.
    TConnection* nameless = row(u"203.0.113.6"_s, QString());
    apply();
    // The save names r on the next apply, replacing its "keep" text.
    EXPECT_EQ(r->Recognized, u"Router"_s);
    EXPECT_EQ(nameless->Recognized, u"???"_s);
}

TEST_F(RecognizedNamesTest, SavingAgainReplacesTheSectionsKeys)
{
    ASSERT_TRUE(names().SaveFriendlyName(u"a.example"_s, u"1.1.1.1"_s, u"Box"_s, false));
    // The second save uses "box", differing only in case: the one "Box" section keeps its spelling
    // and all three keys are rewritten, the empty IP as the marker.
    ASSERT_TRUE(names().SaveFriendlyName(u"b.example"_s, QString(), u"box"_s, true));
    IniFile reread(file());
    EXPECT_EQ(reread.sections(), QStringList { u"Box"_s });
    EXPECT_EQ(reread.readString(u"Box"_s, u"Hostname"_s, QString()), u"b.example"_s);
    EXPECT_EQ(reread.readString(u"Box"_s, u"IP"_s, QString()), FriendlyNames::kEmptyMarker);
    EXPECT_TRUE(reread.readBool(u"Box"_s, u"partial"_s, false));
    const FriendlyNames::Entry e = names().entryFor(u"Box"_s);
    EXPECT_EQ(e.host, u"b.example"_s);
    EXPECT_TRUE(e.partial);
    // A name with no section gives an entry with an empty host.
    EXPECT_EQ(names().entryFor(u"Nothing"_s).host, QString());
}

TEST_F(RecognizedNamesTest, StoppingAShortNameResetsLongerNamesUntilTheNextApply)
{
    ASSERT_TRUE(names().SaveFriendlyName(u"web.example"_s, QString(), u"Web"_s, false));
    ASSERT_TRUE(names().SaveFriendlyName(u"srv.example"_s, QString(), u"Web Server"_s, false));
    TConnection* web = row(u"1.1.1.1"_s, u"web.example"_s);
    TConnection* server = row(u"2.2.2.2"_s, u"srv.example"_s);
    TConnection* other = row(u"3.3.3.3"_s, u"x.example"_s, u"Other"_s);
    apply();
    ASSERT_EQ(web->Recognized, u"Web"_s);
    ASSERT_EQ(server->Recognized, u"Web Server"_s);
    ASSERT_TRUE(names().StopRecognizing(u"Web"_s, rows));
    EXPECT_EQ(web->Recognized, u"???"_s);
    EXPECT_EQ(server->Recognized, u"???"_s);
    EXPECT_EQ(other->Recognized, u"Other"_s);
    EXPECT_EQ(names().FriendlyNamesList(), QStringList { u"Web Server"_s });
    apply();
    EXPECT_EQ(web->Recognized, u"???"_s);
    EXPECT_EQ(server->Recognized, u"Web Server"_s);
    EXPECT_FALSE(readIni().contains("[Web]"));
}

TEST_F(RecognizedNamesTest, StoppingAnEmptyNameIsRefused)
{
    TConnection* r = row(u"1.1.1.1"_s, u"h"_s, u"Kept"_s);
    QString error;
    // An empty name is refused with an error text, and rows keep their names.
    EXPECT_FALSE(names().StopRecognizing(QString(), rows, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(r->Recognized, u"Kept"_s);
}

TEST_F(RecognizedNamesTest, UnsafeNamesAreRefusedAndTheFileStaysIntact)
{
    struct Case {
        QString name;
        std::optional<QString> stored;
    };
    // checkName trims and cuts to 255 characters; it refuses blank names and names holding "]",
    // line breaks or tabs, which could end a section header or start a new line, and keeps "[" and
    // non-ASCII letters.
    const Case cases[] = {
        { QString(), std::nullopt },
        { u"   "_s, std::nullopt },
        { u"a]b"_s, std::nullopt },
        { u"Evil\r\n[Injected]"_s, std::nullopt },
        { u"tab\there"_s, std::nullopt },
        { u"  Padded  "_s, u"Padded"_s },
        { QString(300, u'n'), QString(255, u'n') },
        { u"Caf\u00e9 [home"_s, u"Caf\u00e9 [home"_s },
    };
    for (const Case& c : cases) {
        QString error;
        const auto got = FriendlyNames::checkName(c.name, &error);
        EXPECT_EQ(got, c.stored) << qPrintable(c.name);
        EXPECT_EQ(error.isEmpty(), c.stored.has_value()) << qPrintable(c.name);
    }
    // A save refuses a line break in the name or in the host, and writes nothing: the file still
    // does not exist.
    EXPECT_FALSE(names().SaveFriendlyName(u"h"_s, u"1.1.1.1"_s, u"Evil\n[Injected]"_s, false));
    EXPECT_FALSE(names().SaveFriendlyName(u"h\nIP=9.9.9.9"_s, u"1.1.1.1"_s, u"Name"_s, false));
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(RecognizedNamesTest, LinesTheReaderSkipsAreKeptInACopyBeforeAWrite)
{
    // A hand-edited file with a line the reader skips: a write would lose it, so the file as it
    // was is kept beside it first, whichever way the names change.
    const QByteArray content = "[Lab]\r\nHostname=lab.example\r\nIP=10.0.0.1\r\npartial=0\r\n"
                               "a note without an equals sign\r\n"
                               "[Old]\r\nHostname=old.example\r\nIP=quorvelEmptyString\r\npartial=0\r\n";
    struct Case {
        const char* what;
        std::function<bool(FriendlyNames&, QString*, QString*)> change;
        QStringList sections; // the file's after the change
    };
    const Case cases[] = {
        { "a name added",
            [](FriendlyNames& n, QString* error, QString* note) {
                return n.SaveFriendlyName(u"new.example"_s, QString(), u"New"_s, false, error, note);
            },
            { u"Lab"_s, u"Old"_s, u"New"_s } },
        { "a name stopped",
            [](FriendlyNames& n, QString* error, QString* note) {
                std::vector<TConnection*> none;
                return n.StopRecognizing(u"Old"_s, none, error, note);
            },
            { u"Lab"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, so each starts from the hand-edited file with no earlier
        // copies.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(u"qrvfnames.ini"_s);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        IniFile ini(path);
        FriendlyNames names(ini);
        QString error;
        QString note;
        ASSERT_TRUE(c.change(names, &error, &note)) << error.toStdString();
        // Exactly one copy named qrvfnames.ini.bad-* must hold the original bytes, and the note
        // names both the file and that copy.
        const QStringList copies = QDir(dir.path()).entryList({ u"qrvfnames.ini.bad-*"_s }, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        QFile copy(dir.filePath(copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), content);
        EXPECT_EQ(note,
            u"Lines of "_s + path + u" that could not be read were left out; the old file was kept as "_s
                + dir.filePath(copies.first()));
        EXPECT_EQ(IniFile(path).sections(), c.sections);

        // The file now reads cleanly: the next write keeps no second copy.
        ASSERT_TRUE(names.SaveFriendlyName(u"x.example"_s, QString(), u"X"_s, false, &error, &note));
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList({ u"qrvfnames.ini.bad-*"_s }, QDir::Files).size(), 1);
    }
}

} // namespace

namespace {

// Applied after every refresh: the file is parsed once, and again only when it changes.
TEST_F(RecognizedNamesTest, FileIsParsedAgainOnlyWhenItChanges)
{
    writeIni("[Lab]\r\nHostname=quorvelEmptyString\r\nIP=192.0.2.7\r\npartial=0\r\n");
    TConnection* r = row(u"192.0.2.7"_s, u"h"_s);
    TConnection* other = row(u"192.0.2.8"_s, u"h8"_s);
    for (int i = 0; i < 5; ++i)
        apply();
    EXPECT_EQ(r->Recognized, u"Lab"_s);
    // parseCount counts the parses; five applies on an unchanged file leave it at 1.
    EXPECT_EQ(names().parseCount(), 1);
    // Changed in place (other size): parsed again.
    writeIni("[Lab8]\r\nHostname=quorvelEmptyString\r\nIP=192.0.2.8\r\npartial=0\r\n");
    // The new text is one byte longer ("Lab8" for "Lab"); two applies after it parse once more,
    // not twice.
    apply();
    apply();
    EXPECT_EQ(other->Recognized, u"Lab8"_s);
    EXPECT_EQ(names().parseCount(), 2);
    // Saved through the program (a new file renamed over it): parsed again.
    ASSERT_TRUE(names().SaveFriendlyName(u"h"_s, QString(), u"ByHost"_s, false));
    // r is reset by hand so the next apply must set ByHost from the reparsed file.
    r->Recognized = u"???"_s;
    apply();
    EXPECT_EQ(r->Recognized, u"ByHost"_s);
    EXPECT_EQ(names().parseCount(), 3);
    // Sections keep file order: Lab8 from the rewrite, then ByHost added by the save.
    EXPECT_EQ(names().FriendlyNamesList(), (QStringList { u"Lab8"_s, u"ByHost"_s }));
}

// A thing in place of the names file neither blocks nor is read nor changed.
TEST_F(RecognizedNamesTest, HostileFileInPlaceOfTheNamesFile)
{
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        if (c.kind == HostileFiles::Kind::Device)
            continue; // its path is /dev/null itself, not ours
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        ASSERT_FALSE(HostileFiles::make(file(), c.kind).isEmpty());
        // The fingerprint taken before and compared after shows that neither the load nor the save
        // changed the thing at the path.
        const std::string before = HostileFiles::fingerprint(file());
        IniFile ini(file());
        FriendlyNames hostile(ini);
        EXPECT_TRUE(hostile.reloadEntries().empty());
        // The load outcome records Refused, and the save below fails with an error.
        EXPECT_EQ(ini.loadOutcome().status, TextFile::Status::Refused);
        QString error;
        EXPECT_FALSE(hostile.SaveFriendlyName(u"h"_s, QString(), u"N"_s, false, &error));
        // After this check the thing is removed by unlink or rmdir, whichever fits its kind; the
        // other call fails and its result is ignored.
        EXPECT_EQ(HostileFiles::fingerprint(file()), before);
        ::unlink(QFile::encodeName(file()).constData());
        ::rmdir(QFile::encodeName(file()).constData());
    }
}

} // namespace
