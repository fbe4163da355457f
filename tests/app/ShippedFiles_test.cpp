// The files shipped with the program's data, as the build puts them beside qrv5 (where the program
// finds them in the build tree) from data/ of the sources.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include "names/LookupTools.h"
#include "names/forms/unLookup.h"
#include "tests/support/QuietProgram.h"
#include "tests/support/TestPaths.h"
#include "ui/unOptions.h"

using namespace Qt::StringLiterals;

namespace {

// A file as the build ships it (beside qrv5), and its source.
QString shipped(const QString& name)
{
    return TestBinaryDir() + u"/app/"_s + name;
}
QString source(const QString& name)
{
    return TestFixturesDir() + u"/../../data/"_s + name;
}
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Regression: no online tools list shipped, so the lookup tools' Online Tools page was empty on a
// fresh install. The default list ships with the program's data; each tool opens a web page.
TEST(ShippedFiles, TheOnlineToolsListShipsAndEachToolOpensAWebPage)
{
    const QString file = shipped(u"OnlineTools.ini"_s);
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(contents(file), contents(source(u"OnlineTools.ini"_s)));
    const QList<LookupTools::OnlineTool> tools = LookupTools::readOnlineTools(file);
    EXPECT_GE(tools.size(), 5);
    QSet<QString> names;
    for (const LookupTools::OnlineTool& tool : tools) {
        SCOPED_TRACE(tool.name.toStdString());
        EXPECT_FALSE(names.contains(tool.name));
        names.insert(tool.name);
        const QUrl url = LookupTools::onlineToolUrl(tool);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), u"https"_s);
        EXPECT_FALSE(url.host().isEmpty());
        EXPECT_EQ(url.toString(), tool.url); // its own address, not the fallback
    }
}

// A caption as a reader sees it: no mnemonic marker, no shortcut after a tab.
QString shownText(QString caption)
{
    caption = caption.section(u'\t', 0, 0);
    caption.replace(u"&&"_s, u"\x01"_s);
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.simplified();
}

// Regression: Help > "Readme file" and the manual (F1) opened files that were not shipped. Both ship
// with the program's data, as their sources give them.
TEST(ShippedFiles, TheReadmeAndTheManualShip)
{
    for (const QString& name : { u"readme.txt"_s, u"manual.html"_s }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFile::exists(shipped(name)));
        EXPECT_EQ(contents(shipped(name)), contents(source(name)));
    }
    // What the readme is for: the program, how to start it, its rights, where its files are.
    const QString readme = QString::fromUtf8(contents(shipped(u"readme.txt"_s)));
    for (const char16_t* part : { u"Starting it", u"qrv5", u"kestrune", u"Its rights", u"setcap",
             u"cap_net_admin", u"Where its files are", u"~/.local/share/quorvel", u"~/.config/quorvel" })
        EXPECT_TRUE(readme.contains(QString::fromUtf16(part))) << QString::fromUtf16(part).toStdString();
}

class ManualTest : public QuietProgramTest {
protected:
    void SetUp() override { startStored(); }
    // The manual's text as a browser shows it, each run of blanks as one.
    static QString manualText()
    {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(contents(shipped(u"manual.html"_s))));
        return document.toPlainText().simplified();
    }
};

// The manual describes every command of the program's main window and every window: each caption
// the program shows is named in it.
TEST_F(ManualTest, NamesEveryCommandAndWindowOfTheProgram)
{
    const QString manual = manualText();
    ASSERT_FALSE(manual.isEmpty());
    QStringList captions;
    for (const QAction* action : window->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if ((name.startsWith(u"act"_s) || name.startsWith(u"dbg"_s)) && !shownText(action->text()).isEmpty())
            captions << shownText(action->text());
    }
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        if (!shownText(menu->title()).isEmpty())
            captions << shownText(menu->title());
    }
    ASSERT_GT(captions.size(), 90); // the menus' commands were found
    // The info panel's pages, the lookup tools' and the Options' pages.
    for (const QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            captions << shownText(tabs->tabText(i));
    const QTabBar* tools = program->lookupWindow().tabs;
    for (int i = 0; i < tools->count(); ++i)
        captions << shownText(tools->tabText(i));
    program->ShowOptions(TfrmOptions::GeneralPage, false);
    TfrmOptions* options = program->optionsWindow();
    ASSERT_NE(options, nullptr);
    for (int i = 0; i < options->tree->topLevelItemCount(); ++i)
        captions << shownText(options->tree->topLevelItem(i)->text(0));
    options->close();
    // The windows, by their titles.
    captions << QStringList { u"Quorvel Professional 5.2"_s, u"Options"_s, u"Lookup Tools"_s,
        u"Network Statistics"_s, u"QRV Webserver"_s, u"Message Alert"_s, u"Recent Messages"_s, u"Logs"_s,
        u"Edit Rule"_s, u"Add/Edit External Program"_s, u"Banish Address"_s, u"Resolve bulk IPs"_s,
        u"Recognize"_s, u"Port Info"_s, u"Process Information"_s, u"Connection Info"_s,
        u"Customize status bar"_s, u"Send Email Notification"_s, u"Run"_s, u"Shut Down"_s, u"Quorvel Tips"_s,
        u"About"_s, u"Message"_s, u"Information"_s, u"Kestrune 1.0"_s };
    captions.removeDuplicates();
    for (const QString& caption : std::as_const(captions))
        EXPECT_TRUE(manual.contains(caption)) << "the manual does not name " << caption.toStdString();
}

} // namespace
