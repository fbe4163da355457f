/*
 * Tests the window placement side of the storage. With nothing stored, the first show keeps the
 * designed geometry; a close then writes the whole section: version, flags, show command, density,
 * min/max and normal rectangles with and without a resolution suffix, visibility, then the stored
 * props and values. A later show restores from that section. Other tests cover how the
 * resolution-named value is chosen over the plain one, the density and version checks, and how
 * off-screen or oversized rectangles are brought back onto the screen. The rest check when the
 * destroy save runs instead of the close save, the event order, the ini quoting rule, size limits
 * and the state option.
 */
#include "tests/controls/extended/PlacemntFixture.h"

using namespace PlacemntFixture;

namespace {

TEST(Placemnt, FirstRunKeepsTheDesignAndCloseWritesTheWholeTable)
{
    TempHome home;
    MainForm main;
    // Hidden before show; with nothing stored the restore leaves it hidden, and the save records
    // tb3_Visible as False.
    main.buttons[2]->hide(); // tb3 hidden by the user
    main.form.show();
    EXPECT_EQ(main.form.pos(), QPoint(30, 40));
    EXPECT_EQ(main.form.size(), QSize(400, 300));
    // Restored is true even though no stored data was found.
    EXPECT_TRUE(main.storage->Restored());
    ASSERT_TRUE(main.form.close());

    // Saved as left,top,right,bottom: 30+400=430 and 40+300=340.
    const QString norm = QStringLiteral("30,40,430,340");
    // The order of values in the section: placement values first, then props in StoredProps order,
    // then the stored values.
    Dump expected {
        { QStringLiteral("FormVersion"), QStringLiteral("0") },
        { QStringLiteral("Flags"), QStringLiteral("0") },
        { QStringLiteral("ShowCmd"), QStringLiteral("1") },
        { QStringLiteral("PixelsPerInch"), QString::number(screenPpi()) },
        { QStringLiteral("MinMaxPos"), QStringLiteral("-1,-1,-4,-4") },
        { QStringLiteral("MinMaxPos") + screenSuffix(), QStringLiteral("-1,-1,-4,-4") },
        { QStringLiteral("NormPos"), norm },
        { QStringLiteral("NormPos") + screenSuffix(), norm },
        { QStringLiteral("Visible"), QStringLiteral("0") },
    };
    for (int i = 1; i <= 11; ++i)
        expected.append({ QStringLiteral("tb%1_Visible").arg(i),
            i == 3 ? QStringLiteral("False") : QStringLiteral("True") });
    expected.append({ QStringLiteral("toolbar_Visible"), QStringLiteral("True") });
    expected.append({ QStringLiteral("toolbar_DockedTo"), QStringLiteral("Dock1") });
    expected.append({ QStringLiteral("tbOnTop_Visible"), QStringLiteral("True") });
    expected.append({ QStringLiteral("tbPause_Visible"), QStringLiteral("True") });
    // The fixture's empty-named stored value, saved with an empty value.
    expected.append({ QString(), QString() });
    EXPECT_EQ(dumpKey(mainSection()), expected);
}

TEST(Placemnt, SaveThenRestoreGivesTheSameGeometry)
{
    TempHome home;
    {
        MainForm first;
        first.form.show();
        // Moved and resized after show, when the restore has already run, so the close saves the
        // new rectangle.
        first.form.move(60, 70);
        first.form.resize(333, 222);
        ASSERT_TRUE(first.form.close());
    }
    MainForm second;
    second.form.show();
    EXPECT_EQ(second.form.pos(), QPoint(60, 70));
    EXPECT_EQ(second.form.size(), QSize(333, 222));
}

TEST(Placemnt, ResolutionNameIsPreferredAndDensityMustMatch)
{
    TempHome home;
    // The density matches the screen, so stored positions may be used.
    writeValue(mainSection(), QStringLiteral("PixelsPerInch"), QString::number(screenPpi()));
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("10,10,210,110"));
    // The suffixed value wins over plain NormPos: 20,30,320,230 gives position 20,30 and size
    // 300x200.
    writeValue(mainSection(), QStringLiteral("NormPos") + screenSuffix(), QStringLiteral("20,30,320,230"));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(20, 30));
        EXPECT_EQ(main.form.size(), QSize(300, 200));
    }
    auto key = Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false);
    // Once the suffixed value is gone, plain NormPos 10,10,210,110 applies, giving size 200x100.
    key->deleteValue(QStringLiteral("NormPos") + screenSuffix());
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(10, 10));
        EXPECT_EQ(main.form.size(), QSize(200, 100));
    }
    // With the density off by 24, neither NormPos is applied and the designed 30,40 stays.
    writeValue(mainSection(), QStringLiteral("PixelsPerInch"), QString::number(screenPpi() + 24));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(30, 40)); // another density: the design stays
    }
}

TEST(Placemnt, HigherVersionSkipsTheRestore)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("FormVersion"), QStringLiteral("0"));
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("10,10,210,110"));
    writeValue(mainSection(), QStringLiteral("tb1_Visible"), QStringLiteral("False"));
    MainForm main;
    // Version 1 is above the stored 0, so the whole restore, props included, is skipped; Restored
    // is still true.
    main.storage->SetVersion(1);
    main.form.show();
    EXPECT_EQ(main.form.pos(), QPoint(30, 40));
    EXPECT_FALSE(main.buttons[0]->isHidden());
    EXPECT_TRUE(main.storage->Restored());
}

// The restore and save events come after their step's values were read or written, and only when
// the step ran (a higher stored version skips the restore; a storage never restored never saves).
TEST(Placemnt, PlacementEventsFollowTheirSteps)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("FormVersion"), QStringLiteral("0"));
    writeValue(mainSection(), QStringLiteral("tb1_Visible"), QStringLiteral("False"));
    // Version 0 equals the stored version and restores; version 1 skips the restore but the close
    // still saves.
    for (const int version : { 0, 1 }) {
        SCOPED_TRACE(version);
        MainForm main;
        main.storage->SetVersion(version);
        QStringList log;
        QObject::connect(main.storage, &TFormPlacement::OnRestorePlacement, main.storage,
            [&] { log << QStringLiteral("restore, tb1 hidden: %1").arg(main.buttons[0]->isHidden()); });
        QObject::connect(main.storage, &TFormPlacement::OnSavePlacement, main.storage,
            [&] { log << QStringLiteral("save, saved before: %1").arg(main.storage->Saved()); });
        // No restore has run yet, so this call neither writes nor fires the event.
        main.storage->SaveFormPlacement(); // before any restore: nothing
        EXPECT_TRUE(log.isEmpty());
        main.form.show();
        ASSERT_TRUE(main.form.close());
        const QStringList expected = version == 0 ? QStringList { QStringLiteral("restore, tb1 hidden: 1"),
            QStringLiteral("save, saved before: 0") }
                                                  : QStringList { QStringLiteral("save, saved before: 0") };
        EXPECT_EQ(log, expected);
    }
}

TEST(Placemnt, OffEveryScreenComesBackOntoOne)
{
    TempHome home;
    // A 300x200 rectangle far off the screen is moved onto the primary screen's available area
    // with its size kept.
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("5000,4000,5300,4200"));
    MainForm main;
    main.form.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(QRect(main.form.pos(), main.form.size())));
    EXPECT_EQ(main.form.size(), QSize(300, 200));
}

// Regression: a stored rectangle larger than every screen (saved on a bigger monitor, or corrupt)
// was applied as it stood, and extreme values overflowed int.
TEST(Placemnt, StoredRectangleLargerThanTheScreenIsCutToIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Each stored rectangle is cut to the available area. In the third case top 30 and height 200
    // (230-30) are kept, while the width becomes the area's width from its left edge. The extreme
    // second case must not overflow when the width and height are computed.
    const struct {
        const char* stored;
        QRect expected;
    } cases[] = {
        { "0,0,30000,30000", area },
        { "-2147483648,-2147483648,2147483647,2147483647", area },
        { "20,30,20000,230", QRect(area.left(), 30, area.width(), 200) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempHome home;
        writeValue(mainSection(), QStringLiteral("NormPos"), QString::fromLatin1(c.stored));
        MainForm main;
        main.form.show();
        EXPECT_EQ(QRect(main.form.pos(), main.form.size()), c.expected);
        // Placement().normal holds the cut rectangle, not the stored one.
        EXPECT_EQ(main.storage->Placement().normal, c.expected);
    }
}

TEST(Placemnt, NothingIsSavedBeforeARestore)
{
    TempHome home;
    MainForm main;
    // There was no show and so no restore: neither call writes, and the section key is never
    // created.
    main.storage->SaveFormPlacement();
    main.storage->FormDestroy();
    EXPECT_FALSE(Registry::Key::exists(Registry::Hive::CurrentUser, mainSection()));
}

TEST(Placemnt, DestroySaveOfAHiddenFormKeepsTheButtonsVisible)
{
    TempHome home;
    MainForm main;
    main.buttons[4]->hide();
    main.form.show();
    // The form is hidden without a close, so only FormDestroy saves.
    main.form.hide(); // hidden (in the tray) when the program ends: no close save
    main.storage->FormDestroy();
    const Dump dump = dumpKey(mainSection());
    auto value = [&](const QString& name) {
        for (const auto& [n, v] : dump) {
            if (n == name)
                return v;
        }
        return QStringLiteral("<missing>");
    };
    // The destroy save writes Visible 1 and the toolbar items as they were, with tb5 still hidden.
    EXPECT_EQ(value(QStringLiteral("Visible")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("tb1_Visible")), QStringLiteral("True"));
    EXPECT_EQ(value(QStringLiteral("tb5_Visible")), QStringLiteral("False"));
    EXPECT_EQ(value(QStringLiteral("toolbar_Visible")), QStringLiteral("True"));
    EXPECT_EQ(value(QStringLiteral("ShowCmd")), QStringLiteral("1"));
}

TEST(Placemnt, MainWindowInTheTraySavesIconic)
{
    TempHome home;
    MainForm main;
    bool inTray = false;
    // ApplicationIconic is asked at save time; returning true makes ShowCmd 2 instead of 1.
    main.storage->ApplicationIconic = [&] { return inTray; };
    main.form.show();
    main.form.hide();
    inTray = true;
    main.storage->FormDestroy();
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false)
                  ->readString(QStringLiteral("ShowCmd")),
        QStringLiteral("2"));
}

TEST(Placemnt, DestroySaveOnlyWhenNoCloseSaveSinceTheRestore)
{
    TempHome home;
    MainForm main;
    main.form.show();
    ASSERT_TRUE(main.form.close());
    // The marker shows whether FormDestroy writes again; it must not, since a close save has
    // happened after the restore.
    writeValue(mainSection(), QStringLiteral("Visible"), QStringLiteral("marker"));
    main.storage->FormDestroy();
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false)
                  ->readString(QStringLiteral("Visible")),
        QStringLiteral("marker"));
}

TEST(Placemnt, ACloseThatIsRefusedSavesNothing)
{
    TempHome home;
    struct Refusing final : QWidget {
        // Ignoring the close event refuses the close.
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } form;
    auto* placement = new TFormPlacement(&form);
    placement->SetStorage(PlacemntFixture::sectionsAt(kMainKey));
    placement->SetIniSection(QStringLiteral("Refusing"));
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // No section key exists, because the refused close saved nothing.
    EXPECT_FALSE(Registry::Key::exists(Registry::Hive::CurrentUser, kMainKey + QStringLiteral("\\Refusing")));
}

TEST(Placemnt, FreeOnCloseFormSavesOnce)
{
    TempHome home;
    auto* form = new TForm;
    // The form deletes itself after the close; its placement must still save once, through the
    // close.
    form->setFreeOnClose(true);
    auto* placement = new TFormPlacement(form);
    placement->SetStorage(PlacemntFixture::sectionsAt(kMainKey));
    placement->SetIniSection(QStringLiteral("Freed"));
    placement->SetOptions(AppUtils::fpPosition);
    QPointer<TForm> guard(form);
    form->show();
    ASSERT_TRUE(form->close());
    // Runs the deferred delete now, so the form is destroyed before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The section exists with Visible 0, as written by the close save.
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, kMainKey + QStringLiteral("\\Freed"), false)
                  ->readString(QStringLiteral("Visible")),
        QStringLiteral("0"));
}

TEST(Placemnt, IniStoreQuoteRule)
{
    TempHome home;
    QWidget form;
    auto* placement = new TFormPlacement(&form);
    // Uses an ini file instead of the settings store.
    placement->SetIniFileName(home.path() + QStringLiteral("/placement.ini"));
    placement->SetIniSection(QStringLiteral("Sect"));
    // A value that begins and ends with double quotes is written with them doubled, as the raw
    // read below shows, so it reads back intact; single-quoted values and inner quotes also read
    // back unchanged.
    placement->WriteString(QStringLiteral("q"), QStringLiteral("\"quoted\""));
    placement->WriteString(QStringLiteral("s"), QStringLiteral("'single'"));
    placement->WriteString(QStringLiteral("p"), QStringLiteral("plain \"inner\" text"));
    EXPECT_EQ(placement->ReadString(QStringLiteral("q"), QString()), QStringLiteral("\"quoted\""));
    EXPECT_EQ(placement->ReadString(QStringLiteral("s"), QString()), QStringLiteral("'single'"));
    EXPECT_EQ(placement->ReadString(QStringLiteral("p"), QString()), QStringLiteral("plain \"inner\" text"));
    // A missing name returns the given default.
    EXPECT_EQ(placement->ReadString(QStringLiteral("none"), QStringLiteral("def")), QStringLiteral("def"));
    IniFile raw(home.path() + QStringLiteral("/placement.ini"));
    EXPECT_EQ(raw.readString(QStringLiteral("Sect"), QStringLiteral("q"), QString()),
        QStringLiteral("\"\"quoted\"\""));
}

TEST(Placemnt, SizeLimitsAndPreventResize)
{
    QWidget form;
    form.resize(300, 200);
    auto* placement = new TFormPlacement(&form);
    // Loaded runs before the limits change; each setValue is then applied to the form's size
    // limits at once.
    placement->Loaded();
    placement->MinMaxInfo().setValue(TWinMinMaxInfo::MinTrackWidth, 250);
    placement->MinMaxInfo().setValue(TWinMinMaxInfo::MaxTrackHeight, 400);
    EXPECT_EQ(form.minimumWidth(), 250);
    EXPECT_EQ(form.maximumHeight(), 400);
    EXPECT_EQ(TExWindowHook::ControlHookCount() >= 1, true);
    // PreventResize fixes the minimum and maximum size at the current 300x200 and removes the
    // maximize button.
    placement->SetPreventResize(true);
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
    EXPECT_EQ(form.maximumSize(), QSize(300, 200));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(Placemnt, StateIsRestoredOnlyWithTheStateOption)
{
    TempHome home;
    // A stored ShowCmd of 3 maximizes the form, but only when fpState is among the options.
    writeValue(mainSection(), QStringLiteral("ShowCmd"), QStringLiteral("3"));
    {
        MainForm main; // fpPosition only, as the main window: the state is its own setting
        main.form.show();
        EXPECT_FALSE(main.form.windowState() & Qt::WindowMaximized);
    }
    {
        MainForm main;
        main.storage->SetOptions(AppUtils::fpPosition | AppUtils::fpState);
        main.form.show();
        EXPECT_TRUE(main.form.windowState() & Qt::WindowMaximized);
    }
    // With fpState set, a stored 4 also overrides a maximized state set before show.
    writeValue(
        mainSection(), QStringLiteral("ShowCmd"), QStringLiteral("4")); // no state: the default (normal)
    {
        MainForm main;
        main.storage->SetOptions(AppUtils::fpPosition | AppUtils::fpState);
        main.form.setWindowState(Qt::WindowMaximized);
        main.form.show();
        EXPECT_FALSE(main.form.windowState() & Qt::WindowMaximized);
    }
}

} // namespace
