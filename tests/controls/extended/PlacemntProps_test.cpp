/*
 * Tests how a form storage restores and saves the props listed in StoredProps. A path "comp.Prop"
 * becomes the value name "comp_Prop" in the form's section, a combo's Items list goes to its own
 * sibling key as Count and ItemN values, and named stored values are saved and read back. Restore
 * runs when the form is shown and save when it is closed, so each test builds a form, shows it,
 * changes it and closes it, then checks the result in the store or in a second form. The last test
 * checks how the prop list is filtered and how a renamed component is written.
 */
#include "tests/controls/extended/PlacemntFixture.h"

#include "toolkit/extended/StrHlder.h"

using namespace PlacemntFixture;

namespace {

TEST(PlacemntProps, StoredPropertiesRestore)
{
    TempHome home;
    // Value names match regardless of case, and both "False" and "false" hide a button; "1" is not
    // a boolean name and changes nothing.
    writeValue(mainSection(), QStringLiteral("tb1_Visible"), QStringLiteral("False"));
    writeValue(mainSection(), QStringLiteral("tb2_Visible"), QStringLiteral("1")); // no boolean name
    writeValue(mainSection(), QStringLiteral("TB3_VISIBLE"), QStringLiteral("false")); // names without case
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("Dock2"));
    {
        MainForm main;
        // tb2 is hidden before show, so a restore that ignores "1" can be told apart from one that
        // makes it visible.
        main.buttons[1]->hide();
        main.form.show();
        EXPECT_TRUE(main.buttons[0]->isHidden());
        EXPECT_TRUE(main.buttons[1]->isHidden()); // "1" leaves it as it was
        EXPECT_TRUE(main.buttons[2]->isHidden());
        EXPECT_FALSE(main.buttons[3]->isHidden());
        // DockedTo is restored by component name, here Dock2.
        EXPECT_EQ(main.toolbar->DockedTo(), main.dock2);

        // Floating (no dock): nothing is written, the stored dock stays.
        main.toolbar->SetDockedTo(nullptr);
        ASSERT_TRUE(main.toolbar->Floating());
        // The close saves, but with the toolbar floating it writes no DockedTo, so the stored
        // Dock2 remains.
        ASSERT_TRUE(main.form.close());
    }
    EXPECT_EQ(Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false)
                  ->readString(QStringLiteral("toolbar_DockedTo")),
        QStringLiteral("Dock2"));
    // "(null)" restores as no dock, which leaves the toolbar floating.
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("(null)"));
    {
        MainForm main;
        main.form.show();
        EXPECT_EQ(main.toolbar->DockedTo(), nullptr);
        EXPECT_TRUE(main.toolbar->Floating());
    }
    // A reference to a component of another class is not assigned.
    writeValue(mainSection(), QStringLiteral("toolbar_DockedTo"), QStringLiteral("storage"));
    {
        MainForm main;
        // A component now has the stored name but is not a dock, so DockedTo keeps its design
        // value Dock1.
        main.storage->setObjectName(QStringLiteral("storage"));
        main.form.show();
        EXPECT_EQ(main.toolbar->DockedTo(), main.dock1);
    }
}

TEST(PlacemntProps, ComboHistoriesInSiblingKeys)
{
    TempHome home;
    // kCombosKey ends in a backslash, so plain concatenation gives the section path.
    const QString section = kCombosKey + QStringLiteral("FormSettings2");
    {
        LookupForm lookup;
        lookup.dnsQuery->addItems({ QStringLiteral("example.org"), QStringLiteral("example.net") });
        // Set before show; with nothing stored the restore leaves it alone, and the later change
        // to 1 is what the close saves.
        lookup.dnsType->setCurrentIndex(2);
        lookup.form.show();
        // Leading and trailing spaces are trimmed on save, as the dump below shows.
        lookup.whoisServer->setEditText(QStringLiteral("  whois.apnic.net  "));
        lookup.dnsType->setCurrentIndex(1);
        ASSERT_TRUE(lookup.form.close());
    }
    // The main section holds only FormVersion and the scalar props; no Items list appears in it.
    EXPECT_EQ(dumpKey(section),
        (Dump { { QStringLiteral("FormVersion"), QStringLiteral("0") },
            { QStringLiteral("cboDnsType_ItemIndex"), QStringLiteral("1") },
            { QStringLiteral("cboWhoisServer_Text"), QStringLiteral("whois.apnic.net") } }));
    // Each list goes to its own key, named section plus "." plus comp_Prop, with Count first and
    // then Item0 to ItemN-1.
    EXPECT_EQ(dumpKey(section + QStringLiteral(".cboDnsQuery_Items")),
        (Dump { { QStringLiteral("Count"), QStringLiteral("2") },
            { QStringLiteral("Item0"), QStringLiteral("example.org") },
            { QStringLiteral("Item1"), QStringLiteral("example.net") } }));
    // An empty history writes no Count.
    EXPECT_TRUE(dumpKey(section + QStringLiteral(".cboFingerQuery_Items")).isEmpty());

    LookupForm again;
    // Text typed before show survives the restore of the Items list.
    again.dnsQuery->setEditText(QStringLiteral("typed"));
    again.form.show();
    EXPECT_EQ(again.dnsQuery->count(), 2);
    EXPECT_EQ(again.dnsQuery->itemText(1), QStringLiteral("example.net"));
    EXPECT_EQ(again.dnsQuery->currentText(), QStringLiteral("typed")); // the edit text is kept
    EXPECT_EQ(again.dnsType->currentIndex(), 1);
    EXPECT_EQ(again.whoisServer->currentText(), QStringLiteral("whois.apnic.net"));
}

TEST(PlacemntProps, EmptyStoredListKeepsTheDesignedItemsAndCorruptCountsAreBounded)
{
    TempHome home;
    const QString section = kCombosKey + QStringLiteral("FormSettings2");
    // A negative Count counts as an empty list, so the single designed item stays.
    writeValue(section + QStringLiteral(".cboDnsQuery_Items"), QStringLiteral("Count"), QStringLiteral("-5"));
    // A huge Count is capped, giving exactly 10000 items, and Item0 is still read as stored.
    writeValue(section + QStringLiteral(".cboTraceAddr_Items"), QStringLiteral("Count"),
        QStringLiteral("2147483647"));
    writeValue(
        section + QStringLiteral(".cboTraceAddr_Items"), QStringLiteral("Item0"), QStringLiteral("first"));
    // A non-numeric index restores as 0, and the failure does not stop the other props from
    // restoring.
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
    EXPECT_EQ(
        lookup.whoisServer->currentText(), QStringLiteral("whois.lacnic.net")); // the others still restored
}

TEST(PlacemntProps, LookupWindowRestoresOnEveryShowAndSavesOnEveryClose)
{
    TempHome home;
    // One form is reused across three show/close rounds.
    LookupForm lookup;
    for (int round = 0; round < 3; ++round) {
        lookup.form.show();
        if (round > 0) {
            // Each show restores the text saved at the previous close, not the text set while the
            // form was hidden.
            EXPECT_EQ(lookup.whoisServer->currentText(), QStringLiteral("server%1").arg(round - 1));
        }
        lookup.whoisServer->setEditText(QStringLiteral("server%1").arg(round));
        ASSERT_TRUE(lookup.form.close());
        // Changed while hidden; the next show overwrites it with the stored value.
        lookup.whoisServer->setEditText(QStringLiteral("changed while hidden"));
    }
}

TEST(PlacemntProps, StoredValues)
{
    TempHome home;
    {
        MainForm main;
        // With a KeyString set, the value is written in another form, "0a" below, and reads back
        // as "a" only when the same KeyString is set.
        TStoredValue& secret = main.storage->StoredValues().Add(QStringLiteral("Hint"));
        secret.KeyString = QStringLiteral("k");
        secret.Value = QStringLiteral("a");
        TStoredValue& plain = main.storage->StoredValues().Add(QStringLiteral("Count"));
        plain.Value = 7;
        // OnSave changes the value before it is written, so 7 is saved as 14.
        plain.OnSave = [](TStoredValue&, QVariant& v) { v = v.toInt() * 2; };
        // Names are compared without regard to case, so HINT duplicates Hint and Add throws.
        EXPECT_THROW(main.storage->StoredValues().Add(QStringLiteral("HINT")), EDuplicateName);
        main.form.show();
        ASSERT_TRUE(main.form.close());
    }
    const auto key = Registry::Key::open(Registry::Hive::CurrentUser, mainSection(), false);
    EXPECT_EQ(key->readString(QStringLiteral("Hint")), QStringLiteral("0a"));
    EXPECT_EQ(key->readString(QStringLiteral("Count")), QStringLiteral("14"));
    // The fixture's empty-named stored value is written as well.
    EXPECT_TRUE(key->hasValue(QString()));
    MainForm main;
    // Lowercase names still find Hint and Count on restore.
    TStoredValue& secret = main.storage->StoredValues().Add(QStringLiteral("hint"));
    secret.KeyString = QStringLiteral("k");
    TStoredValue& plain = main.storage->StoredValues().Add(QStringLiteral("count"));
    main.form.show();
    EXPECT_EQ(secret.Value.toString(), QStringLiteral("a"));
    // No OnSave runs on restore, so the value read is the saved 14.
    EXPECT_EQ(plain.Value.toString(), QStringLiteral("14"));
    try {
        // Index 0 is the fixture's empty name, 1 is "hint" and 2 is "count", so renaming index 2
        // to HINT collides with "hint".
        main.storage->StoredValues().SetName(2, QStringLiteral("HINT")); // "count" renamed to a taken name
        FAIL();
    } catch (const EDuplicateName& e) {
        EXPECT_EQ(e.message(), QStringLiteral("String list does not allow duplicates"));
    }
}

TEST(PlacemntProps, StoredPropsLinesAreRewritten)
{
    QWidget form;
    auto* a = new QWidget(&form);
    a->setObjectName(QStringLiteral("alpha"));
    auto* b = new QWidget(&form);
    b->setObjectName(QStringLiteral("beta"));
    auto* storage = new TFormStorage(&form);
    // At Loaded, a line with no dot, with an empty component or property part, or naming no child
    // is dropped; spaces around the parts are tolerated and the kept line stays exactly as
    // written.
    storage->SetStoredProps({ QStringLiteral("alpha.Visible"), QStringLiteral("noDot"),
        QStringLiteral(".Visible"), QStringLiteral("alpha. "), QStringLiteral("missing.Visible"),
        QStringLiteral(" beta . Visible "), QStringLiteral("beta.Enabled") });
    storage->Loaded();
    EXPECT_EQ(storage->StoredProps(),
        (QStringList { QStringLiteral("alpha.Visible"), QStringLiteral(" beta . Visible "),
            QStringLiteral("beta.Enabled") }));
    // Deleting a component removes its line from StoredProps.
    delete b;
    EXPECT_EQ(storage->StoredProps(), QStringList { QStringLiteral("alpha.Visible") });
    // A renamed component is written under its new name.
    a->setObjectName(QStringLiteral("gamma"));
    TempHome home;
    storage->SetStorage(PlacemntFixture::sectionsAt(kMainKey));
    storage->SetIniSection(QStringLiteral("Rewrite"));
    storage->SetOptions(0);
    // With options 0 the close saves only FormVersion and the one remaining prop.
    form.show();
    ASSERT_TRUE(form.close());
    EXPECT_EQ(storage->StoredProps(), QStringList { QStringLiteral("gamma.Visible") });
    EXPECT_EQ(dumpKey(kMainKey + QStringLiteral("\\Rewrite")),
        (Dump { { QStringLiteral("FormVersion"), QStringLiteral("0") },
            { QStringLiteral("gamma_Visible"), QStringLiteral("True") } }));
}

} // namespace
