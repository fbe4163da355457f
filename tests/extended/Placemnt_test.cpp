/*
 * Tests how TFormStorage and TFormPlacement save a window's geometry, listed component properties
 * and named stored values to the current user's registry or to an INI file, and how they restore
 * them when the form is shown. Two fixture structs build form layouts: a main window whose toolbar
 * holds eleven buttons and a dock reference, and a lookup window whose combo boxes keep their
 * histories in sibling keys. The storage is configured and then Loaded() is called. Showing the
 * form restores, and closing it saves; FormDestroy saves only when no close save has happened
 * since the restore. Most tests run inside a TempHome, seed values with writeValue and read
 * results back with dumpKey.
 */
#include "controls/extended/Placemnt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/extended/ExHook.h"
#include "controls/extended/StrHlder.h"
#include "framework/IniFile.h"
#include "controls/extended/exStrUtils.h"
#include "framework/widgets/Form.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

namespace {

// Both paths are under the current-user hive. The combos path ends in a backslash, so a section
// name is appended to it without a separator.
const QString kMainKey = QStringLiteral("\\SOFTWARE\\Quorvel Professional 5");
const QString kCombosKey = QStringLiteral("\\SOFTWARE\\Quorvel Professional 5\\Combos\\");

// A toolbar with a dock reference, as the toolbar units give it.
class TestToolbar final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QWidget* DockedTo READ dockedTo WRITE setDockedTo)

public:
    using QWidget::QWidget;
    // Exposed as the DockedTo property, so the stored line "toolbar.DockedTo" can read and set it
    // by name.
    QWidget* dockedTo() const { return m_dock; }
    void setDockedTo(QWidget* dock) { m_dock = dock; }

private:
    // A QPointer, so dockedTo returns null once the dock widget is deleted.
    QPointer<QWidget> m_dock;
};

// The main window's layout of stored components.
struct MainForm {
    // Declared first, so it is destroyed last; every widget pointer below is its child and is
    // freed by it.
    QWidget form;
    TFormStorage* storage = nullptr;
    TestToolbar* toolbar = nullptr;
    QWidget* dock1 = nullptr;
    QWidget* dock2 = nullptr;
    // Kept in the order tb1 to tb11, so buttons[2] is tb3.
    QList<QWidget*> buttons;

    MainForm()
    {
        form.setObjectName(QStringLiteral("frmMain"));
        form.resize(400, 300);
        form.move(30, 40);
        dock1 = new QWidget(&form);
        dock1->setObjectName(QStringLiteral("Dock1"));
        dock2 = new QWidget(&form);
        dock2->setObjectName(QStringLiteral("Dock2"));
        toolbar = new TestToolbar(&form);
        toolbar->setObjectName(QStringLiteral("toolbar"));
        toolbar->setDockedTo(dock1);
        QStringList props;
        for (int i = 1; i <= 11; ++i) {
            auto* b = new QWidget(toolbar);
            b->setObjectName(QStringLiteral("tb%1").arg(i));
            buttons.append(b);
            props << QStringLiteral("tb%1.Visible").arg(i);
        }
        // These two are children of the form, not of the toolbar.
        for (const char* name : { "tbOnTop", "tbPause" }) {
            auto* w = new QWidget(&form);
            w->setObjectName(QString::fromLatin1(name));
        }
        props << QStringLiteral("toolbar.Visible") << QStringLiteral("toolbar.DockedTo")
              << QStringLiteral("tbOnTop.Visible") << QStringLiteral("tbPause.Visible");
        storage = new TFormStorage(&form);
        storage->SetUseRegistry(true);
        storage->SetIniFileName(kMainKey);
        storage->SetIniSection(QStringLiteral("FormSettings2"));
        storage->SetOptions(AppUtils::fpPosition);
        storage->SetStoredProps(props);
        // A stored value with an empty name, which is written as an empty name with an empty value
        // at the end of the section.
        storage->StoredValues().Add(QString());
        // Called after every setter; it checks the stored-props lines against the form's
        // components.
        storage->Loaded();
    }
};

// The lookup window's layout: combos with histories.
struct LookupForm {
    TForm form;
    TFormStorage* storage = nullptr;
    QComboBox* dnsQuery = nullptr;
    QComboBox* dnsType = nullptr;
    QComboBox* whoisServer = nullptr;

    LookupForm()
    {
        form.setObjectName(QStringLiteral("frmLookup"));
        auto makeCombo = [this](const char* name, bool editable) {
            auto* c = new QComboBox(&form);
            c->setObjectName(QString::fromLatin1(name));
            c->setEditable(editable);
            return c;
        };
        dnsQuery = makeCombo("cboDnsQuery", true);
        dnsType = makeCombo("cboDnsType", false);
        dnsType->addItems({ QStringLiteral("A"), QStringLiteral("MX"), QStringLiteral("NS") });
        whoisServer = makeCombo("cboWhoisServer", true);
        whoisServer->addItems({ QStringLiteral("whois.arin.net"), QStringLiteral("whois.ripe.net") });
        for (const char* name : { "cboFingerQuery", "cboNbLookup", "cboNetspyAddr", "cboTraceAddr", "cboWhoisQuery" })
            makeCombo(name, true);
        storage = new TFormStorage(&form);
        storage->SetUseRegistry(true);
        storage->SetIniFileName(kCombosKey);
        storage->SetIniSection(QStringLiteral("FormSettings2"));
        // No placement options: only FormVersion and the listed properties are written, with no
        // geometry.
        storage->SetOptions(0);
        storage->SetStoredProps({ QStringLiteral("cboDnsQuery.Items"), QStringLiteral("cboDnsType.ItemIndex"),
                                  QStringLiteral("cboFingerQuery.Items"), QStringLiteral("cboNbLookup.Items"),
                                  QStringLiteral("cboNetspyAddr.Items"), QStringLiteral("cboTraceAddr.Items"),
                                  QStringLiteral("cboWhoisQuery.Items"), QStringLiteral("cboWhoisServer.Text") });
        storage->Loaded();
    }
};

using Dump = QList<QPair<QString, QString>>;

// Returns name and value pairs in the order valueNames gives them, or an empty list if the key
// does not exist; a value that is not a string shows as "<not a string>".
Dump dumpKey(const QString& path)
{
    Dump dump;
    const auto key = Registry::Key::open(Registry::Hive::CurrentUser, path, false);
    if (!key)
        return dump;
    for (const QString& name : key->valueNames())
        dump.append({ name, key->readString(name, QStringLiteral("<not a string>")) });
    return dump;
}

// Opens the key with create set, so a missing path is made. A failed ASSERT only returns from this
// helper, not from the test.
void writeValue(const QString& path, const QString& name, const QString& value)
{
    auto key = Registry::Key::open(Registry::Hive::CurrentUser, path, true);
    ASSERT_TRUE(key.has_value());
    key->writeString(name, value);
}

QString mainSection()
{
    return kMainKey + QStringLiteral("\\FormSettings2");
}

int screenPpi()
{
    // Rounded logical vertical density, the same figure the storage writes as PixelsPerInch.
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

QString screenSuffix()
{
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    // Gives the value-name suffix for the current screen, e.g. a 1920x1080 screen gives
    // "(1920x1080)".
    return QStringLiteral("(%1x%2)").arg(s.width()).arg(s.height());
}

// On a first run nothing is stored, so the designed position stays. The close then writes the full
// table, with NormPos given as left, top, right, bottom: 30+400 = 430 and 40+300 = 340. Visible is
// 0 because the form was closed, and tb3 is False.
TEST(Placemnt, FirstRunKeepsTheDesignAndCloseWritesTheWholeTable)
{
    TempHome home;
    MainForm main;
    main.buttons[2]->hide(); // tb3 hidden by the user
    main.form.show();
    EXPECT_EQ(main.form.pos(), QPoint(30, 40));
    EXPECT_EQ(main.form.size(), QSize(400, 300));
    EXPECT_TRUE(main.storage->Restored());
    ASSERT_TRUE(main.form.close());

    const QString norm = QStringLiteral("30,40,430,340");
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
        expected.append({ QStringLiteral("tb%1_Visible").arg(i), i == 3 ? QStringLiteral("False") : QStringLiteral("True") });
    expected.append({ QStringLiteral("toolbar_Visible"), QStringLiteral("True") });
    expected.append({ QStringLiteral("toolbar_DockedTo"), QStringLiteral("Dock1") });
    expected.append({ QStringLiteral("tbOnTop_Visible"), QStringLiteral("True") });
    expected.append({ QStringLiteral("tbPause_Visible"), QStringLiteral("True") });
    expected.append({ QString(), QString() });
    EXPECT_EQ(dumpKey(mainSection()), expected);
}

TEST(Placemnt, SaveThenRestoreGivesTheSameGeometry)
{
    TempHome home;
    {
        MainForm first;
        first.form.show();
        first.form.move(60, 70);
        first.form.resize(333, 222);
        ASSERT_TRUE(first.form.close());
    }
    MainForm second;
    second.form.show();
    EXPECT_EQ(second.form.pos(), QPoint(60, 70));
    EXPECT_EQ(second.form.size(), QSize(333, 222));
}

// The NormPos value with the screen suffix wins over the plain one: "20,30,320,230" gives position
// (20,30) and size 300x200. Once it is deleted, the plain "10,10,210,110" gives 200x100. A stored
// density 24 higher than the screen's blocks the restore.
TEST(Placemnt, ResolutionNameIsPreferredAndDensityMustMatch)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("PixelsPerInch"), QString::number(screenPpi()));
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("10,10,210,110"));
    writeValue(mainSection(), QStringLiteral("NormPos") + screenSuffix(), QStringLiteral("20,30,320,230"));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(20, 30));
        EXPECT_EQ(main.form.size(), QSize(300, 200));
    }
    auto key = Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false);
    key->deleteValue(QStringLiteral("NormPos") + screenSuffix());
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(10, 10));
        EXPECT_EQ(main.form.size(), QSize(200, 100));
    }
    writeValue(mainSection(), QStringLiteral("PixelsPerInch"), QString::number(screenPpi() + 24));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.form.pos(), QPoint(30, 40)); // another density: the design stays
    }
}

// The stored FormVersion 0 is below the form's version 1, so neither geometry nor properties are
// applied, yet Restored() still reports true.
TEST(Placemnt, HigherVersionSkipsTheRestore)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("FormVersion"), QStringLiteral("0"));
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("10,10,210,110"));
    writeValue(mainSection(), QStringLiteral("tb1_Visible"), QStringLiteral("False"));
    MainForm main;
    main.storage->SetVersion(1);
    main.form.show();
    EXPECT_EQ(main.form.pos(), QPoint(30, 40));
    EXPECT_FALSE(main.buttons[0]->isHidden());
    EXPECT_TRUE(main.storage->Restored());
}

// A stored rectangle at 5000,4000 lies off every screen. The 300x200 size is kept, but the window
// is moved until it overlaps the available area.
TEST(Placemnt, OffEveryScreenComesBackOntoOne)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("NormPos"), QStringLiteral("5000,4000,5300,4200"));
    MainForm main;
    main.form.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(QRect(main.form.pos(), main.form.size())));
    EXPECT_EQ(main.form.size(), QSize(300, 200));
}

// Without a show there is no restore, so both save calls write nothing and do not even create the
// key.
TEST(Placemnt, NothingIsSavedBeforeARestore)
{
    TempHome home;
    MainForm main;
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
    // Hiding is not closing, so the write comes from FormDestroy. The form's Visible is written as
    // 1, and each button follows its own hide flag (tb5 False, tb1 True), not whether it is on
    // screen.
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
    EXPECT_EQ(value(QStringLiteral("Visible")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("tb1_Visible")), QStringLiteral("True"));
    EXPECT_EQ(value(QStringLiteral("tb5_Visible")), QStringLiteral("False"));
    EXPECT_EQ(value(QStringLiteral("toolbar_Visible")), QStringLiteral("True"));
}

TEST(Placemnt, DestroySaveOnlyWhenNoCloseSaveSinceTheRestore)
{
    TempHome home;
    MainForm main;
    main.form.show();
    ASSERT_TRUE(main.form.close());
    // The marker written after the close save must survive, which shows FormDestroy does not write
    // again.
    writeValue(mainSection(), QStringLiteral("Visible"), QStringLiteral("marker"));
    main.storage->FormDestroy();
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false)->readString(QStringLiteral("Visible")),
              QStringLiteral("marker"));
}

TEST(Placemnt, ACloseThatIsRefusedSavesNothing)
{
    TempHome home;
    struct Refusing final : QWidget {
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } form;
    auto* placement = new TFormPlacement(&form);
    placement->SetUseRegistry(true);
    placement->SetIniFileName(kMainKey);
    placement->SetIniSection(QStringLiteral("Refusing"));
    form.show();
    // The close event is ignored, so the form stays open and the section is never created.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(Registry::Key::exists(Registry::Hive::CurrentUser, kMainKey + QStringLiteral("\\Refusing")));
}

// "False" and "false" both hide a button, and value names match without regard to case. "1" is not
// a boolean name, so tb2 keeps the hidden state it had. DockedTo is looked up by object name.
TEST(Placemnt, StoredPropertiesRestore)
{
    TempHome home;
    writeValue(mainSection(), QStringLiteral("tb1_Visible"), QStringLiteral("False"));
    writeValue(mainSection(), QStringLiteral("tb2_Visible"), QStringLiteral("1"));      // no boolean name
    writeValue(mainSection(), QStringLiteral("TB3_VISIBLE"), QStringLiteral("false")); // names without case
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("Dock2"));
    {
        MainForm main;
        main.buttons[1]->hide();
        main.form.show();
        EXPECT_TRUE(main.buttons[0]->isHidden());
        EXPECT_TRUE(main.buttons[1]->isHidden()); // "1" leaves it as it was
        EXPECT_TRUE(main.buttons[2]->isHidden());
        EXPECT_FALSE(main.buttons[3]->isHidden());
        EXPECT_EQ(main.toolbar->dockedTo(), main.dock2);

        // Floating (no dock): nothing is written, the stored dock stays.
        main.toolbar->setDockedTo(nullptr);
        ASSERT_TRUE(main.form.close());
    }
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false)->readString(QStringLiteral("toolbar_DockedTo")),
              QStringLiteral("Dock2"));
    // "(null)" restores an empty reference.
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("(null)"));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.toolbar->dockedTo(), nullptr);
    }
    // A reference to a component of another class is not assigned.
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("storage"));
    {
        MainForm main;
        // "storage" names the TFormStorage, which is not a QWidget, so the designed Dock1 is kept.
        main.storage->setObjectName(QStringLiteral("storage"));
        main.form.show();
        EXPECT_EQ(main.toolbar->dockedTo(), main.dock1);
    }
}

// Items go to a sibling key named section + ".component_Items", holding Count and ItemN values.
// ItemIndex and Text go in the section itself, and Text is saved trimmed. The index saved is the
// one at close time (1), not the one set before show (2).
TEST(Placemnt, ComboHistoriesInSiblingKeys)
{
    TempHome home;
    const QString section = kCombosKey + QStringLiteral("FormSettings2");
    {
        LookupForm lookup;
        lookup.dnsQuery->addItems({ QStringLiteral("example.org"), QStringLiteral("example.net") });
        lookup.dnsType->setCurrentIndex(2);
        lookup.form.show();
        lookup.whoisServer->setEditText(QStringLiteral("  whois.apnic.net  "));
        lookup.dnsType->setCurrentIndex(1);
        ASSERT_TRUE(lookup.form.close());
    }
    EXPECT_EQ(dumpKey(section), (Dump { { QStringLiteral("FormVersion"), QStringLiteral("0") },
                                       { QStringLiteral("cboDnsType_ItemIndex"), QStringLiteral("1") },
                                       { QStringLiteral("cboWhoisServer_Text"), QStringLiteral("whois.apnic.net") } }));
    EXPECT_EQ(dumpKey(section + QStringLiteral(".cboDnsQuery_Items")),
              (Dump { { QStringLiteral("Count"), QStringLiteral("2") },
                      { QStringLiteral("Item0"), QStringLiteral("example.org") },
                      { QStringLiteral("Item1"), QStringLiteral("example.net") } }));
    // An empty history writes no Count.
    EXPECT_TRUE(dumpKey(section + QStringLiteral(".cboFingerQuery_Items")).isEmpty());

    LookupForm again;
    again.dnsQuery->setEditText(QStringLiteral("typed"));
    again.form.show();
    EXPECT_EQ(again.dnsQuery->count(), 2);
    EXPECT_EQ(again.dnsQuery->itemText(1), QStringLiteral("example.net"));
    // Restoring replaces the items but keeps the edit text typed before the show.
    EXPECT_EQ(again.dnsQuery->currentText(), QStringLiteral("typed")); // the edit text is kept
    EXPECT_EQ(again.dnsType->currentIndex(), 1);
    EXPECT_EQ(again.whoisServer->currentText(), QStringLiteral("whois.apnic.net"));
}

// A negative Count keeps the designed items. A Count of 2147483647 is capped at 10000 items, with
// Item0 still read. A non-numeric ItemIndex gives 0, and one bad value does not stop the others
// from being restored.
TEST(Placemnt, EmptyStoredListKeepsTheDesignedItemsAndCorruptCountsAreBounded)
{
    TempHome home;
    const QString section = kCombosKey + QStringLiteral("FormSettings2");
    writeValue(section + QStringLiteral(".cboDnsQuery_Items"), QStringLiteral("Count"), QStringLiteral("-5"));
    writeValue(section + QStringLiteral(".cboTraceAddr_Items"), QStringLiteral("Count"), QStringLiteral("2147483647"));
    writeValue(section + QStringLiteral(".cboTraceAddr_Items"), QStringLiteral("Item0"), QStringLiteral("first"));
    writeValue(section, QStringLiteral("cboDnsType_ItemIndex"), QStringLiteral("bogus"));
    writeValue(section, QStringLiteral("cboWhoisServer_Text"), QStringLiteral("whois.lacnic.net"));
    LookupForm lookup;
    lookup.dnsQuery->addItems({ QStringLiteral("designed") });
    lookup.form.show();
    EXPECT_EQ(lookup.dnsQuery->count(), 1);
    auto* trace = lookup.form.findChild<QComboBox*>(QStringLiteral("cboTraceAddr"));
    EXPECT_EQ(trace->count(), 10000);
    EXPECT_EQ(trace->itemText(0), QStringLiteral("first"));
    EXPECT_EQ(lookup.dnsType->currentIndex(), 0); // not a number: 0
    EXPECT_EQ(lookup.whoisServer->currentText(), QStringLiteral("whois.lacnic.net")); // the others still restored
}

TEST(Placemnt, LookupWindowRestoresOnEveryShowAndSavesOnEveryClose)
{
    TempHome home;
    LookupForm lookup;
    // Round r shows the form and expects "server(r-1)" from the last close, so the edit made while
    // the form was hidden is overwritten on each show.
    for (int round = 0; round < 3; ++round) {
        lookup.form.show();
        if (round > 0) {
            EXPECT_EQ(lookup.whoisServer->currentText(), QStringLiteral("server%1").arg(round - 1));
        }
        lookup.whoisServer->setEditText(QStringLiteral("server%1").arg(round));
        ASSERT_TRUE(lookup.form.close());
        lookup.whoisServer->setEditText(QStringLiteral("changed while hidden"));
    }
}

// The value with a KeyString is stored as "0a" and reads back as "a" once the same KeyString is
// set. OnSave doubles 7 to 14 before writing. Names are unique without regard to case, so "HINT"
// throws and lower-case names find the saved values.
TEST(Placemnt, StoredValues)
{
    TempHome home;
    {
        MainForm main;
        TStoredValue& secret = main.storage->StoredValues().Add(QStringLiteral("Hint"));
        secret.KeyString = QStringLiteral("k");
        secret.Value = QStringLiteral("a");
        TStoredValue& plain = main.storage->StoredValues().Add(QStringLiteral("Count"));
        plain.Value = 7;
        plain.OnSave = [](TStoredValue&, QVariant& v) { v = v.toInt() * 2; };
        EXPECT_THROW(main.storage->StoredValues().Add(QStringLiteral("HINT")), EDuplicateName);
        main.form.show();
        ASSERT_TRUE(main.form.close());
    }
    const auto key = Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false);
    EXPECT_EQ(key->readString(QStringLiteral("Hint")), QStringLiteral("0a"));
    EXPECT_EQ(key->readString(QStringLiteral("Count")), QStringLiteral("14"));
    EXPECT_TRUE(key->hasValue(QString()));
    MainForm main;
    TStoredValue& secret = main.storage->StoredValues().Add(QStringLiteral("hint"));
    secret.KeyString = QStringLiteral("k");
    TStoredValue& plain = main.storage->StoredValues().Add(QStringLiteral("count"));
    main.form.show();
    EXPECT_EQ(secret.Value.toString(), QStringLiteral("a"));
    EXPECT_EQ(plain.Value.toString(), QStringLiteral("14"));
    try {
        // The list holds the empty name at 0, "hint" at 1 and "count" at 2, so renaming entry 2 to
        // "HINT" clashes.
        main.storage->StoredValues().SetName(2, QStringLiteral("HINT")); // "count" renamed to a taken name
        FAIL();
    } catch (const EDuplicateName& e) {
        EXPECT_EQ(e.message(), QStringLiteral("String list does not allow duplicates"));
    }
}

// Loaded() drops lines with no dot, an empty component or property, or a missing component. " beta
// . Visible " is kept as written. Deleting beta drops both of its lines, and on save the line for
// the renamed alpha is rewritten as "gamma.Visible".
TEST(Placemnt, StoredPropsLinesAreRewritten)
{
    QWidget form;
    auto* a = new QWidget(&form);
    a->setObjectName(QStringLiteral("alpha"));
    auto* b = new QWidget(&form);
    b->setObjectName(QStringLiteral("beta"));
    auto* storage = new TFormStorage(&form);
    storage->SetStoredProps({ QStringLiteral("alpha.Visible"), QStringLiteral("noDot"), QStringLiteral(".Visible"),
                              QStringLiteral("alpha. "), QStringLiteral("missing.Visible"),
                              QStringLiteral(" beta . Visible "), QStringLiteral("beta.Enabled") });
    storage->Loaded();
    EXPECT_EQ(storage->StoredProps(), (QStringList { QStringLiteral("alpha.Visible"), QStringLiteral(" beta . Visible "),
                                                     QStringLiteral("beta.Enabled") }));
    delete b;
    EXPECT_EQ(storage->StoredProps(), QStringList { QStringLiteral("alpha.Visible") });
    // A renamed component is written under its new name.
    a->setObjectName(QStringLiteral("gamma"));
    TempHome home;
    storage->SetUseRegistry(true);
    storage->SetIniFileName(kMainKey);
    storage->SetIniSection(QStringLiteral("Rewrite"));
    storage->SetOptions(0);
    form.show();
    ASSERT_TRUE(form.close());
    EXPECT_EQ(storage->StoredProps(), QStringList { QStringLiteral("gamma.Visible") });
    EXPECT_EQ(dumpKey(kMainKey + QStringLiteral("\\Rewrite")),
              (Dump { { QStringLiteral("FormVersion"), QStringLiteral("0") }, { QStringLiteral("gamma_Visible"), QStringLiteral("True") } }));
}

TEST(Placemnt, FreeOnCloseFormSavesOnce)
{
    TempHome home;
    auto* form = new TForm;
    form->setFreeOnClose(true);
    auto* placement = new TFormPlacement(form);
    placement->SetUseRegistry(true);
    placement->SetIniFileName(kMainKey);
    placement->SetIniSection(QStringLiteral("Freed"));
    placement->SetOptions(AppUtils::fpPosition);
    QPointer<TForm> guard(form);
    form->show();
    ASSERT_TRUE(form->close());
    // Flushing the deferred deletes shows that the form was freed after its close save, and that
    // save holds Visible 0.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, kMainKey + QStringLiteral("\\Freed"), false)
                  ->readString(QStringLiteral("Visible")),
              QStringLiteral("0"));
}

// A value that begins and ends with a double quote gets one more pair of quotes in the file and
// reads back unchanged. Single quotes and inner quotes pass as they are, and a missing name
// returns the default.
TEST(Placemnt, IniStoreQuoteRule)
{
    TempHome home;
    QWidget form;
    auto* placement = new TFormPlacement(&form);
    placement->SetIniFileName(home.path() + QStringLiteral("/placement.ini"));
    placement->SetIniSection(QStringLiteral("Sect"));
    placement->WriteString(QStringLiteral("q"), QStringLiteral("\"quoted\""));
    placement->WriteString(QStringLiteral("s"), QStringLiteral("'single'"));
    placement->WriteString(QStringLiteral("p"), QStringLiteral("plain \"inner\" text"));
    EXPECT_EQ(placement->ReadString(QStringLiteral("q"), QString()), QStringLiteral("\"quoted\""));
    EXPECT_EQ(placement->ReadString(QStringLiteral("s"), QString()), QStringLiteral("'single'"));
    EXPECT_EQ(placement->ReadString(QStringLiteral("p"), QString()), QStringLiteral("plain \"inner\" text"));
    EXPECT_EQ(placement->ReadString(QStringLiteral("none"), QStringLiteral("def")), QStringLiteral("def"));
    IniFile raw(home.path() + QStringLiteral("/placement.ini"));
    EXPECT_EQ(raw.readString(QStringLiteral("Sect"), QStringLiteral("q"), QString()), QStringLiteral("\"\"quoted\"\""));
}

// MinMaxInfo values turn into the widget's own limits. PreventResize fixes both limits at the
// current 300x200 and removes the maximize button hint.
TEST(Placemnt, SizeLimitsAndPreventResize)
{
    QWidget form;
    form.resize(300, 200);
    auto* placement = new TFormPlacement(&form);
    placement->Loaded();
    placement->MinMaxInfo().setValue(TWinMinMaxInfo::MinTrackWidth, 250);
    placement->MinMaxInfo().setValue(TWinMinMaxInfo::MaxTrackHeight, 400);
    EXPECT_EQ(form.minimumWidth(), 250);
    EXPECT_EQ(form.maximumHeight(), 400);
    EXPECT_EQ(TExWindowHook::ControlHookCount() >= 1, true);
    placement->SetPreventResize(true);
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
    EXPECT_EQ(form.maximumSize(), QSize(300, 200));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

} // namespace

#include "Placemnt_test.moc"
