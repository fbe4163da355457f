#include "ui/unDontShowAgain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "core/Settings.h"
#include "framework/widgets/DesignScale.h"
#include "tests/support/TempHome.h"

using namespace Qt::StringLiterals;

namespace {

class DontShowAgainTest : public ::testing::Test {
protected:
    // The stored value as a fresh read of the settings file sees it.
    static QString storedFilterbar()
    {
        Registry::resetForTesting();
        return SettingsReg().readString(u"DontShowAgain"_s, u"filterbar"_s, u"<absent>"_s);
    }
    // Runs the box modally, lets the test tick or leave the box, and presses OK.
    void runBox(bool tick, QString* header = nullptr, QString* text = nullptr)
    {
        QTimer::singleShot(0, [=] {
            auto* form = qobject_cast<TfrmDontShowAgain*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            if (header)
                *header = form->header->text();
            if (text)
                *text = form->msg->text();
            form->chkDontShowAgain->setChecked(tick);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        ShowDontShowAgain(
            u"How to use FilterBar"_s, u"Type into a column's box.\r\n\r\nUse % to hide."_s, store);
    }

    TempHome home;
    SettingsStore store;
};

TEST_F(DontShowAgainTest, Layout)
{
    TfrmDontShowAgain form(store);
    EXPECT_EQ(form.windowTitle(), u"Information"_s);
    EXPECT_EQ(form.size(), DesignScale::scaled(QSize(330, 298))); // the design size, grown with the font
    EXPECT_EQ(form.header->text(), u"How To Use"_s);
    EXPECT_EQ(form.chkDontShowAgain->text(), u"Don't Show This Information Again"_s);
    EXPECT_FALSE(form.chkDontShowAgain->isChecked());
    EXPECT_EQ(form.btnOK->text(), u"OK"_s);
    EXPECT_FALSE(form.imgIcon->pixmap().isNull());
    // Laid out at the fixed size, the box's text is whole.
    form.show();
    EXPECT_GE(form.chkDontShowAgain->width(), form.chkDontShowAgain->sizeHint().width());
    form.hide();
}

TEST_F(DontShowAgainTest, TickedWritesFilterbarAndSavesTheSettings)
{
    store.setShowTips(false); // a value the store's save writes
    QString header;
    QString text;
    runBox(true, &header, &text);
    EXPECT_EQ(header, u"How to use FilterBar"_s);
    EXPECT_EQ(text, u"Type into a column's box.\r\n\r\nUse % to hide."_s);
    EXPECT_EQ(storedFilterbar(), u"1"_s);
    EXPECT_EQ(SettingsReg().readString(u"Settings"_s, u"showTips"_s, u"<absent>"_s), u"0"_s);
}

TEST_F(DontShowAgainTest, UntickedLeavesTheStoreAlone)
{
    runBox(false);
    EXPECT_EQ(storedFilterbar(), u"<absent>"_s);
    EXPECT_FALSE(SettingsReg().sectionExists(u"Settings"_s));

    // A value set earlier stays as it is.
    SettingsReg().writeString(u"DontShowAgain"_s, u"filterbar"_s, u"0"_s);
    runBox(false);
    EXPECT_EQ(storedFilterbar(), u"0"_s);
}

} // namespace
