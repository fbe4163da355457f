/*
 * Tests a registry-like settings store with typed string, dword and binary values in keys under
 * each hive. Each hive is a private file in the config folder. Key::open finds or creates keys
 * regardless of case, and every write saves the hive file unless a Batch is open. reopen() drops
 * the in-memory hives so the next access loads from disk. A damaged, unreadable or non-regular
 * file is reported once in a message box; a damaged one is kept as a .bad-* copy and the hive
 * starts empty.
 */
#include "core/settingsfile/Registry.h"

#include <csignal>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "framework/MessageBox.h"
#include "core/settingsfile/HiveFile.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempHome.h"
#include "tests/support/FileProbes.h"

using namespace Qt::StringLiterals;
using Registry::Hive;
using Registry::Key;

namespace {

using TestFiles::modeOf;
using TestFiles::readAll;

const QString kSettings = u"\\SOFTWARE\\Quorvel Professional 5\\Settings"_s;

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class RegistryTest : public ::testing::Test {
protected:
    // Forgets the in-memory hives, so the next use reads the files.
    static void reopen() { Registry::resetForTesting(); }

    TempHome m_home;
    // Collects every message box: lines holds 'Caption: text' and all holds the full records with
    // flags.
    MessageBoxRecorder m_boxes;
};

// Covers the edges of the format: every byte value, an empty string and an empty binary, the
// unnamed value, the dword maximum, and names and texts with blanks, '%', line breaks and
// characters outside the BMP.
TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheFile)
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    const QString oddText = u"Tahoma,8,,clWindowText; 100% \"x\" \\ \t\r\n% %41 東京 \U0001F600"_s;
    {
        auto key = Key::open(Hive::CurrentUser, kSettings, true);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->writeString(u"lvFontStr"_s, oddText));
        EXPECT_TRUE(key->writeString(u"empty"_s, QString()));
        EXPECT_TRUE(key->writeString(QString(), u"default value"_s));
        EXPECT_TRUE(key->writeDWord(u"max"_s, 0xFFFFFFFFu));
        EXPECT_TRUE(key->writeDWord(u"zero"_s, 0));
        EXPECT_TRUE(key->writeBinary(u"bytes"_s, allBytes));
        EXPECT_TRUE(key->writeBinary(u"nothing"_s, QByteArray()));
        EXPECT_TRUE(key->writeString(u"name with spaces % and \n"_s, u"v"_s));
    }
    reopen();
    auto key = Key::open(Hive::CurrentUser, kSettings, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(u"lvFontStr"_s), oddText);
    // An empty string is still a value. hasValue is true and the read gives the empty text, not
    // the default.
    EXPECT_TRUE(key->hasValue(u"empty"_s));
    EXPECT_EQ(key->readString(u"empty"_s, u"def"_s), QString());
    EXPECT_EQ(key->readString(QString()), u"default value"_s);
    EXPECT_EQ(key->readDWord(u"max"_s), 0xFFFFFFFFu);
    EXPECT_EQ(key->readDWord(u"zero"_s, 9), 0u);
    EXPECT_EQ(key->readBinary(u"bytes"_s), allBytes);
    ASSERT_TRUE(key->value(u"nothing"_s));
    EXPECT_EQ(key->value(u"nothing"_s)->type, Registry::ValueType::Binary);
    EXPECT_EQ(key->readString(u"name with spaces % and \n"_s), u"v"_s);
    // valueNames follows write order, and the unnamed value appears as an empty name.
    EXPECT_EQ(key->valueNames(),
        (QStringList { u"lvFontStr"_s, u"empty"_s, QString(), u"max"_s, u"zero"_s, u"bytes"_s, u"nothing"_s,
            u"name with spaces % and \n"_s }));
    EXPECT_TRUE(m_boxes.lines.isEmpty());
}

// A typed read of a value of another type gives the caller's default; no conversion is done.
TEST_F(RegistryTest, TypedReadsGiveTheDefaultForOtherTypes)
{
    auto key = Key::open(Hive::CurrentUser, kSettings, true);
    key->writeDWord(u"n"_s, 5);
    key->writeString(u"s"_s, u"5"_s);
    EXPECT_EQ(key->readString(u"n"_s, u"def"_s), u"def"_s);
    EXPECT_EQ(key->readDWord(u"s"_s, 7), 7u);
    EXPECT_EQ(key->readBinary(u"s"_s), QByteArray());
    EXPECT_EQ(key->readDWord(u"missing"_s, 3), 3u);
    // A write of another type replaces the value and its type.
    key->writeString(u"n"_s, u"text"_s);
    EXPECT_EQ(key->value(u"n"_s)->type, Registry::ValueType::String);
}

// A second write under another case updates the value but keeps the first spelling. Key paths also
// match regardless of case.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstCase)
{
    auto key = Key::open(Hive::CurrentUser, u"\\Software\\Quorvel\\Columns"_s, true);
    key->writeString(u"ColWidth"_s, u"1"_s);
    key->writeString(u"COLWIDTH"_s, u"2"_s);
    Key::open(Hive::CurrentUser, u"\\SOFTWARE\\quorvel\\columns\\Sub"_s, true);
    reopen();
    auto again = Key::open(Hive::CurrentUser, u"\\software\\QUORVEL\\COLUMNS"_s, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueNames(), QStringList { u"ColWidth"_s });
    EXPECT_EQ(again->readString(u"colwidth"_s), u"2"_s);
    EXPECT_EQ(again->subKeys(), QStringList { u"Sub"_s });
    EXPECT_EQ(Key::open(Hive::CurrentUser, u"\\Software"_s, false)->subKeys(), QStringList { u"Quorvel"_s });
}

TEST_F(RegistryTest, OrderOfKeysAndValuesIsKept)
{
    auto key = Key::open(Hive::CurrentUser, kSettings, true);
    for (const QString& name : { u"zeta"_s, u"alpha"_s, u"Mid"_s })
        key->writeString(name, name);
    for (const QString& sub : { u"Panels"_s, u"Columns"_s, u"DontShowAgain"_s })
        Key::open(Hive::CurrentUser, kSettings + u'\\' + sub, true);
    key->writeString(u"alpha"_s, u"changed"_s); // a rewrite keeps the place
    reopen();
    key = Key::open(Hive::CurrentUser, kSettings, false);
    EXPECT_EQ(key->valueNames(), (QStringList { u"zeta"_s, u"alpha"_s, u"Mid"_s }));
    EXPECT_EQ(key->subKeys(), (QStringList { u"Panels"_s, u"Columns"_s, u"DontShowAgain"_s }));
}

// exists needs no leading backslash. deleteKey removes a whole subtree and fails on a missing key
// or on the root. Value names match regardless of case.
TEST_F(RegistryTest, OpenWithoutCreateAndDeletes)
{
    EXPECT_FALSE(Key::open(Hive::CurrentUser, u"\\A\\B"_s, false));
    EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A"_s));
    auto b = Key::open(Hive::CurrentUser, u"\\A\\B\\C"_s, true);
    ASSERT_TRUE(b);
    b->writeDWord(u"x"_s, 1);
    Key::open(Hive::CurrentUser, u"\\A\\Keep"_s, true);
    EXPECT_TRUE(Key::exists(Hive::CurrentUser, u"A\\b"_s)); // leading separator optional

    EXPECT_TRUE(b->deleteValue(u"X"_s));
    EXPECT_FALSE(b->deleteValue(u"x"_s));
    EXPECT_TRUE(Key::deleteKey(Hive::CurrentUser, u"\\a\\B"_s)); // with everything below it
    EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A\\B\\C"_s));
    EXPECT_FALSE(Key::deleteKey(Hive::CurrentUser, u"\\A\\B"_s));
    EXPECT_FALSE(Key::deleteKey(Hive::CurrentUser, u"\\"_s));
    // A copy of a deleted key reads defaults and cannot write.
    EXPECT_EQ(b->readDWord(u"x"_s, 42), 42u);
    EXPECT_FALSE(b->writeDWord(u"x"_s, 2));
    EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A\\B"_s));
    // After reopen the file confirms that the delete was saved and the sibling key kept.
    reopen();
    EXPECT_TRUE(Key::exists(Hive::CurrentUser, u"\\A\\Keep"_s));
    EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A\\B"_s));
}

TEST_F(RegistryTest, HivesAreSeparateFiles)
{
    Key::open(Hive::CurrentUser, u"\\X"_s, true)->writeString(u"v"_s, u"user"_s);
    Key::open(Hive::LocalMachine, u"\\X"_s, true)->writeString(u"v"_s, u"machine"_s);
    reopen();
    EXPECT_EQ(Key::open(Hive::CurrentUser, u"\\X"_s, false)->readString(u"v"_s), u"user"_s);
    EXPECT_EQ(Key::open(Hive::LocalMachine, u"\\X"_s, false)->readString(u"v"_s), u"machine"_s);
    EXPECT_NE(Registry::hiveFileName(Hive::CurrentUser), Registry::hiveFileName(Hive::LocalMachine));
}

TEST_F(RegistryTest, FilesArePrivate)
{
    Key::open(Hive::CurrentUser, kSettings, true)->writeString(u"smtpPass"_s, u"x"_s);
    // The hive file is mode 0600 and the config folder 0700; the value written here is a password
    // setting.
    EXPECT_EQ(modeOf(Registry::hiveFileName(Hive::CurrentUser)), mode_t(0600));
    EXPECT_EQ(modeOf(Paths::configDir()), mode_t(0700));
    EXPECT_EQ(QFileInfo(Registry::hiveFileName(Hive::CurrentUser)).absolutePath(), Paths::configDir());
}

// Copies of a key, in any thread, share one in-memory hive.
TEST_F(RegistryTest, ThreadsShareOneCopy)
{
    // The key is made once up front so each thread can open it without create.
    Key::open(Hive::CurrentUser, u"\\T"_s, true);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            auto key = Key::open(Hive::CurrentUser, u"\\T"_s, false);
            // Each thread wraps its 200 writes in its own Batch on the same hive. All 800 distinct
            // names must be there in memory and, after reopen, on disk.
            Registry::Batch batch(Hive::CurrentUser);
            for (int i = 0; i < 200; ++i)
                key->writeDWord(u"t%1-%2"_s.arg(t).arg(i), quint32(i));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(Key::open(Hive::CurrentUser, u"\\T"_s, false)->valueNames().size(), 800);
    reopen();
    EXPECT_EQ(Key::open(Hive::CurrentUser, u"\\T"_s, false)->valueNames().size(), 800);
}

// Nested batches save only when the outermost one commits; the inner batch ending writes no file.
TEST_F(RegistryTest, BatchWritesOnceAtTheEnd)
{
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    {
        Registry::Batch outer(Hive::CurrentUser);
        {
            Registry::Batch inner(Hive::CurrentUser);
            auto key = Key::open(Hive::CurrentUser, kSettings, true);
            EXPECT_TRUE(key->writeString(u"a"_s, u"1"_s));
        }
        EXPECT_FALSE(QFile::exists(file)); // the inner batch does not save
        EXPECT_TRUE(outer.commit());
        EXPECT_TRUE(QFile::exists(file));
    }
    reopen();
    EXPECT_EQ(Key::open(Hive::CurrentUser, kSettings, false)->readString(u"a"_s), u"1"_s);
}

TEST_F(RegistryTest, FailedSaveReturnsFalseAndKeepsTheChangeInMemory)
{
    Key::open(Hive::CurrentUser, kSettings, true)->writeString(u"a"_s, u"1"_s);
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    // A folder in place of the file makes every save fail.
    QFile::remove(file);
    // With a folder at the file path, the write still changes memory. The read therefore sees '2'
    // even though writeString returned false.
    ASSERT_TRUE(QDir().mkpath(file));
    auto key = Key::open(Hive::CurrentUser, kSettings, false);
    EXPECT_FALSE(key->writeString(u"a"_s, u"2"_s));
    EXPECT_EQ(key->readString(u"a"_s), u"2"_s);
}

// One damaged file content; name becomes the test's suffix.
struct CorruptCase {
    const char* name;
    QByteArray content;
};

class RegistryCorrupt : public RegistryTest, public ::testing::WithParamInterface<CorruptCase> { };

// The kept copies of the hive file, oldest name first.
QStringList keptCopies(const QString& file)
{
    const QFileInfo info(file);
    QStringList names
        = QDir(info.path()).entryList({ info.fileName() + u".bad-*"_s }, QDir::Files, QDir::Name);
    for (QString& name : names)
        name = info.path() + u'/' + name;
    return names;
}

// A damaged file is kept aside, reported once with caption "Error", and the hive starts empty.
TEST_P(RegistryCorrupt, SetAsideReportedOnceAndStartsEmpty)
{
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    writeFile(file, GetParam().content);
    // The first access loads the file, finds it damaged and answers as if the hive were empty.
    EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A"_s));
    EXPECT_FALSE(Key::open(Hive::CurrentUser, kSettings, false));
    ASSERT_EQ(m_boxes.lines.size(), 1);
    EXPECT_TRUE(m_boxes.lines.first().startsWith(u"Error: "_s));
    EXPECT_TRUE(m_boxes.lines.first().contains(u"is damaged"_s)) << m_boxes.lines.first().toStdString();
    EXPECT_EQ(m_boxes.all.first().flags, unsigned(MsgBox::kIconError));
    // Exactly one copy exists; the message names it and it holds the damaged bytes unchanged.
    const QStringList copies = keptCopies(file);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(m_boxes.lines.first().contains(copies.first()));
    EXPECT_EQ(readAll(copies.first()), GetParam().content);
    // The program goes on with defaults and saves a good file.
    EXPECT_TRUE(Key::open(Hive::CurrentUser, kSettings, true)->writeDWord(u"x"_s, 1));
    reopen();
    EXPECT_EQ(Key::open(Hive::CurrentUser, kSettings, false)->readDWord(u"x"_s), 1u);
    // A good save and reload after that raise no second message.
    EXPECT_EQ(m_boxes.lines.size(), 1);
}

// Each case is content the reader must reject. dword_too_big uses 4294967296, one above the dword
// maximum 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(Files, RegistryCorrupt,
    ::testing::Values(CorruptCase { "empty", QByteArray() },
        CorruptCase { "garbage", QByteArray("\x00\xff\x13junk", 7) },
        CorruptCase { "truncated_escape", "QRV-HIVE 1\nK A\nS name %4\n" },
        CorruptCase { "value_before_key", "QRV-HIVE 1\nS a b\n" },
        CorruptCase { "dword_too_big", "QRV-HIVE 1\nK\nD n 4294967296\n" },
        CorruptCase { "unknown_record", "QRV-HIVE 1\nK\nX a b\n" },
        CorruptCase { "extra_field", "QRV-HIVE 1\nK\nS a b c\n" },
        CorruptCase { "raw_space_in_key", "QRV-HIVE 1\nK A %\n" },
        CorruptCase { "other_version", "QRV-HIVE 2\nK\n" }),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

// Blanks where the format has a field separator are taken as they come from a hand edit.
struct TolerantCase {
    const char* name;
    QByteArray content;
};

class RegistryTolerant : public RegistryTest, public ::testing::WithParamInterface<TolerantCase> { };

// Extra blanks, tabs, CRLF, blank lines and a missing final line end must all load with no
// message, no kept copy and no change to the file.
TEST_P(RegistryTolerant, HandEditedBlanksAreRead)
{
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    writeFile(file, GetParam().content);
    const auto key = Key::open(Hive::CurrentUser, kSettings, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(u"autorefreshtime"_s), u"15"_s);
    EXPECT_EQ(key->readDWord(u"n"_s), 7u);
    EXPECT_TRUE(m_boxes.lines.isEmpty()) << m_boxes.lines.join(u'\n').toStdString();
    EXPECT_TRUE(keptCopies(file).isEmpty());
    EXPECT_EQ(readAll(file), GetParam().content);
}

// The key line spells the kSettings path with its blanks escaped as %20, so a successful read
// shows the path matched.
INSTANTIATE_TEST_SUITE_P(Files, RegistryTolerant,
    ::testing::Values(
        TolerantCase { "trailing_blank",
            "QRV-HIVE 1\nK SOFTWARE Quorvel%20Professional%205 Settings\nS autorefreshtime 15 \nD n 7\n" },
        TolerantCase { "blanks_and_tabs",
            "QRV-HIVE  1 \n K\tSOFTWARE  Quorvel%20Professional%205\tSettings \n\tS autorefreshtime\t15\nD  "
            "n  7\n" },
        TolerantCase { "crlf_and_blank_lines",
            "QRV-HIVE 1\r\n\r\nK SOFTWARE Quorvel%20Professional%205 Settings\r\n\nS autorefreshtime 15\r\nD "
            "n 7\r\n\n" },
        TolerantCase { "no_final_line_end",
            "QRV-HIVE 1\nK SOFTWARE Quorvel%20Professional%205 Settings\nS autorefreshtime 15\nD n 7" }),
    [](const ::testing::TestParamInfo<TolerantCase>& info) { return std::string(info.param.name); });

// A file that cannot be read is not corrupt: it stays where it is, untouched, and the hive is not
// saved over it for the rest of the session.
TEST_F(RegistryTest, UnreadableFileIsLeftAloneAndNeverWrittenOver)
{
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    // A folder in place of the file cannot be read (as root, permissions would not stop a read).
    ASSERT_TRUE(QDir().mkpath(file + u"/inside"_s));
    // Open fails with a 'cannot be read' message and, unlike a damaged file, no copy is made.
    EXPECT_FALSE(Key::open(Hive::CurrentUser, kSettings, false));
    ASSERT_EQ(m_boxes.lines.size(), 1);
    EXPECT_TRUE(m_boxes.lines.first().contains(u"cannot be read"_s)) << m_boxes.lines.first().toStdString();
    EXPECT_TRUE(keptCopies(file).isEmpty());
    EXPECT_TRUE(QFileInfo(file + u"/inside"_s).isDir());

    // Changes live in memory only; the write says it was not saved.
    auto key = Key::open(Hive::CurrentUser, kSettings, true);
    ASSERT_TRUE(key);
    // From here on every write returns false, because the hive is never saved over a file it could
    // not read.
    EXPECT_FALSE(key->writeString(u"a"_s, u"1"_s));
    EXPECT_EQ(key->readString(u"a"_s), u"1"_s);
    {
        Registry::Batch batch(Hive::CurrentUser);
        key->writeString(u"b"_s, u"2"_s);
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_TRUE(QFileInfo(file + u"/inside"_s).isDir());
    // Only the first failure is reported; the failed saves after it stay silent.
    EXPECT_EQ(m_boxes.lines.size(), 1);
}

// A second bad start keeps a second copy: an earlier kept copy is never replaced or deleted.
TEST_F(RegistryTest, EveryBadFileKeepsItsOwnCopy)
{
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    const QList<QByteArray> contents { "first damage", "second damage", "QRV-HIVE 1\nK\nS a b c\n" };
    // Each round reopens so the next access loads the newly written file. Every damaged file gets
    // its own message and its own .bad-* copy.
    for (const QByteArray& content : contents) {
        reopen();
        writeFile(file, content);
        EXPECT_FALSE(Key::exists(Hive::CurrentUser, u"\\A"_s));
    }
    EXPECT_EQ(m_boxes.lines.size(), contents.size());
    const QStringList copies = keptCopies(file);
    ASSERT_EQ(copies.size(), contents.size());
    QList<QByteArray> kept;
    for (const QString& copy : copies)
        kept.append(readAll(copy));
    for (const QByteArray& content : contents)
        EXPECT_TRUE(kept.contains(content)) << content.toStdString();
}

// kMaxDepth names on one K line parse and one more fails. Key::open likewise refuses to create a
// path one level deeper than kMaxDepth.
TEST(HiveFile, KeyDepthIsBounded)
{
    QByteArray deep = "QRV-HIVE 1\nK";
    for (int i = 0; i < HiveFile::kMaxDepth; ++i)
        deep += " k";
    HiveFile::Node root;
    ASSERT_TRUE(HiveFile::parse(deep + '\n', root));
    HiveFile::Node tooDeep;
    EXPECT_FALSE(HiveFile::parse(deep + " k\n", tooDeep));

    TempHome home;
    QString path;
    for (int i = 0; i < HiveFile::kMaxDepth; ++i)
        path += u"\\k"_s;
    EXPECT_TRUE(Key::open(Hive::CurrentUser, path, true));
    EXPECT_FALSE(Key::open(Hive::CurrentUser, path + u"\\k"_s, true));
}

// escape turns any bytes into text with no blank or line break, and turns empty input into '%'.
// unescape returns nothing for empty text, short or non-hex escapes, a trailing '%', raw blanks
// and bytes above 0x7F.
TEST(HiveFile, EscapeIsReversibleForEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray escaped = HiveFile::escape(all);
    EXPECT_FALSE(escaped.contains(' '));
    EXPECT_FALSE(escaped.contains('\n'));
    EXPECT_EQ(HiveFile::unescape(escaped), all);
    EXPECT_EQ(HiveFile::unescape("%"), QByteArray());
    EXPECT_EQ(HiveFile::escape(QByteArray()), QByteArray("%"));
    for (const char* bad : { "", "%4", "%G0", "a%", "a b", "\x80" })
        EXPECT_FALSE(HiveFile::unescape(bad)) << bad;
}

// A writer killed at any moment leaves the old or the new hive, which always parses.
TEST_F(RegistryTest, KilledWriterLosesNothing)
{
    auto key = Key::open(Hive::CurrentUser, kSettings, true);
    {
        Registry::Batch batch(Hive::CurrentUser);
        // A hive of 3000 values is written in one batch before the kill rounds start.
        for (int i = 0; i < 3000; ++i)
            key->writeString(u"value%1"_s.arg(i), QString(50, QChar(u'a' + i % 26)));
    }
    const QString file = Registry::hiveFileName(Hive::CurrentUser);
    // A fixed seed gives the same kill moments on every run.
    std::mt19937 random(4242);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child rewrites counter without end, saving on each write, until it is killed at a
        // random moment between 0.5 and 20 ms.
        if (child == 0) {
            for (quint32 n = 0;; ++n)
                key->writeDWord(u"counter"_s, n);
        }
        QThread::usleep(std::uniform_int_distribution<int>(500, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        HiveFile::Node root;
        QString error;
        // After each kill the file on disk must still parse.
        ASSERT_TRUE(HiveFile::parse(f.readAll(), root, &error))
            << "round " << round << ": " << qPrintable(error);
    }
    // The large batch written before the rounds survives all 20 kills, with no message shown.
    reopen();
    EXPECT_EQ(Key::open(Hive::CurrentUser, kSettings, false)->readString(u"value2999"_s),
        QString(50, QChar(u'a' + 2999 % 26)));
    EXPECT_TRUE(m_boxes.lines.isEmpty());
}

// The settings view: sections are subkeys, settings are string values.
TEST_F(RegistryTest, RegIniFileReadsAndWritesSections)
{
    // Constructing RegIniFile creates its root key. Sections are subkeys, names match regardless
    // of case, and true is stored as the string '1'.
    Registry::RegIniFile ini(Hive::CurrentUser, u"\\SOFTWARE\\Quorvel Professional 5"_s);
    EXPECT_TRUE(Key::exists(Hive::CurrentUser, u"\\SOFTWARE\\Quorvel Professional 5"_s));
    EXPECT_TRUE(ini.writeString(u"Settings"_s, u"lvFontStr"_s, u",Tahoma,8,,clWindowText,1,"_s));
    EXPECT_TRUE(ini.writeInteger(u"Settings"_s, u"autorefreshtime"_s, 10));
    EXPECT_TRUE(ini.writeBool(u"Settings"_s, u"showCountDown"_s, true));
    EXPECT_TRUE(ini.writeBool(u"Viewbar"_s, u"on"_s, false));
    EXPECT_EQ(ini.readString(u"settings"_s, u"LVFONTSTR"_s, {}), u",Tahoma,8,,clWindowText,1,"_s);
    EXPECT_EQ(ini.readInteger(u"Settings"_s, u"autorefreshtime"_s, 0), 10);
    EXPECT_EQ(ini.readString(u"Settings"_s, u"showCountDown"_s, {}), u"1"_s);
    EXPECT_TRUE(ini.readBool(u"Settings"_s, u"showCountDown"_s, false));
    EXPECT_FALSE(ini.readBool(u"Viewbar"_s, u"on"_s, true));
    EXPECT_EQ(ini.readSection(u"Settings"_s),
        (QStringList { u"lvFontStr"_s, u"autorefreshtime"_s, u"showCountDown"_s }));
    EXPECT_TRUE(ini.sectionExists(u"viewbar"_s));
    EXPECT_FALSE(ini.sectionExists(u"Logging"_s));
    EXPECT_EQ(ini.readString(u"Logging"_s, u"x"_s, u"def"_s), u"def"_s);
    EXPECT_FALSE(ini.sectionExists(u"Logging"_s)); // reading creates nothing

    // After the delete, readBool returns the default, true, which shows the value is gone.
    ini.deleteKey(u"Settings"_s, u"showcountdown"_s);
    EXPECT_TRUE(ini.readBool(u"Settings"_s, u"showCountDown"_s, true));
    ini.eraseSection(u"VIEWBAR"_s);
    EXPECT_FALSE(ini.sectionExists(u"Viewbar"_s));
    EXPECT_TRUE(ini.sectionExists(u"Settings"_s));
}

// readInteger accepts decimal text with blanks trimmed, and dword values. Other text, numbers
// beyond int, binary values and missing values give the default. readString of a dword also gives
// the default.
TEST_F(RegistryTest, RegIniFileNumbersFromTextOrDWord)
{
    Registry::RegIniFile ini(Hive::CurrentUser, u"\\S"_s);
    auto key = Key::open(Hive::CurrentUser, u"\\S\\N"_s, true);
    struct Case {
        QString text;
        int expected;
    };
    const Case cases[] = { { u"12"_s, 12 }, { u" -3 "_s, -3 }, { u"0"_s, 0 }, { u"abc"_s, 99 }, { u""_s, 99 },
        { u"1.5"_s, 99 }, { u"99999999999"_s, 99 }, { u"True"_s, 99 } };
    for (const Case& c : cases) {
        key->writeString(u"v"_s, c.text);
        EXPECT_EQ(ini.readInteger(u"N"_s, u"v"_s, 99), c.expected) << qPrintable(c.text);
    }
    key->writeDWord(u"d"_s, 7);
    EXPECT_EQ(ini.readInteger(u"N"_s, u"d"_s, 0), 7);
    key->writeBinary(u"b"_s, "12");
    EXPECT_EQ(ini.readInteger(u"N"_s, u"b"_s, 5), 5);
    EXPECT_EQ(ini.readString(u"N"_s, u"d"_s, u"def"_s), u"def"_s);
    EXPECT_FALSE(ini.readBool(u"N"_s, u"missing"_s, false));
}

} // namespace

namespace {

// A thing in place of the settings file is refused at once (a FIFO would block start-up for
// ever), reported once, and neither read, renamed nor changed by loading.
TEST_F(RegistryTest, HostileThingInPlaceOfTheSettingsFileIsLeftAsItIs)
{
    for (const HostileFiles::Case& c : HostileFiles::all()) {
        if (c.kind == HostileFiles::Kind::Device)
            continue; // its path is /dev/null itself, not ours
        SCOPED_TRACE(c.name);
        // Each kind starts with no loaded hive and no recorded messages.
        reopen();
        m_boxes.clear();
        const QString file = Registry::hiveFileName(Hive::CurrentUser);
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_FALSE(HostileFiles::make(file, c.kind).isEmpty());
        // The fingerprint after loading must match this one, which shows loading left the thing
        // unread, unrenamed and unchanged.
        const std::string before = HostileFiles::fingerprint(file);
        EXPECT_FALSE(Key::open(Hive::CurrentUser, kSettings, false));
        ASSERT_EQ(m_boxes.lines.size(), 1);
        EXPECT_TRUE(m_boxes.lines.first().contains(u"was not read"_s)) << qPrintable(m_boxes.lines.first());
        EXPECT_EQ(HostileFiles::fingerprint(file), before);
        EXPECT_FALSE(QFile::exists(file + u".bad"_s));
        ::unlink(QFile::encodeName(file).constData());
        ::rmdir(QFile::encodeName(file).constData());
    }
    reopen();
}

} // namespace
