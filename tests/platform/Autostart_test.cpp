/*
 * Checks the autostart desktop entry against a private XDG_CONFIG_HOME. The fixture points the
 * variable at a fresh temporary folder before each test and restores it afterwards, so writing,
 * replacing and removing the entry never touch the user's own autostart folder. A second table
 * checks how a program path is quoted for the entry's Exec line.
 */
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_old is null when the variable was unset, and TearDown relies on that to unset it again
        // instead of leaving an empty value.
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_old);
    }
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST_F(AutostartTest, WriteAndRemoveTheEntry)
{
    EXPECT_EQ(Autostart::entryFileName(), m_dir.filePath(u"autostart/qrv5.desktop"_s));
    EXPECT_FALSE(Autostart::exists());
    EXPECT_TRUE(Autostart::remove()); // nothing to remove is fine
    ASSERT_TRUE(Autostart::write(u"/opt/quorvel/bin/qrv5"_s));
    QFile f(Autostart::entryFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
        u"[Desktop Entry]\nType=Application\nName=Quorvel Professional 5.2\nComment=Network connection "
        u"monitor\n"
        "Exec=\"/opt/quorvel/bin/qrv5\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"_s);
    f.close();
    EXPECT_TRUE(Autostart::write(u"/usr/bin/qrv5"_s)); // rewriting replaces
    EXPECT_TRUE(Autostart::entryText(u"/usr/bin/qrv5"_s).contains(u"Exec=\"/usr/bin/qrv5\"\n"_s));
    EXPECT_TRUE(Autostart::exists());
    EXPECT_TRUE(Autostart::remove());
    EXPECT_FALSE(Autostart::exists());
    // An empty program path is refused rather than written.
    EXPECT_FALSE(Autostart::write(QString()));
}

TEST(Autostart, ExecQuoting)
{
    struct Case {
        QString path;
        QString exec;
    };
    // Each path comes out inside double quotes. A $, backquote, double quote or backslash gets a
    // backslash that is itself doubled, % becomes %%, and a newline becomes backslash-n. Other
    // shell characters stay as they are inside the quotes.
    const Case cases[] = {
        { u"/usr/bin/qrv5"_s, u"\"/usr/bin/qrv5\""_s },
        { u"/home/a b/qrv5"_s, u"\"/home/a b/qrv5\""_s },
        { u"/x/$HOME/`id`/q\"r"_s, u"\"/x/\\\\$HOME/\\\\`id\\\\`/q\\\\\"r\""_s },
        { u"/x/back\\slash"_s, u"\"/x/back\\\\\\\\slash\""_s },
        { u"/x/100%/qrv5"_s, u"\"/x/100%%/qrv5\""_s },
        { u"/x/new\nline"_s, u"\"/x/new\\nline\""_s },
        { u"/x/;&|<>*?#()~'"_s, u"\"/x/;&|<>*?#()~'\""_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Autostart::quoteExecArgument(c.path), c.exec) << qPrintable(c.path);
}

} // namespace
