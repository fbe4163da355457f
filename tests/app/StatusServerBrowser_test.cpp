// The status page in a real browser, served by the program's own server: headless Chromium loads
// it from 127.0.0.1 with a host name and the computer's name holding script; its DOM after loading
// has the table and those names as text, and no script of theirs ran. The screenshot is kept in the
// build tree (screenshots/status_page.png) for review.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/TestPaths.h"
#include "tests/app/StatusServerFixture.h"

using namespace Qt::StringLiterals;
using namespace StatusServerFixture;

namespace {

const QString kHostile
    = u"<script>document.title='owned'</script><img src=x onerror=\"document.title='img'\">"_s;

QStringList chromiumArguments(const QString& profile)
{
    return { u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-background-networking"_s,
        u"--disable-component-update"_s, u"--disable-sync"_s, u"--no-first-run"_s,
        u"--user-data-dir="_s + profile, u"--window-size=1200,700"_s };
}

} // namespace

TEST_F(StatusServerTest, ChromiumShowsThePageWithOutsideNamesAsText)
{
    showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
    // A reverse name and the computer's name as a hostile resolver could give them.
    ConnectionList()[1]->RemoteHost = kHostile;
    window->listPane().showConnectionRows();
    program->facts().setLocalHostName(u"box"_s + kHostile);
    toggleServer();
    ASSERT_GT(port(), 0);

    QTemporaryDir dir;
    const ProcessRun dom = RunServing(u"/usr/bin/chromium"_s,
        chromiumArguments(dir.filePath(u"profile"_s)) << u"--dump-dom"_s << url(), 90000);
    ASSERT_TRUE(dom.finished) << "chromium is installed by scripts/setup: " << dom.err.toStdString();
    ASSERT_EQ(dom.exitCode, 0) << dom.err.toStdString();
    const QString html = QString::fromUtf8(dom.out);
    EXPECT_TRUE(html.contains(u"Quorvel 5.2 Server"_s)) << html.left(2000).toStdString();
    EXPECT_EQ(html.count(u"<tr>"_s), 4) << "the header row and three rows";
    EXPECT_FALSE(html.contains(u"<script"_s)) << "no element was made of a name";
    EXPECT_FALSE(html.contains(u"<img"_s));
    EXPECT_FALSE(html.contains(u"<title>"_s)) << "no script of a name ran";
    EXPECT_TRUE(html.contains(u"&lt;script&gt;document.title='owned'&lt;/script&gt;"_s)) << "shown as text";
    EXPECT_TRUE(html.contains(u"box&lt;script&gt;"_s));

    const QString shots = TestBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    const QString png = shots + u"/status_page.png"_s;
    QFile::remove(png);
    const ProcessRun shot = RunServing(u"/usr/bin/chromium"_s,
        chromiumArguments(dir.filePath(u"profile2"_s)) << u"--screenshot="_s + png << url(), 90000);
    ASSERT_TRUE(shot.finished) << shot.err.toStdString();
    ASSERT_EQ(shot.exitCode, 0) << shot.err.toStdString();
    EXPECT_GT(QFileInfo(png).size(), 5000) << "a rendered page, not a blank one";
    EXPECT_GE(web()->RequestCount(), 2u);
}
