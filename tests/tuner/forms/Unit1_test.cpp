// The tuner dialog offscreen, wired to a fixture sysctl tree, a fake interface table and a
// temporary settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "framework/IniFile.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/TempHome.h"
#include "tests/tuner/FakeLinkTable.h"
#include "tests/tuner/SysctlFixture.h"
#include "tuner/TcpipValues.h"
#include "tuner/forms/Unit1.h"

using namespace TcpipValues;

namespace {

// Three interfaces this time, so adapter switching and the adapter order can be checked. Each has
// a conf folder in the sysctl fixture.
class TunerDialog : public ::testing::Test {
protected:
    TunerDialog()
    {
        links.add(1, QStringLiteral("lo"), 65536, true);
        links.add(2, QStringLiteral("eth0"), 1500);
        links.add(3, QStringLiteral("wlan0"), 1400);
        sysctl.addConf(QStringLiteral("lo"));
        sysctl.addConf(QStringLiteral("eth0"));
        sysctl.addConf(QStringLiteral("wlan0"));
    }

    // Unlike the apply fixture, this keeps the recorded boxes, so a test that wants the first-run
    // note must make its recorder before calling this.
    std::unique_ptr<TForm1> makeForm(bool rights = true)
    {
        TunerSystem system;
        system.links = &links;
        system.sysctlRoot = sysctl.root();
        system.iniFile = TunerStore::defaultFileName();
        system.canApply = [rights] { return rights; };
        auto form = std::make_unique<TForm1>(system);
        form->FormCreate();
        return form;
    }

    TempHome home;
    SysctlFixture sysctl;
    FakeLinkTable links;
};

// Separators come out as -, so a whole menu's layout compares as one flat list.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST_F(TunerDialog, TextsAndMenus)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kestrune 1.0"));
    EXPECT_EQ(form->grpGeneral->title(), QStringLiteral("&General Settings"));
    EXPECT_EQ(form->grpAdapter->title(), QStringLiteral("A&dapter Settings"));
    EXPECT_EQ(form->btnApply->text(), QStringLiteral("&Apply"));
    EXPECT_EQ(form->btnExit->text(), QStringLiteral("E&xit"));
    QStringList labels;
    // The labels are compared in the order findChildren returns them. The ampersand marks each
    // label's mnemonic.
    for (QLabel* l : form->findChildren<TTunerLabel*>())
        labels << l->text();
    EXPECT_EQ(labels,
        (QStringList { QStringLiteral("TCP &Receive Window"), QStringLiteral("Max. Duplicate AC&KS"),
            QStringLiteral("TT&L"), QStringLiteral("Window &Scaling"), QStringLiteral("&Time Stamping"),
            QStringLiteral("Selective A&CKS"), QStringLiteral("Path MT&U Discovery"),
            QStringLiteral("Black &Hole Detection"), QStringLiteral("&MTU") }));
    const QList<QAction*> top = form->menu->actions();
    ASSERT_EQ(top.size(), 3);
    // The menu bar holds three top-level menus. The second mixes the presets, the original
    // settings and the two slot submenus, with separators shown as -.
    EXPECT_EQ(menuTexts(top[0]->menu()), QStringList { QStringLiteral("Exit") });
    EXPECT_EQ(menuTexts(top[1]->menu()),
        (QStringList { QStringLiteral("DirecPC 1-Way"), QStringLiteral("DirecWay 1-Way"),
            QStringLiteral("DirecWay 2-Way"), QStringLiteral("-"), QStringLiteral("Load Original settings"),
            QStringLiteral("-"), QStringLiteral("Save current settings into"),
            QStringLiteral("Load User settings") }));
    QStringList users;
    for (int n = 1; n <= 5; ++n)
        users << QStringLiteral("User%1").arg(n);
    // Each slot action's parent is its submenu, so the first action leads to the whole list User1
    // to User5.
    EXPECT_EQ(menuTexts(qobject_cast<QMenu*>(form->saveSlots[0]->parent())), users);
    EXPECT_EQ(menuTexts(qobject_cast<QMenu*>(form->loadSlots[0]->parent())), users);
    // The debug item and the about panel are hidden at start, and the form starts at its narrow
    // width.
    EXPECT_FALSE(form->Debug1->isVisible());
    EXPECT_EQ(form->Debug1->text(), QStringLiteral("Show Debug Info"));
    EXPECT_EQ(form->abt->title(), QStringLiteral("About Ombrisk"));
    EXPECT_FALSE(form->abt->isVisibleTo(form.get()));
    EXPECT_EQ(form->width(), TForm1::kNarrowWidth);
}

TEST_F(TunerDialog, StartUpShowsSystemValuesAndAdapters)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    // A timestamps value of 2 is nonzero and still shows checked. With ip_no_pmtu_disc at 3,
    // discovery shows on and black-hole detection off.
    sysctl.set(TcpTimestamps, "2\n");
    sysctl.set(IpNoPmtuDisc, "3\n");
    auto form = makeForm();
    EXPECT_EQ(form->edTCPrec->text(), QStringLiteral("131072"));
    EXPECT_EQ(form->edMaxDACKS->text(), QStringLiteral("3"));
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("64"));
    EXPECT_TRUE(form->chkWS->isChecked());
    EXPECT_TRUE(form->chkTS->isChecked());
    EXPECT_TRUE(form->chkPMTUdisc->isChecked());
    EXPECT_FALSE(form->chkBHD->isChecked());
    // Each check box's text follows its state as Yes or No.
    EXPECT_EQ(form->chkBHD->text(), QStringLiteral("No"));
    EXPECT_EQ(form->chkWS->text(), QStringLiteral("Yes"));
    // Three adapters are listed, with eth0 selected and lo last at index 2.
    ASSERT_EQ(form->cbAdapters->count(), 3);
    EXPECT_EQ(form->cbAdapters->currentText(), QStringLiteral("eth0"));
    EXPECT_EQ(form->cbAdapters->itemText(2), QStringLiteral("lo"));
    EXPECT_EQ(form->edMTU->text(), QStringLiteral("1500"));
    EXPECT_FALSE(form->lblRights->isVisibleTo(form.get()));
    const QString trace = form->Memo1->toPlainText();
    // The trace begins with the startup step and then the interface-listing step, in that order.
    EXPECT_TRUE(trace.startsWith(QStringLiteral("Startup;\nFindNICS_Linux;"))) << trace.toStdString();
}

TEST_F(TunerDialog, FirstRunRecordsOriginalsOnce)
{
    {
        // The first form in a fresh home records the originals and says so once, with an
        // information icon. This block's recorder and form are gone before the second pair is
        // made.
        MessageBoxRecorder boxes { MsgBox::kIdYes };
        auto form = makeForm();
        ASSERT_EQ(boxes.all.size(), 1);
        EXPECT_EQ(boxes.all[0].caption, QStringLiteral("Original Settings Saved"));
        EXPECT_EQ(boxes.all[0].flags, unsigned(MsgBox::kIconInformation));
        EXPECT_TRUE(
            boxes.all[0].text.startsWith(QStringLiteral("Your current Internet settings have been saved.")));
        EXPECT_TRUE(boxes.all[0].text.endsWith(
            QStringLiteral("by choosing \"Original Settings\" from the Presets menu.")));
    }
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto again = makeForm();
    // A second start in the same home finds the flag already set and shows nothing.
    EXPECT_TRUE(boxes.all.isEmpty());
    TunerStore store;
    // Tcp1323Opts is 3 because the fixture has both window scaling and timestamps on, matching the
    // 1, 2 and 3 mapping checked in Tcp1323OptsStates.
    EXPECT_EQ(store.load(TunerStore::originalSection()), (TuningValues { 131072, 3, 64, 1500, 3, 1, 1, 0 }));
    EXPECT_EQ(store.originalAdapter(), QStringLiteral("eth0"));
}

TEST_F(TunerDialog, PresetsFillTheFields)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    form->tbPresets[1]->trigger(); // DirecWay 1-Way
    EXPECT_EQ(form->edTCPrec->text(), QStringLiteral("134900"));
    EXPECT_EQ(form->edMTU->text(), QStringLiteral("1460"));
    EXPECT_TRUE(form->chkWS->isChecked());
    EXPECT_FALSE(form->chkTS->isChecked());
    EXPECT_EQ(form->chkTS->text(), QStringLiteral("No"));
    form->tbPresets[0]->trigger(); // DirecPC 1-Way: Tcp1323Opts 0
    EXPECT_FALSE(form->chkWS->isChecked());
    EXPECT_EQ(form->edTCPrec->text(), QStringLiteral("64000"));
    // Nothing is written until Apply.
    EXPECT_EQ(sysctl.get(TcpRmem), QByteArray("4096\t131072\t6291456\n"));
}

TEST_F(TunerDialog, Tcp1323OptsStates)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    struct Case {
        qint32 opts;
        bool ws, ts;
    };
    // Tcp1323Opts maps 0 to neither box, 1 to scaling only, 2 to timestamps only and 3 to both.
    const Case cases[] = { { 0, false, false }, { 1, true, false }, { 2, false, true }, { 3, true, true } };
    for (const Case& c : cases) {
        // A fresh store each time writes slot 2, which the second load action, at index 1, reads
        // back into the form.
        TunerStore store;
        TuningValues v { 100000, 3, 64, 1500, c.opts, 1, 1, 0 };
        store.save(TunerStore::userSection(2), v);
        form->loadSlots[1]->trigger();
        EXPECT_EQ(form->chkWS->isChecked(), c.ws) << c.opts;
        EXPECT_EQ(form->chkTS->isChecked(), c.ts) << c.opts;
        EXPECT_EQ(form->chkTS->text(), c.ts ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    // Another value leaves both boxes as they are.
    TunerStore store;
    // 7 lies outside 0..3, so the boxes keep the state from the last case, 3, with both checked.
    store.save(TunerStore::userSection(2), TuningValues { 100000, 3, 64, 1500, 7, 1, 1, 0 });
    form->loadSlots[1]->trigger();
    EXPECT_TRUE(form->chkWS->isChecked());
    EXPECT_TRUE(form->chkTS->isChecked());
}

TEST_F(TunerDialog, SlotsSaveAndLoadAndNeverSavedShowsOnes)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    form->edTTL->setText(QStringLiteral("99"));
    form->chkSACKS->setChecked(false);
    // Index 4 is User5 and index 0 is User1. User1 was never saved, so every edit reads 1 and
    // SACK, stored as 1, shows checked.
    form->saveSlots[4]->trigger();
    form->loadSlots[0]->trigger(); // never saved
    for (QLineEdit* e : { form->edTCPrec, form->edMaxDACKS, form->edTTL, form->edMTU })
        EXPECT_EQ(e->text(), QStringLiteral("1"));
    EXPECT_TRUE(form->chkSACKS->isChecked());
    form->loadSlots[4]->trigger();
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("99"));
    EXPECT_FALSE(form->chkSACKS->isChecked());
    EXPECT_EQ(form->chkSACKS->text(), QStringLiteral("No"));
}

TEST_F(TunerDialog, EditsTakeDigitsOnly)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    for (QLineEdit* e : { form->edTCPrec, form->edMaxDACKS, form->edTTL, form->edMTU }) {
        e->clear();
        // Typed keys are filtered one by one, so only the digits stay.
        QTest::keyClicks(e, QStringLiteral("1a2-3 4"));
        EXPECT_EQ(e->text(), QStringLiteral("1234"));
        e->clear();
        // Inserted text containing any non-digit is refused whole, leaving the edit empty.
        e->insert(QStringLiteral("12x")); // as a paste
        EXPECT_EQ(e->text(), QString());
    }
}

TEST_F(TunerDialog, EscapeClosesAndF8Widens)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    // The form has to be shown and exposed before key events reach it. F8 switches to the wide
    // width and Escape hides the form.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::keyClick(form->edTTL, Qt::Key_F8);
    EXPECT_EQ(form->width(), TForm1::kWideWidth);
    QTest::keyClick(form->edTTL, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TunerDialog, AdapterChangeReloadsMtu)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    // Switching adapter rereads that interface's MTU into both the edit and values(). The trace
    // logs the switch and then the MTU read.
    form->cbAdapters->setCurrentText(QStringLiteral("wlan0"));
    EXPECT_EQ(form->edMTU->text(), QStringLiteral("1400"));
    EXPECT_EQ(form->values().MTU, 1400);
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("cbAdaptersChange;\nGetMTU('wlan0');")));
}

TEST_F(TunerDialog, LabelsHoverAndClick)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TTunerLabel* ws = nullptr;
    TTunerLabel* ttl = nullptr;
    // Both labels are found by their text. Clicking the scaling label toggles its box, and
    // clicking the TTL label moves focus to its edit.
    for (TTunerLabel* l : form->findChildren<TTunerLabel*>()) {
        if (l->text() == QStringLiteral("Window &Scaling"))
            ws = l;
        if (l->text() == QStringLiteral("TT&L"))
            ttl = l;
    }
    ASSERT_TRUE(ws && ttl);
    const bool was = form->chkWS->isChecked();
    QTest::mouseClick(ws, Qt::LeftButton);
    EXPECT_NE(form->chkWS->isChecked(), was);
    QTest::mouseClick(ttl, Qt::LeftButton);
    EXPECT_TRUE(form->edTTL->hasFocus());
    // Enter paints the label in the hover colour, and Leave restores the form's normal text
    // colour.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(ws, &enter);
    EXPECT_EQ(ws->palette().color(QPalette::WindowText), TTunerLabel::hoverColor());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ws, &leave);
    EXPECT_EQ(ws->palette().color(QPalette::WindowText), form->palette().color(QPalette::WindowText));
}

TEST_F(TunerDialog, AboutBoxShowsAndGoesBack)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    form->show();
    form->About1->trigger();
    EXPECT_TRUE(form->abt->isVisible());
    // Offscreen there may be no focus window, so focus on the back button is required only when
    // one exists.
    EXPECT_TRUE(form->btnBack->hasFocus() || !QApplication::focusWindow());
    form->btnBack->click();
    EXPECT_FALSE(form->abt->isVisible());
    // With no MakerWebsite entry in the settings file, the item stays disabled.
    EXPECT_FALSE(form->MakerWebsite1->isEnabled()); // no address configured
}

TEST_F(TunerDialog, WebSiteItemOpensOnlyAConfiguredWebAddress)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    // The recording launcher stands in for the real one, so opening an address only records it.
    // The instance is cleared at the end so it does not outlive this test's local object.
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    struct Case {
        const char* address;
        bool opens;
    };
    // Only the https address opens. The file address and the empty one do not, and only the empty
    // one disables the item.
    const Case cases[]
        = { { "https://kestrune.example/", true }, { "file:///etc/passwd", false }, { "", false } };
    for (const Case& c : cases) {
        {
            // The entry is written and flushed in its own block before the form is made, so
            // FormCreate reads it.
            IniFile ini(TunerStore::defaultFileName());
            ini.writeString(
                QStringLiteral("Settings"), QStringLiteral("MakerWebsite"), QString::fromLatin1(c.address));
            ASSERT_TRUE(ini.updateFile());
        }
        launcher.opened.clear();
        auto form = makeForm();
        // *c.address != 0 is true for any non-empty address.
        EXPECT_EQ(form->MakerWebsite1->isEnabled(), *c.address != 0) << c.address;
        form->MakerWebsite1Click();
        EXPECT_EQ(launcher.opened.size(), c.opens ? 1 : 0) << c.address;
        if (c.opens) {
            EXPECT_EQ(launcher.opened[0], QUrl(QString::fromLatin1(c.address)));
        }
    }
    Launcher::setInstance(nullptr);
}

TEST_F(TunerDialog, PresetsRoundTripThroughAUserSlot)
{
    MessageBoxRecorder boxes { MsgBox::kIdYes };
    auto form = makeForm();
    // Preset i goes into slot i, so this relies on there being at least as many save slots as
    // presets.
    for (size_t i = 0; i < tuningPresets().size(); ++i) {
        form->tbPresets[i]->trigger();
        form->saveSlots[i]->trigger();
    }
    // Loading the never-saved slot first puts ones everywhere, so each check below has to get its
    // values from the slot.
    form->loadSlots[4]->trigger(); // never saved: ones everywhere
    for (size_t i = 0; i < tuningPresets().size(); ++i) {
        form->loadSlots[i]->trigger();
        // FormToSettings parses the fields into values(), which must then equal the preset
        // exactly.
        ASSERT_TRUE(form->FormToSettings());
        EXPECT_EQ(form->values(), tuningPresets()[i].values) << tuningPresets()[i].caption.toStdString();
    }
    TunerStore store;
    EXPECT_EQ(store.load(TunerStore::userSection(2)), tuningPresets()[1].values);
    // Saving and loading slots show no boxes of their own.
    EXPECT_TRUE(boxes.all.size() == 1); // only the first-run note
}
