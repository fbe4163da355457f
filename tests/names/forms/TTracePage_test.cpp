/*
 * Tests the trace page through its public widgets and slots: the defaults of its controls, a trace
 * of the loopback address run until the status text reports completion, names shown through a
 * counting name source, stopping and cancelling, the copy commands through the clipboard, and the
 * address history kept by a form storage. The fixture builds the page on a KnownNames source and
 * records every StatusText signal as a (panel, text) pair. Completion and failure are both read
 * from the last recorded pair. Tests that need an ICMP socket wait first, then skip if the last
 * text mentions CAP_NET_RAW.
 */
#include "names/forms/TTracePage.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include "controls/extended/Placemnt.h"
#include "core/NameSource.h"
#include "names/LookupThreadUnit.h"
#include "names/NameService.h"
#include "tests/names/FakeResolver.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

// The name cache as the page sees it: known names at once, every address asked counted.
class KnownNames final : public NameSource {
public:
    // Records each asked address, then answers from the table, or with the address itself when it
    // is unknown, so a test can check both the name shown and whether any name was asked at all.
    QString resolveHostName(const QString& ip) override
    {
        asked.append(ip);
        return names.value(ip, ip);
    }
    // The tests rely only on resolveHostName; these overrides report nothing pending and change
    // nothing.
    int pendingLookups() const override { return 0; }
    QString portShortName(int) override { return {}; }
    void applyRecognizedNames(TConnectionList&) override { }
    bool countBulkLookupResolved() override { return false; }

    QHash<QString, QString> names;
    QStringList asked;
};

using Texts = QList<QPair<int, QString>>;

class TracePageTest : public ::testing::Test {
protected:
    TracePageTest()
        : page(names)
    {
        // Connected in the constructor, so every text is recorded from the first one, including
        // the three panel clears a trace starts with.
        QObject::connect(&page, &TTracePage::StatusText, [this](int panel, const QString& text) {
            texts.append({ panel, text });
        });
    }

    // Only the last text counts: a completion text followed by any other text is not completion.
    bool completed() const
    {
        return !texts.isEmpty() && texts.back().first == 0
            && texts.back().second.startsWith(u"Trace completed in "_s);
    }
    // Runs the trace's events until the completion text came.
    bool waitForCompletion()
    {
        // Failure also ends the wait, so SKIP_WITHOUT_ICMP can run after it; gives up after 20000
        // ms.
        return pumpUntil([this] { return completed() || failed(); }, 20000);
    }
    bool failed() const { return !texts.isEmpty() && texts.back().second.contains(u"CAP_NET_RAW"_s); }
    // Always returns ColumnCount cells, empty ones when the row is missing, so row(0)[n] can be
    // indexed without a row existing.
    QStringList row(int i) const
    {
        QStringList cells;
        QTreeWidgetItem* item = page.trLv->topLevelItem(i);
        for (int c = 0; c < TTracePage::ColumnCount; ++c)
            cells.append(item ? item->text(c) : QString());
        return cells;
    }

    // Declared before page: members are built in declaration order, and the page is constructed
    // with a reference to this source.
    KnownNames names;
    TTracePage page;
    Texts texts;
};

// An unbraced if that ends the test as skipped; it is meant to be used as a statement after the
// wait.
#define SKIP_WITHOUT_ICMP()                                                                                  \
    if (failed())                                                                                            \
    GTEST_SKIP() << "no ICMP socket here: " << qPrintable(texts.back().second)

TEST_F(TracePageTest, FieldsAndDefaults)
{
    EXPECT_EQ(page.mhSpin->minimum(), 0);
    EXPECT_EQ(page.mhSpin->maximum(), 30);
    EXPECT_EQ(page.mhSpin->value(), 25);
    EXPECT_FALSE(page.chkTraceResolve->isChecked());
    EXPECT_EQ(page.btnTraceGo->text(), u"&Trace"_s);
    EXPECT_FALSE(page.btnTraceGo->isEnabled());
    ASSERT_EQ(page.trLv->columnCount(), 5);
    const QStringList headers { u"Hop"_s, u"Addr"_s, u"Status"_s, u"RTT"_s, u"Bytes"_s };
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(page.trLv->headerItem()->text(c), headers[c]);
    // The button is enabled only while the address field holds text.
    page.SetAddress(u"127.0.0.1"_s);
    EXPECT_TRUE(page.btnTraceGo->isEnabled());
    page.SetAddress(QString());
    EXPECT_FALSE(page.btnTraceGo->isEnabled());
    // Enter with an empty field starts nothing.
    QTest::keyClick(page.cboTraceAddr, Qt::Key_Return);
    EXPECT_FALSE(page.Tracing());
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(TracePageTest, LoopbackTrace)
{
    page.SetAddress(u"127.0.0.1"_s);
    page.StartTrace();
    EXPECT_EQ(page.btnTraceGo->text(), u"Sto&p"_s);
    ASSERT_TRUE(waitForCompletion());
    SKIP_WITHOUT_ICMP();
    // The exact sequence: panels 0 to 2 cleared, "Tracing...", one reply text per hop, then the
    // completion text with the singular "hop" for a count of 1.
    EXPECT_EQ(texts,
        (Texts { { 0, QString() }, { 1, QString() }, { 2, QString() }, { 0, u"Tracing..."_s },
            { 0, u"Trace reply...1"_s }, { 0, u"Trace completed in 1 hop."_s } }));
    ASSERT_EQ(page.trLv->topLevelItemCount(), 1);
    const QStringList cells = row(0);
    EXPECT_EQ(cells[0], u"1"_s);
    EXPECT_EQ(cells[1], u"127.0.0.1"_s);
    EXPECT_EQ(cells[2], u"EchoReply"_s);
    EXPECT_TRUE(QRegularExpression(u"^\\d+ ms$"_s).match(cells[3]).hasMatch()) << qPrintable(cells[3]);
    EXPECT_EQ(cells[4], u"8 bytes"_s);
    EXPECT_EQ(page.btnTraceGo->text(), u"&Trace"_s);
    // The address went to the top of the history; names were not asked for.
    ASSERT_GE(page.cboTraceAddr->count(), 1);
    EXPECT_EQ(page.cboTraceAddr->itemText(0), u"127.0.0.1"_s);
    // Resolve is unchecked, so the source is never asked.
    EXPECT_TRUE(names.asked.isEmpty());
}

TEST_F(TracePageTest, EnterStartsAndResolveShowsNames)
{
    names.names.insert(u"127.0.0.1"_s, u"loopback.test"_s);
    page.chkTraceResolve->setChecked(true);
    page.SetAddress(u"127.0.0.1"_s);
    QTest::keyClick(page.cboTraceAddr, Qt::Key_Return);
    EXPECT_TRUE(page.Tracing() || completed() || failed());
    ASSERT_TRUE(waitForCompletion());
    SKIP_WITHOUT_ICMP();
    EXPECT_EQ(row(0)[1], u"loopback.test"_s);
    // One hop, so exactly one address is asked.
    EXPECT_EQ(names.asked, QStringList { u"127.0.0.1"_s });
}

TEST_F(TracePageTest, StopShowsCancelledUntilTheTraceEnds)
{
    page.SetAddress(u"127.0.0.1"_s);
    page.StartTrace();
    // A click while tracing stops it: the button and the cancelled text change at once. The trace
    // itself still runs on, completes and adds its row.
    page.btnTraceGo->click();
    EXPECT_EQ(page.btnTraceGo->text(), u"&Trace"_s);
    EXPECT_EQ(texts.back(), qMakePair(0, u"Trace cancelled."_s));
    ASSERT_TRUE(waitForCompletion());
    SKIP_WITHOUT_ICMP();
    EXPECT_EQ(texts.back(), qMakePair(0, u"Trace completed in 1 hop."_s));
    EXPECT_EQ(page.trLv->topLevelItemCount(), 1);
}

// The window closing cancels the trace; the next one runs in full.
TEST_F(TracePageTest, CancelThenTraceAgain)
{
    page.SetAddress(u"127.0.0.1"_s);
    // With 0 hops, Cancel returns with the completion text already sent: "0 hops".
    page.mhSpin->setValue(0);
    page.StartTrace();
    page.Cancel();
    EXPECT_FALSE(page.Tracing());
    EXPECT_EQ(page.btnTraceGo->text(), u"&Trace"_s);
    EXPECT_EQ(texts.back(), qMakePair(0, u"Trace completed in 0 hops."_s));
    texts.clear();
    page.StartTrace();
    ASSERT_TRUE(waitForCompletion());
    SKIP_WITHOUT_ICMP();
    EXPECT_EQ(texts.back(), qMakePair(0, u"Trace completed in 1 hop."_s));
    EXPECT_EQ(row(0)[2], u"EchoReply"_s);
}

// The copy commands: the resolver's answers come from a thread, the page never waits for them.
TEST_F(TracePageTest, CopyCommands)
{
    // The row is added directly, without a trace; the tree owns the item.
    auto* item
        = new QTreeWidgetItem(page.trLv, { u"1"_s, u"127.0.0.1"_s, u"EchoReply"_s, u"0 ms"_s, u"8 bytes"_s });
    // The menu's items show only with a selected row.
    emit page.trLv->customContextMenuRequested(QPoint(5, 5));
    for (QAction* action : page.traceCmenu->actions())
        EXPECT_FALSE(action->isVisible()) << qPrintable(action->text());
    item->setSelected(true);
    emit page.trLv->customContextMenuRequested(QPoint(5, 5));
    for (QAction* action : page.traceCmenu->actions())
        EXPECT_TRUE(action->isVisible()) << qPrintable(action->text());
    // Hides the menu the second request showed.
    page.traceCmenu->hide();
    item->setSelected(false);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"before"_s);
    page.CopyAddressClick();
    EXPECT_EQ(clipboard->text(), u"before"_s); // no row selected
    item->setSelected(true);
    page.CopyAddressClick();
    EXPECT_EQ(clipboard->text(), u"127.0.0.1"_s);
    page.CopyIPClick();
    EXPECT_EQ(clipboard->text(), u"127.0.0.1"_s);

    clipboard->setText(u"before"_s);
    // Computed beforehand because the system's name for the loopback address differs from host to
    // host.
    const QString reverse = systemReverseLookup(u"127.0.0.1"_s);
    page.CopyHostnameClick();
    // CopyHostnameClick returns before the answer arrives; the events are pumped until the
    // thread's answer reaches the clipboard.
    ASSERT_TRUE(pumpUntil([&] { return clipboard->text() != u"before"_s; }, 10000));
    EXPECT_EQ(clipboard->text(), reverse);

    // With a name in the address column, copying the host name is immediate, and copying the IP
    // needs the asynchronous lookup instead.
    item->setText(TTracePage::ColAddr, u"localhost"_s);
    page.CopyHostnameClick();
    EXPECT_EQ(clipboard->text(), u"localhost"_s);
    clipboard->setText(u"before"_s);
    page.CopyIPClick();
    ASSERT_TRUE(pumpUntil([&] { return clipboard->text() != u"before"_s; }, 10000));
    EXPECT_EQ(clipboard->text(), u"127.0.0.1"_s);
}

// The window's form storage keeps the address history under "Combos", section "FormSettings2".
TEST(TracePage, HistoryKeptByTheWindowsFormStorage)
{
    // Keeps the stored settings of this test away from the real home folder.
    TempHome home;
    KnownNames names;
    const auto makeForm = [&names](QWidget& form) {
        // Page and storage are children of the form and are destroyed with it.
        auto* page = new TTracePage(names, &form);
        auto* storage = new TFormStorage(&form);
        storage->SetStorage(std::make_shared<Registry::RegIniFile>(
            Registry::Hive::CurrentUser, u"\\SOFTWARE\\Quorvel Professional 5\\Combos"_s));
        storage->SetIniSection(u"FormSettings2"_s);
        storage->SetOptions(0);
        storage->SetStoredProps({ u"cboTraceAddr.Items"_s });
        // Called after the properties are set, so the stored history is loaded into the combo box.
        storage->Loaded();
        return page;
    };
    {
        QWidget form;
        TTracePage* page = makeForm(form);
        form.show();
        // Each started trace puts its address at the top of the history, even when it is cancelled
        // at once.
        for (const QString& address : { u"10.0.0.1"_s, u"example.invalid"_s }) {
            page->SetAddress(address);
            page->StartTrace();
            page->Cancel();
        }
        // Closing the form stores the history that the second form reads back.
        ASSERT_TRUE(form.close());
    }
    QWidget form;
    TTracePage* page = makeForm(form);
    form.show();
    // Newest first: the address traced last is item 0.
    ASSERT_EQ(page->cboTraceAddr->count(), 2);
    EXPECT_EQ(page->cboTraceAddr->itemText(0), u"example.invalid"_s);
    EXPECT_EQ(page->cboTraceAddr->itemText(1), u"10.0.0.1"_s);
}

} // namespace
