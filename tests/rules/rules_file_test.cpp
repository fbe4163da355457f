/*
 * Tests reading and writing the rules file in the fixture's home directory, through RuleList(),
 * LoadRules, SaveRules and the data() overloads that the program's own start and exit use. The
 * helpers write the file as UTF-8 with owner-only permissions and read it back as text. The cases
 * cover values that are missing or not numbers, sections renumbered on save, round trips, values
 * holding line breaks, files that others may write or that are not plain files, and damaged files
 * that are copied and left untouched. The order of calls matters: what a LoadRules(data()) finds
 * decides whether the next SaveRules(data()) writes, skips the write or refuses it.
 */
#include <QDir>
#include <QFile>

#include "RulesFixture.h"
#include "framework/IniFile.h"
#include "tests/support/HostileFiles.h"

namespace {

class RulesFileTest : public RulesTest {
protected:
    // The file name is appended straight to home.home(), as the copy names are below, so that
    // value has to end with a separator.
    QString path() const { return home.home() + u"rules.dat"_s; }
    // Truncates, writes the text as UTF-8, then leaves the file readable and writable by its owner
    // only, so that LoadRules does not refuse it as writable by others. A failed ASSERT here
    // returns from this helper only, not from the calling test.
    void write(const QString& text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A file that cannot be opened gives an empty string, so a missing file and an empty file read
    // alike.
    QString read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(RulesFileTest, LoadTakesDefaultsFileOrderAndValuesWhole)
{
    // The sections are Rule5 and then Rule2. The list follows file order, not the number in the
    // section name.
    write(u"[Rule5]\r\n"
          u"ipTrig=10.0.0.1\r\n"
          u"connectionsTrig=abc\r\n"
          u"rportTrig=2\r\n"
          u"killConn=2\r\n"
          u"lookup=abc\r\n"
          u"ignored=1\r\n"
          u"sendEmailTo=a@x; b@y\r\n"
          u"runProg=/usr/bin/notify-send \"a, b\" c\r\n"
          u"[Rule2]\r\n"
          u"enabled=0\r\n"
          u"timeTrig=0\r\n"_s);
    // The two-argument LoadRules reports Loaded even though some values below are not numbers;
    // this test checks only the result and the values.
    ASSERT_EQ(LoadRules(RuleList(), path()), RulesLoadResult::Loaded);
    ASSERT_EQ(RuleList().Count(), 2);
    const TRule& a = *RuleList()[0];
    EXPECT_EQ(a.ipTrig, u"10.0.0.1"_s);
    // A key that is absent takes the load default, which differs from a freshly built TRule (see
    // RoundTripKeepsEveryValue, where a new rule is all empty and 0).
    EXPECT_EQ(a.hostTrig, u"default"_s);
    EXPECT_EQ(a.prcTrig, QString());
    EXPECT_EQ(a.connectionsTrig, 1); // "abc" takes the default
    EXPECT_EQ(a.rportTrig, 2);
    EXPECT_EQ(a.lportTrig, -1);
    // timeTrig is absent from Rule5, so it takes 10. Rule2 states 0 and keeps 0.
    EXPECT_EQ(a.timeTrig, 10);
    EXPECT_TRUE(a.killConn); // any number but 0
    EXPECT_FALSE(a.lookup); // not a number: default 0
    EXPECT_FALSE(a.ignored); // never read back
    EXPECT_TRUE(a.enabled);
    // msgAlertTxt is absent, so the load default text fills it.
    EXPECT_EQ(a.msgAlertTxt, u"notFOUND!"_s);
    // Semicolons, commas and quotes stay inside one value; the loader never splits a value.
    EXPECT_EQ(a.sendEmailTo, u"a@x; b@y"_s);
    EXPECT_EQ(a.runProg, u"/usr/bin/notify-send \"a, b\" c"_s);
    // Loading never sets the time of the last e-mail.
    EXPECT_FALSE(a.LastEmail.has_value());
    const TRule& b = *RuleList()[1];
    EXPECT_EQ(b.ipTrig, u"default"_s);
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.timeTrig, 0);
    // Ids are given out at load: each one is distinct and none is 0.
    EXPECT_NE(a.Id, b.Id);
    EXPECT_NE(a.Id, 0u);
}

TEST_F(RulesFileTest, SaveRenumbersInListOrderWithEveryKeyInOrder)
{
    write(u"[Rule5]\r\nipTrig=first\r\n[Rule2]\r\nipTrig=second\r\n"_s);
    LoadRules(RuleList(), path());
    // ignored is set only to show that save writes it even though load never reads it back.
    RuleList()[0]->ignored = true;
    ASSERT_TRUE(SaveRules(RuleList(), path()));
    const QString text = read();
    // Every key is written in one fixed order, with the load defaults filled in. Sections are
    // named Rule0, Rule1… in list order, whatever they were called in the file.
    EXPECT_TRUE(text.startsWith(u"[Rule0]\r\n"
                                u"ipTrig=first\r\n"
                                u"hostTrig=default\r\n"
                                u"prcTrig=\r\n"
                                u"connectionsTrig=1\r\n"
                                u"rportTrig=-1\r\n"
                                u"lportTrig=-1\r\n"
                                u"timeTrig=10\r\n"
                                u"runProg=\r\n"
                                u"runURL=\r\n"
                                u"playWav=\r\n"
                                u"msgAlertTxt=notFOUND!\r\n"
                                u"sendEmailTo=\r\n"
                                u"killConn=0\r\n"
                                u"popupMsg=0\r\n"
                                u"lookup=0\r\n"
                                u"ignored=1\r\n"
                                u"enabled=1\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"[Rule1]\r\nipTrig=second\r\n"_s));
    // The old section names are gone after the save.
    EXPECT_FALSE(text.contains(u"Rule5"_s));
    EXPECT_FALSE(text.contains(u"Rule2"_s));
    // Written "ignored" still loads as off.
    LoadRules(RuleList(), path());
    EXPECT_FALSE(RuleList()[0]->ignored);
}

TEST_F(RulesFileTest, RoundTripKeepsEveryValue)
{
    auto r = std::make_unique<TRule>();
    r->ipTrig = u"192.168."_s;
    r->hostTrig = u"host.example"_s;
    // Leading and trailing spaces must survive the round trip.
    r->prcTrig = u" fire "_s;
    r->connectionsTrig = 3;
    r->rportTrig = 443;
    r->lportTrig = 0;
    r->timeTrig = 25;
    // Shell characters, semicolons and commas are stored as plain text.
    r->runProg = u"/bin/echo \"$HOME\" ; rm -rf x, y"_s;
    r->runURL = u"\"/opt/my app/run\" \"x\""_s; // quoted at both ends

    r->playWav = u"/tmp/ding.WAV"_s;
    // An empty value that is written loads back empty; only a key that is absent gets the
    // "notFOUND!" default.
    r->msgAlertTxt = u""_s;
    r->sendEmailTo = u"a@x; b@y"_s;
    r->killConn = true;
    r->lookup = true;
    r->popupMsg = true;
    r->enabled = true;
    RuleList().Add(std::move(r));
    // A default-built rule is saved as well, and checked below to show it is not filled with load
    // defaults.
    RuleList().Add(std::make_unique<TRule>());
    ASSERT_TRUE(SaveRules(RuleList(), path()));

    // Loading into a separate list keeps the originals for comparison.
    TRuleList loaded;
    ASSERT_EQ(LoadRules(loaded, path()), RulesLoadResult::Loaded);
    ASSERT_EQ(loaded.Count(), 2);
    const TRule& a = *RuleList()[0];
    const TRule& b = *loaded[0];
    EXPECT_EQ(b.ipTrig, a.ipTrig);
    EXPECT_EQ(b.hostTrig, a.hostTrig);
    EXPECT_EQ(b.prcTrig, a.prcTrig);
    EXPECT_EQ(b.connectionsTrig, a.connectionsTrig);
    EXPECT_EQ(b.rportTrig, a.rportTrig);
    EXPECT_EQ(b.lportTrig, a.lportTrig);
    EXPECT_EQ(b.timeTrig, a.timeTrig);
    EXPECT_EQ(b.runProg, a.runProg);
    EXPECT_EQ(b.runURL, a.runURL);
    EXPECT_EQ(b.playWav, a.playWav);
    EXPECT_EQ(b.msgAlertTxt, a.msgAlertTxt);
    EXPECT_EQ(b.sendEmailTo, a.sendEmailTo);
    EXPECT_EQ(b.killConn, a.killConn);
    EXPECT_EQ(b.lookup, a.lookup);
    EXPECT_EQ(b.popupMsg, a.popupMsg);
    EXPECT_EQ(b.enabled, a.enabled);
    // A new rule is all empty and 0, and stays so.
    const TRule& e = *loaded[1];
    EXPECT_EQ(e.ipTrig, QString());
    EXPECT_EQ(e.msgAlertTxt, QString());
    // Written as 0, so it loads as 0, whereas a missing connectionsTrig would load as 1.
    EXPECT_EQ(e.connectionsTrig, 0);
    EXPECT_EQ(e.rportTrig, 0);
    EXPECT_FALSE(e.enabled);
}

TEST_F(RulesFileTest, HostileTextsCannotPlantARule)
{
    auto r = std::make_unique<TRule>();
    r->ipTrig = u"10.0.0.9"_s;
    // This value carries CR LF and a section header. If it were written raw, it would start a
    // second section with its own runProg.
    r->hostTrig = u"evil\r\n[Rule9]\r\nrunProg=/bin/sh -c pwned\r\nenabled=1"_s;
    r->msgAlertTxt = u"<script>alert(1)</script>"_s;
    r->enabled = true;
    RuleList().Add(std::move(r));
    ASSERT_TRUE(SaveRules(RuleList(), path()));
    TRuleList loaded;
    LoadRules(loaded, path());
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_TRUE(loaded[0]->runProg.isEmpty());
    // Each CR and each LF is written as a space: "evil\r\n[Rule9]" loads as "evil  [Rule9]" with
    // two spaces.
    EXPECT_EQ(loaded[0]->hostTrig, u"evil  [Rule9]  runProg=/bin/sh -c pwned  enabled=1"_s);
    // Markup is kept as it is; the file stores the text as written.
    EXPECT_EQ(loaded[0]->msgAlertTxt, u"<script>alert(1)</script>"_s);
    // The saved file holds one section only.
    EXPECT_EQ(IniFile(path()).sections(), QStringList { u"Rule0"_s });
}

TEST_F(RulesFileTest, RefusesAFileOthersCanWrite)
{
    write(u"[Rule0]\r\nipTrig=anyone\r\nrunProg=/usr/bin/true\r\n"_s);
    // Adds read and write for others; the write bit is what leads to the refusal.
    QFile::setPermissions(path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther);
    // The refused file leaves the list empty and adds one problem message.
    EXPECT_EQ(LoadRules(RuleList(), path()), RulesLoadResult::Unsafe);
    EXPECT_EQ(RuleList().Count(), 0);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().startsWith(u"Rules not loaded: "_s));
    // Group read without group write is accepted.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(LoadRules(RuleList(), path()), RulesLoadResult::Loaded);
    EXPECT_EQ(RuleList().Count(), 1);
}

TEST_F(RulesFileTest, ARefusedFileIsNeverOverwritten)
{
    const QString original = u"[Rule0]\r\nipTrig=anyone\r\n"_s;
    write(original);
    // Group write is refused just like write by others.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup);
    // The data() overload keeps what this load found, and the next save acts on it.
    LoadRules(data());
    EXPECT_EQ(RuleList().Count(), 0);
    RuleList().Add(std::make_unique<TRule>());
    // The save after a refusal returns false and leaves the file byte for byte as it was.
    EXPECT_FALSE(SaveRules(data()));
    EXPECT_EQ(read(), original);
    // Once the file is safe and loads, saving works again.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Once the file is owner-only again it loads, giving the one rule in the file, and saving goes
    // back to normal.
    LoadRules(data());
    EXPECT_EQ(RuleList().Count(), 1);
    RuleList()[0]->ipTrig = u"changed"_s;
    EXPECT_TRUE(SaveRules(data()));
    EXPECT_TRUE(read().contains(u"ipTrig=changed"_s));
}

// A rules file that did not load cleanly: a copy is kept, the user is told, and the file stays byte
// for byte as it is through the exits that follow until the user changes the rules.
struct DamagedRules {
    // Used as the name of the test case.
    const char* name;
    QByteArray bytes;
};

// Runs the one test below once for each DamagedRules value.
class RulesDamaged : public RulesFileTest, public ::testing::WithParamInterface<DamagedRules> {
protected:
    // Lists the copy names sorted by name. The names are relative, so they are joined with
    // home.home() before opening.
    QStringList copies() const
    {
        return QDir(home.home()).entryList({ u"rules.dat.bad-*"_s }, QDir::Files, QDir::Name);
    }
    // A file that cannot be opened gives empty bytes.
    QByteArray bytes(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The same as write(), but for raw bytes that need not be valid UTF-8.
    void writeBytes(const QByteArray& data)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

TEST_P(RulesDamaged, KeptAsACopyAndLeftAsItIsUntilTheRulesChange)
{
    const QByteArray original = GetParam().bytes;
    writeBytes(original);
    // A damaged load gives exactly one problem, and that message names the copy it made.
    LoadRules(data());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(u"did not load cleanly"_s)) << problems.first().toStdString();
    ASSERT_EQ(copies().size(), 1);
    EXPECT_TRUE(problems.first().contains(copies().first())) << problems.first().toStdString();
    // The copy holds the original bytes unchanged.
    EXPECT_EQ(bytes(home.home() + copies().first()), original);

    // Exit (and a second start and exit): nothing is written, no earlier copy is lost.
    EXPECT_TRUE(SaveRules(data()));
    // SaveRules reports success but writes nothing, because the rules have not changed since the
    // damaged load.
    EXPECT_EQ(bytes(path()), original);
    LoadRules(data());
    EXPECT_TRUE(SaveRules(data()));
    EXPECT_EQ(bytes(path()), original);
    EXPECT_EQ(copies().size(), 2);

    // The user changes the rules: now they are saved, and the copies stay.
    RuleList().Add(std::make_unique<TRule>());
    // Changing the rules is what allows the next save to replace the damaged file.
    RuleList()[RuleList().Count() - 1]->ipTrig = u"10.9.9.9"_s;
    EXPECT_TRUE(SaveRules(data()));
    EXPECT_NE(bytes(path()), original);
    EXPECT_TRUE(read().contains(u"ipTrig=10.9.9.9"_s));
    // Saving the changed rules does not remove or alter either copy.
    ASSERT_EQ(copies().size(), 2);
    for (const QString& copy : copies())
        EXPECT_EQ(bytes(home.home() + copy), original);
}

// Binary bytes with NULs, line ends and an "=" among them.
constexpr char kGarbage[] = "\x7f"
                            "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\n\x01\x02=\x03\n";
// N counts the literal's closing NUL, so N - 1 bytes are taken. Passing the length keeps any NULs
// inside the text, which a strlen-based copy would cut off.
template <qsizetype N> QByteArray bytesOf(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// Each value is one kind of damage. "not_a_number" is the same kind of value that
// LoadTakesDefaultsFileOrderAndValuesWhole loads with a default, yet here it counts as damage for
// the report and the copy. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(Files, RulesDamaged,
    ::testing::Values(DamagedRules { "garbage", bytesOf(kGarbage).repeated(500) },
        DamagedRules {
            "unparsed_line", "[Rule0]\r\nipTrig=1.2.3.4\r\nthis line has no equals sign\r\nenabled=0\r\n" },
        DamagedRules {
            "broken_header", "[Rule0]\r\nipTrig=1.2.3.4\r\n[Rule1\r\nipTrig=5.6.7.8\r\nkillConn=1\r\n" },
        DamagedRules { "key_before_section", "ipTrig=1.2.3.4\r\n[Rule0]\r\nenabled=1\r\n" },
        DamagedRules { "unknown_key", "[Rule0]\r\nipTrig=1.2.3.4\r\nnewerKey=kept by a newer version\r\n" },
        DamagedRules { "not_a_number", "[Rule0]\r\nipTrig=1.2.3.4\r\nrportTrig=eighty\r\n" },
        DamagedRules { "repeated_key", "[Rule0]\r\nipTrig=1.2.3.4\r\nipTrig=5.6.7.8\r\n" }),
    [](const ::testing::TestParamInfo<DamagedRules>& info) { return std::string(info.param.name); });

// A clean file is not rewritten at exit when the rules did not change (here its LF line ends and
// comment would not survive a rewrite).
TEST_F(RulesFileTest, CleanFileIsNotRewrittenWhenUnchanged)
{
    // LF line ends, a comment line and a blank line, none of which a CR LF rewrite would keep.
    const QByteArray original
        = "; my rules\n[Rule0]\nipTrig=1.2.3.4\nenabled=0\n\n[Rule1]\nhostTrig=x.example\n";
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LoadRules(data());
    // The comment and the blank line are not reported as damage.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'|').toStdString();
    EXPECT_EQ(RuleList().Count(), 2);
    EXPECT_TRUE(SaveRules(data()));
    // Unchanged rules mean the file is not written at all.
    EXPECT_EQ(read().toUtf8(), original);
    EXPECT_TRUE(QDir(home.home()).entryList({ u"rules.dat.bad-*"_s }).isEmpty());
    // The first real change leads to a full rewrite in CR LF form.
    RuleList()[0]->enabled = true;
    EXPECT_TRUE(SaveRules(data()));
    EXPECT_TRUE(read().contains(u"[Rule1]\r\n"_s));
}

// Line ends of every kind: a CR-only file keeps each value in its own key, so a disabled rule
// stays disabled; Latin-1 text keeps its letters and is saved back as UTF-8.
TEST_F(RulesFileTest, CrOnlyAndLatin1FilesLoseNothing)
{
    // The same two rules in three encodings: CR only, LF only, and Latin-1 with CR LF.
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        { "CR only",
            "[Rule0]\renabled=0\rmsgAlertTxt=Gr\xC3\xBC\xC3\x9F"
            "e\r[Rule1]\rrportTrig=22\r" },
        { "LF only",
            "[Rule0]\nenabled=0\nmsgAlertTxt=Gr\xC3\xBC\xC3\x9F"
            "e\n[Rule1]\nrportTrig=22\n" },
        { "Latin-1, CR LF",
            "[Rule0]\r\nenabled=0\r\nmsgAlertTxt=Gr\xFC\xDF"
            "e\r\n[Rule1]\r\nrportTrig=22\r\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(row.bytes);
        f.close();
        // Cleared for each row, because every row expects no problems.
        problems.clear();
        LoadRules(data());
        ASSERT_TRUE(problems.isEmpty()) << qPrintable(problems.join(u'|'));
        ASSERT_EQ(RuleList().Count(), 2);
        // With CR-only ends read as one line, enabled=0 would be lost inside another value.
        EXPECT_FALSE(RuleList()[0]->enabled);
        EXPECT_EQ(RuleList()[0]->msgAlertTxt, u"Grüße"_s);
        // Rule1 has no enabled key, so it takes the load default of on.
        EXPECT_TRUE(RuleList()[1]->enabled);
        EXPECT_EQ(RuleList()[1]->rportTrig, 22);
        // A change makes the save write the file.
        RuleList()[1]->rportTrig = 23;
        ASSERT_TRUE(SaveRules(data()));
        // The Latin-1 bytes for ü and ß load as letters and are written back as UTF-8.
        EXPECT_TRUE(read().contains(u"msgAlertTxt=Grüße\r\n"_s));
        EXPECT_TRUE(read().contains(u"enabled=0\r\n"_s));
    }
}

// A thing in place of rules.dat is refused at once with the reason, and left exactly as it is,
// also by a later save.
TEST_F(RulesFileTest, ThingInPlaceOfTheFileIsRefusedAndKept)
{
    // Each case puts something other than a plain file at the rules path.
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        if (c.kind == HostileFiles::Kind::Device)
            continue; // its path is /dev/null itself, not ours
        SCOPED_TRACE(c.name);
        problems.clear();
        // Stops unless make gives a non-empty result for this kind.
        ASSERT_FALSE(HostileFiles::make(path(), c.kind).isEmpty());
        // Taken before any load, so the later check proves nothing changed the thing at the path.
        const std::string before = HostileFiles::fingerprint(path());
        // Each is refused for what it is (a link to /dev/zero as the device it leads to, not as a
        // file others may write).
        EXPECT_EQ(LoadRules(RuleList(), path()), RulesLoadResult::Unreadable);
        EXPECT_EQ(RuleList().Count(), 0);
        ASSERT_FALSE(problems.isEmpty());
        // The message quotes the path and then gives the reason after "was not read: ".
        EXPECT_TRUE(problems.last().startsWith(u"Rules not loaded: \""_s + path() + u"\" was not read: "_s))
            << qPrintable(problems.last());
        if (c.kind == HostileFiles::Kind::DeviceLink) {
            EXPECT_TRUE(problems.last().endsWith(u": it is a device, not a file."_s))
                << qPrintable(problems.last());
        }
        // Through the program's own load and save: the refused file is not replaced.
        LoadRules(data());
        RuleList().Add(std::make_unique<TRule>());
        EXPECT_FALSE(SaveRules(data()));
        // Emptied so that the next case starts with no rules.
        RuleList().Clear();
        EXPECT_EQ(HostileFiles::fingerprint(path()), before);
        ::unlink(QFile::encodeName(path()).constData());
        ::rmdir(QFile::encodeName(path()).constData());
    }
}

TEST_F(RulesFileTest, MissingFileGivesAnEmptyList)
{
    // A rule already in the list is dropped, because a missing file loads as an empty list.
    RuleList().Add(std::make_unique<TRule>());
    EXPECT_EQ(LoadRules(RuleList(), path()), RulesLoadResult::Loaded);
    EXPECT_EQ(RuleList().Count(), 0);
}

// Traced from the cases: only 0 connections gives "Any connection" (-2 prints as "-2 or more");
// ports -1 and 0 print "any"; a time of 0 drops the age part and leaves a trailing space, while 10
// or -3 adds " older than N secs"; an empty process adds nothing, while "ssh" adds " [PRC: ssh]".
TEST(RuleDescriptionText, Cases)
{
    struct Case {
        int conns, lport, rport, time;
        const char16_t* ip;
        const char16_t* prc;
        const char16_t* expected;
    };
    const Case cases[] = {
        { 1, -1, -1, 10, u"anyone", u"",
            u"1 or more connections from \"anyone\" [LP: any, RP: any] older than 10 secs" },
        { 0, 0, 0, 0, u"10.0.0.1", u"", u"Any connection from \"10.0.0.1\" [LP: any, RP: any] " },
        { 5, 22, 443, -3, u"x", u"ssh",
            u"5 or more connections from \"x\" [LP: 22, RP: 443] older than -3 secs [PRC: ssh]" },
        { -2, -1, 80, 0, u"", u"", u"-2 or more connections from \"\" [LP: any, RP: 80] " },
    };
    for (const Case& c : cases) {
        TRule r;
        r.connectionsTrig = c.conns;
        r.lportTrig = c.lport;
        r.rportTrig = c.rport;
        r.timeTrig = c.time;
        r.ipTrig = QString::fromUtf16(c.ip);
        r.prcTrig = QString::fromUtf16(c.prc);
        EXPECT_EQ(RuleDescription(r), QString::fromUtf16(c.expected));
    }
}

// Ids belong to the rules, not to their positions.
TEST(RuleListIds, MoveAndDeleteKeepIds)
{
    TRuleList list;
    list.Add(std::make_unique<TRule>());
    list.Add(std::make_unique<TRule>());
    list.Add(std::make_unique<TRule>());
    const quint64 first = list[0]->Id;
    const quint64 last = list[2]->Id;
    // Moving index 0 to 2 shifts the other two down, so the last rule goes from index 2 to 1.
    list.Move(0, 2);
    EXPECT_EQ(list.IndexOfId(first), 2);
    EXPECT_EQ(list.IndexOfId(last), 1);
    // Index 2 now holds the first rule, so after the delete its id is not found.
    list.Delete(2);
    EXPECT_EQ(list.IndexOfId(first), -1);
    EXPECT_EQ(list.FindById(first), nullptr);
    // No rule has id 0, because ids start above 0.
    EXPECT_EQ(list.FindById(0), nullptr);
}

} // namespace
