// The banish list: which names may go to the hosts file, and the append itself on files of the
// test's own (never the system's).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/HostsFile.h"
#include "rules/unBanish.h"

using namespace Qt::StringLiterals;

namespace {

// Each case gives the name written when the text passes, or the start of the error when it fails;
// the error is compared with startsWith, so only its leading text is fixed. Case and a trailing
// dot are kept, underscores and a lone label pass, and a non-ASCII label comes back in its ASCII
// form. Refused are control characters (tab and CR included), blanks, '#', '/', a hyphen at the
// edge of a part, empty parts, and anything read as an address, even 'host.123'.
TEST(BanishName, OnlyHostNamesPass)
{
    struct Case {
        const char16_t* text;
        const char16_t* name; // the name written, when it passes
        const char16_t* error; // the start of the error, when it does not
    };
    // 63 characters is the longest part that passes; it is used below to build the length limits.
    const QString long63 = QString(63, u'a');
    const Case cases[] = {
        { u"ads.example.com", u"ads.example.com", nullptr },
        { u"Tracker-1.Example.NET.", u"Tracker-1.Example.NET.", nullptr },
        { u"_dmarc.example.org", u"_dmarc.example.org", nullptr },
        { u"localhost", u"localhost", nullptr },
        { u"b\u00fccher.example", u"xn--bcher-kva.example", nullptr },
        { u"", nullptr, u"Enter a host name." },
        { u"evil.example\n1.2.3.4 bank.example", nullptr,
            u"This is not a host name that can be banished: it holds a control character" },
        { u"evil.example\r", nullptr, u"This is not a host name that can be banished" },
        { u"tab\there", nullptr, u"This is not a host name that can be banished" },
        { u"a\u2028b.example", nullptr, u"This is not a host name that can be banished" },
        { u"two words.example", nullptr,
            u"\"two words.example\" is not a valid host name: it holds a blank" },
        { u"ads.example.com #comment", nullptr,
            u"\"ads.example.com #comment\" is not a valid host name: it holds a blank" },
        { u"ads#x.example", nullptr, u"\"ads#x.example\" is not a valid host name: it holds a \"#\"" },
        { u"a/b.example", nullptr,
            u"\"a/b.example\" is not a valid host name: it holds the character \"/\"" },
        { u"-lead.example", nullptr,
            u"\"-lead.example\" is not a valid host name: a part between dots begins or ends with \"-\"" },
        { u"trail-.example", nullptr,
            u"\"trail-.example\" is not a valid host name: a part between dots begins or ends" },
        { u"a..example", nullptr,
            u"\"a..example\" is not a valid host name: it has an empty part between dots" },
        { u".example", nullptr, u"\".example\" is not a valid host name: it has an empty part" },
        { u"1.2.3.4", nullptr, u"\"1.2.3.4\" is an address; only host names can be banished." },
        { u"10.1", nullptr, u"\"10.1\" is an address" },
        { u"::1", nullptr, u"\"::1\" is an address" },
        { u"fe80::1%eth0", nullptr, u"\"fe80::1%eth0\" is an address" },
        { u"host.123", nullptr, u"\"host.123\" is an address" },
    };
    for (const Case& c : cases) {
        // Traces each case's text so that a failure names its input.
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const BanishName checked = CheckBanishHost(QString::fromUtf16(c.text));
        if (c.name) {
            EXPECT_TRUE(checked.ok()) << checked.error.toStdString();
            EXPECT_EQ(checked.name, QString::fromUtf16(c.name));
        } else {
            EXPECT_FALSE(checked.ok());
            EXPECT_TRUE(checked.error.startsWith(QString::fromUtf16(c.error))) << checked.error.toStdString();
        }
    }

    // Lengths: a part of 63 characters passes, 64 does not; 253 characters in all pass, 254 do not.
    EXPECT_TRUE(CheckBanishHost(long63 + u".example"_s).ok());
    EXPECT_TRUE(CheckBanishHost(long63 + u"a.example"_s)
                    .error.endsWith(u"a part between dots is longer than 63 characters."_s));
    // Three 63-character parts, three dots and 61 'b's make 253 characters. A trailing dot on top
    // still passes, while one more 'b' makes 254 and fails.
    const QString name253 = long63 + u'.' + long63 + u'.' + long63 + u'.' + QString(61, u'b');
    ASSERT_EQ(name253.size(), 253);
    EXPECT_TRUE(CheckBanishHost(name253).ok());
    EXPECT_TRUE(CheckBanishHost(name253 + u'.').ok());
    EXPECT_TRUE(CheckBanishHost(name253 + u'b').error.endsWith(u"it is longer than 253 characters."_s));
}

// Writes test content to a hosts file inside a temporary directory that goes away with the
// fixture, so BanishHost is only pointed at files the test made.
class BanishFileTest : public ::testing::Test {
protected:
    // Opens with Truncate, so each call replaces the content of the one path dir/hosts.
    QString file(const QByteArray& content)
    {
        const QString path = dir.filePath(u"hosts"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // A file that cannot be opened reads as empty.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(BanishFileTest, TheLineIsAppendedAfterTheLastLine)
{
    // A file that ends with a newline, and one that does not (the entry must not join its last line).
    const QString ends = file("127.0.0.1 localhost\n");
    EXPECT_EQ(BanishHost(ends, u"ads.example.com"_s), QString());
    EXPECT_EQ(read(ends), QByteArray("127.0.0.1 localhost\n0.0.0.0 ads.example.com\n"));

    const QString open = file("127.0.0.1 localhost\n::1 ip6-localhost");
    EXPECT_EQ(BanishHost(open, u"ads.example.com"_s), QString());
    EXPECT_EQ(read(open), QByteArray("127.0.0.1 localhost\n::1 ip6-localhost\n0.0.0.0 ads.example.com\n"));

    // An empty file gets the line alone; a second banish of the same name adds a second line.
    const QString empty = file("");
    EXPECT_EQ(BanishHost(empty, u"t.example"_s), QString());
    EXPECT_EQ(BanishHost(empty, u"t.example"_s), QString());
    EXPECT_EQ(read(empty), QByteArray("0.0.0.0 t.example\n0.0.0.0 t.example\n"));

    // International names go in their ASCII form.
    EXPECT_EQ(BanishHost(empty, u"b\u00fccher.example"_s), QString());
    EXPECT_TRUE(read(empty).endsWith("0.0.0.0 xn--bcher-kva.example\n"));
}

// An append in place keeps the inode, mode and owner, and the hard link sees the new text. A new
// file renamed over the path would get its own inode and leave the link with the old content.
TEST_F(BanishFileTest, TheFileKeepsItsModeAndIsNeverReplaced)
{
    const QString path = file("127.0.0.1 localhost\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // A second name for the file: a file replaced by rename would leave it behind.
    const QString link = dir.filePath(u"hosts.link"_s);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    EXPECT_EQ(BanishHost(path, u"x.example"_s), QString());
    struct stat after { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(read(link), read(path));
}

// Failures come back as text naming the path and the system error, with a hint for a missing file.
// The missing path is not created, and a refused name returns the check's error and leaves the
// file unchanged.
TEST_F(BanishFileTest, AMissingFileOrAFolderIsReportedAndABadNameNeverReachesTheFile)
{
    // Missing: reported, and never created.
    const QString missing = dir.filePath(u"no-hosts"_s);
    EXPECT_EQ(BanishHost(missing, u"x.example"_s),
        u"Cannot open "_s + missing
            + u": No such file or directory. There is no hosts file to add the line to."_s);
    EXPECT_FALSE(QFile::exists(missing));

    // A folder where the file should be.
    const QString folder = dir.filePath(u"hosts.d"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(BanishHost(folder, u"x.example"_s), u"Cannot open "_s + folder + u": Is a directory."_s);

    // A name that may not be banished never reaches the file.
    const QString path = file("127.0.0.1 localhost\n");
    EXPECT_TRUE(
        BanishHost(path, u"1.2.3.4"_s).endsWith(u"is an address; only host names can be banished."_s));
    EXPECT_EQ(read(path), QByteArray("127.0.0.1 localhost\n"));
}

// What an ordinary user meets: the file is root's. As root, the banish runs in a child process that
// has become "nobody" first, since a file's mode does not stop root.
TEST_F(BanishFileTest, WithoutTheRightToWriteTheReasonAndTheRightsNeededAreSaid)
{
    // As a normal user the file is made read-only. As root, whose writes the mode does not stop, a
    // forked child changes its ids first and sends BanishHost's answer back through a pipe.
    const QString path = file("127.0.0.1 localhost\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The directory is left searchable by all, so the child, running under other ids, can still
    // reach the file.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QString answer;
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        answer = BanishHost(path, u"x.example"_s);
    } else {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            // The group is changed before the user, since after setuid the process may no longer
            // change its group; exit 2 marks that step failing.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const QByteArray text = BanishHost(path, u"x.example"_s).toUtf8();
            // _exit keeps the forked copy from running the gtest and Qt teardown it inherited;
            // exit 3 means the pipe took less than the whole answer.
            const bool written = ::write(pipeFds[1], text.constData(), size_t(text.size())) == text.size();
            ::_exit(written ? 0 : 3);
        }
        ::close(pipeFds[1]);
        QByteArray text;
        char buffer[512];
        ssize_t n;
        // Reads until end of file, which comes once the child's write end closes at exit; the
        // parent closed its own copy above, or the loop would never end.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only exit 0 means the whole answer came back.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        answer = QString::fromUtf8(text);
    }
    // The message names the system error, the right needed and the path.
    EXPECT_EQ(answer,
        u"Cannot open "_s + path
            + u": Permission denied. Adding a line to the hosts file needs the right to write it: run"
              u" Quorvel as root, or give your user write access to "_s
            + path + u'.');
    EXPECT_EQ(read(path), QByteArray("127.0.0.1 localhost\n"));
}

// The QRV_HOSTS_FILE variable overrides the default path; the old value is put back at the end.
TEST(HostsFile, ThePathIsTheSystemsUnlessTheEnvironmentSaysOtherwise)
{
    const QByteArray old = qgetenv("QRV_HOSTS_FILE");
    qunsetenv("QRV_HOSTS_FILE");
    EXPECT_EQ(HostsFile::path(), u"/etc/hosts"_s);
    qputenv("QRV_HOSTS_FILE", "/tmp/other-hosts");
    EXPECT_EQ(HostsFile::path(), u"/tmp/other-hosts"_s);
    qputenv("QRV_HOSTS_FILE", old);
}

// appendLine refuses a line holding a newline on its own account, so the empty file stays at zero
// bytes.
TEST(HostsFile, ALineWithALineBreakIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"hosts"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(HostsFile::appendLine(path, "0.0.0.0 a\n1.2.3.4 bank.example"));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

} // namespace
