/*
 * Tests the tips window. ShowTips keeps one window in frmTips, brings the same one forward on a
 * second call, and shows the tip at a static index. Next and Previous step that index with
 * wraparound, and the index outlives the window. Random picks an index below the tip count.
 * Closing by button or Escape hands the check box state to the callback given to ShowTips and
 * leaves the settings unchanged. The window deletes itself on close.
 */
#include "ui/unTips.h"

#include <set>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/Settings.h"
#include "framework/widgets/DesignScale.h"

using namespace Qt::StringLiterals;

namespace {

class TipsTest : public ::testing::Test {
protected:
    // The index is static and shared by every window, so each test starts from tip 0.
    void SetUp() override { TfrmTips::setTipIndex(0); }
    void TearDown() override
    {
        // A window closed during the test has already freed itself and left frmTips null, so only
        // a live window is deleted here.
        if (frmTips)
            delete frmTips.data();
    }
    // Runs the deferred deletes of windows that freed themselves.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    SettingsValues settings; // showTips: the box's start
};

TEST_F(TipsTest, LayoutTextsAndTheTipOnShow)
{
    TfrmTips* tips = ShowTips(settings, nullptr, false);
    EXPECT_EQ(tips->windowTitle(), u"Quorvel Tips"_s);
    EXPECT_EQ(tips->size(), DesignScale::scaled(QSize(363, 207))); // the design size, grown with the font
    EXPECT_EQ(tips->btnNext->text(), u"&Next Tip"_s);
    EXPECT_EQ(tips->btnPrevious->text(), u"&Previous Tip"_s);
    EXPECT_EQ(tips->btnRandom->text(), u"&Random Tip"_s);
    EXPECT_EQ(tips->btnClose->text(), u"&Close"_s);
    EXPECT_EQ(tips->chkShowTips->text(), u"&Show this window each time QRV starts"_s);
    EXPECT_TRUE(tips->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(tips->windowFlags() & Qt::WindowStaysOnTopHint);
    // The index is one byte.
    ASSERT_GE(tips->strholder->Count(), 2);
    ASSERT_LE(tips->strholder->Count(), 256);
    EXPECT_EQ(tips->lblText->text(), tips->strholder->Strings().at(0));
    // A second call brings the same window forward.
    EXPECT_EQ(ShowTips(settings, nullptr, false), tips);
}

TEST_F(TipsTest, NextAndPreviousWrapBothWays)
{
    TfrmTips* tips = ShowTips(settings, nullptr, false);
    const QStringList& all = tips->strholder->Strings();
    // With ten tips, for example, this is 9.
    const int last = int(all.size()) - 1;

    // Previous from index 0 wraps to the last tip, and Next from there wraps back to 0.
    QTest::mouseClick(tips->btnPrevious, Qt::LeftButton);
    EXPECT_EQ(TfrmTips::tipIndex(), last);
    EXPECT_EQ(tips->lblText->text(), all.at(last));
    QTest::mouseClick(tips->btnNext, Qt::LeftButton);
    EXPECT_EQ(TfrmTips::tipIndex(), 0);
    EXPECT_EQ(tips->lblText->text(), all.at(0));
    QTest::mouseClick(tips->btnNext, Qt::LeftButton);
    EXPECT_EQ(TfrmTips::tipIndex(), 1);
    EXPECT_EQ(tips->lblText->text(), all.at(1));
    QTest::mouseClick(tips->btnPrevious, Qt::LeftButton);
    EXPECT_EQ(TfrmTips::tipIndex(), 0);
}

TEST_F(TipsTest, TheIndexIsSharedByTheNextWindow)
{
    TfrmTips* tips = ShowTips(settings, nullptr, false);
    // Two steps from 0 leave the static index at 2, which the next window must show.
    tips->btnNextClick();
    tips->btnNextClick();
    tips->close();
    // The close posts the window's own deletion; running it nulls frmTips, so ShowTips builds a
    // fresh window.
    flushDeletes();
    ASSERT_TRUE(frmTips.isNull());
    TfrmTips* again = ShowTips(settings, nullptr, false);
    EXPECT_EQ(again->lblText->text(), again->strholder->Strings().at(2));
}

TEST_F(TipsTest, RandomStaysInRangeAndVaries)
{
    TfrmTips* tips = ShowTips(settings, nullptr, true);
    std::set<int> seen;
    // With at least two tips, 300 draws all but surely give more than one distinct index, while
    // each draw must stay below the count.
    for (int i = 0; i < 300; ++i) {
        tips->btnRandomClick();
        const int index = TfrmTips::tipIndex();
        ASSERT_LT(index, tips->strholder->Count());
        EXPECT_EQ(tips->lblText->text(), tips->strholder->Strings().at(index));
        seen.insert(index);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(TipsTest, ClosingHandsTheBoxToItsOwnerAndFreesTheWindow)
{
    struct Case {
        bool before;
        bool ticked;
        bool viaEscape;
    };
    // The cases are a ticked box cleared and closed by button, a clear box ticked and closed by
    // button, and the first case again closed by Escape.
    for (const Case c :
        { Case { true, false, false }, Case { false, true, false }, Case { true, false, true } }) {
        settings.showTips = c.before;
        QList<bool> closed;
        TfrmTips* tips
            = ShowTips(settings, nullptr, false, [&closed](bool showTips) { closed.append(showTips); });
        EXPECT_EQ(tips->chkShowTips->isChecked(), c.before);
        tips->chkShowTips->setChecked(c.ticked);
        if (c.viaEscape)
            QTest::keyClick(tips, Qt::Key_Escape);
        else
            QTest::mouseClick(tips->btnClose, Qt::LeftButton);
        // The callback runs exactly once and gets the box's state at the moment of closing.
        EXPECT_EQ(closed, QList<bool> { c.ticked });
        EXPECT_EQ(settings.showTips, c.before) << "the owner stores it";
        flushDeletes();
        EXPECT_TRUE(frmTips.isNull());
    }
}

} // namespace
