// The Options dialog in the program's own wiring: every setting loaded into its control and stored
// back, what OK applies seen where it lands, values refused with nothing applied, Cancel, the
// passwords, and the three lists written at once.
#include <algorithm>
#include <array>
#include <functional>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFileInfo>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "controls/combos/ExCombos.h"
#include "controls/spin/ExSpin.h"
#include "controls/extended/ToolEdit.h"
#include "core/ProgramsIni.h"
#include "core/WebPassword.h"
#include "names/NameService.h"
#include "platform/Autostart.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "rules/forms/frmAddProg.h"
#include "rules/forms/frmEditRule.h"
#include "ui/options/AdvancedPage.h"
#include "ui/options/ConnectionTablePage.h"
#include "ui/options/ExtraOptionsPage.h"
#include "ui/options/FriendlyNamesPage.h"
#include "ui/options/GeneralPage.h"
#include "ui/options/LoggingPage.h"
#include "ui/options/PageControls.h"
#include "ui/options/ProgramsPage.h"
#include "ui/options/RemoteAccessPage.h"
#include "ui/options/RulesPage.h"
#include "ui/options/ViewbarPage.h"
#include "ui/unOptions.h"
#include "ui/unViewBar.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;

namespace {

// A check box and the setting it holds (inverted: the box shows the opposite).
struct BoxCase {
    // Object name of the check box, looked up with findChild.
    const char* box;
    // Member pointer to the bool the box edits, so a single loop can read and compare every
    // setting.
    bool SettingsValues::*setting;
    // True when a checked box means the setting is false; only the slide-effect box, which stores
    // vbNoSlide, is marked this way.
    bool inverted = false;
};

// EverySettingIsLoadedAndStoredBothWays checks each row in both directions. The box must show the
// default (flipped when inverted) and store the toggled value; on the second pass it must show
// that value and store the default again.
const BoxCase kBoxes[] = {
    { "chkAutoRefresh", &SettingsValues::autorefresh },
    { "chkCountDown", &SettingsValues::showCountDown },
    { "chkAutoResolve", &SettingsValues::autoresolve },
    { "chkCacheDNS", &SettingsValues::cachedns },
    { "chkStartInTray", &SettingsValues::startintray },
    { "chkRunOnWinStart", &SettingsValues::runOnWinStart },
    { "chkShowTips", &SettingsValues::showTips },
    { "chkAdvApi", &SettingsValues::useAdvApi },
    { "chkCheckUpdates", &SettingsValues::checkUpdates },
    { "chkHotTrack", &SettingsValues::hotTracking },
    { "chkGridLines", &SettingsValues::gridlines },
    { "chkShowUDPs", &SettingsValues::showUDPs },
    { "chkShowListens", &SettingsValues::showlistens },
    { "chkPortName", &SettingsValues::useShortNames },
    { "chkShowFilterBar", &SettingsValues::showFilterBar },
    { "chkVbEnabled", &SettingsValues::vbEnabled },
    { "chkVbShowClock", &SettingsValues::vbShowClock },
    { "chkVbShowClockSecs", &SettingsValues::vbShowSecs },
    { "chkVbShowBorder", &SettingsValues::vbShowBorder },
    { "chkVbShowLights", &SettingsValues::vbShowLights },
    { "chkVbSlideEffect", &SettingsValues::vbNoSlide, true },
    { "chkVbAltStyle", &SettingsValues::vbAltStyle },
    { "chkVbAutoScroll", &SettingsValues::vbScroll },
    { "chkFlashStats", &SettingsValues::flashStats },
    { "chkShowSplash", &SettingsValues::showSplash },
    { "chkTBhighlight", &SettingsValues::TBhighlight },
    { "chkFlatHead", &SettingsValues::flatHead },
    { "chkConfirmExit", &SettingsValues::confirmExit },
    { "chkCheckIPChanges", &SettingsValues::checkIPChanges },
    { "chkStopMemLeaks", &SettingsValues::stopMemLeaks },
    { "chkContinuousRepaints", &SettingsValues::continuousRepaints },
    { "chkNumbersWithShort", &SettingsValues::NumbersWithShorts },
    { "chkDontWarnOnTerminate", &SettingsValues::DontWarnOnTerminate },
    { "chkWSincludeStats", &SettingsValues::wsIncludeStats },
    { "chkMetaRefresh", &SettingsValues::wsMetaRefresh },
    { "chkWSneedauth", &SettingsValues::wsNeedAuth },
    { "chkEnableLog", &SettingsValues::lDoLog },
    { "chkLogNew", &SettingsValues::lLogNewConns },
    { "chkLogChanges", &SettingsValues::lLogChanges },
    { "chkLogCloses", &SettingsValues::lLogCloses },
    { "chkLogRules", &SettingsValues::lLogRules },
    { "chkLogRemote", &SettingsValues::lLogServer },
    { "chkLogKills", &SettingsValues::lLogKills },
    { "chkLogLRP", &SettingsValues::llPorts },
    { "chkLogPRC", &SettingsValues::llProcess },
    { "chkLogTS", &SettingsValues::llTimestamp },
};

// A number field, the setting it holds, the default and another value in range.
struct NumberCase {
    const char* field;
    int SettingsValues::*setting;
    // The value typed on the first pass and expected in the field on the second.
    int other;
};

// Several values sit at the edge of what the field takes, and kBad refuses the next one out. For
// example: 999 here and 1000 there for spin1, 30 and 31 for the view bar scroll time, 65535 and
// 65536 for the port.
const NumberCase kNumbers[] = {
    { "spin1", &SettingsValues::autorefreshtime, 999 },
    { "spinVbScrollTime", &SettingsValues::vbScrollTime, 30 },
    { "updateStatsSpin", &SettingsValues::statsUpdateTime, 60000 },
    { "updateLEDspin", &SettingsValues::ledUpdateTime, 50 },
    { "spinMetaRefresh", &SettingsValues::wsMetaTime, 1 },
    { "edWSporttouse", &SettingsValues::wsPort, 65535 },
};

// A text field and the setting it holds.
struct TextCase {
    const char* field;
    QString SettingsValues::*setting;
    // Text typed on the first pass and then stored; each one is a value the dialog accepts, while
    // kBad holds the refused ones.
    const char* other;
};

const TextCase kTexts[] = {
    { "edtEmailServer", &SettingsValues::smtpServer, "smtps://mail.example.org:465" },
    { "edtEmailServerUsername", &SettingsValues::smtpUsername, "monitor@example.org" },
    { "edWSusername", &SettingsValues::wsUsername, "watcher" },
};

// A value the dialog must refuse: the page it shows and the field named in the message.
struct BadCase {
    const char* field;
    const char* text;
    // Page index the dialog must show after the refusal; the test opens the dialog on the Logging
    // page so the switch can be seen.
    int page;
    // Text that the refusal message must contain, naming the field.
    const char* named;
};

// Each row is one refused value: an empty, zero or out-of-range number; an SMTP server with
// another scheme or with port 99999; or a user name that is empty or holds a colon.
const BadCase kBad[] = {
    { "edWSporttouse", "", TfrmOptions::RemoteAccessPage, "Port to use" },
    { "edWSporttouse", "0", TfrmOptions::RemoteAccessPage, "Port to use" },
    { "edWSporttouse", "65536", TfrmOptions::RemoteAccessPage, "Port to use" },
    { "cboFontSize", "", TfrmOptions::ConnectionTablePage, "Font size" },
    { "cboFontSize", "0", TfrmOptions::ConnectionTablePage, "Font size" },
    { "spin1", "0", TfrmOptions::GeneralPage, "refresh connections" },
    { "spin1", "1000", TfrmOptions::GeneralPage, "refresh connections" },
    { "spinVbScrollTime", "31", TfrmOptions::ViewbarPage, "Show each connection" },
    { "updateStatsSpin", "499", TfrmOptions::AdvancedPage, "Update Net Stats" },
    { "updateLEDspin", "1001", TfrmOptions::AdvancedPage, "Update LED lights" },
    { "spinMetaRefresh", "0", TfrmOptions::RemoteAccessPage, "Refresh every" },
    { "edtEmailServer", "ftp://mail.example.org", TfrmOptions::AdvancedPage, "SMTP email server" },
    { "edtEmailServer", "mail.example.org:99999", TfrmOptions::AdvancedPage, "SMTP email server" },
    { "edWSusername", "", TfrmOptions::RemoteAccessPage, "Username" },
    { "edWSusername", "a:b", TfrmOptions::RemoteAccessPage, "Username" },
};

// Fixture built on the main window fixture. Each test gets a free port for the status server, a
// hashed default web password, and a fixed local host name and address.
class OptionsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The status server, should a case start it, listens on loopback only.
        program->setStatusServerOptions(u"127.0.0.1"_s, {}, -1);
        // A port that is free at set-up, so a case that starts the server does not collide with
        // another listener.
        TestSettings().wsPort = freePort();
        // A loaded settings file always holds a web password (the default one at first).
        TestSettings().wsPasswordHash = WebPassword::hash(u"web"_s, 1000);
        program->facts().setLocalHostName(u"monitor"_s);
        program->facts().setLocalAddress(u"127.0.0.1"_s);
    }
    void TearDown() override
    {
        // A dialog left open, for example after a refused OK, is deleted before the base fixture
        // tears down the window.
        if (TfrmOptions* options = program->optionsWindow())
            delete options;
        MainWindowTest::TearDown();
    }

    // The dialog as the Rules menu's "Edit Rules..." opens it (without waiting), on a page.
    TfrmOptions& open(int page = TfrmOptions::GeneralPage)
    {
        // false: returns once the dialog is shown instead of running it modally, so the test can
        // drive it.
        program->ShowOptions(page, false);
        TfrmOptions* options = program->optionsWindow();
        EXPECT_NE(options, nullptr);
        return *options;
    }
    template <class T> static T* field(TfrmOptions& options, const char* name)
    {
        // Controls are found by object name; a missing one is recorded as a failure that names it.
        T* w = options.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString textOf(TfrmOptions& options, const char* name)
    {
        // Combos are looked for first, since the font size field is one; anything else named here
        // must be a QLineEdit.
        if (auto* combo = options.findChild<QComboBox*>(QString::fromLatin1(name)))
            return combo->currentText();
        return field<QLineEdit>(options, name)->text();
    }
    static void setTextOf(TfrmOptions& options, const char* name, const QString& text)
    {
        if (auto* combo = options.findChild<QComboBox*>(QString::fromLatin1(name))) {
            // setEditText changes the editable text, which is what OK reads; an empty font size
            // typed this way is refused.
            combo->setEditText(text);
            return;
        }
        field<QLineEdit>(options, name)->setText(text);
    }

    // The settings as the settings file holds them now.
    static SettingsValues stored()
    {
        Registry::resetForTesting();
        Owned<SettingsValues> fresh;
        Owned<ColumnValues> freshColumns;
        // The registry was just reset, so this load reads the file on disk, and the copy returned
        // is what OK wrote rather than what it applied in memory.
        LoadSettings(true);
        return TestSettings();
    }
    static ColumnValues storedColumns()
    {
        Registry::resetForTesting();
        Owned<ColumnValues> fresh;
        // The same fresh read, for column visibility.
        LoadColumns(fresh.get(), true, SettingsReg());
        return ColumnSettings();
    }
    static QByteArray settingsFile()
    {
        QFile file(Registry::hiveFileName(Registry::Hive::CurrentUser));
        // Empty when the file cannot be opened, including when a folder stands in its place; tests
        // compare these bytes before and after a refused OK.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static int freePort()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; the probe closes when it leaves scope, so the
        // number is only known to be free at that moment.
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    static bool listening(int port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        // True once a loopback TCP connection succeeds within 2000 ms.
        return socket.waitForConnected(2000);
    }
};

} // namespace

TEST_F(OptionsTest, EveryPageOpensFromItsNodeWithItsHeader)
{
    TfrmOptions& options = open();
    // Ten nodes whose page indexes do not follow their order in the tree: Programs is page 2,
    // Rules page 3 and Friendly Names page 10.
    ASSERT_EQ(options.tree->topLevelItemCount(), 10);
    const std::pair<const char*, int> nodes[] = { { "General", 0 }, { "Connection Table", 1 },
        { "Friendly Names", 10 }, { "Rules", 3 }, { "Programs", 2 }, { "Viewbar", 4 }, { "Remote Access", 8 },
        { "Logging", 9 }, { "Advanced", 5 }, { "Extra Options", 6 } };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(nodes[i].first);
        QTreeWidgetItem* node = options.tree->topLevelItem(i);
        EXPECT_EQ(node->text(0), QString::fromLatin1(nodes[i].first));
        // Selecting a node switches the page and rewrites the header, which then ends with "  >  "
        // and the node's name.
        options.tree->setCurrentItem(node);
        EXPECT_EQ(options.currentPage(), nodes[i].second);
        EXPECT_EQ(options.header->text(), u"Quorvel Options  >  "_s + QString::fromLatin1(nodes[i].first));
    }
    EXPECT_EQ(options.windowTitle(), u"Options"_s);
    // Regression: the Viewbar page read "Show transmisson lights".
    EXPECT_EQ(options.page<TViewbarPage>()->chkVbShowLights->text(), u"Show transmission &lights"_s);
    // Auto-hide stays disabled on the Viewbar page as first opened.
    EXPECT_FALSE(options.page<TViewbarPage>()->chkVbAutoHide->isEnabled());
    // Logging is off in the fixture: what to log and what to record with it wait for the box.
    TLoggingPage* logging = options.page<TLoggingPage>();
    ASSERT_FALSE(logging->chkEnableLog->isChecked());
    EXPECT_FALSE(logging->chkLogNew->isEnabled());
    EXPECT_FALSE(logging->chkLogTS->isEnabled());
    // Ticking Enable Log enables both the what-to-log boxes and the what-to-record boxes.
    logging->chkEnableLog->click();
    EXPECT_TRUE(logging->chkLogNew->isEnabled());
    EXPECT_TRUE(logging->chkLogTS->isEnabled());
    // The name cache's commands are the main window's: Clear asks first.
    boxes.answer = MsgBox::kIdNo;
    options.page<TGeneralPage>()->lblClearCache->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].caption, u"Confirm"_s);
}

// Every control shows its setting, and OK stores what it shows: first from the defaults to other
// values, then back to the defaults.
TEST_F(OptionsTest, EverySettingIsLoadedAndStoredBothWays)
{
    // Defaults as the fixture has them: logging and tips are off there, so these two start from
    // false.
    const SettingsValues defaults = [] {
        SettingsValues d;
        d.lDoLog = false; // the fixture's
        d.showTips = false;
        return d;
    }();
    // SetUp put wsPort on a free port; restoring the defaults lets the first pass see default
    // values in every number field.
    TestSettings().wsPort = defaults.wsPort;
    TestSettings().wsMetaTime = defaults.wsMetaTime;
    program->setStatusServerOptions(u"127.0.0.1"_s, {}, 0); // any free port while the server runs
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "from the defaults" : "back to the defaults");
        const bool fromDefaults = pass == 0;
        TfrmOptions& options = open();
        for (const BoxCase& c : kBoxes) {
            SCOPED_TRACE(c.box);
            QCheckBox* box = field<QCheckBox>(options, c.box);
            // Pass one expects the default; pass two expects the flipped value that pass one
            // stored.
            const bool value = fromDefaults ? defaults.*c.setting : !(defaults.*c.setting);
            // For the inverted box a true setting shows unchecked, hence the comparison with
            // inverted.
            EXPECT_EQ(box->isChecked(), value != c.inverted);
            // Every box is toggled, so OK must store the opposite of what was shown.
            box->setChecked(!box->isChecked());
        }
        for (const NumberCase& c : kNumbers) {
            SCOPED_TRACE(c.field);
            EXPECT_EQ(
                textOf(options, c.field), QString::number(fromDefaults ? defaults.*c.setting : c.other));
            // Pass one types the other value, and pass two types the default back.
            setTextOf(options, c.field, QString::number(fromDefaults ? c.other : defaults.*c.setting));
        }
        for (const TextCase& c : kTexts) {
            SCOPED_TRACE(c.field);
            EXPECT_EQ(
                textOf(options, c.field), fromDefaults ? defaults.*c.setting : QString::fromLatin1(c.other));
            setTextOf(options, c.field, fromDefaults ? QString::fromLatin1(c.other) : defaults.*c.setting);
        }
        // The combos: the dock edge and where connection events show.
        EXPECT_EQ(
            options.page<TViewbarPage>()->cboVbDock->currentText(), fromDefaults ? u"Bottom"_s : u"Top"_s);
        // Index 0 is the top edge: pass one sets it, and the file then holds vbStartBottom false.
        options.page<TViewbarPage>()->cboVbDock->setCurrentIndex(fromDefaults ? 0 : 1);
        EXPECT_EQ(options.page<TExtraOptionsPage>()->cboShowConnEvents->currentText(),
            fromDefaults ? u"In the ViewBar"_s : u"Neither"_s);
        // "Neither" is stored as connEvents 3 and "In the ViewBar" as 1.
        options.page<TExtraOptionsPage>()->cboShowConnEvents->setCurrentText(
            fromDefaults ? u"Neither"_s : u"In the ViewBar"_s);
        // The font: name, size, colour and bold.
        // The default family is not installed here: the box shows the one the list is drawn in.
        EXPECT_EQ(options.page<TConnectionTablePage>()->cboFonts->FontName(),
            fromDefaults ? u"DejaVu Sans"_s : u"DejaVu Sans Mono"_s);
        EXPECT_EQ(options.page<TConnectionTablePage>()->cboFontSize->currentText(),
            fromDefaults ? u"8"_s : u"14"_s);
        EXPECT_EQ(options.page<TConnectionTablePage>()->fontColor(), fromDefaults ? clWindowText : clNavy);
        EXPECT_EQ(options.page<TConnectionTablePage>()->tbFontBold->isChecked(), !fromDefaults);
        // Pass two sets the default family name back, so the file holds the default font string
        // again.
        options.page<TConnectionTablePage>()->cboFonts->SetFontName(
            fromDefaults ? u"DejaVu Sans Mono"_s : u"Tahoma"_s);
        options.page<TConnectionTablePage>()->cboFontSize->setEditText(fromDefaults ? u"14"_s : u"8"_s);
        options.page<TConnectionTablePage>()->setFontColor(fromDefaults ? clNavy : clWindowText);
        options.page<TConnectionTablePage>()->tbFontBold->setChecked(fromDefaults);
        // The eleven column checks.
        const ColumnValues defaultColumns = DefaultColumnValues(true);
        ASSERT_EQ(options.page<TConnectionTablePage>()->colsCLB->count(), kColumnCount);
        for (int i = 0; i < kColumnCount; ++i) {
            QListWidgetItem* item = options.page<TConnectionTablePage>()->colsCLB->item(i);
            SCOPED_TRACE(item->text().toStdString());
            EXPECT_EQ(item->text(), QString::fromUtf16(ColumnInfoOf(i).caption));
            const bool shown
                = fromDefaults ? defaultColumns.visible[size_t(i)] : !defaultColumns.visible[size_t(i)];
            EXPECT_EQ(item->checkState() == Qt::Checked, shown);
            // Each column check is flipped.
            item->setCheckState(shown ? Qt::Unchecked : Qt::Checked);
        }
        // wsEnabled starts the server; it is stored like the others.
        EXPECT_EQ(options.page<TRemoteAccessPage>()->chkEnableWS->isChecked(), !fromDefaults);
        options.page<TRemoteAccessPage>()->chkEnableWS->setChecked(fromDefaults);
        // setText does not emit textEdited, so the signal is sent by hand, as typing would send
        // it. Pass one sets a password because enabling the server with authentication on needs
        // one.
        if (fromDefaults)
            options.page<TRemoteAccessPage>()->edWSpassword->setText(u"secret"_s),
                emit options.page<TRemoteAccessPage>()->edWSpassword->textEdited(u"secret"_s);

        options.btnOK->click();
        // An empty list of boxes means OK was accepted; a box would mean a refused value.
        ASSERT_TRUE(boxes.all.isEmpty()) << boxes.all.first().text.toStdString();
        // An accepted OK closes the dialog and clears the program's pointer to it.
        EXPECT_EQ(program->optionsWindow(), nullptr);

        const SettingsValues file = stored();
        const ColumnValues columns = storedColumns();
        for (const BoxCase& c : kBoxes) {
            SCOPED_TRACE(c.box);
            EXPECT_EQ(file.*c.setting, fromDefaults ? !(defaults.*c.setting) : defaults.*c.setting);
            // The live settings equal the file, so OK applied in memory the same values it wrote.
            EXPECT_EQ(TestSettings().*c.setting, file.*c.setting);
        }
        for (const NumberCase& c : kNumbers) {
            SCOPED_TRACE(c.field);
            EXPECT_EQ(file.*c.setting, fromDefaults ? c.other : defaults.*c.setting);
        }
        for (const TextCase& c : kTexts) {
            SCOPED_TRACE(c.field);
            EXPECT_EQ(file.*c.setting, fromDefaults ? QString::fromLatin1(c.other) : defaults.*c.setting);
        }
        EXPECT_EQ(file.vbStartBottom, !fromDefaults);
        EXPECT_EQ(file.connEvents, fromDefaults ? 3 : 1);
        // Font string fields: an empty first field, then the family, the size, "b" for bold, the
        // colour name, and 1.
        EXPECT_EQ(file.lvFontStr, fromDefaults ? u",DejaVu Sans Mono,14,b,clNavy,1,"_s : defaults.lvFontStr);
        EXPECT_EQ(file.wsEnabled, fromDefaults);
        // The server is running only after pass one has turned it on.
        EXPECT_EQ(program->statusServerPort() > 0, fromDefaults);
        for (int i = 0; i < kColumnCount; ++i)
            EXPECT_EQ(columns.visible[size_t(i)], fromDefaults != defaultColumns.visible[size_t(i)]) << i;
    }
}

// Regression: the list font defaults to "Tahoma", which a Linux desktop lacks: the list was drawn in
// DejaVu Sans while the dialog showed "Tahoma 8". The dialog shows, and OK stores, the family the
// list is drawn in; an installed family stays. The box is a list font's: no symbol font in it, and
// each entry drawn in its own face.
TEST_F(OptionsTest, TheFontBoxShowsAndStoresTheFamilyTheListIsDrawnIn)
{
    const struct {
        const char16_t* kept;
        const char16_t* shown;
    } cases[] = {
        { u",Tahoma,8,,clWindowText,1,", u"DejaVu Sans" },
        { u",No Such Family,9,,clWindowText,1,", u"DejaVu Sans" },
        { u",DejaVu Sans Mono,8,,clWindowText,1,", u"DejaVu Sans Mono" },
    };
    for (const auto& c : cases) {
        const QString kept = QString::fromUtf16(c.kept);
        const QString shown = QString::fromUtf16(c.shown);
        SCOPED_TRACE(kept.toStdString());
        TestSettings().lvFontStr = kept;
        program->ApplySettings();
        // QFontInfo reports the family actually used, not the one asked for.
        EXPECT_EQ(QFontInfo(listView(window)->font()).family(), shown); // what the list draws
        TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
        EXPECT_EQ(options.page<TConnectionTablePage>()->cboFonts->FontName(), shown);
        options.btnOK->click();
        ASSERT_TRUE(boxes.all.isEmpty()) << boxes.all.first().text.toStdString();
        QString expected = kept;
        // The family is the second comma-separated field (section 1). Replacing it with the drawn
        // family gives the string OK must store: a missing family is stored as the drawn one, and
        // an installed one stays unchanged.
        expected.replace(kept.section(u',', 1, 1), shown);
        EXPECT_EQ(stored().lvFontStr, expected);
        EXPECT_EQ(QFontInfo(listView(window)->font()).family(), shown);
    }

    TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
    TFontComboBox* box = options.page<TConnectionTablePage>()->cboFonts;
    // The box leaves out symbol fonts and draws each entry in its own face.
    EXPECT_TRUE(box->Options().testFlag(foNoSymbolFonts));
    EXPECT_TRUE(box->UseFonts());
    ASSERT_GT(box->count(), 0);
    for (int i = 0; i < box->count(); ++i) {
        SCOPED_TRACE(box->itemText(i).toStdString());
        // Every item carries the not-symbol mark in its value, and the font database agrees that
        // the family has no symbol writing system.
        EXPECT_NE(box->ItemValue(i) & ExCombos::kNotSymbolMark, 0);
        EXPECT_FALSE(QFontDatabase::writingSystems(box->itemText(i)).contains(QFontDatabase::Symbol));
        EXPECT_EQ(box->ItemFont(i).families().value(0), box->itemText(i));
    }
    options.btnCancel->click();
}

TEST_F(OptionsTest, OkAppliesWhereEachSettingLands)
{
    // Applies the column layout before rows are shown, so the column widths checked below are set.
    window->listPane().applyColumns();
    showRows({ row(1, 443), row(2, 80) }, 0);
    TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
    // Changes on several pages in one dialog: the refresh interval, the LED interval, grid lines,
    // hot tracking, autostart, the font and two columns.
    options.page<TGeneralPage>()->spin1->setText(u"3"_s);
    options.page<TAdvancedPage>()->updateLEDspin->setText(u"150"_s);
    options.page<TConnectionTablePage>()->chkGridLines->setChecked(false);
    options.page<TConnectionTablePage>()->chkHotTrack->setChecked(true);
    options.page<TGeneralPage>()->chkRunOnWinStart->setChecked(true);
    options.page<TConnectionTablePage>()->cboFonts->SetFontName(u"Courier New"_s);
    options.page<TConnectionTablePage>()->cboFontSize->setEditText(u"16"_s);
    // "Remote Addr" hidden, "Local Addr" shown.
    options.page<TConnectionTablePage>()->colsCLB->item(1)->setCheckState(Qt::Unchecked);
    options.page<TConnectionTablePage>()->colsCLB->item(8)->setCheckState(Qt::Checked);
    const int remote = listView(window)->ColumnIndexOfCaption(u"Remote Addr"_s);
    const int local = listView(window)->ColumnIndexOfCaption(u"Local Addr"_s);
    // Before OK, the remote address column is visible (nonzero width) and the local one hidden
    // (zero width); after OK it is the other way round.
    ASSERT_GT(listView(window)->ColumnWidth(remote), 0);
    ASSERT_EQ(listView(window)->ColumnWidth(local), 0);
    ASSERT_FALSE(Autostart::exists());
    // What the dialog does not edit, changed by the window while it is open, stays.
    TestSettings().infoPanHeight = 300;
    // The window changed infoPanHeight after the dialog opened; OK must keep 300, since no page
    // edits it.
    options.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty()) << boxes.all.first().text.toStdString();
    EXPECT_EQ(Settings().infoPanHeight, 300);

    // An interval of 3 restarts the countdown at 3 seconds, and the LED timer runs at 150 ms.
    EXPECT_EQ(window->secondsToRefresh(), 3);
    EXPECT_EQ(lightsTimer(window)->interval(), 150);
    EXPECT_FALSE(listView(window)->GridLines());
    EXPECT_TRUE(listView(window)->HotTrack());
    EXPECT_EQ(listView(window)->font().pointSize(), 16);
    EXPECT_EQ(listView(window)->ColumnWidth(remote), 0);
    EXPECT_GT(listView(window)->ColumnWidth(local), 0);
    ASSERT_TRUE(Autostart::exists());
    QFile entry(Autostart::entryFileName());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The autostart entry written by OK carries an Exec line.
    EXPECT_TRUE(entry.readAll().contains("Exec="));

    // Unticked again, the entry goes.
    TfrmOptions& again = open();
    // Unticking autostart in a later dialog removes the entry.
    again.page<TGeneralPage>()->chkRunOnWinStart->setChecked(false);
    again.btnOK->click();
    EXPECT_FALSE(Autostart::exists());
}

// The countdown to the next refresh goes on through a change of any other setting (a menu toggle,
// an OK that changed something else or nothing) and starts again when its own interval changes.
TEST_F(OptionsTest, TheCountdownStartsAgainOnlyWhenItsIntervalChanged)
{
    // Applying settings starts the countdown at the stored interval; two ticks bring it to
    // interval - 2.
    program->ApplySettings();
    const int interval = Settings().autorefreshtime;
    ASSERT_EQ(window->secondsToRefresh(), interval);
    window->refresherTimer();
    window->refresherTimer();
    ASSERT_EQ(window->secondsToRefresh(), interval - 2);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Three changes that leave the refresh interval alone; after each one the countdown must still
    // stand at interval - 2.
    const Case others[] = {
        { "a View menu toggle", [&] { act("actShowUDP")->trigger(); } },
        { "an OK that changed the grid lines",
            [&] {
                TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
                options.page<TConnectionTablePage>()->chkGridLines->setChecked(
                    !options.page<TConnectionTablePage>()->chkGridLines->isChecked());
                options.btnOK->click();
            } },
        { "an OK that changed nothing", [&] { open().btnOK->click(); } },
    };
    for (const Case& c : others) {
        c.change();
        ASSERT_TRUE(boxes.all.isEmpty()) << c.what;
        EXPECT_EQ(window->secondsToRefresh(), interval - 2) << c.what;
    }

    TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
    // Only a new interval restarts the countdown, here at interval + 10.
    options.page<TGeneralPage>()->spin1->setText(QString::number(interval + 10));
    options.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(window->secondsToRefresh(), interval + 10);
}

// Regression: OK in a dialog that stayed open wrote back every setting as it was when the dialog
// opened: the server switched off from the File menu came back on, and an unticked "Show Open UDP
// Ports" returned. OK applies what the user changed in the dialog and keeps every other value as the
// window has it now: what the user sees is checked, then the settings file.
TEST_F(OptionsTest, OkKeepsWhatTheMenusChangedWhileTheDialogWasOpen)
{
    window->listPane().applyColumns();
    // The server is on and UDP rows are shown before the dialog opens; the server must have a
    // port.
    program->settings().setWsEnabled(true);
    program->settings().setShowUDPs(true);
    const int port = program->statusServerPort();
    ASSERT_GT(port, 0) << window->statusArea().panelText(0).toStdString();
    NetTables::UdpRow udp;
    udp.localAddr = qToBigEndian<quint32>(0x7F000001);
    udp.localPort = qToBigEndian<quint16>(5353);
    // One UDP row is added to the source, so with showUDPs on the list holds two items: the row
    // from showRows and this one.
    source.udp.rows = { udp };
    showRows({ row(1, 443) }, 0);
    ASSERT_EQ(listView(window)->ItemCount(), 2);
    const int process = listView(window)->ColumnIndexOfCaption(u"Process"_s);
    ASSERT_GT(listView(window)->ColumnWidth(process), 0);

    TfrmOptions& options = open(TfrmOptions::ConnectionTablePage);
    // Meanwhile, from the menus: the server off, the UDP ports hidden, the Process column hidden.
    act("actServer")->trigger();
    act("actShowUDP")->trigger();
    QMenu* columns = menu(window, "mnuColumns");
    // aboutToShow fills the Columns menu; its action at index 10 toggles column 10, the Process
    // column, as visible[10] below confirms.
    emit columns->aboutToShow();
    columns->actions().at(10)->trigger();
    ASSERT_EQ(program->statusServerPort(), 0);
    ASSERT_EQ(listView(window)->ItemCount(), 1);
    ASSERT_EQ(listView(window)->ColumnWidth(process), 0);

    // In the dialog the user changes one value only.
    options.page<TConnectionTablePage>()->chkGridLines->setChecked(false);
    // Only grid lines changed in the dialog, so OK must leave the server, UDP and column settings
    // as the menus set them.
    options.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty()) << boxes.all.first().text.toStdString();
    // A refresh rebuilds the rows, so the UDP setting shows in the item count.
    window->tb1Click();

    EXPECT_FALSE(listView(window)->GridLines()); // the change made in the dialog
    // aboutToShow brings the menu's action texts and checks up to date with the live settings.
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_EQ(act("actServer")->text(), u"Quorvel Server [OFF]"_s);
    EXPECT_EQ(program->statusServerPort(), 0);
    // The old port no longer accepts connections.
    EXPECT_FALSE(listening(port));
    emit menu(window, "mnuView")->aboutToShow();
    EXPECT_FALSE(act("actShowUDP")->isChecked());
    EXPECT_EQ(listView(window)->ItemCount(), 1);
    EXPECT_EQ(listView(window)->ColumnWidth(process), 0);

    // The file agrees with the window: server off, UDP off, grid lines off and the Process column
    // hidden.
    const SettingsValues file = stored();
    EXPECT_FALSE(file.wsEnabled);
    EXPECT_FALSE(file.showUDPs);
    EXPECT_FALSE(file.gridlines);
    EXPECT_FALSE(storedColumns().visible[10]);
}

TEST_F(OptionsTest, ServerStartsAndMovesToANewPort)
{
    const int first = freePort();
    TfrmOptions& options = open(TfrmOptions::RemoteAccessPage);
    options.page<TRemoteAccessPage>()->chkEnableWS->setChecked(true);
    options.page<TRemoteAccessPage>()->edWSporttouse->setText(QString::number(first));
    // The local-address URL follows the port as it is typed, before OK.
    EXPECT_TRUE(options.page<TRemoteAccessPage>()->lblUrlAddress->text().endsWith(
        u":"_s + QString::number(first) + u"/"_s));
    options.page<TRemoteAccessPage>()->edWSpassword->setText(u"pw"_s);
    emit options.page<TRemoteAccessPage>()->edWSpassword->textEdited(u"pw"_s);
    options.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty());
    ASSERT_EQ(program->statusServerPort(), first) << window->statusArea().panelText(0).toStdString();
    // After OK the server listens on the chosen port.
    EXPECT_TRUE(listening(first));

    // The addresses follow the port: a click opens one, Copy puts it on the clipboard.
    TfrmOptions& shown = open(TfrmOptions::RemoteAccessPage);
    const QString address = u"http://127.0.0.1:"_s + QString::number(first) + u"/"_s;
    EXPECT_EQ(shown.page<TRemoteAccessPage>()->lblUrlAddress->text(), address);
    EXPECT_EQ(shown.page<TRemoteAccessPage>()->lblUrlHost->text(),
        u"http://monitor:"_s + QString::number(first) + u"/"_s);
    shown.page<TRemoteAccessPage>()->lblUrlAddress->click();
    // Clicking the address label opens it through the launcher.
    EXPECT_EQ(launcher.urls, QStringList { address });
    shown.page<TRemoteAccessPage>()->btnCopyUrlHost->click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown.page<TRemoteAccessPage>()->lblUrlHost->text());
    // Typing another port updates the label at once; Cancel then drops the change.
    shown.page<TRemoteAccessPage>()->edWSporttouse->setText(u"8080"_s);
    EXPECT_EQ(shown.page<TRemoteAccessPage>()->lblUrlAddress->text(), u"http://127.0.0.1:8080/"_s);
    shown.btnCancel->click();

    int second = freePort();
    // freePort may hand back the same number, so it is asked again until the number differs.
    while (second == first)
        second = freePort();
    TfrmOptions& again = open(TfrmOptions::RemoteAccessPage);
    again.page<TRemoteAccessPage>()->edWSporttouse->setText(QString::number(second));
    again.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(program->statusServerPort(), second);
    EXPECT_TRUE(listening(second));
    // The old listener closes on the server's own thread.
    QDeadlineTimer deadline(10000);
    while (listening(first) && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_FALSE(listening(first));
}

// A value that cannot be stored keeps the dialog open on its page with the field named; nothing
// is applied or written.
TEST_F(OptionsTest, BadValuesAreRefusedWithNothingApplied)
{
    for (const BadCase& c : kBad) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.text + "'");
        boxes.clear();
        // Snapshot of the live settings and of the file bytes, taken before the dialog opens.
        const SettingsValues before = TestSettings();
        const QByteArray fileBefore = settingsFile();
        // Opened on the Logging page, which none of the refusal cases use, so the switch to c.page
        // can be observed.
        TfrmOptions& options = open(TfrmOptions::LoggingPage);
        // Other changes that would apply at once, were anything applied.
        options.page<TConnectionTablePage>()->chkGridLines->setChecked(!before.gridlines);
        options.page<TGeneralPage>()->spin1->setText(u"7"_s);
        options.page<TGeneralPage>()->chkRunOnWinStart->setChecked(true);
        options.page<TRemoteAccessPage>()->chkEnableWS->setChecked(true);
        setTextOf(options, c.field, QString::fromLatin1(c.text));
        options.btnOK->click();
        // One box per refused OK, naming the field.
        ASSERT_EQ(boxes.all.size(), 1);
        EXPECT_TRUE(boxes.all[0].text.contains(QString::fromLatin1(c.named)))
            << boxes.all[0].text.toStdString();
        EXPECT_EQ(program->optionsWindow(), &options);
        EXPECT_TRUE(options.isVisible());
        EXPECT_EQ(options.currentPage(), c.page);
        // The whole settings struct compares equal, so not one value was applied, and the file is
        // unchanged byte for byte.
        EXPECT_TRUE(TestSettings() == before);
        EXPECT_EQ(settingsFile(), fileBefore);
        EXPECT_EQ(listView(window)->GridLines(), before.gridlines);
        EXPECT_FALSE(Autostart::exists());
        // close ends the dialog before the next case opens a new one.
        options.close();
    }
}

TEST_F(OptionsTest, AnEnabledServerWithAuthenticationNeedsAPassword)
{
    TfrmOptions& options = open(TfrmOptions::RemoteAccessPage);
    // Authentication is required by default.
    EXPECT_TRUE(options.page<TRemoteAccessPage>()->chkWSneedauth->isChecked());
    options.page<TRemoteAccessPage>()->chkEnableWS->setChecked(true);
    // The password erased: refused while authentication is required.
    options.page<TRemoteAccessPage>()->edWSpassword->setText(u"x"_s);
    options.page<TRemoteAccessPage>()->edWSpassword->clear();
    emit options.page<TRemoteAccessPage>()->edWSpassword->textEdited(QString());
    // Refused: the server stays off and has no port.
    options.btnOK->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(boxes.all[0].text.contains(u"Password"_s));
    EXPECT_FALSE(Settings().wsEnabled);
    EXPECT_EQ(program->statusServerPort(), 0);
    // Without authentication no password is needed.
    options.page<TRemoteAccessPage>()->chkWSneedauth->setChecked(false);
    // With authentication off, the same empty password is accepted: no new box appears and the
    // server starts on a port.
    options.btnOK->click();
    EXPECT_EQ(boxes.all.size(), 1);
    EXPECT_FALSE(Settings().wsNeedAuth);
    EXPECT_GT(program->statusServerPort(), 0);
}

TEST_F(OptionsTest, CancelAndEscapeChangeNothing)
{
    // how 0 presses Cancel; how 1 sends Escape to the dialog.
    for (int how = 0; how < 2; ++how) {
        const SettingsValues before = TestSettings();
        const QByteArray fileBefore = settingsFile();
        TfrmOptions& options = open();
        options.page<TConnectionTablePage>()->chkGridLines->setChecked(!before.gridlines);
        options.page<TGeneralPage>()->spin1->setText(u"5"_s);
        options.page<TGeneralPage>()->chkRunOnWinStart->setChecked(true);
        // Also hides the remote address column, to show that column changes are dropped too.
        options.page<TConnectionTablePage>()->colsCLB->item(1)->setCheckState(Qt::Unchecked);
        if (how == 0) {
            options.btnCancel->click();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&options, &escape);
        }
        // Lets the dialog finish closing before the checks.
        QApplication::processEvents();
        EXPECT_EQ(program->optionsWindow(), nullptr);
        EXPECT_TRUE(TestSettings() == before);
        EXPECT_EQ(settingsFile(), fileBefore);
        EXPECT_TRUE(ColumnSettings().visible[1]);
        EXPECT_FALSE(Autostart::exists());
    }
}

TEST_F(OptionsTest, PasswordsAreNeverShownAndKeptUntilReplaced)
{
    TestSettings().smtpPassword = u"mail-secret"_s;
    TestSettings().wsPasswordHash = WebPassword::hash(u"web-secret"_s, 1000);
    // The hash set just above, kept to compare after OK.
    const QString hashBefore = Settings().wsPasswordHash;
    TfrmOptions& options = open(TfrmOptions::AdvancedPage);
    // Both password fields start empty and masked, and their placeholder says that a password is
    // set.
    for (QLineEdit* edit : { options.page<TAdvancedPage>()->edtEmailServerPassword,
             options.page<TRemoteAccessPage>()->edWSpassword }) {
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->placeholderText(), PageControls::kPasswordSet);
    }
    // Untouched: kept.
    options.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(Settings().smtpPassword, u"mail-secret"_s);
    EXPECT_EQ(Settings().wsPasswordHash, hashBefore);
    EXPECT_EQ(stored().smtpPassword, u"mail-secret"_s);
    // Neither password appears in the file as plain text, although the mail password reads back
    // through the settings load.
    EXPECT_FALSE(settingsFile().contains("web-secret"));
    EXPECT_FALSE(settingsFile().contains("mail-secret"));

    // Typed: replaced, the web one as a hash of the new password.
    TfrmOptions& again = open(TfrmOptions::RemoteAccessPage);
    again.page<TAdvancedPage>()->edtEmailServerPassword->setText(u"new-mail"_s);
    // textEdited marks each field as typed; only typed passwords replace the stored ones.
    emit again.page<TAdvancedPage>()->edtEmailServerPassword->textEdited(u"new-mail"_s);
    again.page<TRemoteAccessPage>()->edWSpassword->setText(u"new-web"_s);
    emit again.page<TRemoteAccessPage>()->edWSpassword->textEdited(u"new-web"_s);
    again.btnOK->click();
    ASSERT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(stored().smtpPassword, u"new-mail"_s);
    // The web password is stored as a hash that verifies against the new text.
    EXPECT_TRUE(WebPassword::verify(u"new-web"_s, stored().wsPasswordHash));
    EXPECT_FALSE(settingsFile().contains("new-web"));
    EXPECT_TRUE(options.page<TRemoteAccessPage>()->lblWSwarning->text().contains(u"plain HTTP"_s));
}

TEST_F(OptionsTest, ProgramsListIsWrittenAtOnce)
{
    // A programs file with three entries, one of them with an empty command, written where the
    // dialog reads it.
    const QString ini = home.home() + u"programs.ini"_s;
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Programs]\r\nTop=/usr/bin/top\r\nEmpty=\r\nWeb=https://example.org/\r\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    TfrmOptions& options = open(TfrmOptions::ProgramsPage);
    ASSERT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItemCount(), 3);
    EXPECT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItem(1)->text(0), u"Empty"_s);
    // An entry with an empty command is listed as "nothing".
    EXPECT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItem(1)->text(1), u"nothing"_s);
    // Delete needs a selected entry; Clear needs only a non-empty list.
    EXPECT_FALSE(options.page<TProgramsPage>()->btnProgDelete->isEnabled());
    EXPECT_TRUE(options.page<TProgramsPage>()->btnProgClear->isEnabled());

    options.page<TProgramsPage>()->programsLV->setCurrentItem(
        options.page<TProgramsPage>()->programsLV->topLevelItem(0));
    EXPECT_TRUE(options.page<TProgramsPage>()->btnProgDelete->isEnabled());
    // Deleting writes the file at once: it reads back with two entries, Empty first.
    options.page<TProgramsPage>()->btnProgDelete->click();
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(ini, entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].caption, u"Empty"_s);
    ASSERT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItemCount(), 2);

    // Clear all, refused, then agreed (the Extra Options page's button does the same).
    boxes.answer = MsgBox::kIdCancel;
    options.page<TExtraOptionsPage>()->btnProgClear2->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].text, u"Clear all external programs?"_s);
    EXPECT_EQ(boxes.all[0].caption, u"Confirm"_s);
    EXPECT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItemCount(), 2);
    boxes.answer = MsgBox::kIdOk;
    options.page<TExtraOptionsPage>()->btnProgClear2->click();
    EXPECT_EQ(options.page<TProgramsPage>()->programsLV->topLevelItemCount(), 0);
    EXPECT_FALSE(options.page<TProgramsPage>()->btnProgClear->isEnabled());
    // The file changed whatever the dialog's end.
    options.btnCancel->click();
    ASSERT_EQ(LoadProgramEntries(ini, entries), ProgramsLoad::Loaded);
    EXPECT_TRUE(entries.isEmpty());
}

TEST_F(OptionsTest, RulesListTicksDeletesAndSummarises)
{
    // With no rules file the load gives an empty list, which may be saved.
    LoadRules(program->rulesData()); // no file yet: an empty list, which may be saved
    auto plain = std::make_unique<TRule>();
    plain->ipTrig = u"anyone"_s;
    plain->enabled = true;
    RuleList().Add(std::move(plain));
    // This rule sets a local port, a count, a time, a process and three actions, and is never
    // enabled, so it shows unticked.
    auto busy = std::make_unique<TRule>();
    busy->ipTrig = u"10.0.0."_s;
    busy->lportTrig = 8080;
    busy->connectionsTrig = 3;
    busy->timeTrig = 60;
    busy->prcTrig = u"curl"_s;
    busy->runURL = u"http://example.org/"_s;
    busy->sendEmailTo = u"me@example.org"_s;
    busy->lookup = true;
    RuleList().Add(std::move(busy));
    ASSERT_TRUE(SaveRules(program->rulesData()));

    TfrmOptions& options = open(TfrmOptions::RulesPage);
    ASSERT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItemCount(), 2);
    // Column 0 holds the rule's index and column 1 its address.
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(1)->text(0), u"1"_s);
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(1)->text(1), u"10.0.0."_s);
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(1)->checkState(0), Qt::Unchecked);

    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(0));
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleAddr->text(), u"Addr: anyone"_s);
    // A rule with no ports shows both as [any], and a rule with no actions gets the "No actions"
    // line.
    EXPECT_EQ(options.page<TRulesPage>()->lblRulePorts->text(), u"Lport [any] --- Rport [any]"_s);
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleActions->text(), u"No actions for this rule."_s);
    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(1));
    EXPECT_EQ(options.page<TRulesPage>()->lblRulePorts->text(), u"Lport [8080] --- Rport [any]"_s);
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleConns->text(), u"Req. 3 connections"_s);
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleTime->text(), u"Present for 60 seconds"_s);
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleProcess->text(), u"Process: curl"_s);
    // Actions are listed in the order URL, mail, lookup, joined by commas and ended with a full
    // stop.
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleActions->text(), u"Load URL, Send Email, Lookup."_s);

    // A tick sets the rule's flag at once, and the file follows.
    options.page<TRulesPage>()->rulesLV->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(RuleList()[1]->enabled);
    TRuleList reread;
    ASSERT_EQ(LoadRules(reread, RulesFileName()), RulesLoadResult::Loaded);
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_TRUE(reread[1]->enabled);

    // Delete the first; Clear all asks first.
    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(0));
    // Deleting the selected first rule leaves the other one and writes the file.
    options.page<TRulesPage>()->btnRuleDelete->click();
    ASSERT_EQ(RuleList().Count(), 1);
    EXPECT_EQ(RuleList()[0]->ipTrig, u"10.0.0."_s);
    ASSERT_EQ(LoadRules(reread, RulesFileName()), RulesLoadResult::Loaded);
    EXPECT_EQ(reread.Count(), 1);
    // Clear asks first: Cancel keeps the rule; OK removes all rules and writes an empty file.
    boxes.answer = MsgBox::kIdCancel;
    options.page<TRulesPage>()->btnRuleClear->click();
    EXPECT_EQ(RuleList().Count(), 1);
    boxes.answer = MsgBox::kIdOk;
    options.page<TRulesPage>()->btnRuleClear->click();
    ASSERT_EQ(boxes.all.size(), 2);
    EXPECT_EQ(boxes.all[1].text, u"Delete all rules?"_s);
    EXPECT_EQ(RuleList().Count(), 0);
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItemCount(), 0);
    ASSERT_EQ(LoadRules(reread, RulesFileName()), RulesLoadResult::Loaded);
    EXPECT_EQ(reread.Count(), 0);
}

TEST_F(OptionsTest, FriendlyNamesListShowsAndErases)
{
    // The friendly names' file is the program-wide one, named when first used: its folder may be
    // another test's, gone since.
    const QString path = FriendlyNamesIni().fileName();
    const QString folder = QFileInfo(path).absolutePath();
    // The outermost folder mkpath makes (that test's temporary folder too) goes again at the end.
    QString made;
    // Walks up from the folder to the outermost ancestor that does not exist yet; mkpath will
    // create that one, and the guard removes it again.
    for (QString f = folder; !QDir(f).exists(); f = QFileInfo(f).absolutePath())
        made = f;
    ASSERT_TRUE(QDir().mkpath(folder));
    // Runs at scope exit, also after a failed ASSERT, and removes the file and any folders this
    // test made.
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(path);
        if (!made.isEmpty())
            QDir(made).removeRecursively();
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two sections: Mail with a host, an IP marker and partial=1; Backup with an IP only.
    file.write("[Mail]\r\nHostname=mail.example.org\r\nIP=quorvelEmptyString\r\npartial=1\r\n"
               "[Backup]\r\nIP=10.0.0.9\r\n");
    file.close();

    TfrmOptions& options = open(TfrmOptions::FriendlyNamesPage);
    ASSERT_EQ(options.page<TFriendlyNamesPage>()->fnLv->topLevelItemCount(), 2);
    // Column 0 holds the entry's index and column 1 its name.
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->fnLv->topLevelItem(0)->text(0), u"0"_s);
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->fnLv->topLevelItem(0)->text(1), u"Mail"_s);
    // With nothing selected, Edit is off, the match text is empty and the IP caption is disabled.
    EXPECT_FALSE(options.page<TFriendlyNamesPage>()->btnFnEdit->isEnabled());
    EXPECT_TRUE(options.page<TFriendlyNamesPage>()->lblFnMatch->text().isEmpty());
    EXPECT_FALSE(options.page<TFriendlyNamesPage>()->lblFnIPCaption->isEnabled());

    options.page<TFriendlyNamesPage>()->fnLv->setCurrentItem(
        options.page<TFriendlyNamesPage>()->fnLv->topLevelItem(0));
    // Selecting an entry fills its host and IP labels and the match line; partial=1 reads as a
    // partial match.
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->lblFnHost->text(), u"mail.example.org"_s);
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->lblFnIP->text(), QString())
        << "the stored marker of an empty address is not shown";
    EXPECT_TRUE(options.page<TFriendlyNamesPage>()->lblFnIPCaption->isEnabled());
    EXPECT_TRUE(options.page<TFriendlyNamesPage>()->btnFnEdit->isEnabled());
    EXPECT_EQ(
        options.page<TFriendlyNamesPage>()->lblFnMatch->text(), u"Recognize as Mail on partial match"_s);
    options.page<TFriendlyNamesPage>()->fnLv->setCurrentItem(
        options.page<TFriendlyNamesPage>()->fnLv->topLevelItem(1));
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->lblFnIP->text(), u"10.0.0.9"_s);
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->lblFnHost->text(), u"???"_s);
    EXPECT_EQ(
        options.page<TFriendlyNamesPage>()->lblFnMatch->text(), u"Recognize as Backup on exact match only"_s);

    // Delete removes the selected Backup entry from both the names and the list; Mail stays.
    options.page<TFriendlyNamesPage>()->btnFnDelete->click();
    ASSERT_EQ(options.page<TFriendlyNamesPage>()->fnLv->topLevelItemCount(), 1);
    EXPECT_TRUE(RecognizedNames().entryFor(u"Backup"_s).ip.isEmpty());
    EXPECT_EQ(RecognizedNames().entryFor(u"Mail"_s).host, u"mail.example.org"_s);
    boxes.answer = MsgBox::kIdOk;
    // Clear all asks first, then empties the list and the stored entries.
    options.page<TFriendlyNamesPage>()->btnFnClear->click();
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_EQ(boxes.all[0].text, u"Delete all friendly names?"_s);
    EXPECT_EQ(options.page<TFriendlyNamesPage>()->fnLv->topLevelItemCount(), 0);
    EXPECT_TRUE(RecognizedNames().reloadEntries().empty());
}

TEST_F(OptionsTest, OkWithCacheDnsReloadsTheEditedCacheFile)
{
    TestSettings().cachedns = true;
    TfrmOptions& options = open();
    // An edit of cache.dat made while the dialog is open (Edit DNS Cache) counts on OK.
    QFile cache(dnsCacheFile());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("10.9.8.7=edited.example.org\r\n");
    cache.close();
    options.btnOK->click();
    // With cachedns on, OK reloads the file, so the edited address resolves to the edited name.
    EXPECT_EQ(DNSCache().CacheValueOf(u"10.9.8.7"_s), u"edited.example.org"_s);
}

// The toolbar's Options button shows the dialog modally; Cancel ends it.
TEST_F(OptionsTest, OptionsButtonShowsTheDialogModally)
{
    // Both the toolbar button and the Tools menu command are enabled.
    EXPECT_TRUE(toolbarButton(window, "tb4")->isEnabled());
    emit menu(window, "mnuTools")->aboutToShow();
    EXPECT_TRUE(act("actOptions")->isEnabled());
    bool shown = false;
    // Queued before the click, it runs once the modal loop that the click starts processes events,
    // and it polls up to 500 times for the dialog.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 500 && !shown; ++i) {
            if (auto* options = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget())) {
                // The modal dialog opens on the General page.
                shown = options->currentPage() == TfrmOptions::GeneralPage;
                options->btnCancel->click();
                return;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
    // Returns only after Cancel ends the modal run; the program's pointer to the dialog is then
    // cleared.
    toolbarButton(window, "tb4")->Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(program->optionsWindow(), nullptr);
}

namespace {

// Runs answer on the first modal dialog of type T that shows while run() runs (the editors are
// modal); false when none showed.
template <class T> bool withModal(const std::function<void()>& run, const std::function<void(T&)>& answer)
{
    // The caller reads shown after run() returns; the queued lambda sets it from inside the modal
    // loop that run() starts.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        // Polls up to 500 times, with 10 ms of events each time, for a modal dialog of type T; the
        // answer also closes it, so run() can return.
        for (int i = 0; i < 500 && !shown; ++i) {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                shown = true;
                answer(*dialog);
                return;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
    run();
    return shown;
}

} // namespace

TEST_F(OptionsTest, RuleEditorAddsAnEnabledRuleAndEditsTheSelectedOne)
{
    LoadRules(program->rulesData());
    TfrmOptions& options = open(TfrmOptions::RulesPage);
    ASSERT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItemCount(), 0);
    QString header;
    // The add editor is filled with an address that must contain the text, remote port 443 and
    // kill connection.
    ASSERT_TRUE(withModal<TfrmEditRule>([&] { options.page<TRulesPage>()->btnRuleAdd->click(); },
        [&](TfrmEditRule& editor) {
            header = editor.header->text();
            editor.rbAddrMustContain->setChecked(true);
            editor.edtAddress->setText(u"example.org"_s);
            editor.chkRport->setChecked(true);
            editor.edtRport->setText(u"443"_s);
            editor.chkKillConn->setChecked(true);
            editor.btnOK->click();
        }));
    // The new rule gets the next index, 0 in an empty list, and is enabled and ticked.
    EXPECT_EQ(header, u"Add Rule #0"_s);
    ASSERT_EQ(RuleList().Count(), 1);
    EXPECT_TRUE(RuleList()[0]->enabled);
    EXPECT_EQ(RuleList()[0]->ipTrig, u"example.org"_s);
    EXPECT_EQ(RuleList()[0]->rportTrig, 443);
    ASSERT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItemCount(), 1);
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(0)->checkState(0), Qt::Checked);

    // Edit: the editor shows the rule; "anyone" is any remote address.
    RuleList()[0]->ipTrig = u"anyone"_s;
    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(0));
    bool anyAddress = false;
    bool remotePort = false;
    ASSERT_TRUE(withModal<TfrmEditRule>([&] { options.page<TRulesPage>()->btnRuleEdit->click(); },
        [&](TfrmEditRule& editor) {
            header = editor.header->text();
            anyAddress = editor.rbAnyAddress->isChecked();
            remotePort = editor.chkRport->isChecked() && editor.edtRport->text() == u"443"_s;
            editor.chkKillConn->setChecked(false);
            // Start Trace in the editor sets the rule's lookup flag, which the summary lists as
            // "Lookup.".
            editor.chkStartTrace->setChecked(true);
            editor.btnOK->click();
        }));
    EXPECT_EQ(header, u"Edit Rule #0"_s);
    EXPECT_TRUE(anyAddress);
    EXPECT_TRUE(remotePort);
    EXPECT_FALSE(RuleList()[0]->killConn);
    EXPECT_TRUE(RuleList()[0]->lookup);
    EXPECT_EQ(options.page<TRulesPage>()->lblRuleActions->text(), u"Lookup."_s);
    TRuleList reread;
    // The edit is saved to the rules file at once.
    ASSERT_EQ(LoadRules(reread, RulesFileName()), RulesLoadResult::Loaded);
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_TRUE(reread[0]->lookup);
}

TEST_F(OptionsTest, ProgramAddedThenCancelledDialogKeepsIt)
{
    TfrmOptions& options = open(TfrmOptions::ExtraOptionsPage);
    QString header;
    // Add Program on the Extra Options page writes the entry; the Cancel that follows does not
    // undo it.
    ASSERT_TRUE(withModal<TfrmAddProg>([&] { options.page<TExtraOptionsPage>()->btnProgAdd2->click(); },
        [&](TfrmAddProg& editor) {
            header = editor.header->text();
            editor.edtName->setText(u"Top"_s);
            editor.edtEXE->setText(u"/usr/bin/top"_s);
            editor.btnOK->click();
        }));
    EXPECT_EQ(header, u"Add Program"_s);
    options.btnCancel->click();
    QList<ProgramEntry> entries;
    ASSERT_EQ(LoadProgramEntries(ProgramsIniFileName(program->facts()), entries), ProgramsLoad::Loaded);
    EXPECT_EQ(entries, (QList<ProgramEntry> { { u"Top"_s, u"/usr/bin/top"_s } }));
}

// Settings that cannot be written are not applied either: the dialog stays open and says so.
TEST_F(OptionsTest, ASettingsFileThatCannotBeWrittenAppliesNothing)
{
    const SettingsValues before = TestSettings();
    TfrmOptions& options = open();
    options.page<TConnectionTablePage>()->chkGridLines->setChecked(!before.gridlines);
    options.page<TGeneralPage>()->spin1->setText(u"4"_s);
    options.page<TGeneralPage>()->chkRunOnWinStart->setChecked(true);
    // A folder where the settings file goes: no write can replace it.
    const QString hive = Registry::hiveFileName(Registry::Hive::CurrentUser);
    // Replacing the settings file with a folder makes every write of it fail.
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));
    options.btnOK->click();
    // One box says the settings could not be saved; the dialog stays open, and settings, grid
    // lines, countdown and autostart are all unchanged.
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(boxes.all[0].text.contains(u"could not be saved"_s)) << boxes.all[0].text.toStdString();
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(TestSettings() == before);
    EXPECT_EQ(listView(window)->GridLines(), before.gridlines);
    EXPECT_NE(window->secondsToRefresh(), 4);
    EXPECT_FALSE(Autostart::exists());
    // Removes the folder so that later writes of the settings file can succeed.
    QDir(hive).removeRecursively();
}

// A rule's dialog may run inside a refresh, which walks the rules and the rows: the lists wait.
TEST_F(OptionsTest, RulesAndNamesWaitWhileARefreshRuns)
{
    LoadRules(program->rulesData());
    auto rule = std::make_unique<TRule>();
    rule->ipTrig = u"anyone"_s;
    RuleList().Add(std::move(rule));
    TfrmOptions& options = open(TfrmOptions::RulesPage);
    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(0));
    // While Refreshing is set, the delete and the tick are each refused with a box, two in all,
    // the first saying a refresh is running.
    Refreshing() = true;
    options.page<TRulesPage>()->btnRuleDelete->click();
    options.page<TRulesPage>()->rulesLV->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Refreshing() = false;
    ASSERT_EQ(boxes.all.size(), 2);
    EXPECT_TRUE(boxes.all[0].text.contains(u"refreshing"_s));
    ASSERT_EQ(RuleList().Count(), 1);
    EXPECT_FALSE(RuleList()[0]->enabled);
    // The refused tick is put back, so both the item and the rule stay unticked.
    EXPECT_EQ(options.page<TRulesPage>()->rulesLV->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // After the refresh, the same commands work.
    options.page<TRulesPage>()->rulesLV->setCurrentItem(options.page<TRulesPage>()->rulesLV->topLevelItem(0));
    // With Refreshing cleared, the same delete works.
    options.page<TRulesPage>()->btnRuleDelete->click();
    EXPECT_EQ(RuleList().Count(), 0);
}

// Each setting the dialog shows is tied to one control of one page, and each control that edits a
// value is tied to its setting: a control left out would show its default and never be stored, a
// setting tied twice would be read back from whichever page came last. Every tied value reads back
// as it was filled in.
TEST_F(OptionsTest, EverySettingIsTiedToOneControlAndReadsBackAsFilled)
{
    TfrmOptions& options = open();
    // The window's own layout and the values no page shows.
    const SettingSet notShown { Setting::infoPanHeight, Setting::InfoPanelUp, Setting::lastCol,
        Setting::wsStyle, Setting::wasMAXd };
    // ties counts, for each setting id, how many page fields claim it.
    std::array<int, kSettingCount> ties {};
    for (const TOptionsPage* page : options.optionPages()) {
        for (Setting id : page->fields().settings())
            ++ties[size_t(id)];
    }
    for (const SettingsField& field : SettingsFields()) {
        SCOPED_TRACE(field.valueName().toStdString());
        // The five layout settings that no page shows must have no tie, and every other setting
        // exactly one.
        EXPECT_EQ(ties[size_t(field.id)], notShown.contains(field.id) ? 0 : 1);
    }

    // Every value other than its default (a number within what its control takes), filled in and
    // read back into the defaults. The passwords are never shown, so they are not read back from an
    // untouched field (PasswordsAreNeverShownAndKeptUntilReplaced).
    const SettingsValues defaults;
    SettingsValues filled;
    for (const SettingsField& field : SettingsFields()) {
        // Bools are flipped. A ranged int takes the range's max, or its min when the default is
        // already the max; an unranged int takes default + 1. For example, a range of 1 to 999
        // gives 999 for a default of 10 and 1 for a default of 999.
        if (const auto* flag = std::get_if<bool SettingsValues::*>(&field.member))
            filled.*(*flag) = !(defaults.*(*flag));
        else if (const auto* number = std::get_if<int SettingsValues::*>(&field.member))
            filled.*(*number) = field.range
                ? (defaults.*(*number) == field.range->max ? field.range->min : field.range->max)
                : defaults.*(*number) + 1;
    }
    // Strings have no generic other value, so each string a page shows is set by hand to a value
    // the dialog accepts.
    filled.lvFontStr = u",DejaVu Sans Mono,14,b,clNavy,1,"_s;
    filled.smtpServer = u"mail.example.org:2525"_s;
    filled.smtpUsername = u"mailer"_s;
    filled.wsUsername = u"watcher"_s;
    for (TOptionsPage* page : options.optionPages()) {
        // Each page writes filled into its controls, then reads them into a copy of the defaults;
        // every tied value must come back as filled.
        page->fill(filled);
        SettingsValues back = defaults;
        page->read(back);
        for (Setting id : page->fields().settings()) {
            const SettingsField& field = FieldOf(id);
            // Secret and hash fields are skipped, since untouched password fields read back
            // nothing.
            if (field.kind == SettingsField::Kind::Secret || field.kind == SettingsField::Kind::Hash)
                continue;
            SCOPED_TRACE(field.valueName().toStdString());
            // std::visit compares through whichever member pointer type the field holds.
            std::visit([&](auto member) { EXPECT_EQ(back.*member, filled.*member); }, field.member);
        }
    }

    // The controls that edit a value: check boxes, line edits (other than a spin's or a combo's
    // own), combo boxes, spins and buttons that stay down.
    for (const TOptionsPage* page : options.optionPages()) {
        const std::vector<QWidget*> tied = page->fields().controls();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // A control edits a value if it is a checkable button, a line edit not owned by a spin
            // box or a combo, a combo, or a spin box; each such control must be among the page's
            // tied controls.
            const bool edits = (button && button->isCheckable())
                || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())
                    && !qobject_cast<QComboBox*>(w->parentWidget()))
                || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
            if (edits) {
                EXPECT_NE(std::find(tied.begin(), tied.end(), w), tied.end())
                    << page->metaObject()->className() << " " << w->objectName().toStdString();
            }
        }
    }
}
