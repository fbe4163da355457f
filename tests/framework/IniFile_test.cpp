#include "framework/IniFile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/HostileFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/CaseNames.h"
#include "tests/support/FileProbes.h"

using namespace Qt::StringLiterals;

namespace {

using TestFiles::readAll;

using TestFiles::writeAll;

class IniFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, MissingFileIsEmptyAndReloadSucceeds)
{
    IniFile ini(path("none.ini"));
    EXPECT_TRUE(ini.reload());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString(u"A"_s, u"b"_s, u"def"_s), u"def"_s);
}

// Sections and keys come back in file order (not sorted), and values keep ";" and ",".
TEST_F(IniFileTest, KeepsFileOrderAndWholeValues)
{
    writeAll(path("rules.dat"),
        "[Rule5]\r\nsendEmailTo=a@x.org; b@y.org\r\nrunProg=/usr/bin/foo --a=1, --b=2\r\n"
        "[Rule2]\nzeta=1\nalpha=2\n[Rule10]\nx=y=z\n");
    IniFile ini(path("rules.dat"));
    EXPECT_EQ(ini.sections(), (QStringList { u"Rule5"_s, u"Rule2"_s, u"Rule10"_s }));
    EXPECT_EQ(ini.keys(u"Rule2"_s), (QStringList { u"zeta"_s, u"alpha"_s }));
    EXPECT_EQ(ini.readString(u"Rule5"_s, u"sendEmailTo"_s, {}), u"a@x.org; b@y.org"_s);
    EXPECT_EQ(ini.readString(u"Rule5"_s, u"runProg"_s, {}), u"/usr/bin/foo --a=1, --b=2"_s);
    EXPECT_EQ(ini.readString(u"Rule10"_s, u"x"_s, {}), u"y=z"_s);
    EXPECT_EQ(ini.sectionValues(u"Rule2"_s), (QStringList { u"zeta=1"_s, u"alpha=2"_s }));

    // Saving and reading again changes nothing, and new sections and keys go to the end.
    ASSERT_TRUE(ini.writeString(u"Rule1"_s, u"k"_s, u"v"_s));
    ASSERT_TRUE(ini.writeString(u"rule2"_s, u"beta"_s, u"3"_s));
    ASSERT_TRUE(ini.updateFile());
    IniFile again(path("rules.dat"));
    EXPECT_EQ(again.sections(), (QStringList { u"Rule5"_s, u"Rule2"_s, u"Rule10"_s, u"Rule1"_s }));
    EXPECT_EQ(again.keys(u"Rule2"_s), (QStringList { u"zeta"_s, u"alpha"_s, u"beta"_s }));
    EXPECT_EQ(again.toText(), ini.toText());
}

TEST_F(IniFileTest, LookupIgnoresCaseAndKeepsStoredCase)
{
    IniFile ini(path("a.ini"));
    ASSERT_TRUE(ini.writeString(u"Programs"_s, u"MyEditor"_s, u"/usr/bin/ed"_s));
    ASSERT_TRUE(ini.writeString(u"PROGRAMS"_s, u"myeditor"_s, u"/usr/bin/vi"_s));
    EXPECT_EQ(ini.sections(), QStringList { u"Programs"_s });
    EXPECT_EQ(ini.keys(u"programs"_s), QStringList { u"MyEditor"_s });
    EXPECT_EQ(ini.readString(u"pRoGrAmS"_s, u"MYEDITOR"_s, {}), u"/usr/bin/vi"_s);
    EXPECT_TRUE(ini.valueExists(u"programs"_s, u"myEDITOR"_s));
    EXPECT_TRUE(ini.sectionExists(u"PROGRAMS"_s));
}

// Small sections are looked up by comparing their keys in place, large ones through a hash: keys
// are found ignoring case (non-ASCII letters too) in sections of every size, while one grows past
// the size where it is hashed and shrinks below it again, read from a file or written.
TEST_F(IniFileTest, KeysAreFoundIgnoringCaseInSectionsOfEverySize)
{
    QByteArray text = "[Few]\r\nÄrger=1\r\nPartial=0\r\n[Many]\r\n";
    for (int k = 0; k < 40; ++k)
        text += "Key" + QByteArray::number(k) + "Ü=" + QByteArray::number(k) + "\r\n";
    writeAll(path("sizes.ini"), text);
    IniFile ini(path("sizes.ini"));
    EXPECT_EQ(ini.readString(u"few"_s, u"äRGER"_s, {}), u"1"_s);
    EXPECT_EQ(ini.readString(u"FEW"_s, u"partial"_s, {}), u"0"_s);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(ini.readInteger(u"many"_s, u"kEY"_s + QString::number(k) + u"ü"_s, -1), k) << k;

    // Grown key by key past the hashed size, then shrunk key by key below it.
    for (int k = 0; k < 30; ++k) {
        ASSERT_TRUE(ini.writeInteger(u"Few"_s, u"Extra"_s + QString::number(k), k));
        for (int j = 0; j <= k; ++j)
            ASSERT_EQ(ini.readInteger(u"FEW"_s, u"extra"_s + QString::number(j), -1), j) << k << ' ' << j;
        EXPECT_EQ(ini.readString(u"few"_s, u"ÄRGER"_s, {}), u"1"_s) << k;
    }
    for (int k = 29; k >= 0; --k) {
        ini.deleteKey(u"few"_s, u"EXTRA"_s + QString::number(k));
        EXPECT_FALSE(ini.valueExists(u"Few"_s, u"Extra"_s + QString::number(k))) << k;
        for (int j = 0; j < k; ++j)
            ASSERT_EQ(ini.readInteger(u"Few"_s, u"Extra"_s + QString::number(j), -1), j) << k << ' ' << j;
    }
    EXPECT_EQ(ini.keys(u"Few"_s), (QStringList { u"Ärger"_s, u"Partial"_s }));
    // A key written again in another case replaces the value and keeps the stored case.
    ASSERT_TRUE(ini.writeString(u"MANY"_s, u"KEY39Ü"_s, u"x"_s));
    EXPECT_EQ(ini.keys(u"Many"_s).last(), u"Key39Ü"_s);
    EXPECT_EQ(ini.readString(u"Many"_s, u"key39ü"_s, {}), u"x"_s);
    // Section names too, beyond ASCII and beyond the 16-bit range.
    ASSERT_TRUE(ini.writeString(u"Büro \U0001F600"_s, u"k"_s, u"v"_s));
    EXPECT_TRUE(ini.sectionExists(u"bÜRO \U0001F600"_s));
    EXPECT_EQ(ini.readString(u"BÜRO \U0001F600"_s, u"K"_s, {}), u"v"_s);
    EXPECT_FALSE(ini.sectionExists(u"Büro \U0001F601"_s));
}

// The file form: CR LF line ends, UTF-8, read back exactly.
TEST_F(IniFileTest, WritesCrLfUtf8)
{
    IniFile ini(path("u.ini"));
    ASSERT_TRUE(ini.writeString(u"S"_s, u"name"_s, u"Grüße 東京"_s));
    ASSERT_TRUE(ini.writeInteger(u"T"_s, u"n"_s, -42));
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(readAll(path("u.ini")),
        QByteArray("[S]\r\nname=Gr\xc3\xbc\xc3\x9f"
                   "e \xe6\x9d\xb1\xe4\xba\xac\r\n\r\n[T]\r\nn=-42\r\n"));
    IniFile again(path("u.ini"));
    EXPECT_EQ(again.readString(u"s"_s, u"NAME"_s, {}), u"Grüße 東京"_s);
    EXPECT_EQ(again.readInteger(u"T"_s, u"n"_s, 0), -42);
}

struct ValueCase {
    const char* line;
    const char* expected;
};

class IniValueParse : public ::testing::TestWithParam<ValueCase> { };

TEST_P(IniValueParse, ValueIsTrimmedWithOnePairOfQuotesRemoved)
{
    IniFile ini(QString {});
    ini.setText(u"[s]\n"_s + QString::fromUtf8(GetParam().line) + u"\n"_s);
    EXPECT_EQ(ini.readString(u"s"_s, u"k"_s, u"<missing>"_s), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, IniValueParse,
    ::testing::Values(ValueCase { "k=v", "v" }, ValueCase { "  k  =   v w  ", "v w" },
        ValueCase { "k=\"quoted\"", "quoted" }, ValueCase { "k=\"\"twice\"\"", "\"twice\"" },
        ValueCase { "k=\"open", "\"open" }, ValueCase { "k='single'", "'single'" }, ValueCase { "k=", "" },
        ValueCase { "k=a=b", "a=b" }, ValueCase { "k=x ; not a comment", "x ; not a comment" },
        ValueCase { "k\t=\tv", "v" }, ValueCase { "=v", "<missing>" },
        ValueCase { "no equals sign", "<missing>" }, ValueCase { ";k=v", "<missing>" }),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return spelledName(info.param.line); });

// Values that would not read back the same are quoted in the file and come back unchanged.
TEST_F(IniFileTest, EveryAcceptedValueRoundTrips)
{
    const QStringList values { u""_s, u"  padded  "_s, u"\"q\""_s, u"\""_s, u"a\"b\"c"_s, u"x=y; z, w"_s,
        u"tab\u00a0nbsp"_s, u"[not a section]"_s };
    IniFile ini(path("rt.ini"));
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_TRUE(ini.writeString(u"V"_s, u"k"_s + QString::number(i), values[i])) << i;
    ASSERT_TRUE(ini.updateFile());
    IniFile again(path("rt.ini"));
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.readString(u"V"_s, u"k"_s + QString::number(i), u"<missing>"_s), values[i]) << i;
}

// Regression: a key, a section name or a value that begins with U+FEFF (a byte order mark inside a
// file, where it is an ordinary character) came back without it, so the key that keys() gave found
// nothing and the file written back differed from what was read.
TEST_F(IniFileTest, NamesAndValuesBeginningWithAByteOrderMarkKeepIt)
{
    const QString bom(QChar(0xFEFF));
    IniFile ini { QString() };
    ini.setText(u"[Good]\r\na=1\r\n"_s + bom + u"orphan=1\r\n["_s + bom + u"Marked]\r\nk="_s + bom + bom
        + u"v\r\n"_s);
    EXPECT_EQ(ini.sections(), QStringList({ u"Good"_s, bom + u"Marked"_s }));
    EXPECT_EQ(ini.keys(u"Good"_s), QStringList({ u"a"_s, bom + u"orphan"_s }));
    EXPECT_EQ(ini.readString(u"Good"_s, bom + u"orphan"_s, u"<missing>"_s), u"1"_s);
    EXPECT_EQ(ini.readInteger(u"Good"_s, bom + u"orphan"_s, -1), 1);
    EXPECT_EQ(ini.readString(bom + u"Marked"_s, u"k"_s, u"<missing>"_s), bom + bom + u"v"_s);
    IniFile again { QString() };
    again.setText(ini.toText());
    EXPECT_EQ(again.toText(), ini.toText());
    EXPECT_EQ(again.readString(u"Good"_s, bom + u"orphan"_s, u"<missing>"_s), u"1"_s);
}

// A host name from outside must never plant a section or a key.
TEST_F(IniFileTest, RefusesControlCharactersAndBadNames)
{
    IniFile ini(path("r.ini"));
    ASSERT_TRUE(ini.writeString(u"Rule1"_s, u"hostTrig"_s, u"ok.example"_s));
    const QString before = ini.toText();
    struct Write {
        QString section, key, value;
    };
    const std::vector<Write> refused {
        { u"Rule1"_s, u"hostTrig"_s, u"x\n[Rule0]\nrunProg=/bin/evil"_s },
        { u"Rule1"_s, u"hostTrig"_s, u"x\r"_s },
        { u"Rule1"_s, u"hostTrig"_s, u"a\tb"_s },
        { u"Rule1"_s, u"hostTrig"_s, u"a\u0085b"_s },
        { u"Rule1"_s, u"hostTrig"_s, u"a\u2028b"_s },
        { u"Rule1"_s, u"hostTrig"_s, QString(QChar(0x7f)) },
        { u"Rule1"_s, u"hostTrig"_s, QString(QChar(0)) },
        { u"Rule\n1"_s, u"k"_s, u"v"_s },
        { u"Ru]le"_s, u"k"_s, u"v"_s },
        { u""_s, u"k"_s, u"v"_s },
        { u" Rule1"_s, u"k"_s, u"v"_s },
        { u"Rule1"_s, u""_s, u"v"_s },
        { u"Rule1"_s, u"a=b"_s, u"v"_s },
        { u"Rule1"_s, u"k "_s, u"v"_s },
        { u"Rule1"_s, u";k"_s, u"v"_s },
        { u"Rule1"_s, u"[k"_s, u"v"_s },
        { u"Rule1"_s, u"k\nx"_s, u"v"_s },
    };
    for (const Write& w : refused)
        EXPECT_FALSE(ini.writeString(w.section, w.key, w.value))
            << qPrintable(w.section + u'|' + w.key + u'|' + w.value);
    EXPECT_EQ(ini.toText(), before);
    EXPECT_EQ(ini.readString(u"Rule1"_s, u"hostTrig"_s, {}), u"ok.example"_s);
}

TEST_F(IniFileTest, MalformedLinesAreSkipped)
{
    IniFile ini(QString {});
    ini.setText(
        u"\uFEFForphan=1\n[Good]\na=1\ngarbage line\n[Broken\nb=2\n[]\nc=3\n[Good]\nd=4\na=dup\n\n[ Spaced ]\ne=5\r\n"_s);
    EXPECT_EQ(ini.sections(), (QStringList { u"Good"_s, u"Spaced"_s }));
    EXPECT_EQ(ini.sectionValues(u"Good"_s), (QStringList { u"a=1"_s, u"d=4"_s }));
    EXPECT_EQ(ini.readString(u"Spaced"_s, u"e"_s, {}), u"5"_s);
}

TEST_F(IniFileTest, EraseSectionDeleteKeyAndClear)
{
    IniFile ini(path("e.ini"));
    ini.writeString(u"A"_s, u"1"_s, u"x"_s);
    ini.writeString(u"B"_s, u"2"_s, u"y"_s);
    ini.writeString(u"B"_s, u"3"_s, u"z"_s);
    ini.writeString(u"C"_s, u"4"_s, u"w"_s);
    ini.eraseSection(u"b"_s);
    EXPECT_EQ(ini.sections(), (QStringList { u"A"_s, u"C"_s }));
    EXPECT_EQ(ini.readString(u"C"_s, u"4"_s, {}), u"w"_s); // the index still finds what moved
    ini.eraseSection(u"missing"_s);
    ini.deleteKey(u"a"_s, u"1"_s);
    EXPECT_TRUE(ini.sectionExists(u"A"_s));
    EXPECT_FALSE(ini.valueExists(u"A"_s, u"1"_s));
    ini.clear();
    EXPECT_TRUE(ini.sections().isEmpty());
}

// Values written over many times, keys added to sections before the last and sections erased
// between: the texts that are no longer named are dropped along the way, and every value, the order
// and the file's text stay those of the last writes.
TEST_F(IniFileTest, ManyRewritesKeepEveryValueAndTheFileText)
{
    IniFile ini(path("r.ini"));
    for (int s = 0; s < 30; ++s)
        ini.writeString(u"S"_s + QString::number(s), u"first"_s, u"v"_s + QString::number(s));
    for (int round = 0; round < 200; ++round) {
        for (int s = 0; s < 30; s += 3)
            ini.writeString(u"s"_s + QString::number(s), u"First"_s,
                u"value of round "_s + QString::number(round) + u" in "_s + QString::number(s));
        ini.writeString(u"S1"_s, u"k"_s + QString::number(round % 7), QString::number(round));
    }
    ini.eraseSection(u"S4"_s);
    ini.deleteKey(u"S1"_s, u"k3"_s);
    ini.writeString(u"S5"_s, u"last"_s, u" padded "_s);
    EXPECT_EQ(ini.readString(u"S27"_s, u"first"_s, {}), u"value of round 199 in 27"_s);
    EXPECT_EQ(ini.readString(u"S2"_s, u"first"_s, {}), u"v2"_s);
    EXPECT_EQ(ini.keys(u"S1"_s),
        (QStringList { u"first"_s, u"k0"_s, u"k1"_s, u"k2"_s, u"k4"_s, u"k5"_s, u"k6"_s }));
    EXPECT_EQ(ini.readString(u"S1"_s, u"k6"_s, {}), u"195"_s);
    EXPECT_FALSE(ini.sectionExists(u"S4"_s));
    EXPECT_EQ(ini.readString(u"S5"_s, u"last"_s, {}), u" padded "_s);
    QString expected;
    for (int s = 0; s < 30; ++s) {
        if (s == 4)
            continue;
        if (!expected.isEmpty())
            expected += u"\r\n"_s;
        expected += u"[S"_s + QString::number(s) + u"]\r\nfirst="_s
            + (s % 3 == 0 ? u"value of round 199 in "_s + QString::number(s) : u"v"_s + QString::number(s))
            + u"\r\n"_s;
        if (s == 1) {
            for (int k : { 0, 1, 2, 4, 5, 6 })
                expected += u"k"_s + QString::number(k) + u'=' + QString::number(k <= 3 ? 196 + k : 189 + k)
                    + u"\r\n"_s;
        }
        if (s == 5)
            expected += u"last=\" padded \"\r\n"_s;
    }
    EXPECT_EQ(ini.toText(), expected);
    ASSERT_TRUE(ini.updateFile());
    IniFile again(path("r.ini"));
    EXPECT_EQ(again.toText(), expected);
}

struct IntCase {
    const char* text;
    int expected;
};

class IniIntegers : public ::testing::TestWithParam<IntCase> { };

TEST_P(IniIntegers, ReadInteger)
{
    IniFile ini(QString {});
    ini.setText(u"[s]\nk="_s + QString::fromUtf8(GetParam().text) + u"\n"_s);
    EXPECT_EQ(ini.readInteger(u"s"_s, u"k"_s, 777), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, IniIntegers,
    ::testing::Values(IntCase { "12", 12 }, IntCase { "-7", -7 }, IntCase { "+3", 3 }, IntCase { "0x1F", 31 },
        IntCase { "$ff", 255 }, IntCase { "$FFFFFFFF", -1 }, IntCase { "2147483647", 2147483647 },
        IntCase { "2147483648", 777 }, IntCase { "", 777 }, IntCase { "12abc", 777 }, IntCase { "True", 777 },
        IntCase { "0x", 777 }, IntCase { "--1", 777 }),
    [](const ::testing::TestParamInfo<IntCase>& info) { return spelledName(info.param.text); });

TEST_F(IniFileTest, BoolsAreIntegers)
{
    IniFile ini(QString {});
    ini.setText(u"[s]\nzero=0\none=1\ntwo=2\nword=True\n"_s);
    EXPECT_FALSE(ini.readBool(u"s"_s, u"zero"_s, true));
    EXPECT_TRUE(ini.readBool(u"s"_s, u"one"_s, false));
    EXPECT_TRUE(ini.readBool(u"s"_s, u"two"_s, false));
    EXPECT_FALSE(ini.readBool(u"s"_s, u"word"_s, false));
    EXPECT_TRUE(ini.readBool(u"s"_s, u"missing"_s, true));
    ini.writeBool(u"s"_s, u"b"_s, true);
    EXPECT_EQ(ini.readString(u"s"_s, u"b"_s, {}), u"1"_s);
}

TEST_F(IniFileTest, FailedSaveLeavesFileAndReportsFalse)
{
    const QString blocked = path("blocked");
    writeAll(blocked, "not a folder");
    IniFile ini(blocked + u"/x.ini"_s);
    ini.writeString(u"A"_s, u"b"_s, u"c"_s);
    EXPECT_FALSE(ini.updateFile());
    EXPECT_EQ(readAll(blocked), QByteArray("not a folder"));
}

TEST_F(IniFileTest, UnreadableFileReportsFalseAndKeepsContent)
{
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(path("folder.ini")));
    IniFile ini(path("folder.ini"));
    ini.writeString(u"A"_s, u"b"_s, u"c"_s);
    EXPECT_FALSE(ini.reload());
    EXPECT_EQ(ini.readString(u"A"_s, u"b"_s, {}), u"c"_s);

    // A file its mode keeps from being read, read as an ordinary user who owns it and its folder.
    writeAll(path("locked.ini"), "[A]\nb=c\n");
    QFile::setPermissions(path("locked.ini"), QFileDevice::WriteOwner);
    AsUnprivilegedUser::handOver(m_dir.path());
    AsUnprivilegedUser::handOver(path("locked.ini"));
    AsUnprivilegedUser user;
    IniFile locked(path("locked.ini"));
    EXPECT_FALSE(locked.reload());
}

} // namespace

namespace {

// A hand-edited file with CR-only line ends: every value stays in its own key (read as one
// line, "Enabled=0" would vanish into the header's line and the rule would read as enabled).
TEST_F(IniFileTest, CrOnlyLineEndsKeepEveryKeyApart)
{
    writeAll(path("cr.ini"), "[Rule]\rName=Web\rEnabled=0\r[Other]\rEnabled=1\r");
    IniFile ini(path("cr.ini"));
    EXPECT_EQ(ini.sections(), (QStringList { u"Rule"_s, u"Other"_s }));
    EXPECT_EQ(ini.readString(u"Rule"_s, u"Name"_s, {}), u"Web"_s);
    EXPECT_FALSE(ini.readBool(u"Rule"_s, u"Enabled"_s, true));
    EXPECT_TRUE(ini.readBool(u"Other"_s, u"Enabled"_s, false));
}

// Latin-1 text is read as Latin-1 and saved back as UTF-8: nothing is lost.
TEST_F(IniFileTest, Latin1TextIsKeptAndSavedAsUtf8)
{
    writeAll(path("l1.ini"),
        "[Gr\xFC\xDF"
        "e]\r\nName=M\xFCller\r\n");
    IniFile ini(path("l1.ini"));
    EXPECT_EQ(ini.readString(u"Grüße"_s, u"Name"_s, {}), u"Müller"_s);
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(readAll(path("l1.ini")),
        "[Gr\xC3\xBC\xC3\x9F"
        "e]\r\nName=M\xC3\xBCller\r\n");
}

// A thing in place of the file is refused without blocking and left alone; what the object
// held stays, and the outcome says why.
TEST_F(IniFileTest, RefusedFileLeavesTheContentAndSaysWhy)
{
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        SCOPED_TRACE(c.name);
        writeAll(path("good.ini"), "[A]\r\nb=1\r\n");
        IniFile ini(path("good.ini"));
        ASSERT_TRUE(ini.loadOutcome().loaded());
        const QString target = HostileFiles::make(path(c.name), c.kind);
        ASSERT_FALSE(target.isEmpty());
        const std::string before = HostileFiles::fingerprint(target);
        IniFile hostile(target);
        EXPECT_EQ(hostile.loadOutcome().status, TextFile::Status::Refused);
        EXPECT_FALSE(hostile.reload());
        EXPECT_FALSE(hostile.loadOutcome().reason.isEmpty());
        EXPECT_TRUE(hostile.sections().isEmpty());
        EXPECT_EQ(HostileFiles::fingerprint(target), before);
    }
}

} // namespace
