// The spin edit under real keyboard and pointer input (xdotool on a private desktop, see
// tests/support/X11Desktop.h): keys arrive with the texts the X server gives them, and a held
// button keeps the pointer grab while the pointer wanders.
#include "controls/spin/ExSpin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "controls/spin/ExSpinButton.h"
#include "tests/support/X11Desktop.h"

using namespace Qt::StringLiterals;

namespace {

class SpinDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        QRV_REQUIRE_DESKTOP();
        desktop = X11Desktop::instance();
        TExSpinEdit::setBeepForTesting([this] { ++beeps; });
        host = std::make_unique<QWidget>();
        host->setWindowTitle(u"spin edit test"_s);
        auto* layout = new QVBoxLayout(host.get());
        spin = new TExSpinEdit(host.get());
        spin->setFixedSize(120, 40);
        layout->addWidget(spin);
        layout->addStretch();
        host->resize(240, 160);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ASSERT_TRUE(X11Desktop::waitFor([this] { return host->isActiveWindow(); }));
        spin->setFocus();
        ASSERT_TRUE(X11Desktop::waitFor([this] { return spin->hasFocus(); }));
    }
    void TearDown() override
    {
        if (desktop)
            xdotool({ u"mouseup"_s, u"1"_s });
        host.reset();
        TExSpinEdit::setBeepForTesting(nullptr);
    }

    bool xdotool(const QStringList& args) const
    {
        int rc = -1;
        desktop->run(u"xdotool"_s, args, &rc);
        return rc == 0;
    }
    bool key(const QString& name) const { return xdotool({ u"key"_s, u"--clearmodifiers"_s, name }); }
    bool moveTo(QPoint global) const
    {
        return xdotool({ u"mousemove"_s, QString::number(global.x()), QString::number(global.y()) })
            && X11Desktop::waitFor([&] { return QCursor::pos() == global; }, 10000);
    }

    X11Desktop* desktop = nullptr;
    std::unique_ptr<QWidget> host;
    TExSpinEdit* spin = nullptr;
    int beeps = 0;
};

} // namespace

TEST_F(SpinDesktop, DeleteKeyDeletesTheCharacterAfterTheCursor)
{
    spin->setText(u"1234"_s);
    spin->setCursorPosition(0);
    ASSERT_TRUE(key(u"Delete"_s));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text() == u"234"_s; }, 10000))
        << spin->text().toStdString();
    spin->setCursorPosition(1);
    ASSERT_TRUE(key(u"Delete"_s));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text() == u"24"_s; }, 10000))
        << spin->text().toStdString();
    EXPECT_EQ(beeps, 0);

    // Typed characters still go through the filter: a letter is refused with a beep, a digit taken.
    ASSERT_TRUE(key(u"x"_s));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return beeps == 1; }, 10000));
    ASSERT_TRUE(key(u"7"_s));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text() == u"274"_s; }, 10000))
        << spin->text().toStdString();

    // With the editor off, Delete changes nothing.
    spin->setEditorEnabled(false);
    spin->setCursorPosition(0);
    ASSERT_TRUE(key(u"Delete"_s));
    ASSERT_TRUE(key(u"Up"_s)); // the arrows still step: once this is seen, the Delete was handled
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text() == u"275"_s; }, 10000))
        << spin->text().toStdString();
}

TEST_F(SpinDesktop, HeldButtonRepeatsWhereverThePointerGoes)
{
    spin->setText(u"0"_s);
    TExSpinButton* button = spin->button();
    const QPoint up = button->mapToGlobal(QPoint(3, 3));
    ASSERT_EQ(button->halfAt(QPointF(3, 3)), TExSpinButton::Half::Up);
    ASSERT_TRUE(moveTo(up));
    ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
    ASSERT_TRUE(
        X11Desktop::waitFor([&] { return button->state() == TExSpinButton::State::UpPressed; }, 10000));

    // Over the other half the pressed look goes, but the steps go on.
    const QPoint down = button->mapToGlobal(QPoint(button->width() - 3, button->height() - 3));
    ASSERT_TRUE(moveTo(down));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return button->state() == TExSpinButton::State::Normal; }, 10000));
    const int there = spin->text().toInt();
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text().toInt() >= there + 3; }, 10000))
        << spin->text().toStdString();

    // Far outside the edit too.
    ASSERT_TRUE(moveTo(host->mapToGlobal(QPoint(200, 140))));
    const int outside = spin->text().toInt();
    EXPECT_TRUE(X11Desktop::waitFor([&] { return spin->text().toInt() >= outside + 3; }, 10000))
        << spin->text().toStdString();

    // Back over the pressed half: pressed again; the release ends the repeat.
    ASSERT_TRUE(moveTo(up));
    EXPECT_TRUE(
        X11Desktop::waitFor([&] { return button->state() == TExSpinButton::State::UpPressed; }, 10000));
    ASSERT_TRUE(xdotool({ u"mouseup"_s, u"1"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return !button->repeatTimer().isActive(); }, 10000));
    const QString released = spin->text();
    EXPECT_EQ(button->state(), TExSpinButton::State::Normal);
    QTest::qWait(3 * TExSpinButton::kRepeat);
    EXPECT_EQ(spin->text(), released);
}

TEST_F(SpinDesktop, HeldButtonStopsWhenAPopupTakesThePointer)
{
    spin->setText(u"0"_s);
    TExSpinButton* button = spin->button();
    ASSERT_TRUE(moveTo(button->mapToGlobal(QPoint(3, 3))));
    ASSERT_TRUE(xdotool({ u"mousedown"_s, u"1"_s }));
    ASSERT_TRUE(X11Desktop::waitFor([&] { return spin->text().toInt() >= 2; }, 10000));
    // A popup grabs the pointer: the release will go to it, so the button must stop by itself.
    QMenu menu;
    menu.addAction(u"Item"_s);
    menu.popup(host->mapToGlobal(QPoint(150, 100)));
    EXPECT_TRUE(X11Desktop::waitFor([&] { return !button->repeatTimer().isActive(); }, 10000));
    EXPECT_EQ(button->state(), TExSpinButton::State::Normal);
    const QString stopped = spin->text();
    QTest::qWait(3 * TExSpinButton::kRepeat);
    EXPECT_EQ(spin->text(), stopped);
    menu.close();
}
