// The files shipped with the program's data, as the build puts them beside qrv5 (where the program
// finds them in the build tree) from data/ of the sources.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QUrl>

#include "names/LookupTools.h"
#include "tests/support/TestPaths.h"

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

} // namespace
