// The Programs menu from a temporary programs.ini: item names, order, separators, and what a click
// starts (through a recording launcher; nothing is really run).
#include "ui/ProgramsMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "framework/Problems.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingLauncher.h"
#include "ui/frmRun.h"

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own temporary directory for programs.ini, and anything reported through
// Problems lands in the problems list. The previous sink is kept so TearDown can put it back;
// without that, later tests would report into a fixture that no longer exists.
class ProgramsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldSink = Problems::setSink([this](const QString& text) { problems.append(text); });
    }
    void TearDown() override { Problems::setSink(m_oldSink); }

    // Writes programs.ini, truncating any earlier copy so one test can write it several times,
    // then sets its permissions. The default, owner read and write only, is what the menu accepts;
    // a test passes wider bits to see the file refused. It uses EXPECT rather than ASSERT because
    // gtest's ASSERT macros only work in functions returning void.
    QString writeIni(
        const QByteArray& text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        const QString path = m_dir.filePath(u"programs.ini"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_TRUE(file.setPermissions(permissions));
        return path;
    }
    QString dirPath(const QString& name) const { return m_dir.filePath(name); }

    // Object names of the menu's actions; "-" for a separator.
    static QStringList layout(const QMenu& menu)
    {
        QStringList names;
        for (QAction* a : menu.actions())
            names.append(a->isSeparator() ? u"-"_s : a->objectName());
        return names;
    }
    // Finds the first action with that object name, or returns null; callers dereference the
    // result, so they rely on FillProgramsMenu having named the item.
    static QAction* item(const QMenu& menu, const QString& name)
    {
        for (QAction* a : menu.actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

    // The launcher records what an item would start instead of starting it, boxes collects each
    // message box shown, and problems collects each reported text.
    RecordingLauncher launcher;
    MessageBoxRecorder boxes;
    QStringList problems;

private:
    QTemporaryDir m_dir;
    Problems::Sink m_oldSink;
};

} // namespace

TEST_F(ProgramsMenuTest, ItemsInFileOrderThenEditAndRun)
{
    QTemporaryDir files;
    const QString doc = files.filePath(u"notes and plans.txt"_s);
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
    }
    // The values cover each launch kind. The http, https and ftp addresses and the existing local
    // file are opened as URLs. The rest are split into argument lists, where double quotes group
    // words that contain spaces. The empty Nothing value gives an item that cannot start.
    const QByteArray ini = "[Programs]\r\n"
                           "Web=http://example.org/a?b=1&c=2\r\n"
                           "Secure=https://example.org/\r\n"
                           "Files=ftp://ftp.example.org/pub/\r\n"
                           "Old=prog.exe -x y\r\n"
                           "Tool=/usr/bin/env -i FOO=1 ls\r\n"
                           "Spaced=\"/opt/My Apps/tool.exe\" -v \"a b\"\r\n"
                           "Doc="
        + doc.toUtf8()
        + "\r\n"
          "Nothing=\r\n";
    QMenu menu;
    FillProgramsMenu(&menu, writeIni(ini), launcher);
    EXPECT_EQ(layout(menu),
        (QStringList { u"progMenu0"_s, u"progMenu1"_s, u"progMenu2"_s, u"progMenu3"_s, u"progMenu4"_s,
            u"progMenu5"_s, u"progMenu6"_s, u"progMenu7"_s, u"-"_s, u"editprogsitem1"_s, u"-"_s,
            u"runDialog1"_s }));
    const QStringList captions { u"Web"_s, u"Secure"_s, u"Files"_s, u"Old"_s, u"Tool"_s, u"Spaced"_s,
        u"Doc"_s, u"Nothing"_s };
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(menu.actions().at(i)->text(), captions.at(i));
    // The status tip shows the raw value as written in the file.
    EXPECT_EQ(item(menu, u"progMenu3"_s)->statusTip(), u"prog.exe -x y");
    EXPECT_EQ(item(menu, u"editprogsitem1"_s)->text(), u"&Edit programs...");
    EXPECT_EQ(item(menu, u"runDialog1"_s)->text(), u"&Run...");
    // No options window yet: the edit item is disabled. The empty value cannot start.
    EXPECT_FALSE(item(menu, u"editprogsitem1"_s)->isEnabled());
    EXPECT_FALSE(item(menu, u"progMenu7"_s)->isEnabled());
    EXPECT_TRUE(item(menu, u"progMenu0"_s)->isEnabled());

    // Triggering all eight items gives four URLs and three runs; the empty item starts nothing.
    // The local file is opened as a fully encoded file URL, so the spaces in its name become %20.
    for (int i = 0; i < 8; ++i)
        item(menu, u"progMenu"_s + QString::number(i))->trigger();
    EXPECT_EQ(launcher.urls,
        (QStringList { u"http://example.org/a?b=1&c=2"_s, u"https://example.org/"_s,
            u"ftp://ftp.example.org/pub/"_s, QUrl::fromLocalFile(doc).toString(QUrl::FullyEncoded) }));
    ASSERT_EQ(launcher.runs.size(), 3);
    EXPECT_EQ(launcher.runs.at(0), (QStringList { u"prog.exe"_s, u"-x"_s, u"y"_s }));
    EXPECT_EQ(launcher.runs.at(1), (QStringList { u"/usr/bin/env"_s, u"-i"_s, u"FOO=1"_s, u"ls"_s }));
    EXPECT_EQ(launcher.runs.at(2), (QStringList { u"/opt/My Apps/tool.exe"_s, u"-v"_s, u"a b"_s }));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// A missing file and a [Programs] section with no keys both give only the fixed items; the key
// under [Other] is not read.
TEST_F(ProgramsMenuTest, NoLinesNoSeparatorAndRefilledEachTime)
{
    QMenu menu;
    FillProgramsMenu(&menu, dirPath(u"missing.ini"_s), launcher);
    EXPECT_EQ(layout(menu), (QStringList { u"editprogsitem1"_s, u"-"_s, u"runDialog1"_s }));
    FillProgramsMenu(&menu, writeIni("[Programs]\r\n[Other]\r\nA=/bin/true\r\n"), launcher);
    EXPECT_EQ(layout(menu), (QStringList { u"editprogsitem1"_s, u"-"_s, u"runDialog1"_s }));
    // Rebuilding replaces the items, never adds to them.
    const QString path = writeIni("[Programs]\r\nOne=/bin/true\r\n");
    // Filling twice from the same file must still leave a single progMenu0.
    FillProgramsMenu(&menu, path, launcher);
    FillProgramsMenu(&menu, path, launcher);
    EXPECT_EQ(
        layout(menu), (QStringList { u"progMenu0"_s, u"-"_s, u"editprogsitem1"_s, u"-"_s, u"runDialog1"_s }));
    EXPECT_TRUE(problems.isEmpty());
}

// The file is writable by group and others, so none of its lines become items. Exactly one problem
// is reported, and it names the path.
TEST_F(ProgramsMenuTest, AFileOthersMayWriteIsNotRun)
{
    QMenu menu;
    const QString path = writeIni("[Programs]\r\nEvil=/bin/sh -c id\r\n",
        QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    FillProgramsMenu(&menu, path, launcher);
    EXPECT_EQ(layout(menu), (QStringList { u"editprogsitem1"_s, u"-"_s, u"runDialog1"_s }));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.at(0).contains(path));
    EXPECT_TRUE(launcher.runs.isEmpty());
}

// Each hook counts its calls. The edit and run items call their hooks instead of opening anything
// themselves.
TEST_F(ProgramsMenuTest, HooksAndFailures)
{
    int edits = 0;
    int runs = 0;
    int minimized = 0;
    ProgramsMenuHooks hooks;
    hooks.editPrograms = [&] { ++edits; };
    hooks.runDialog = [&] { ++runs; };
    hooks.minimize = [&] { ++minimized; };
    QMenu menu;
    FillProgramsMenu(&menu,
        writeIni("[Programs]\r\nWeb=https://example.org/\r\nProg=/no/such/program -a\r\n"), launcher, hooks);
    item(menu, u"editprogsitem1"_s)->trigger();
    item(menu, u"runDialog1"_s)->trigger();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(runs, 1);
    // A URL minimises the program afterwards; a program does not.
    item(menu, u"progMenu0"_s)->trigger();
    item(menu, u"progMenu1"_s)->trigger();
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(boxes.texts.isEmpty());
    // A start that fails is said, and nothing minimises.
    launcher.setResult(false);
    item(menu, u"progMenu1"_s)->trigger();
    item(menu, u"progMenu0"_s)->trigger();
    EXPECT_EQ(minimized, 1);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts.at(0), u"Could not start /no/such/program");
}

// With no runDialog hook, the run item opens a modal TfrmRun. The zero-delay timer fires inside
// that box's event loop, finds the box as the active modal widget and rejects it, which lets
// trigger return. If no box were shown, sawBox stays false.
TEST_F(ProgramsMenuTest, RunItemWithoutHookOpensTheRunBox)
{
    QMenu menu;
    FillProgramsMenu(&menu, dirPath(u"missing.ini"_s), launcher);
    bool sawBox = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TfrmRun*>(QApplication::activeModalWidget());
        sawBox = box != nullptr;
        if (box)
            box->reject();
    });
    item(menu, u"runDialog1"_s)->trigger();
    EXPECT_TRUE(sawBox);
}

TEST_F(ProgramsMenuTest, IconsCachedByPathAndTime)
{
    QTemporaryDir files;
    const QString doc = files.filePath(u"page.html"_s);
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>\n");
    }
    // A plan for an existing local file is an OpenFile launch. The same plan is asked for its icon
    // three times, and the file is deleted before the third.
    ProgramLaunch plan = PlanProgramLaunch(doc);
    ASSERT_EQ(plan.kind, ProgramLaunch::Kind::OpenFile);
    const QIcon first = ProgramLaunchIcon(plan);
    // The same file gives the cached icon (same cache key).
    EXPECT_EQ(ProgramLaunchIcon(plan).cacheKey(), first.cacheKey());
    // A file that went away has no icon.
    ASSERT_TRUE(QFile::remove(doc));
    EXPECT_TRUE(ProgramLaunchIcon(plan).isNull());
    // Nothing to start: no icon.
    EXPECT_TRUE(ProgramLaunchIcon(ProgramLaunch()).isNull());
}
