#include "names/forms/unBulk.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/extended/ToolEdit.h"
#include "framework/MessageBox.h"
#include "names/LookupCache.h"
#include "names/NameService.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace Qt::StringLiterals;

namespace {

// The window on a name cache whose lookups a fake resolver answers, wired as the program wires it:
// each ended lookup goes through the name service, which asks the registered window to count it.
class BulkWindowTest : public ::testing::Test {
protected:
    BulkWindowTest()
        : cache(options())
    {
        cache.setPendingChangedCallback([this] {
            if (names.countBulkLookupResolved())
                countsSeen.append(dlg->l5->text());
        });
        dlg = std::make_unique<TfrmBulk>(
            cache, [this] { return cache.pendingLookups() + otherLookups.load(); });
        names.setBulkLookupCounter(dlg.get());
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    ~BulkWindowTest() override
    {
        fake.releaseAll();
        names.setBulkLookupCounter(nullptr);
        dlg.reset();
    }
    NameCache::Options options()
    {
        NameCache::Options o;
        o.resolver = fake.resolver();
        return o;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Starts a run on the input bytes; the results go to out.txt.
    void go(const QByteArray& input, QRadioButton* format = nullptr, const QString& output = {})
    {
        writeFile(u"in.txt"_s, input);
        dlg->fe1->SetFileName(path(u"in.txt"_s));
        dlg->fe2->SetFileName(output.isEmpty() ? path(u"out.txt"_s) : output);
        if (format)
            format->setChecked(true);
        dlg->btnGo->click();
    }
    bool finish()
    {
        return pumpUntil([this] { return !dlg->running(); });
    }
    // The window starts its lookups from its timer: the event loop runs while the test waits.
    bool startedLookups(int n)
    {
        return pumpUntil([this, n] { return fake.waitForRunning(n, 0); });
    }
    QStringList log() const { return dlg->mem->toPlainText().split(u'\n'); }

    QTemporaryDir dir;
    FakeResolver fake;
    NameCache cache;
    NameService names;
    std::atomic<int> otherLookups { 0 };
    MessageBoxRecorder boxes;
    std::unique_ptr<TfrmBulk> dlg;
    QStringList countsSeen;
};

TEST_F(BulkWindowTest, OpensOnTheDefaultPageWithNoFormatChosen)
{
    EXPECT_EQ(dlg->windowTitle(), u"Resolve bulk IPs"_s);
    EXPECT_TRUE(dlg->isModal());
    EXPECT_EQ(dlg->pages->currentWidget(), dlg->tsDefault);
    EXPECT_EQ(dlg->pages->tabText(0), u"Default"_s);
    EXPECT_EQ(dlg->pages->tabText(1), u"Progress"_s);
    for (QRadioButton* rb : { dlg->rb1, dlg->rb2, dlg->rb3, dlg->rb4 })
        EXPECT_FALSE(rb->isChecked()) << rb->text().toStdString();
    EXPECT_EQ(dlg->btnGo->text(), u"&GO"_s);
}

// Each format (and none) read back from the file: one line per input line, CR LF ended; an empty
// input line keeps its (empty) place and gets no lookup; lines are trimmed.
TEST_F(BulkWindowTest, WritesEachFormatOneLinePerInputLine)
{
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    const QByteArray input = "192.0.2.1\r\n\r\n  192.0.2.2 \t\r\n";
    const struct {
        QRadioButton* format;
        QByteArray expected;
    } cases[] = {
        { nullptr, "\r\n\r\n\r\n" },
        { dlg->rb1, "192.0.2.1 one.example\r\n\r\n192.0.2.2 ??????????????\r\n" },
        { dlg->rb2, "192.0.2.1=one.example\r\n\r\n192.0.2.2=??????????????\r\n" },
        { dlg->rb3, "192.0.2.1 -> one.example\r\n\r\n192.0.2.2 -> ??????????????\r\n" },
        { dlg->rb4, "one.example\r\n\r\n??????????????\r\n" },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format ? c.format->text().toStdString() : std::string("no format"));
        dlg->mem->clear();
        go(input, c.format);
        EXPECT_EQ(dlg->pages->currentWidget(), dlg->tsProgress);
        ASSERT_TRUE(finish());
        ++run;
        EXPECT_EQ(readFile(u"out.txt"_s), c.expected);
        EXPECT_EQ(dlg->l5->text(), u"1"_s);
        EXPECT_EQ(dlg->l6->text(), u"1"_s);
        EXPECT_EQ(dlg->prog->value(), 100);
        EXPECT_EQ(log(),
            (QStringList { u"Loading IP addresses..."_s, u"Loaded 2 IPs"_s, u"Spawning threads..."_s,
                u"Starting work..."_s, u"Done."_s, u"Wrote results to "_s + path(u"out.txt"_s) }));
        // Every run asks again: the lines of the run before are removed first.
        EXPECT_EQ(fake.calls(u"192.0.2.1"_s), run);
        EXPECT_EQ(fake.calls(u"192.0.2.2"_s), run);
        EXPECT_EQ(fake.calls(QString()), 0);
        EXPECT_TRUE(boxes.all.isEmpty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dlg->btnGo->isEnabled());
    }
}

TEST_F(BulkWindowTest, ACachedAddressIsAskedAgainWhateverTheCaseOfItsLine)
{
    fake.setAnswer(u"fe80::a"_s, u"old.example"_s);
    cache.ResolveHostName(u"fe80::a"_s);
    ASSERT_TRUE(pumpUntil([this] { return cache.CacheValueOf(u"fe80::a"_s) == u"old.example"_s; }));
    fake.setAnswer(u"FE80::A"_s, u"new.example"_s);

    go("FE80::A\n", dlg->rb2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s), "FE80::A=new.example\r\n");
    EXPECT_EQ(fake.calls(u"FE80::A"_s), 1);
    EXPECT_EQ(cache.CacheIndexOf(u"fe80::a"_s), -1);
}

TEST_F(BulkWindowTest, AllLookupsFailedGivesOnlyQuestionMarks)
{
    go("192.0.2.5\n192.0.2.6\n192.0.2.7", dlg->rb1);
    // GO returns at once: the addresses are started one per timer tick, not in a loop.
    EXPECT_EQ(cache.pendingLookups(), 0);
    EXPECT_TRUE(dlg->startTimer->isActive());
    EXPECT_EQ(dlg->startTimer->interval(), 25);
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s),
        "192.0.2.5 ??????????????\r\n192.0.2.6 ??????????????\r\n192.0.2.7 ??????????????\r\n");
    EXPECT_EQ(dlg->l5->text(), u"0"_s);
    EXPECT_EQ(dlg->l6->text(), u"3"_s);
}

// What the resolver answers when a line has no name: nothing, the line itself, or the all-ones
// "no address" taken for an address. Each is counted unresolved and written in the failure form,
// and none of them enters the name cache or its file.
TEST_F(BulkWindowTest, UnresolvedLinesAreCountedUnresolvedAndNotCached)
{
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    fake.setAnswer(u"not-a-host"_s, u"255.255.255.255"_s);
    fake.setAnswer(u"www.example.test"_s, u"www.example.test"_s);
    fake.setAnswer(u"gone.example.test"_s, QString());
    go("192.0.2.1\nnot-a-host\n127.0.0.99\nwww.example.test\ngone.example.test\n", dlg->rb3);
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s),
        "192.0.2.1 -> one.example\r\nnot-a-host -> ??????????????\r\n127.0.0.99 -> ??????????????\r\n"
        "www.example.test -> ??????????????\r\ngone.example.test -> ??????????????\r\n");
    EXPECT_EQ(dlg->l5->text(), u"1"_s);
    EXPECT_EQ(dlg->l6->text(), u"4"_s);
    EXPECT_EQ(cache.lines(), QStringList { u"192.0.2.1=one.example"_s });
    ASSERT_TRUE(cache.save(path(u"cache.dat"_s)));
    EXPECT_EQ(readFile(u"cache.dat"_s), "192.0.2.1=one.example\r\n");
}

// Text the cache takes no line for ("0.0.0.0", a text holding "=") has no name either.
TEST_F(BulkWindowTest, AnAddressTheCacheDoesNotTakeIsUnresolved)
{
    go("0.0.0.0\na=b\n", dlg->rb4);
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s), "??????????????\r\n??????????????\r\n");
    EXPECT_EQ(dlg->l6->text(), u"2"_s);
    EXPECT_EQ(fake.totalCalls(), 0);
}

TEST_F(BulkWindowTest, AnEmptyListWritesAnEmptyFile)
{
    writeFile(u"out.txt"_s, "old results\r\n");
    go("", dlg->rb1);
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s), QByteArray(""));
    EXPECT_TRUE(log().contains(u"Loaded 0 IPs"_s));
    EXPECT_EQ(fake.totalCalls(), 0);
    EXPECT_EQ(dlg->l6->text(), u"0"_s);
}

// While lookups run: the pending count and a gauge at 0; each ended lookup counts into "Resolved:";
// the run waits for every lookup of the program, not only its own.
TEST_F(BulkWindowTest, FollowsThePendingLookupsAndCountsEachOneThatEnds)
{
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    fake.hold();
    go("192.0.2.1\n192.0.2.2\n", dlg->rb1);
    ASSERT_TRUE(startedLookups(2));
    ASSERT_TRUE(pumpUntil([this] { return dlg->l4->text() == u"2"_s; }));
    EXPECT_EQ(dlg->prog->value(), 0);
    EXPECT_EQ(dlg->l5->text(), u"0"_s);
    EXPECT_TRUE(dlg->running());

    otherLookups = 1; // say, a whois location lookup of the main window
    fake.releaseAll();
    ASSERT_TRUE(pumpUntil([this] { return countsSeen.size() == 2; }));
    EXPECT_EQ(countsSeen, (QStringList { u"1"_s, u"2"_s }));
    ASSERT_TRUE(pumpUntil([this] { return dlg->l4->text() == u"1"_s; }));
    EXPECT_EQ(dlg->prog->value(), 50);
    QTest::qWait(3 * TfrmBulk::kProgressIntervalMs);
    EXPECT_TRUE(dlg->running());
    EXPECT_EQ(readFile(u"out.txt"_s), "<missing>");

    otherLookups = 0;
    ASSERT_TRUE(finish());
    EXPECT_EQ(readFile(u"out.txt"_s), "192.0.2.1 one.example\r\n192.0.2.2 ??????????????\r\n");
    EXPECT_EQ(dlg->l5->text(), u"1"_s);

    // Hidden, the window counts nothing: the status bar shows the count instead.
    dlg->hide();
    EXPECT_FALSE(names.countBulkLookupResolved());
    EXPECT_EQ(dlg->l5->text(), u"1"_s);
}

// More lookups pending than the run started (other lookups of the program began meanwhile): the
// gauge stays at 0, never below.
TEST_F(BulkWindowTest, TheGaugeStaysInItsRange)
{
    fake.hold();
    go("192.0.2.1\n", dlg->rb1);
    ASSERT_TRUE(startedLookups(1));
    ASSERT_TRUE(pumpUntil([this] { return dlg->l4->text() == u"1"_s; }));
    dlg->prog->setValue(40);
    otherLookups = 3;
    ASSERT_TRUE(pumpUntil([this] { return dlg->l4->text() == u"4"_s; }));
    QTest::qWait(2 * TfrmBulk::kProgressIntervalMs);
    EXPECT_EQ(dlg->prog->value(), 0);
    otherLookups = 0;
    fake.releaseAll();
    ASSERT_TRUE(finish());
}

TEST_F(BulkWindowTest, TheLogIsClearedWhenALineTakesItPast31000Characters)
{
    dlg->AddLog(QString(30000, u'a'));
    dlg->AddLog(QString(999, u'b')); // 30000 + line end + 999 = 31000: kept
    EXPECT_EQ(dlg->mem->toPlainText().size(), 31000);
    dlg->AddLog(u"c"_s);
    EXPECT_EQ(dlg->mem->toPlainText(), QString());
    dlg->AddLog(u"next"_s);
    EXPECT_EQ(dlg->mem->toPlainText(), u"next"_s);
}

// The output's folder is a file: the write fails, the box names the failure, and the log never
// claims the results were written.
TEST_F(BulkWindowTest, AFailedWriteIsReportedAndNotLoggedAsWritten)
{
    writeFile(u"notAFolder"_s, "x");
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    go("192.0.2.1\n", dlg->rb1, path(u"notAFolder/out.txt"_s));
    ASSERT_TRUE(finish());
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_TRUE(boxes.all[0].text.startsWith(
        u"Could not write the results to "_s + path(u"notAFolder/out.txt"_s) + u": "_s))
        << boxes.all[0].text.toStdString();
    EXPECT_GT(boxes.all[0].text.size(),
        (u"Could not write the results to "_s + path(u"notAFolder/out.txt"_s) + u": "_s).size());
    EXPECT_TRUE(log().contains(u"Done."_s));
    for (const QString& line : log())
        EXPECT_FALSE(line.startsWith(u"Wrote results"_s)) << line.toStdString();
    EXPECT_EQ(readFile(u"notAFolder"_s), "x");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BulkWindowTest, GoWithoutBothFilesStartsNothing)
{
    writeFile(u"in.txt"_s, "192.0.2.1\n");
    for (const QString& input : { QString(), path(u"in.txt"_s) }) {
        dlg->fe1->SetFileName(input);
        dlg->fe2->SetFileName(input.isEmpty() ? path(u"out.txt"_s) : QString());
        boxes.clear();
        dlg->btnGo->click();
        EXPECT_FALSE(dlg->running());
        ASSERT_EQ(boxes.all.size(), 1);
        EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
        EXPECT_EQ(dlg->pages->currentWidget(), dlg->tsDefault);
    }
    EXPECT_EQ(fake.totalCalls(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BulkWindowTest, AListThatCannotBeReadStartsNothing)
{
    dlg->fe1->SetFileName(path(u"none.txt"_s));
    dlg->fe2->SetFileName(path(u"out.txt"_s));
    dlg->btnGo->click();
    EXPECT_FALSE(dlg->running());
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
    EXPECT_TRUE(boxes.all[0].text.contains(path(u"none.txt"_s)));
    EXPECT_EQ(fake.totalCalls(), 0);
    EXPECT_EQ(readFile(u"out.txt"_s), "<missing>");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Regression: a new output file typed with a blank was written under the text before the blank
// ("<dir>/My Results.txt" became "<dir>/My"), and a list typed with a blank that does not exist was
// read from the file its first word names. The names are used as typed; a quoted one loses its
// quotes.
TEST_F(BulkWindowTest, FileNamesTypedWithABlankAreKeptWhole)
{
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    writeFile(u"My List.txt"_s, "192.0.2.1\r\n");
    const auto type = [](TFilenameEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    const struct {
        QString typed;
        QString written;
    } outputs[] = {
        { path(u"My Results.txt"_s), u"My Results.txt"_s },
        { u'"' + path(u"Quoted Out.txt"_s) + u'"', u"Quoted Out.txt"_s },
        { path(u"Song [Live] 2.txt"_s), u"Song [Live] 2.txt"_s },
    };
    for (const auto& c : outputs) {
        SCOPED_TRACE(c.typed.toStdString());
        type(dlg->fe1, path(u"My List.txt"_s));
        type(dlg->fe2, c.typed);
        dlg->rb2->setChecked(true);
        dlg->btnGo->click();
        ASSERT_TRUE(finish());
        EXPECT_TRUE(boxes.all.isEmpty());
        EXPECT_EQ(readFile(c.written), "192.0.2.1=one.example\r\n");
        EXPECT_TRUE(log().contains(u"Wrote results to "_s + path(c.written)));
    }
    for (const char16_t* cut : { u"My", u"Song" })
        EXPECT_FALSE(QFile::exists(path(QString::fromUtf16(cut)))) << QString::fromUtf16(cut).toStdString();

    // A list typed with a blank that does not exist: said, and no other file read in its place.
    writeFile(u"Gone"_s, "192.0.2.9\r\n");
    type(dlg->fe1, path(u"Gone List.txt"_s));
    type(dlg->fe2, path(u"Gone Out.txt"_s));
    dlg->btnGo->click();
    EXPECT_FALSE(dlg->running());
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(
        boxes.all[0].text, u"Could not read the IP list "_s + path(u"Gone List.txt"_s) + u": no such file"_s);
    EXPECT_EQ(fake.calls(u"192.0.2.9"_s), 0);
    EXPECT_EQ(readFile(u"Gone Out.txt"_s), "<missing>");
}

// Closing mid-run ends the window's part; the lookups already started still fill the cache.
TEST_F(BulkWindowTest, ClosingMidRunLeavesTheLookupsToFinish)
{
    fake.setAnswer(u"192.0.2.1"_s, u"one.example"_s);
    fake.hold();
    go("192.0.2.1\n", dlg->rb1);
    ASSERT_TRUE(startedLookups(1));
    dlg->close();
    EXPECT_FALSE(dlg->running());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    fake.releaseAll();
    ASSERT_TRUE(pumpUntil([this] { return cache.CacheValueOf(u"192.0.2.1"_s) == u"one.example"_s; }));
    QTest::qWait(2 * TfrmBulk::kProgressIntervalMs);
    EXPECT_EQ(readFile(u"out.txt"_s), "<missing>");
}

} // namespace
