/*
 * Checks where the program keeps its data and configuration folders and how it creates them. It
 * looks first at its own QRV_HOME and QRV_CONFIG variables, then at XDG_DATA_HOME and
 * XDG_CONFIG_HOME when they are absolute, then at folders under HOME. Folders it creates get mode
 * 0700, while existing ones keep their mode. Further tests cover shipped files found in the data
 * folder, the program's own path, and the rule that a script run for the user may be changed by
 * that user alone.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/TempHome.h"
#include "tests/support/FileProbes.h"

using namespace Qt::StringLiterals;

namespace {

using TestFiles::modeOf;

// Sets environment variables for one test and restores them.
class EnvGuard final {
public:
    // A null value unsets the variable. Once all of them are set, Paths is reset so it works out
    // its folders again from the new environment.
    explicit EnvGuard(std::initializer_list<std::pair<const char*, QString>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved.push_back({ name, qgetenv(name) });
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value.toLocal8Bit());
        }
        Paths::resetForTesting();
    }
    // Restores each saved value, unsetting those that were unset before, and resets Paths again so
    // later tests do not see this test's folders.
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        Paths::resetForTesting();
    }

private:
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

TEST(Paths, DataAndConfigFoldersFromOurVariables)
{
    TempHome home;
    // The data folder is returned with a trailing slash and the config folder without one; both
    // are created private.
    EXPECT_EQ(Paths::ExeDir(), home.path() + u"/home/"_s);
    EXPECT_EQ(Paths::configDir(), home.path() + u"/config"_s);
    EXPECT_TRUE(QFileInfo(Paths::ExeDir()).isDir());
    EXPECT_EQ(modeOf(Paths::ExeDir()), mode_t(0700));
    EXPECT_EQ(modeOf(Paths::configDir()), mode_t(0700));
}

TEST(Paths, XdgFoldersThenHome)
{
    QTemporaryDir dir;
    {
        EnvGuard env { { "QRV_HOME", QString() }, { "QRV_CONFIG", QString() },
            { "XDG_DATA_HOME", dir.filePath(u"data"_s) }, { "XDG_CONFIG_HOME", dir.filePath(u"cfg"_s) } };
        EXPECT_EQ(Paths::ExeDir(), dir.filePath(u"data/quorvel/"_s));
        EXPECT_EQ(Paths::configDir(), dir.filePath(u"cfg/quorvel"_s));
    }
    {
        // Relative XDG values are not valid and are ignored.
        EnvGuard env { { "QRV_HOME", QString() }, { "QRV_CONFIG", QString() },
            { "HOME", dir.filePath(u"h"_s) }, { "XDG_DATA_HOME", u"relative"_s },
            { "XDG_CONFIG_HOME", QString() } };
        // With XDG_DATA_HOME relative and XDG_CONFIG_HOME unset, both fall back to the standard
        // folders under HOME.
        EXPECT_EQ(Paths::ExeDir(), dir.filePath(u"h/.local/share/quorvel/"_s));
        EXPECT_EQ(Paths::configDir(), dir.filePath(u"h/.config/quorvel"_s));
    }
}

// Folders named by our variables that already exist keep their mode (QRV_HOME=/tmp must not
// become 0700); folders the program creates, parents included, are private.
TEST(Paths, ModeIsSetOnlyOnFoldersItCreates)
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(u"shared"_s);
    const QString config = dir.filePath(u"config"_s);
    for (const QString& folder : { shared, config }) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    }
    {
        EnvGuard env { { "QRV_HOME", shared }, { "QRV_CONFIG", config } };
        // Folders named by QRV_HOME and QRV_CONFIG are used as given, with only a slash added to
        // the data folder.
        EXPECT_EQ(Paths::ExeDir(), shared + u'/');
        EXPECT_EQ(Paths::configDir(), config);
        EXPECT_EQ(modeOf(shared), mode_t(01777));
        EXPECT_EQ(modeOf(config), mode_t(01777));
    }
    {
        // None of new, new/parent or home exists yet, so asking for the data folder creates all
        // three with mode 0700.
        const QString newHome = dir.filePath(u"new/parent/home"_s);
        EnvGuard env { { "QRV_HOME", newHome }, { "QRV_CONFIG", dir.filePath(u"config/sub"_s) } };
        EXPECT_EQ(Paths::ExeDir(), newHome + u'/');
        EXPECT_EQ(modeOf(newHome), mode_t(0700));
        EXPECT_EQ(modeOf(dir.filePath(u"new/parent"_s)), mode_t(0700));
        EXPECT_EQ(modeOf(dir.filePath(u"new"_s)), mode_t(0700));
        // Called only for its effect: asking for the folder creates it.
        Paths::configDir();
        EXPECT_EQ(modeOf(dir.filePath(u"config/sub"_s)), mode_t(0700));
        EXPECT_EQ(modeOf(config), mode_t(01777)); // its existing parent is untouched
    }
}

TEST(Paths, ShippedFilesFromDataFolderFirst)
{
    TempHome home;
    // An unknown name and an empty name both give an empty string.
    EXPECT_EQ(Paths::findShippedFile(u"no-such-file.dat"_s), QString());
    EXPECT_EQ(Paths::findShippedFile(QString()), QString());
    const QString local = Paths::ExeDir() + u"portdb.ppd"_s;
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(Paths::findShippedFile(u"portdb.ppd"_s), local);
}

TEST(Paths, ProgramFileIsThisTest)
{
    // Compared through canonical paths, so links or relative parts in either path make no
    // difference.
    EXPECT_EQ(QFileInfo(Paths::programFile()).canonicalFilePath(),
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

} // namespace

namespace {

// Writes a minimal shell script, replacing any file at path, and sets its permissions after
// closing it.
void writeScript(const QString& path, QFile::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

// Read, write and execute for the owner alone.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

// A program the daily restart runs as the user: the user's alone, and so is its folder.
TEST(Paths, RunnableByUserAloneTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"data"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, kOwnerOnly));
    const QString script = folder + u"/restart"_s;
    QString why;
    // why receives the reason for a refusal.
    EXPECT_FALSE(Paths::runnableByUserAlone(script, &why));
    EXPECT_TRUE(why.contains(u"does not exist"_s)) << why.toStdString();

    writeScript(script, kOwnerOnly);
    EXPECT_TRUE(Paths::runnableByUserAlone(script, &why)) << why.toStdString();

    struct Case {
        const char* what;
        QFile::Permissions file;
        QFile::Permissions folder;
        const char16_t* reason;
    };
    // Each row breaks one rule, on the file or on its folder, and the reason must name that rule.
    // Write access for the group or for others, on either the file or the folder, counts as change
    // by other users.
    const Case cases[] = {
        { "not executable", QFile::ReadOwner | QFile::WriteOwner, kOwnerOnly, u"not executable" },
        { "group may write it", kOwnerOnly | QFile::WriteGroup, kOwnerOnly,
            u"may be changed by other users" },
        { "others may write it", kOwnerOnly | QFile::WriteOther, kOwnerOnly,
            u"may be changed by other users" },
        { "others may write its folder", kOwnerOnly, kOwnerOnly | QFile::WriteOther | QFile::ExeOther,
            u"may be changed by other users" },
        { "group may write its folder", kOwnerOnly, kOwnerOnly | QFile::WriteGroup | QFile::ExeGroup,
            u"may be changed by other users" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(script, c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        why.clear();
        EXPECT_FALSE(Paths::runnableByUserAlone(script, &why)) << c.what;
        EXPECT_TRUE(why.contains(QString::fromUtf16(c.reason))) << c.what << ": " << why.toStdString();
    }
    // Both are put back to owner-only, so that in the link case only the target's folder decides.
    ASSERT_TRUE(QFile::setPermissions(script, kOwnerOnly));
    ASSERT_TRUE(QFile::setPermissions(folder, kOwnerOnly));

    // A link is followed: its target and the target's folder must pass as well.
    const QString shared = dir.filePath(u"shared"_s);
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    writeScript(shared + u"/tool"_s, kOwnerOnly);
    QFile::remove(script);
    ASSERT_TRUE(QFile::link(shared + u"/tool"_s, script));
    // The link's own folder passes, but the target lies in a folder everyone may write. The check
    // fails and the reason names that folder; setting the folder to 0700 lets the check pass.
    EXPECT_FALSE(Paths::runnableByUserAlone(script, &why));
    EXPECT_TRUE(why.contains(shared)) << why.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    EXPECT_TRUE(Paths::runnableByUserAlone(script, &why)) << why.toStdString();

    // Another user's file (only root can make one here).
    if (::geteuid() == 0) {
        // Changing the owner needs root, so only a root run reaches this. The link is replaced by
        // a fresh script, which is then given to another user.
        QFile::remove(script);
        writeScript(script, kOwnerOnly);
        ASSERT_EQ(::chown(QFile::encodeName(script).constData(), 65534, 65534), 0);
        EXPECT_FALSE(Paths::runnableByUserAlone(script, &why));
        EXPECT_TRUE(why.contains(u"belongs to another user"_s)) << why.toStdString();
    }
}
