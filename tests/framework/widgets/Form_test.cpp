/*
 * Tests how TForm handles Escape and closing. A bare Escape closes the form through closeEvent
 * with a Rejected result. A modifier or setCloseOnEscape(false) keeps the form open, and
 * freeOnClose makes a closed form delete itself once deferred deletions run.
 */
#include "framework/widgets/Form.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

class CloseCounter final : public TForm {
public:
    int closes = 0;

protected:
    // Counts each call, then hands on to TForm so the form's own close handling still runs.
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        TForm::closeEvent(event);
    }
};

TEST(TForm, EscapeClosesThroughCloseEvent)
{
    CloseCounter form;
    form.show();
    ASSERT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closes, 1);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(TForm, EscapeWithModifierOrSwitchedOffKeepsTheWindow)
{
    TForm form;
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(form.isVisible());
    form.setCloseOnEscape(false);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.closeOnEscape());
}

TEST(TForm, FreeOnCloseDeletesTheWindow)
{
    QPointer<TForm> form = new TForm;
    form->setFreeOnClose(true);
    EXPECT_TRUE(form->freeOnClose());
    form->show();
    QTest::keyClick(form.data(), Qt::Key_Escape);
    // The deletion is deferred, so flushing DeferredDelete events makes it happen before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    TForm kept;
    EXPECT_FALSE(kept.freeOnClose());
    kept.show();
    kept.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isVisible()); // still alive: this line would crash otherwise
}

} // namespace
