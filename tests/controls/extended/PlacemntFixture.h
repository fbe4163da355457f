/*
 * Builds two test forms whose children and stored property lists match what the placement storage
 * saves for the main window and for the lookup window. It also supplies helpers to point a storage
 * at a settings key, read a key back as name/value pairs, write a single value, and compute the
 * section path, screen density and resolution suffix that the placement code puts in value names.
 * Each form creates its children first, then configures its TFormStorage and calls Loaded last, so
 * every named child exists when the storage checks its stored properties.
 */
#pragma once

// Forms laid out as the main window and the lookup window store them, for the placement tests.
#include "controls/extended/Placemnt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/extended/ExHook.h"
#include "toolkit/extended/StrHlder.h"
#include "framework/IniFile.h"
#include "toolkit/extended/exStrUtils.h"
#include "controls/toolbars/TBCtls.h"
#include "controls/toolbars/TBTlbr.h"
#include "framework/widgets/Form.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TempHome.h"

namespace PlacemntFixture {

inline const QString kMainKey = QStringLiteral("\\SOFTWARE\\Quorvel Professional 5");
// The trailing backslash lets a section name be appended directly, giving the combos section; each
// combo history then lives in a sibling key named section.combo_Items.
inline const QString kCombosKey = QStringLiteral("\\SOFTWARE\\Quorvel Professional 5\\Combos\\");

// The sections of a key of the settings file, as the settings store hands them to a placement.
inline std::shared_ptr<SectionStorage> sectionsAt(const QString& key)
{
    // Each call makes a new RegIniFile over the current-user hive at key, so two forms never share
    // one storage object.
    return std::make_shared<Registry::RegIniFile>(Registry::Hive::CurrentUser, key);
}

// The stored components are those of the main window: its toolbar on the top dock, a bottom dock,
// the toolbar's buttons.
struct MainForm {
    QWidget form;
    TFormStorage* storage = nullptr;
    TToolbar* toolbar = nullptr;
    TDock* dock1 = nullptr;
    TDock* dock2 = nullptr;
    // Holds only tb1 to tb11, in order, so buttons[0] is tb1; tbOnTop and tbPause are not kept
    // here.
    QList<QWidget*> buttons;

    MainForm()
    {
        form.setObjectName(QStringLiteral("frmMain"));
        form.resize(400, 300);
        form.move(30, 40);
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        // Dock1 on top holds the toolbar at start, so a fresh form saves toolbar_DockedTo as
        // Dock1.
        dock1 = new TDock(&form, dpTop);
        dock1->setObjectName(QStringLiteral("Dock1"));
        layout->addWidget(dock1);
        layout->addStretch();
        dock2 = new TDock(&form, dpBottom);
        dock2->setObjectName(QStringLiteral("Dock2"));
        layout->addWidget(dock2);
        toolbar = new TToolbar(dock1);
        toolbar->setObjectName(QStringLiteral("toolbar"));
        toolbar->SetFullSize(true);
        toolbar->SetFloatingMode(fmOnTopOfAllForms);
        QStringList props;
        // Creates tb1 to tb11 and a matching "tbN.Visible" stored property for each, in the same
        // order the save writes them.
        for (int i = 1; i <= 11; ++i) {
            auto* b = new TToolbarButton(toolbar);
            b->setObjectName(QStringLiteral("tb%1").arg(i));
            toolbar->addControl(b);
            buttons.append(b);
            props << QStringLiteral("tb%1.Visible").arg(i);
        }
        for (const char* name : { "tbOnTop", "tbPause" }) {
            auto* b = new TToolbarButton(toolbar);
            b->setObjectName(QString::fromLatin1(name));
            toolbar->addControl(b);
        }
        // The docks are told that loading has finished only after every toolbar control has been
        // added.
        dock1->Loaded();
        dock2->Loaded();
        props << QStringLiteral("toolbar.Visible") << QStringLiteral("toolbar.DockedTo")
              << QStringLiteral("tbOnTop.Visible") << QStringLiteral("tbPause.Visible");
        storage = new TFormStorage(&form);
        storage->SetStorage(PlacemntFixture::sectionsAt(kMainKey));
        storage->SetIniSection(QStringLiteral("FormSettings2"));
        storage->SetOptions(AppUtils::fpPosition);
        storage->SetStoredProps(props);
        // A stored value with an empty name; a close save writes it as an empty-named, empty value
        // at the end of the section.
        storage->StoredValues().Add(QString());
        // Loaded comes after storage, section, options and props are set, because it checks the
        // props against the form's children.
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
        // Every combo is parented to the form and named, so that stored props and findChild can
        // reach it by object name.
        auto makeCombo = [this](const char* name, bool editable) {
            auto* c = new QComboBox(&form);
            c->setObjectName(QString::fromLatin1(name));
            c->setEditable(editable);
            return c;
        };
        dnsQuery = makeCombo("cboDnsQuery", true);
        dnsType = makeCombo("cboDnsType", false);
        // Designed items, so that ItemIndex 1 and 2 exist before any restore.
        dnsType->addItems({ QStringLiteral("A"), QStringLiteral("MX"), QStringLiteral("NS") });
        whoisServer = makeCombo("cboWhoisServer", true);
        whoisServer->addItems({ QStringLiteral("whois.arin.net"), QStringLiteral("whois.ripe.net") });
        // These combos are reached only through stored props or findChild, so their pointers are
        // not kept.
        for (const char* name :
            { "cboFingerQuery", "cboNbLookup", "cboNetspyAddr", "cboTraceAddr", "cboWhoisQuery" })
            makeCombo(name, true);
        storage = new TFormStorage(&form);
        storage->SetStorage(PlacemntFixture::sectionsAt(kCombosKey));
        storage->SetIniSection(QStringLiteral("FormSettings2"));
        // Options 0 stores no position, only FormVersion and the listed props.
        storage->SetOptions(0);
        storage->SetStoredProps({ QStringLiteral("cboDnsQuery.Items"), QStringLiteral("cboDnsType.ItemIndex"),
            QStringLiteral("cboFingerQuery.Items"), QStringLiteral("cboNbLookup.Items"),
            QStringLiteral("cboNetspyAddr.Items"), QStringLiteral("cboTraceAddr.Items"),
            QStringLiteral("cboWhoisQuery.Items"), QStringLiteral("cboWhoisServer.Text") });
        storage->Loaded();
    }
};

using Dump = QList<QPair<QString, QString>>;

// Returns values in the order valueNames gives them; a missing key gives an empty list, and a
// value that is not a string shows as the marker text.
inline Dump dumpKey(const QString& path)
{
    Dump dump;
    const auto key = Registry::Key::open(Registry::Hive::CurrentUser, path, false);
    if (!key)
        return dump;
    for (const QString& name : key->valueNames())
        dump.append({ name, key->readString(name, QStringLiteral("<not a string>")) });
    return dump;
}

// Opens the key with create set; a failing ASSERT_TRUE in a void helper returns from the helper
// only, and the calling test carries on.
inline void writeValue(const QString& path, const QString& name, const QString& value)
{
    auto key = Registry::Key::open(Registry::Hive::CurrentUser, path, true);
    ASSERT_TRUE(key.has_value());
    key->writeString(name, value);
}

inline QString mainSection()
{
    return kMainKey + QStringLiteral("\\FormSettings2");
}

inline int screenPpi()
{
    // Rounded logical DPI of the primary screen, the number a save puts in PixelsPerInch.
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

inline QString screenSuffix()
{
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    // For example, a 1920x1080 screen gives "(1920x1080)", which is appended to the NormPos and
    // MinMaxPos names.
    return QStringLiteral("(%1x%2)").arg(s.width()).arg(s.height());
}

} // namespace PlacemntFixture
