// The tool window: the frame per handle style, the order of events on a dock change, floating,
// the last and default docks, the close button, the drag with real (QTest) mouse events.
#include "controls/toolbars/TBDock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/toolbars/TBCnst.h"
#include "framework/Exceptions.h"
#include "tests/controls/toolbars/ToolbarTestBar.h"
#include "tests/support/CaseNames.h"

namespace {

// A form 400 x 300 with a top dock and a bottom dock placed by hand.
class ToolWindowTest : public testing::Test {
protected:
    // Builds a 400 x 300 form with a top dock along its upper edge and a bottom dock at y 300,
    // both zero thick. Calling Loaded on the docks is left to each test, so a test controls when
    // they start arranging.
    void SetUp() override
    {
        form.resize(400, 300);
        form.move(50, 50);
        top = new TDock(&form, dpTop);
        top->setObjectName(QStringLiteral("Dock1"));
        top->setGeometry(0, 0, 400, 0);
        bottom = new TDock(&form, dpBottom);
        bottom->setObjectName(QStringLiteral("Dock2"));
        // The bottom dock starts exactly at the form's lower edge, so the drag tests aim at form
        // point (150, 298), two pixels above it.
        bottom->setGeometry(0, 300, 400, 0);
    }

    // Posted events are delivered first and then anything they queued is processed. This way work
    // the docks post for later has run before a test reads sizes or lists.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Records the events of bar, one word each (consecutive moves count once).
    void record(TCustomToolWindow* bar)
    {
        // Repeated moves collapse into one word: Move, Move, Recreated is recorded as Move,
        // Recreated. A Move that follows any other word is still appended.
        auto add = [this](const QString& what) {
            if (what != u"Move" || events.isEmpty() || events.last() != u"Move")
                events.append(what);
        };
        // A null dock is written as "none", which is what the floating case of the event-order
        // test expects after ChangingEx and ChangingHidden.
        auto name = [](TDock* d) { return d ? d->objectName() : QStringLiteral("none"); };
        using W = TCustomToolWindow;
        // Each connection uses the form as its context, so recording stops when the fixture's form
        // is destroyed. The words are appended in the order the signals fire.
        QObject::connect(bar, &W::OnDockChanging, &form, [=] { add(QStringLiteral("Changing")); });
        QObject::connect(bar, &W::OnDockChangingEx, &form,
            [=](TDock* d) { add(QStringLiteral("ChangingEx:") + name(d)); });
        QObject::connect(bar, &W::OnRecreating, &form, [=] { add(QStringLiteral("Recreating")); });
        QObject::connect(bar, &W::OnDockChangingHidden, &form,
            [=](TDock* d) { add(QStringLiteral("ChangingHidden:") + name(d)); });
        QObject::connect(bar, &W::OnMove, &form, [=] { add(QStringLiteral("Move")); });
        QObject::connect(bar, &W::OnRecreated, &form, [=] { add(QStringLiteral("Recreated")); });
        QObject::connect(bar, &W::OnDockChanged, &form, [=] { add(QStringLiteral("Changed")); });
    }

    // The form is the parent of the docks and bars created on it, so they are destroyed along with
    // the fixture.
    QWidget form;
    TDock* top = nullptr;
    TDock* bottom = nullptr;
    QStringList events;
};

// One row of the parameterised margin test. It gives the handle style, the close-button flag and
// the dock position, and the non-client margins a docked bar must then have.
struct MarginCase {
    const char* name;
    TDragHandleStyle style;
    bool closeWhenDocked;
    TDockPosition position;
    QMargins margins;
};

class DockedMargins : public testing::TestWithParam<MarginCase> { };

// Each case checks that the margins the bar applied and the margins NCMargins computes for the
// dock type agree, then checks the case where dragging is switched off.
TEST_P(DockedMargins, PerHandleStyle)
{
    const MarginCase& c = GetParam();
    QWidget form;
    auto* dock = new TDock(&form, c.position);
    auto* bar = new TestBar(dock);
    bar->SetDragHandleStyle(c.style);
    bar->SetCloseButtonWhenDocked(c.closeWhenDocked);
    EXPECT_EQ(bar->contentsMargins(), c.margins) << c.name;
    EXPECT_EQ(bar->NCMargins(dock->DockType()), c.margins) << c.name;
    // Without AllowDrag there is no handle at all.
    dock->SetAllowDrag(false);
    // Once the dock refuses drags, neither the handle nor the close button takes space, leaving
    // only the 2-pixel frame on every side.
    EXPECT_EQ(bar->NCMargins(dock->DockType()), QMargins(2, 2, 2, 2)) << c.name;
}

// On horizontal docks the handle widens the left margin, and on vertical docks it widens the top
// margin. With the close button the leading margin is 16 whether the style is none or single.
INSTANTIATE_TEST_SUITE_P(Cases, DockedMargins,
    testing::Values(MarginCase { "double", dhDouble, false, dpTop, QMargins(11, 2, 2, 2) },
        MarginCase { "single", dhSingle, false, dpTop, QMargins(8, 2, 2, 2) },
        MarginCase { "none", dhNone, false, dpBottom, QMargins(2, 2, 2, 2) },
        MarginCase { "close button", dhNone, true, dpTop, QMargins(16, 2, 2, 2) },
        MarginCase { "vertical double", dhDouble, false, dpLeft, QMargins(2, 11, 2, 2) },
        MarginCase { "vertical close", dhSingle, true, dpRight, QMargins(2, 16, 2, 2) }),
    NamedCase());

// Moving a bar between docks must raise Changing, ChangingEx with the target, Recreating,
// ChangingHidden with the target, one or more moves, Recreated and Changed, in exactly that order.
TEST_F(ToolWindowTest, DockChangeRaisesEventsInOrder)
{
    auto* bar = new TestBar(top);
    top->Loaded();
    bottom->Loaded();
    settle();
    record(bar);
    bar->SetDockedTo(bottom);
    EXPECT_EQ(events,
        (QStringList { u"Changing"_qs, u"ChangingEx:Dock2"_qs, u"Recreating"_qs, u"ChangingHidden:Dock2"_qs,
            u"Move"_qs, u"Recreated"_qs, u"Changed"_qs }));
    // The bar is reparented onto the bottom dock. The bottom dock grows to the bar's height of 26,
    // and the emptied top dock shrinks to 0.
    EXPECT_EQ(bar->parentWidget(), bottom);
    EXPECT_EQ(bottom->VisibleBarList(), (QList<TCustomToolWindow*> { bar }));
    EXPECT_TRUE(top->VisibleBarList().isEmpty());
    EXPECT_EQ(bottom->height(), 26);
    EXPECT_EQ(top->height(), 0);

    events.clear();
    // Undocking raises the same sequence as docking, with "none" as the target.
    bar->SetDockedTo(nullptr);
    EXPECT_EQ(events,
        (QStringList { u"Changing"_qs, u"ChangingEx:none"_qs, u"Recreating"_qs, u"ChangingHidden:none"_qs,
            u"Move"_qs, u"Recreated"_qs, u"Changed"_qs }));
    ASSERT_TRUE(bar->Floating());
    EXPECT_TRUE(bar->FloatingParent()->objectName().startsWith(u"TBFloatingWindowParent_"));
    // The floating window's name is the 23-character prefix followed by 8 more characters.
    EXPECT_EQ(bar->FloatingParent()->objectName().size(), 23 + 8);
    // Floating: the frame and caption around the same client.
    EXPECT_EQ(bar->contentsMargins(), bar->NCMargins(TDockType::dtNotDocked));
    // Floating, the bar's size is its 37 x 22 client grown by the floating margins, and the
    // floating window takes exactly that size.
    EXPECT_EQ(bar->size(), QSize(37, 22).grownBy(bar->NCMargins(TDockType::dtNotDocked)));
    EXPECT_EQ(bar->FloatingParent()->size(), bar->size());
}

// The bar is deleted inside its own OnDockChangingEx handler. The QPointer confirms the deletion,
// and the bottom dock must not end up listing the freed bar.
TEST_F(ToolWindowTest, HandlerDeletingTheBarIsSafe)
{
    auto* bar = new TestBar(top);
    QPointer<TCustomToolWindow> watch(bar);
    QObject::connect(bar, &TCustomToolWindow::OnDockChangingEx, bar, [bar](TDock*) { delete bar; });
    bar->SetDockedTo(bottom);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(bottom->BarList().isEmpty());
}

// Regression: a bar deleted by its OnDockChangingHidden handler left both docks locked, so they
// never arranged again.
TEST_F(ToolWindowTest, DocksArrangeAgainAfterAHandlerDeletesTheBar)
{
    using Handler = void (*)(TCustomToolWindow*);
    // There is one entry per signal raised before the bar reaches its new dock, and each entry
    // deletes the bar inside its handler. The lambdas capture nothing, so they convert to the
    // plain function pointer Handler.
    const struct {
        const char* name;
        Handler install;
    } handlers[] = {
        { "OnDockChanging",
            [](TCustomToolWindow* b) {
                QObject::connect(b, &TCustomToolWindow::OnDockChanging, b, [b] { delete b; });
            } },
        { "OnDockChangingEx",
            [](TCustomToolWindow* b) {
                QObject::connect(b, &TCustomToolWindow::OnDockChangingEx, b, [b](TDock*) { delete b; });
            } },
        { "OnRecreating",
            [](TCustomToolWindow* b) {
                QObject::connect(b, &TCustomToolWindow::OnRecreating, b, [b] { delete b; });
            } },
        { "OnDockChangingHidden",
            [](TCustomToolWindow* b) {
                QObject::connect(b, &TCustomToolWindow::OnDockChangingHidden, b, [b](TDock*) { delete b; });
            } },
    };
    top->Loaded();
    bottom->Loaded();
    // The docks are reused across iterations. Each pass must leave both docks empty and zero
    // thick, because the next pass asserts the top dock's height is 40.
    for (const auto& h : handlers) {
        SCOPED_TRACE(h.name);
        auto* moving = new TestBar(top);
        // The taller bar sets the dock's thickness: 40 rather than the 26 a default TestBar gives.
        auto* stays = new TestBar(top, QSize(60, 40));
        settle();
        ASSERT_EQ(top->height(), 40);
        QPointer<TCustomToolWindow> watch(moving);
        h.install(moving);
        moving->SetDockedTo(bottom);
        ASSERT_TRUE(watch.isNull());
        // Both docks arrange again: the top one keeps the bar that stays, the bottom one stays
        // empty, and a later change of either is applied at once.
        EXPECT_EQ(top->VisibleBarList(), (QList<TCustomToolWindow*> { stays }));
        EXPECT_EQ(bottom->height(), 0);
        // ArrangeCount counts arrangements. An explicit ArrangeBars must raise it by exactly one,
        // which shows the dock is not left locked.
        const int topCount = top->ArrangeCount();
        // Shrinking the remaining bar to 30 pixels high must shrink the top dock to 30 as soon as
        // it is rearranged.
        stays->resize(60, 30);
        top->ArrangeBars();
        EXPECT_EQ(top->ArrangeCount(), topCount + 1);
        EXPECT_EQ(top->height(), 30);
        const int bottomCount = bottom->ArrangeCount();
        // Adding a bar to the bottom dock must trigger at least one arrangement once events
        // settle, and that arrangement gives the dock the bar's thickness of 26.
        auto* other = new TestBar(bottom);
        settle();
        EXPECT_GT(bottom->ArrangeCount(), bottomCount);
        EXPECT_EQ(bottom->height(), 26);
        delete other;
        delete stays;
        settle();
        EXPECT_EQ(top->height(), 0);
        EXPECT_EQ(bottom->height(), 0);
    }
}

// Regression: turning FullSize off left the bar as long as the dock.
TEST_F(ToolWindowTest, FullSizeOffGivesTheBarItsOwnLengthAgain)
{
    top->Loaded();
    auto* bar = new TestBar(top);
    settle();
    // Left to itself a TestBar is 50 wide. With FullSize on it stretches to the dock's full 400
    // width, and it must drop back to 50 when FullSize is turned off.
    ASSERT_EQ(bar->width(), 50);
    bar->SetFullSize(true);
    settle();
    EXPECT_EQ(bar->width(), 400);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 26));
    bar->SetFullSize(false);
    settle();
    EXPECT_EQ(bar->width(), 50);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 50, 26));
    // A second bar now fits beside it in the same row.
    auto* second = new TestBar(top);
    // Position 60 lies past the first bar's end at 50, so the second bar fits in row 0 and the
    // dock stays one row (26) thick.
    second->SetDockPos(60);
    settle();
    EXPECT_EQ(second->DockRow(), 0);
    EXPECT_EQ(top->height(), 26);
}

TEST_F(ToolWindowTest, LastDockFollowsUseLastDock)
{
    auto* bar = new TestBar(top);
    // LastDock starts as the dock the bar was created on.
    EXPECT_EQ(bar->LastDock(), top);
    bar->SetDockedTo(nullptr);
    EXPECT_EQ(bar->LastDock(), top); // kept while floating, the dock still lists the bar
    EXPECT_TRUE(top->BarList().contains(bar));
    // Turning UseLastDock off clears LastDock and also removes the bar from that dock's list.
    bar->SetUseLastDock(false);
    EXPECT_EQ(bar->LastDock(), nullptr);
    EXPECT_FALSE(top->BarList().contains(bar));
    bar->SetLastDock(bottom); // setting a dock sets UseLastDock again
    EXPECT_TRUE(bar->UseLastDock());
    EXPECT_TRUE(bottom->BarList().contains(bar));
}

TEST_F(ToolWindowTest, DoubleClickFloatsAndDocksBack)
{
    form.show();
    top->Loaded();
    bottom->Loaded();
    auto* bar = new TestBar(bottom);
    settle();
    // The first double-click floats the docked bar. The second, at the same bar-local point, docks
    // it again.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(bar->Floating());
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(bar->DockedTo(), bottom); // back to its last dock
}

TEST_F(ToolWindowTest, DoubleClickWithoutLastOrDefaultDockDoesNothing)
{
    // Created with the form as parent rather than a dock, the bar is floating from the start. It
    // has no last or default dock to return to.
    auto* bar = new TestBar(&form);
    form.show();
    ASSERT_TRUE(bar->Floating());
    record(bar);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(bar->Floating());
    // No dock change was even begun, so none of the recorded signals fired.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ToolWindowTest, DoubleClickDocksToTheDefaultDockAtTheStartOfRowZero)
{
    top->Loaded();
    auto* other = new TestBar(top);
    settle();
    auto* bar = new TestBar(&form);
    // The default dock is used because the bar has no last dock. The row set here is ignored: the
    // double-click docks the bar at row 0.
    bar->SetDefaultDock(top);
    bar->SetDockRow(3);
    form.show();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(bar->DockedTo(), top);
    EXPECT_EQ(bar->DockRow(), 0);
    // The incoming bar takes x 0, and the bar already there is pushed right by the new bar's
    // width.
    EXPECT_EQ(bar->x(), 0); // sorts before the bar already there
    EXPECT_EQ(other->x(), bar->width());
}

TEST_F(ToolWindowTest, CloseButtonHonoursTheVeto)
{
    auto* bar = new TestBar(top);
    bar->SetCloseButtonWhenDocked(true);
    top->Loaded();
    form.show();
    settle();
    const QRect close = bar->CloseButtonRect();
    // The 11 x 11 button sits inside the 16-pixel leading margin that the close-button margin case
    // expects.
    ASSERT_EQ(close, QRect(5, 4, 11, 11));
    bool allow = false;
    int closes = 0;
    QObject receiver; // destroyed before the counters it writes
    // The handler answers the query with allow. While allow is false the click must neither hide
    // the bar nor raise OnClose.
    QObject::connect(
        bar, &TCustomToolWindow::OnCloseQuery, &receiver, [&](bool& canClose) { canClose = allow; });
    QObject::connect(bar, &TCustomToolWindow::OnClose, &receiver, [&] { ++closes; });
    QTest::mouseClick(bar, Qt::LeftButton, {}, close.center());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(closes, 0);
    // Released away from the button: nothing.
    allow = true;
    // A press on the button followed by a release at (40, 20), outside it, must not close the bar
    // even though closing is now allowed.
    QTest::mousePress(bar, Qt::LeftButton, {}, close.center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(bar->isHidden());
    // A full click with allow true hides the bar, raises OnClose once, and removes the bar from
    // the dock's visible list.
    QTest::mouseClick(bar, Qt::LeftButton, {}, close.center());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(top->VisibleBarList().isEmpty());
}

TEST_F(ToolWindowTest, FloatingNeedsAForm)
{
    // The bar has no parent, so there is no form for a floating window. SetDockedTo(nullptr) must
    // throw EInvalidOperation with the bar's name in its message; returning normally fails the
    // test.
    TestBar bar(nullptr);
    bar.setObjectName(QStringLiteral("Lonely"));
    try {
        bar.SetDockedTo(nullptr);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.message(), TBCnst::SParentRequired(QStringLiteral("Lonely")));
    }
}

TEST_F(ToolWindowTest, DragFromTheTopDockToTheBottomDock)
{
    // A plain filler widget spanning form y 100 to 200, between the two docks.
    auto* layout = new QWidget(&form);
    layout->setGeometry(0, 100, 400, 100);
    auto* bar = new TestBar(top);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    top->Loaded();
    bottom->Loaded();
    settle();
    ASSERT_EQ(top->height(), 26);
    record(bar);
    const QPoint grab(5, 10); // on the drag handle
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    // Dragging starts on the press itself, before any move.
    ASSERT_TRUE(bar->Dragging());
    // Over the bottom dock (its top edge at y 300 of the form), then released.
    // The pointer grab sends the moves to the bar wherever the pointer is.
    QTest::mouseMove(bar, bar->mapFromGlobal(form.mapToGlobal(QPoint(150, 298))));
    ASSERT_TRUE(bar->Drag());
    // The candidate index 1 is the bottom dock here, as the drop that follows shows.
    EXPECT_EQ(bar->Drag()->target().dock, 1);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(form.mapToGlobal(QPoint(150, 298))));
    EXPECT_FALSE(bar->Dragging());
    EXPECT_EQ(bar->DockedTo(), bottom);
    EXPECT_EQ(top->height(), 0);
    EXPECT_EQ(bottom->height(), 26);
    // The pointer is at x 150 and the grab at x 5 within the bar, so the bar lands at 150 - 5 =
    // 145.
    EXPECT_EQ(bar->DockPos(), 145); // the outline's start along the dock
    EXPECT_TRUE(events.contains(u"Changed"_qs));
}

TEST_F(ToolWindowTest, EscapeCancelsADrag)
{
    auto* bar = new TestBar(top);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    top->Loaded();
    bottom->Loaded();
    settle();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 10));
    const QPoint over = bar->mapFromGlobal(form.mapToGlobal(QPoint(150, 298)));
    QTest::mouseMove(bar, over);
    // Escape ends the drag while the button is still down. The release that follows must change
    // nothing, and the bar stays on the top dock.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(bar->Dragging());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, over);
    EXPECT_EQ(bar->DockedTo(), top);
}

} // namespace

namespace {

class ToolWindowDragRules : public ToolWindowTest {
protected:
    // Presses on the handle of bar, moves to a form point and releases, all on the bar (as the
    // pointer grab delivers them).
    void dragTo(TCustomToolWindow* bar, QPoint formPoint, bool release = true)
    {
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 10));
        const QPoint p = bar->mapFromGlobal(form.mapToGlobal(formPoint));
        QTest::mouseMove(bar, p);
        if (release)
            QTest::mouseRelease(bar, Qt::LeftButton, {}, p);
    }
    void showAll()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        top->Loaded();
        bottom->Loaded();
        settle();
    }
};

TEST_F(ToolWindowDragRules, VetoedDockIsNotUsed)
{
    auto* bar = new TestBar(top);
    showAll();
    int asked = 0;
    QObject receiver; // destroyed before the counter it writes
    // The bottom dock refuses every request. The handler counts how often it is asked and checks
    // that the requesting bar is the dragged one.
    QObject::connect(bottom, &TDock::OnRequestDock, &receiver, [&](TCustomToolWindow* b, bool& accept) {
        EXPECT_EQ(b, bar);
        ++asked;
        accept = false;
    });
    dragTo(bar, QPoint(150, 298));
    EXPECT_GT(asked, 0);
    // The top dock is far from the drop point and the bottom dock refused, so the drop floats the
    // bar.
    EXPECT_TRUE(bar->Floating()); // nothing else took it: it floats
}

TEST_F(ToolWindowDragRules, CannotFloatShowsTheForbiddenCursorAndStays)
{
    auto* bar = new TestBar(top);
    bar->SetDockMode(TToolWindowDockMode::dmCannotFloat);
    showAll();
    // The drop point is in the form's middle, away from both docks. Since the bar may not float,
    // the drag shows the forbidden cursor as an application override cursor.
    dragTo(bar, QPoint(150, 150), false);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(form.mapToGlobal(QPoint(150, 150))));
    // Releasing removes the override cursor and leaves the bar at its old place on the top dock.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(bar->DockedTo(), top);
    EXPECT_EQ(bar->pos(), QPoint(0, 0));
}

TEST_F(ToolWindowDragRules, OwnDockOnlyMovesAlongIt)
{
    auto* bar = new TestBar(top);
    bar->SetDockMode(TToolWindowDockMode::dmCannotFloatOrChangeDocks);
    showAll();
    // In this mode a drop over the bottom dock is ignored and the bar keeps its position on the
    // top dock.
    dragTo(bar, QPoint(150, 298)); // the bottom dock is no candidate
    EXPECT_EQ(bar->DockedTo(), top);
    EXPECT_EQ(bar->x(), 0);
    // Along its own dock the bar still moves: pointer x 105 minus the grab offset of 5 gives x
    // 100.
    dragTo(bar, QPoint(105, 10));
    EXPECT_EQ(bar->DockedTo(), top);
    EXPECT_EQ(bar->x(), 100);
}

TEST_F(ToolWindowDragRules, CtrlHeldNeverDocks)
{
    auto* bar = new TestBar(top);
    showAll();
    // Holding Ctrl at the press rules out every dock, so the target is -1 even over the bottom
    // dock.
    QTest::mousePress(bar, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 10));
    const QPoint p = bar->mapFromGlobal(form.mapToGlobal(QPoint(150, 298)));
    QTest::mouseMove(bar, p);
    EXPECT_EQ(bar->Drag()->target().dock, -1);
    // Ctrl let go during the drag: the dock is taken again.
    QTest::keyRelease(bar, Qt::Key_Control);
    EXPECT_EQ(bar->Drag()->target().dock, 1);
    // Ctrl is pressed again before the drop, so the release floats the bar instead of docking it.
    QTest::keyPress(bar, Qt::Key_Control);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, p);
    EXPECT_TRUE(bar->Floating());
}

TEST_F(ToolWindowDragRules, FloatingWindowFollowsItsForm)
{
    auto* bar = new TestBar(&form);
    bar->SetHideWhenInactive(false);
    showAll();
    bar->UpdateFloatingVisibility();
    EXPECT_TRUE(bar->FloatingParent()->isVisible());
    form.hide();
    // The floating window follows the form's visibility asynchronously, so each check waits up to
    // 2 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->FloatingParent()->isVisible(); }, 2000));
    form.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->FloatingParent()->isVisible(); }, 2000));
    bar->hide(); // the bar's own flag hides its window too
    EXPECT_FALSE(bar->FloatingParent()->isVisible());
}

} // namespace

namespace {

TEST(ToolWindowCaption, ShortenedWithDotsToNoFewerThanFourCharacters)
{
    const QFontMetrics fm(QApplication::font());
    const QString caption = QStringLiteral("Network toolbar");
    // At exactly the caption's own width the caption is returned unchanged.
    EXPECT_EQ(ShortenCaption(caption, fm, fm.horizontalAdvance(caption)), caption);
    // One pixel less yields a prefix of the caption plus "..." whose width stays within the limit.
    const QString shorter = ShortenCaption(caption, fm, fm.horizontalAdvance(caption) - 1);
    EXPECT_TRUE(shorter.endsWith(u"..."_qs));
    EXPECT_LE(fm.horizontalAdvance(shorter), fm.horizontalAdvance(caption) - 1);
    EXPECT_TRUE(caption.startsWith(shorter.chopped(3)));
    // Even at zero width four characters are kept before the dots, and a caption of only four
    // characters is left whole.
    EXPECT_EQ(ShortenCaption(caption, fm, 0), u"Netw..."_qs);
    EXPECT_EQ(ShortenCaption(u"Tool"_qs, fm, 0), u"Tool"_qs);
}

} // namespace

namespace {

TEST(ToolWindowPaint, DockedFrameAndGrips)
{
    // Each palette role gets a distinct grey, so every checked pixel identifies the role that
    // painted it.
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(200, 200, 200));
    pal.setColor(QPalette::Light, QColor(250, 250, 250));
    pal.setColor(QPalette::Dark, QColor(100, 100, 100));
    pal.setColor(QPalette::Shadow, QColor(0, 0, 0));
    pal.setColor(QPalette::Midlight, QColor(220, 220, 220));
    QWidget form;
    auto* dock = new TDock(&form, dpTop);
    auto* bar = new TestBar(dock, QSize(60, 26));
    bar->setPalette(pal);
    for (const TDragHandleStyle style : { dhDouble, dhSingle }) {
        bar->SetDragHandleStyle(style);
        const QImage image = bar->grab().toImage();
        // Double grips start at x 4 and single grips at x 3, with a new grip every 3 pixels.
        // Double grips therefore sit at x 4 and 7.
        const int first = style == dhDouble ? 4 : 3;
        const int count = style == dhDouble ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const int x = first + 3 * i;
            // Raised: light on the left, dark on the right, the face between; the end pixel highlighted.
            EXPECT_EQ(image.pixelColor(x, 10), pal.color(QPalette::Light)) << style << ' ' << i;
            EXPECT_EQ(image.pixelColor(x + 1, 10), pal.color(QPalette::Button)) << style << ' ' << i;
            EXPECT_EQ(image.pixelColor(x + 2, 10), pal.color(QPalette::Dark)) << style << ' ' << i;
            EXPECT_EQ(image.pixelColor(x, 2), pal.color(QPalette::Light)) << style << ' ' << i;
            // The checks cover row 10 and the top and bottom ends of the grip (rows 2 and 23) on
            // the light edge.
            EXPECT_EQ(image.pixelColor(x, 26 - 3), pal.color(QPalette::Light)) << style << ' ' << i;
        }
        // No grip past the handle.
        EXPECT_EQ(image.pixelColor(first + 3 * count, 10), pal.color(QPalette::Button)) << style;
    }
    bar->SetDragHandleStyle(dhNone);
    const QImage none = bar->grab().toImage();
    // With no handle, x 4 is plain face colour as well.
    EXPECT_EQ(none.pixelColor(4, 10), pal.color(QPalette::Button));
}

} // namespace

namespace {

TEST_F(ToolWindowTest, DocksOfAnExtraFormAreCandidatesAfterTheOwnForm)
{
    QWidget other;
    // A second form well to the right of the first, with a zero-width dock along its left edge.
    other.setGeometry(600, 50, 300, 200);
    auto* otherDock = new TDock(&other, dpLeft);
    otherDock->setObjectName(QStringLiteral("Side"));
    otherDock->setGeometry(0, 0, 0, 200);
    auto* bar = new TestBar(top);
    form.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    top->Loaded();
    bottom->Loaded();
    otherDock->Loaded();
    settle();
    // The target point lies inside the other form, one pixel from its left dock.
    const QPoint target = other.mapToGlobal(QPoint(1, 100));
    // Not listed: the other form's dock is no candidate, the bar floats there.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(bar, bar->mapFromGlobal(target));
    EXPECT_EQ(bar->Drag()->target().dock, -1);
    // Escape cancels the drag, so the release leaves the bar on the top dock and the second part
    // starts from the same state.
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(target));
    ASSERT_EQ(bar->DockedTo(), top);
    // Listed: it docks there, on the other form.
    bar->ExtraDockForms().append(&other);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(bar, bar->mapFromGlobal(target));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(target));
    EXPECT_EQ(bar->DockedTo(), otherDock);
    // The bar now belongs to the other form's window, and the left dock widens to the bar's width.
    EXPECT_EQ(bar->window(), &other);
    EXPECT_EQ(otherDock->width(), bar->width());
}

} // namespace

namespace {

TEST_F(ToolWindowTest, ClosingTheFloatingWindowClosesTheForm)
{
    auto* bar = new TestBar(&form);
    bar->SetHideWhenInactive(false);
    form.show();
    bar->UpdateFloatingVisibility();
    ASSERT_TRUE(bar->FloatingParent()->isVisible());
    // The floating window refuses its own close but passes it on to the form, so the form is no
    // longer visible afterwards.
    EXPECT_FALSE(bar->FloatingParent()->close()); // refused by the window itself ...
    EXPECT_FALSE(form.isVisible()); // ... and passed on to the form, which closed
}

} // namespace
