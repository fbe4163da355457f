// The settings file as the program writes it, byte for byte: the keys, the values and their order
// after a first start on a fresh folder, and after a run that writes every section it keeps (the
// settings, the columns, the status panels, the first-use box, the window's and the lookup tools'
// stored placement, the view bar's record and the outside addresses). Values that differ from run
// to run (the salted web password hash, window places that follow the screen and the font) are
// masked; their names and places stay pinned.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "controls/extended/ExMenus.h"
#include "controls/spin/ExSpin.h"
#include "controls/listview/AdvHeader.h"
#include "core/Settings.h"
#include "names/forms/unLookup.h"
#include "core/settingsfile/HiveFile.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/QuietProgram.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "ui/unDontShowAgain.h"
#include "ui/unOptions.h"
#include "ui/unStatBarCust.h"
#include "ui/unViewBar.h"

using namespace Qt::StringLiterals;

namespace {

// The settings file's text with the values that differ from run to run masked: the web password
// hash, the window places and sizes (numbers and "x,y,w,h" texts of the placement keys) and the
// view bar's record (its place on the screen).
QString maskedSettingsFile()
{
    QFile file(Registry::hiveFileName(Registry::Hive::CurrentUser));
    if (!file.open(QIODevice::ReadOnly))
        return u"<no file>"_s;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool placement = false;
    for (QString& line : lines) {
        if (line.startsWith(u"K "_s))
            placement = line.contains(u"FormSettings2"_s);
        if (line.startsWith(u"S wsPasswordHash "_s)) {
            line = u"S wsPasswordHash <hash>"_s;
        } else if (line.startsWith(u"B % "_s)) {
            line = u"B % <record of "_s + QString::number(HiveFile::unescape(line.mid(4).toUtf8())->size())
                + u" bytes>"_s; // the view bar's place on this screen
        } else if (placement) {
            // "S <name> <value>": a place, or a place for a screen size ("NormPos(800x600)").
            static const QRegularExpression place(
                u"^S (MinMaxPos|NormPos|PixelsPerInch)(\\(\\S*\\))? \\S+$"_s);
            const QRegularExpressionMatch match = place.match(line);
            if (match.hasMatch())
                line = u"S "_s + match.captured(1)
                    + (match.captured(2).isEmpty() ? QString() : u"(<screen>)"_s) + u" <place>"_s;
        }
    }
    return lines.join(u'\n');
}

// The settings file after a first start on a fresh folder and its shut-down.
const char16_t kFreshStart[] = uR"(QRV-HIVE 1
K
K SOFTWARE
K SOFTWARE Quorvel%20Professional%205
K SOFTWARE Quorvel%20Professional%205 Endpoints
S updateCheckUrl %
S externalIpUrl %
S productHomepageUrl %
S makerHomepageUrl %
S faqUrl %
S feedbackMail %
S portSuggestUrl %
S searchBaseUrl https://www.google.com/
S rwhoisGatewayUrl %
S rwhoisServer1 %
S rwhoisServer2 %
S httpTimeoutMs 10000
K SOFTWARE Quorvel%20Professional%205 Settings
S infoPanHeight 251
S InfoPanelUp 1
S autoresolve 1
S useAdvApi 1
S autorefresh 1
S showCountDown 1
S cachedns 1
S gridlines 1
S lvFontStr ,Tahoma,8,,clWindowText,1,
S hotTracking 0
S showlistens 0
S showUDPs 0
S useShortNames 0
S startintray 0
S runOnWinStart 0
S showSplash 1
S autorefreshtime 10
S lastCol 0
S smtpServer %
S smtpUsername %
S smtpPassword %
S showTips 1
S TBhighlight 0
S flashStats 1
S flatHead 0
S confirmExit 0
S connEvents 1
S checkIPChanges 0
S stopMemLeaks 0
S continuousRepaints 0
S NumbersWithShorts 0
S DontWarnOnTerminate 0
S checkUpdates 1
S statsUpdateTime 5000
S ledUpdateTime 300
S wasMAXd 0
S showFilterBar 0
K SOFTWARE Quorvel%20Professional%205 Viewbar
S vbAutoHide 0
S vbShowClock 1
S vbShowSecs 1
S vbShowBorder 0
S vbShowLights 1
S vbNoSlide 0
S vbScroll 1
S vbScrollTime 5
S vbStartBottom 1
S vbAltStyle 0
S vbEnabled 0
K SOFTWARE Quorvel%20Professional%205 Webserve
S wsEnabled 0
S wsPort 11131
S wsStyle 0
S wsIncludeStats 0
S wsMetaRefresh 0
S wsMetaTime 10
S wsNeedAuth 1
S wsUsername qrv
S wsPasswordHash <hash>
K SOFTWARE Quorvel%20Professional%205 Logging
S lDoLog 1
S lLogNewConns 1
S lLogChanges 0
S lLogCloses 0
S lLogRules 0
S lLogServer 0
S lLogKills 0
S llTimestamp 1
S llPorts 1
S llProcess 1
K SOFTWARE Quorvel%20Professional%205 Columns
S indexCol 1
S remoteAddr 1
S lport 1
S rport 1
S status 1
S time 0
S recog 1
S proto 0
S localAddr 0
S age 1
S process 1
S wi 36
S w0 250
S w1 60
S w2 76
S w3 66
S w4 50
S w5 64
S w6 50
S w7 100
S w8 57
S w9 75
S li 0
S l0 1
S l1 2
S l2 3
S l3 4
S l4 5
S l5 6
S l6 7
S l7 8
S l8 9
S l9 10
)";

// The settings file after a run that writes each of its sections.
const char16_t kLivedRun[] = uR"(QRV-HIVE 1
K
K SOFTWARE
K SOFTWARE Quorvel%20Professional%205
K SOFTWARE Quorvel%20Professional%205 Settings
S infoPanHeight 251
S InfoPanelUp 1
S autoresolve 0
S useAdvApi 1
S autorefresh 0
S showCountDown 1
S cachedns 1
S gridlines 0
S lvFontStr ,DejaVu%20Sans,8,,clWindowText,1,
S hotTracking 0
S showlistens 0
S showUDPs 1
S useShortNames 0
S startintray 0
S runOnWinStart 0
S showSplash 0
S autorefreshtime 25
S lastCol 0
S smtpServer %
S smtpUsername %
S smtpPassword %
S showTips 0
S TBhighlight 0
S flashStats 1
S flatHead 0
S confirmExit 0
S connEvents 2
S checkIPChanges 0
S stopMemLeaks 0
S continuousRepaints 0
S NumbersWithShorts 0
S DontWarnOnTerminate 0
S checkUpdates 1
S statsUpdateTime 5000
S ledUpdateTime 300
S wasMAXd 0
S showFilterBar 1
K SOFTWARE Quorvel%20Professional%205 Viewbar
S vbAutoHide 0
S vbShowClock 1
S vbShowSecs 0
S vbShowBorder 0
S vbShowLights 1
S vbNoSlide 0
S vbScroll 1
S vbScrollTime 5
S vbStartBottom 1
S vbAltStyle 0
S vbEnabled 0
K SOFTWARE Quorvel%20Professional%205 Webserve
S wsEnabled 0
S wsPort 11131
S wsStyle 0
S wsIncludeStats 0
S wsMetaRefresh 0
S wsMetaTime 10
S wsNeedAuth 1
S wsUsername qrv
S wsPasswordHash <hash>
K SOFTWARE Quorvel%20Professional%205 Logging
S lDoLog 0
S lLogNewConns 1
S lLogChanges 0
S lLogCloses 0
S lLogRules 0
S lLogServer 0
S lLogKills 0
S llTimestamp 1
S llPorts 1
S llProcess 1
K SOFTWARE Quorvel%20Professional%205 Endpoints
S updateCheckUrl %
S externalIpUrl %
S productHomepageUrl %
S makerHomepageUrl %
S faqUrl %
S feedbackMail %
S portSuggestUrl %
S searchBaseUrl https://www.google.com/
S rwhoisGatewayUrl %
S rwhoisServer1 %
S rwhoisServer2 %
S httpTimeoutMs 10000
K SOFTWARE Quorvel%20Professional%205 Columns
S indexCol 1
S remoteAddr 1
S lport 0
S rport 1
S status 1
S time 0
S recog 1
S proto 0
S localAddr 0
S age 1
S process 1
S wi 36
S w0 250
S w1 60
S w2 76
S w3 66
S w4 50
S w5 64
S w6 50
S w7 100
S w8 57
S w9 75
S li 0
S l0 2
S l1 3
S l2 4
S l3 1
S l4 5
S l5 6
S l6 7
S l7 8
S l8 9
S l9 10
K SOFTWARE Quorvel%20Professional%205 DontShowAgain
S filterbar 1
K SOFTWARE Quorvel%20Professional%205 Panels
S main 1
S ip 1
S hostname 1
S ping 1
S lights 1
S rates 0
S progress 1
S server 1
K SOFTWARE Quorvel%20Professional%205 Combos
K SOFTWARE Quorvel%20Professional%205 Combos FormSettings2
S FormVersion 0
S cboDnsType_ItemIndex 0
S cboWhoisServer_Text whois.arin.net
K SOFTWARE Quorvel%20Professional%205 Combos FormSettings2.cboDnsQuery_Items
S Count 1
S Item0 example.org
K SOFTWARE Quorvel%20Professional%205 FormSettings2
S FormVersion 0
S Flags 0
S ShowCmd 1
S PixelsPerInch <place>
S MinMaxPos <place>
S MinMaxPos(<screen>) <place>
S NormPos <place>
S NormPos(<screen>) <place>
S Visible 1
S tb1_Visible True
S tb2_Visible True
S tb3_Visible True
S tb4_Visible True
S tb5_Visible True
S tb6_Visible True
S tb7_Visible True
S tb8_Visible True
S tb9_Visible True
S tb10_Visible True
S tb11_Visible True
S toolbar_Visible True
S toolbar_DockedTo Dock1
S tbOnTop_Visible True
S tbPause_Visible False
K SOFTWARE AppBar
K SOFTWARE AppBar 1.4
K SOFTWARE AppBar 1.4 Vendel
B % <record of 84 bytes>
)";

class SettingsFileBytesTest : public QuietProgramTest {
protected:
    void TearDown() override
    {
        if (TfrmOptions* options = program ? program->optionsWindow() : nullptr)
            delete options;
        QuietProgramTest::TearDown();
    }
    QAction* act(const char* name) const { return window->action(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(SettingsFileBytesTest, AFreshStartWritesItsKeysInTheirOrder)
{
    // Nothing stored: the program starts from the defaults, then the shut-down writes them.
    quiet.start(&source);
    window = &program->mainWindow();
    program->ShutDownProgram();
    program.reset();
    EXPECT_EQ(maskedSettingsFile().toStdString(), QString::fromUtf16(kFreshStart).toStdString());
}

TEST_F(SettingsFileBytesTest, ALivedRunWritesEachSectionInItsPlace)
{
    source.tcp.rows = { row(1, 80), row(2, 443) };
    startStored();
    window->show(); // its placement is restored, so it is saved
    QCoreApplication::processEvents();

    // A menu toggle (written a moment later).
    act("actShowUDP")->trigger();
    QTest::qWait(SettingsStore::kSaveDelayMs * 2);

    // A column hidden from the Show Columns menu, and one moved in the header.
    QMenu* columns = MainWindowParts::menu(window, "mnuColumns");
    emit columns->aboutToShow();
    columns->actions().at(2)->trigger();
    MainWindowParts::listView(window)->advHeader()->moveSection(4, 1);

    // The filter row's first-use box, ticked.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TfrmDontShowAgain*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->chkDontShowAgain->setChecked(true);
        form->btnOK->click();
    });
    window->listPane().ShowFilterBar(true);

    // The status panels customised.
    TfrmStatCust* cust = MainWindowParts::frmStatCust(window);
    window->statusArea().showStatCustAt(QPoint(400, 400));
    cust->chkPing->setChecked(true);
    cust->chkRates->setChecked(false);
    cust->btnOK->click();

    // The view bar: opened, a toggle of its menu (which writes its record), closed again.
    act("actShowViewbar")->trigger();
    Tvb* bar = window->viewBar().vb();
    ASSERT_NE(bar, nullptr);
    emit bar->vbMenu->aboutToShow();
    bar->menuItem(u"vbShowSeconds"_s)->trigger();
    bar->menuItem(u"vbCloseViewbar"_s)->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->viewBar().vb(), nullptr);

    // The lookup tools with a query in their history, closed (their histories are kept).
    TfrmLookup& lookup = program->lookupWindow();
    lookup.ShowLookupTools(u"127.0.0.9"_s, QString());
    lookup.cboDnsQuery->addItem(u"example.org"_s);
    lookup.close();

    // The Options dialog's OK with a few values changed.
    program->ShowOptions(TfrmOptions::GeneralPage, false);
    TfrmOptions* options = program->optionsWindow();
    ASSERT_NE(options, nullptr);
    options->findChild<TExSpinEdit*>(u"spin1"_s)->setText(u"25"_s);
    options->findChild<QCheckBox*>(u"chkGridLines"_s)->setChecked(false);
    options->findChild<QComboBox*>(u"cboShowConnEvents"_s)->setCurrentIndex(2);
    options->findChild<QPushButton*>(u"btnOK"_s)->click();
    ASSERT_EQ(program->optionsWindow(), nullptr);

    program->ShutDownProgram();
    program.reset();
    EXPECT_EQ(maskedSettingsFile().toStdString(), QString::fromUtf16(kLivedRun).toStdString());
}
