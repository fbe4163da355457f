// The toolbar library's hook manager, dock-position query and texts.
#include "controls/toolbars/TBCmn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "controls/toolbars/TBCnst.h"
#include "controls/toolbars/TBVers.h"

namespace {

// The clients are plain functions with nothing captured, so what they see is kept in globals,
// which HookTest::SetUp resets before each test.
QList<THookMessage> g_first;
int g_secondCalls = 0;
int g_throwingCalls = 0;

// Only the code is set; window and event keep their defaults, which the dispatch tests do not
// read.
THookMessage hookMessage(THookProcCode code)
{
    THookMessage message;
    message.code = code;
    return message;
}

void firstClient(const THookMessage& message)
{
    g_first.append(message);
}

void secondClient(const THookMessage&)
{
    ++g_secondCalls;
}

void throwingClient(const THookMessage&)
{
    // Counted before the throw so the test can tell the client was reached.
    ++g_throwingCalls;
    throw std::runtime_error("client failure");
}

class HookTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The registrations are global to the library, so each test starts by dropping any left by
        // an earlier one; TearDown does the same for whatever runs next.
        RemoveAllHookProcs();
        g_first.clear();
        g_secondCalls = 0;
        g_throwingCalls = 0;
    }
    void TearDown() override { RemoveAllHookProcs(); }
};

TEST_F(HookTest, SameProcedureTwiceRemovedOnceStaysSubscribed)
{
    // Installing the same procedure twice counts as two uses; each uninstall removes one, and
    // while one remains a dispatch reaches the procedure once, not twice.
    InstallHookProc(firstClient, hpSendWindowPosChanged);
    InstallHookProc(firstClient, hpSendWindowPosChanged);
    EXPECT_EQ(HookUseCount(hpSendWindowPosChanged), 2);
    UninstallHookProc(firstClient);
    EXPECT_TRUE(HookInstalled(hpSendWindowPosChanged));
    DispatchHookProc(hookMessage(hpSendWindowPosChanged));
    EXPECT_EQ(g_first.size(), 1);

    UninstallHookProc(firstClient);
    EXPECT_FALSE(HookInstalled(hpSendWindowPosChanged));
    DispatchHookProc(hookMessage(hpSendWindowPosChanged));
    EXPECT_EQ(g_first.size(), 1);
    UninstallHookProc(firstClient); // unknown now: changes nothing
    EXPECT_EQ(HookUseCount(hpSendWindowPosChanged), 0);
}

TEST_F(HookTest, ThrowingClientDoesNotStopTheOthers)
{
    // The throwing client is installed first, so a dispatch that stopped at its exception would
    // never reach secondClient.
    InstallHookProc(throwingClient, hpSendActivateApp);
    // The first code is turned into THookProcCodes so that | builds a set of two kinds.
    InstallHookProc(secondClient, THookProcCodes(hpSendActivateApp) | hpPostMouseMove);
    EXPECT_NO_THROW(DispatchHookProc(hookMessage(hpSendActivateApp)));
    EXPECT_EQ(g_throwingCalls, 1);
    EXPECT_EQ(g_secondCalls, 1);
    DispatchHookProc(hookMessage(hpPostMouseMove)); // only the second one listens to it
    EXPECT_EQ(g_throwingCalls, 1);
    EXPECT_EQ(g_secondCalls, 2);
}

TEST_F(HookTest, KindsAreCountedSeparately)
{
    // One install with a set of two kinds marks those two, and only those, as installed.
    InstallHookProc(firstClient, THookProcCodes(hpSendActivateApp) | hpSendWindowDestroyed);
    EXPECT_TRUE(HookInstalled(hpSendActivateApp));
    EXPECT_TRUE(HookInstalled(hpSendWindowDestroyed));
    EXPECT_FALSE(HookInstalled(hpPostMouseMove));
    EXPECT_FALSE(HookInstalled(hpSendWindowPosChanged));
}

TEST_F(HookTest, MovingTopLevelWidgetDeliversWindowPosChanged)
{
    InstallHookProc(firstClient, hpSendWindowPosChanged);
    QWidget window;
    window.resize(100, 80);
    window.show();
    // Cleared after show so messages from the window's first placement do not count; any_of below
    // allows more than one message per move.
    g_first.clear();
    window.move(window.pos() + QPoint(7, 9));
    // The move notice may be queued, so pending events are processed before the record is read.
    QCoreApplication::processEvents();
    const bool moved = std::any_of(g_first.cbegin(), g_first.cend(), [&](const THookMessage& m) {
        return m.code == hpSendWindowPosChanged && m.window == &window && m.event == QEvent::Move;
    });
    EXPECT_TRUE(moved);

    // A child widget is not a window: its moves are not reported.
    QWidget child(&window);
    child.show();
    g_first.clear();
    child.move(5, 5);
    QCoreApplication::processEvents();
    for (const THookMessage& m : std::as_const(g_first))
        EXPECT_NE(m.window, &child);
}

TEST_F(HookTest, DestroyedTopLevelWidgetIsReported)
{
    InstallHookProc(firstClient, hpSendWindowDestroyed);
    // Made on the heap so the test chooses the moment of destruction.
    auto* window = new QWidget;
    window->show();
    QCoreApplication::processEvents();
    // The address is kept for comparison after the delete; no events are processed before the
    // check, so the report must arrive during the delete itself.
    QObject* address = window;
    g_first.clear();
    delete window;
    ASSERT_EQ(g_first.size(), 1);
    EXPECT_EQ(g_first[0].code, hpSendWindowDestroyed);
    EXPECT_EQ(g_first[0].window, address);
}

TEST(ToolbarCommon, TextsAndVersion)
{
    // The texts are compared literally, so any change to them must be matched here.
    EXPECT_EQ(ToolbarVersionText(), u"Toolbar version 1.78");
    EXPECT_EQ(TBCnst::STBDockParentNotAllowed(),
        u"A TDock control cannot be placed inside a tool window or another TDock");
    EXPECT_EQ(TBCnst::STBDockCannotChangePosition(),
        u"Cannot change Position of a TDock if it already contains controls");
    EXPECT_EQ(TBCnst::STBToolwinParentNotAllowed(),
        u"A tool window can only be placed on a TDock or directly on the form");
    EXPECT_EQ(TBCnst::STBToolbarSepParentNotAllowed(), u"TToolbarSep can only be placed on a TToolbar");
    EXPECT_EQ(TBCnst::SParentRequired(QStringLiteral("toolbar")), u"Control 'toolbar' has no parent window");
}

TEST(ToolbarCommon, SortListIsStable)
{
    QList<QPair<int, char>> items { { 2, 'a' }, { 1, 'b' }, { 2, 'c' }, { 1, 'd' } };
    // The comparator returns the key difference, negative, zero or positive; stable means equal
    // keys keep their input order, 'b' before 'd' and 'a' before 'c'.
    SortList(items, [](const auto& x, const auto& y) { return x.first - y.first; });
    EXPECT_EQ(items, (QList<QPair<int, char>> { { 1, 'b' }, { 1, 'd' }, { 2, 'a' }, { 2, 'c' } }));
}

TEST(ToolbarCommon, SingleScreenUsesThePrimaryWorkArea)
{
    // Needs a run with one screen; there even a point far off it, at (-5000, -5000), maps to the
    // primary work area.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_FALSE(UsingMultipleMonitors());
    const QRect primary = GetPrimaryWorkArea();
    EXPECT_FALSE(primary.isEmpty());
    EXPECT_EQ(GetRectOfMonitorContaining(QPoint(-5000, -5000), true), primary);
    EXPECT_EQ(GetRectOfMonitorContaining(QRect(10, 10, 50, 50), true), primary);
}

} // namespace
