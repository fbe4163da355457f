// The filter row: debounce, immediate report on leaving, buttons, types, layout.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include "tests/controls/listview/ListViewFixture.h"

// Twenty rows with the filter bar on; processEvents lets the bar lay out first. Both lists record
// the logical column of each signal. receiver is declared last, so it goes first and takes the
// connections, which capture this, with it.
class Filter : public OwnerListFixture {
protected:
    void SetUp() override
    {
        OwnerListFixture::SetUp();
        setRows(20);
        list->SetFilterBar(true);
        QApplication::processEvents();
        QObject::connect(
            list.get(), &TAdvListView::OnFilterChange, &receiver, [this](int col) { changes << col; });
        QObject::connect(
            list.get(), &TAdvListView::OnFilterBtnClick, &receiver, [this](int col) { buttons << col; });
    }
    QList<int> changes;
    QList<int> buttons;
    QObject receiver;
};

TEST_F(Filter, TypingReportsOnceAfterTheTimeOut)
{
    // With a 50 ms time-out, nothing is reported while typing. The single report comes no sooner
    // than 30 ms after the last key, and a further 120 ms brings no second one.
    list->SetFilterTimeOut(50);
    QLineEdit* edit = header()->filterEdit(2);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1000-2000"));
    EXPECT_TRUE(changes.isEmpty()); // nothing before the time-out
    QElapsedTimer t;
    t.start();
    while (changes.isEmpty() && t.elapsed() < 2000)
        QTest::qWait(5);
    EXPECT_GE(t.elapsed(), 30);
    QTest::qWait(120);
    EXPECT_EQ(changes, QList<int> { 2 });
    QString text;
    ASSERT_TRUE(list->GetColumnFilter(2, false, text));
    EXPECT_EQ(text, QStringLiteral("1000-2000"));
}

// Each key starts the time-out afresh: watched on the cell's own timer, not on the clock, so a slow
// machine cannot make it fail.
TEST_F(Filter, TypingKeepsRestartingTheTimer)
{
    list->SetFilterTimeOut(3000);
    QLineEdit* edit = header()->filterEdit(1);
    edit->setFocus();
    // Returns the first active QTimer under the header. This relies on the cell's debounce timer
    // being the only one running.
    const auto activeTimer = [this]() -> QTimer* {
        for (QTimer* t : header()->findChildren<QTimer*>())
            if (t->isActive())
                return t;
        return nullptr;
    };
    int remaining = -1;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(edit, Qt::Key_A);
        QTimer* timer = activeTimer();
        ASSERT_NE(timer, nullptr);
        // Skipped for the first key. Each later key must leave more time than the previous wait
        // left.
        if (remaining >= 0) {
            EXPECT_GT(timer->remainingTime(), remaining) << "key " << i << " did not restart the time-out";
        }
        // Let part of the time-out pass before the next key: more than the 5 % by which Qt may move
        // a coarse timer's expiry, so a restart always shows as more time left.
        const int started = timer->remainingTime();
        QElapsedTimer waited;
        waited.start();
        // Waits until 300 ms of the 3000 ms time-out have passed, the timer has stopped, or 2 s
        // have elapsed. Roughly 2700 ms is then left, and the next key must raise it back near
        // 3000.
        while (timer->isActive() && timer->remainingTime() > started - 300 && waited.elapsed() < 2000)
            QTest::qWait(10);
        ASSERT_TRUE(timer->isActive());
        remaining = timer->remainingTime();
        EXPECT_TRUE(changes.isEmpty());
    }
    // Return reports at once, for the typed column only.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes, QList<int> { 1 });
}

TEST_F(Filter, EnterReportsAtOnce)
{
    list->SetFilterTimeOut(10000);
    QLineEdit* edit = header()->filterEdit(4);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes, QList<int> { 4 });
    QTest::keyClick(edit, Qt::Key_Return); // nothing new typed: no second report
    EXPECT_EQ(changes, QList<int> { 4 });
}

TEST_F(Filter, LeavingTheEditReportsAtOnce)
{
    list->SetFilterTimeOut(10000);
    // The window is made active so that moving focus to another filter edit makes column 3 lose
    // focus.
    list->activateWindow();
    QLineEdit* edit = header()->filterEdit(3);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    header()->filterEdit(5)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(changes, QList<int> { 3 });
}

TEST_F(Filter, ButtonReportsLogicalColumnAfterMove)
{
    // Column 6 is moved to the front. Its button still reports logical column 6, and its edit lies
    // within the first section's width.
    header()->moveSection(header()->visualIndex(6), 0);
    QTest::mouseClick(header()->filterButton(6), Qt::LeftButton);
    EXPECT_EQ(buttons, QList<int> { 6 });
    // The moved edit sits at the front.
    EXPECT_LT(header()->filterEdit(6)->x(), header()->sectionSize(6));
}

TEST_F(Filter, SettingAFilterFiresNothingAndRoundTrips)
{
    QString text;
    // With true the number is read back as text, so 42 reads as "42". A 300-character text is cut
    // to 255, an empty text clears the filter, and column 99 gives false. None of this emits
    // OnFilterChange, even after 20 ms.
    list->SetColumnFilter(1, 1, QString(), 42);
    ASSERT_TRUE(list->GetColumnFilter(1, true, text));
    EXPECT_EQ(text, QStringLiteral("42"));
    list->SetColumnFilter(2, 0, QString(300, u'x'), 0);
    list->GetColumnFilter(2, false, text);
    EXPECT_EQ(text.size(), 255);
    list->SetColumnFilter(2, 0, QString(), 0);
    list->GetColumnFilter(2, false, text);
    EXPECT_EQ(text, QString());
    EXPECT_FALSE(list->GetColumnFilter(99, false, text));
    QTest::qWait(20);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(Filter, NumberFilterTakesOnlyDigits)
{
    list->SetColumnFilter(2, 1, QString(), 7);
    QLineEdit* edit = header()->filterEdit(2);
    edit->setFocus();
    // Selects the preset "7" so the typed text replaces it. Only the digits "123" remain.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12ab3"));
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
}

TEST_F(Filter, SameValueDoesNotRelayout)
{
    // Setting the bar on a second time changes no geometry and no height.
    QSignalSpy spy(header(), &QHeaderView::geometriesChanged);
    const int height = header()->height();
    list->SetFilterBar(true);
    QApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(header()->height(), height);
}

TEST_F(Filter, TogglingMovesTheRows)
{
    // Turning the bar off moves the rows up by exactly the filter band's height and hides the
    // edits.
    const int withBar = list->viewport()->y();
    list->SetFilterBar(false);
    QApplication::processEvents();
    const int without = list->viewport()->y();
    EXPECT_LT(without, withBar);
    EXPECT_EQ(withBar - without, header()->filterBandHeight());
    EXPECT_FALSE(header()->filterEdit(0)->isVisible());
}

TEST_F(Filter, EditsFollowScrollResizeAndMove)
{
    // Eleven columns of 150 each exceed the list width, so it can scroll.
    for (int c = 0; c < 11; ++c)
        list->SetColumnWidth(c, 150); // wider than the list: a horizontal scroll bar appears
    QApplication::processEvents();
    QLineEdit* edit = header()->filterEdit(3);
    const int before = edit->x();
    list->horizontalScrollBar()->setValue(100);
    QApplication::processEvents();
    // A scroll of 100 moves the edit left by 100. After a scroll, a resize of an earlier column or
    // a move, the edit stays one pixel inside its section.
    EXPECT_EQ(edit->x(), before - 100);
    EXPECT_EQ(edit->x(), header()->sectionViewportPosition(3) + 1);
    list->SetColumnWidth(2, 50);
    EXPECT_EQ(edit->x(), header()->sectionViewportPosition(3) + 1);
    header()->moveSection(header()->visualIndex(3), 0);
    EXPECT_EQ(edit->x(), header()->sectionViewportPosition(3) + 1);
}

TEST_F(Filter, OnlyTheCaptionBandSorts)
{
    list->SetSortShow(true);
    QList<int> clicks;
    QObject receiver;
    QObject::connect(list.get(), &TAdvListView::OnColumnClick, &receiver, [&](int col) { clicks << col; });
    const int x = header()->sectionViewportPosition(1) + 20;
    // Two pixels above the bottom of the filter band: no column click there. A click at y 3, in
    // the caption band, reports and sorts column 1.
    const int filterY = header()->captionHeight() + header()->filterBandHeight() - 2;
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(x, filterY));
    EXPECT_TRUE(clicks.isEmpty());
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(x, 3));
    EXPECT_EQ(clicks, QList<int> { 1 });
    EXPECT_EQ(list->SortColumn(), 1);
}
