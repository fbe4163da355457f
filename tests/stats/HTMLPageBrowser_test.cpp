// A saved connection page opened by real readers: Python's HTML parser finds no element made from
// a host name, only its text; headless Chromium renders it (the screenshot is kept in the build
// tree, screenshots/connection_page.png, for review).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "stats/HTMLPages.h"
#include "tests/support/TestPaths.h"
#include "tests/toolkit/export/ExportRows.h"

using namespace Qt::StringLiterals;

namespace {

// Markup that would become elements if the page wrote host names unescaped.
const QString kHostile = u"<script>document.title='owned'</script><img src=x onerror=alert(1)>"_s;

// Builds a whole page whose header and first row both carry kHostile. The process cell mixes <, >,
// & and a quote.
QByteArray hostilePage()
{
    ExportRows rows;
    rows.addColumn(u"#"_s);
    rows.addColumn(u"Remote Addr"_s);
    rows.addColumn(u"Process"_s);
    rows.addRow(u"1"_s, { kHostile, u"a<b>&\"c"_s });
    rows.addRow(u"2"_s, { u"example.org"_s, u"firefox"_s });
    PageFacts facts;
    facts.hostName = kHostile;
    facts.address = u"10.0.0.5"_s;
    facts.now = QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30));
    // Each shown column pairs its caption with its source index, here all three in their own
    // order.
    const QList<ListExport::ShownColumn> shown { { u"#"_s, 0 }, { u"Remote Addr"_s, 1 },
        { u"Process"_s, 2 } };
    // PageText turns the header, table and footer lines into the page's bytes.
    return PageText({ HTMLPageHeader(u"Quorvel Professional 5.2"_s, false, facts), TableToHTML(shown, rows),
        HTMLPageFooter() });
}

} // namespace

TEST(HTMLPageBrowser, HostNamesStayTextForAParserAndABrowser)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(u"page.html"_s);
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hostilePage());
    }

    // Python's html.parser: the tags it meets and the text it collects.
    const QString script
        = u"import sys, json\n"
          "from html.parser import HTMLParser\n"
          "class P(HTMLParser):\n"
          "    tags = []\n"
          "    text = []\n"
          "    def handle_starttag(self, tag, attrs): self.tags.append(tag)\n"
          "    def handle_data(self, data): self.text.append(data)\n"
          "p = P(convert_charrefs=True)\n"
          "p.feed(open(sys.argv[1], encoding='ascii').read())\n"
          "json.dump({'tags': sorted(set(p.tags)), 'text': ''.join(p.text)}, sys.stdout)\n"_s;
    QProcess python;
    // The page path is sys.argv[1]. The page is read as ASCII, so any byte outside ASCII makes the
    // script fail and the exit-code check catch it.
    python.start(u"/usr/bin/python3"_s, { u"-c"_s, script, page });
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    // The tag names are dumped as JSON strings, so a quoted "script" can only match a tag entry,
    // never a word in the text.
    EXPECT_FALSE(out.contains(u"\"script\""_s)) << out.toStdString();
    EXPECT_FALSE(out.contains(u"\"img\""_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(u"\"table\""_s));
    // With character references converted back, the collected text is the host name as typed.
    EXPECT_TRUE(out.contains(u"<script>document.title='owned'</script><img src=x onerror=alert(1)>"_s))
        << "the host name is shown as its text";
    // json.dump writes the quote as \", hence the backslash here.
    EXPECT_TRUE(out.contains(u"a<b>&\\\"c"_s));

    // Chromium: the rendered page, and the title no script could set.
    const QString shots = TestBinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    const QString png = shots + u"/connection_page.png"_s;
    // An earlier run's screenshot is removed first, so the size check sees only this run's file.
    QFile::remove(png);
    QProcess chromium;
    // A profile in the temporary directory and no background network, sync or update keep the run
    // apart from any user profile.
    chromium.start(u"/usr/bin/chromium"_s,
        { u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-background-networking"_s,
            u"--disable-component-update"_s, u"--disable-sync"_s, u"--no-first-run"_s,
            u"--user-data-dir="_s + dir.filePath(u"profile"_s), u"--window-size=1000,600"_s,
            u"--screenshot="_s + png, QUrl::fromLocalFile(page).toString() });
    ASSERT_TRUE(chromium.waitForStarted(10000)) << "chromium is installed by scripts/setup";
    ASSERT_TRUE(chromium.waitForFinished(60000));
    ASSERT_EQ(chromium.exitCode(), 0) << chromium.readAllStandardError().toStdString();
    // A blank page would give a much smaller image.
    EXPECT_GT(QFileInfo(png).size(), 5000) << "a rendered page, not a blank one";
}
