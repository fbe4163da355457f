#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/Columns.h"
#include "core/Settings.h"
#include "framework/Colors.h"
#include "framework/widgets/Form.h"
#include "names/forms/unRecognize.h"

class Launcher;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TExSpinEdit;
class TFontComboBox;
class TRuleList;
class QListWidget;
class QTreeWidget;
struct TRule;

// What the Options dialog needs of the running program: it stores and applies what OK took, and
// the name cache's commands.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // Takes the settings and column flags to apply (the dialog's edits on the program's current
    // values): stores them in one write of the settings file, makes the running program follow
    // them, writes or removes the autostart entry and reloads the name cache when cachedns is on.
    // False with why when the settings could not be saved.
    virtual bool applyOptions(const SettingsValues& settings, const ColumnValues& columns, QString& why) = 0;
    virtual void editDnsCache() = 0;
    virtual void clearDnsCache() = 0;
};

// What the dialog works on besides the settings: the three lists it edits at once, and the facts
// it shows.
struct OptionsContext {
    QString programsIni; // programs.ini
    TRuleList* rules = nullptr; // the program's rules
    std::function<bool()> saveRules; // writes them to their file
    std::function<bool()> refreshing; // a refresh is under way: the rules and names wait
    FriendlyNames* names = nullptr; // qrvfnames.ini
    TfrmRecog::Context recognize; // the rows a friendly name's editor applies to
    Launcher* launcher = nullptr; // opens the server's addresses
    QString hostName; // this machine's name and address, for the server's addresses
    QString address;
    bool hasAdvApi = true; // the tables with owning processes can be read
};

// The Options dialog: a tree of pages on the left, the page on the right. The settings are copied
// into the controls when it is made and, on OK, checked all first, then applied as one: the values
// the user changed in the dialog, every other value as the program has it then (the dialog may stay
// open while the menus switch settings). A value that cannot be stored keeps the dialog open on its
// page with the field named, and nothing is applied. The programs, the rules and the friendly names
// are edited at once, each change written to its file whatever the dialog's end. Passwords are
// never shown: their fields say whether one is set, and a field left untouched keeps it.
class TfrmOptions final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOptions)

public:
    // The pages, by the number the tree's nodes open.
    enum Page {
        GeneralPage = 0,
        ConnectionTablePage = 1,
        ProgramsPage = 2,
        RulesPage = 3,
        ViewbarPage = 4,
        AdvancedPage = 5,
        ExtraOptionsPage = 6,
        RemoteAccessPage = 8,
        LoggingPage = 9,
        FriendlyNamesPage = 10,
    };

    // settings and columns: the program's own values, which stay in place while the dialog lives.
    TfrmOptions(OptionsHost& host, OptionsContext context, const SettingsValues& settings,
        const ColumnValues& columns, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Selects a page as the tree's click does (fills its list, sets the header).
    void showPage(int page);
    int currentPage() const;

    // Why the controls cannot be stored, and the control at fault; nullopt when they can.
    struct Problem {
        int page = GeneralPage;
        QWidget* field = nullptr;
        QString text;
    };
    std::optional<Problem> check() const;
    // The settings and column flags as the controls hold them (checked first).
    SettingsValues settingsFromControls() const;
    ColumnValues columnsFromControls() const;
    // What OK applies: each value the user changed in the dialog, and the program's current value
    // of every other.
    SettingsValues settingsToApply() const;
    ColumnValues columnsToApply() const;

    // OK: checks, then copies back and applies; stays open on a problem.
    void accept() override;

    // The lists.
    void fillPrograms();
    void fillRules();
    void fillFriendlyNames();
    void deleteProgram();
    void clearPrograms();
    void deleteRule();
    void clearRules();
    void deleteFriendlyName();
    void clearFriendlyNames();
    // The summary below the rules list for the selected rule.
    void showRuleSummary();
    void showFriendlyName();
    // The Remote Access page's addresses from the port text.
    void updateServerUrls();

    // The rule summary's action line.
    static QString RuleActionsText(const TRule& rule);

    static inline const QString kHeaderStart = QStringLiteral("Quorvel Options  >  ");
    static inline const QString kPasswordSet = QStringLiteral("(a password is set)");

    QTreeWidget* tree = nullptr;
    QLabel* header = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // General
    QCheckBox* chkAutoRefresh = nullptr;
    TExSpinEdit* spin1 = nullptr;
    QCheckBox* chkCountDown = nullptr;
    QCheckBox* chkAutoResolve = nullptr;
    QCheckBox* chkCacheDNS = nullptr;
    QPushButton* lblEditCache = nullptr;
    QPushButton* lblClearCache = nullptr;
    QCheckBox* chkStartInTray = nullptr;
    QCheckBox* chkRunOnWinStart = nullptr;
    QCheckBox* chkShowTips = nullptr;
    QCheckBox* chkAdvApi = nullptr;
    QCheckBox* chkCheckUpdates = nullptr;
    // Connection Table
    QListWidget* colsCLB = nullptr;
    TFontComboBox* cboFonts = nullptr;
    QComboBox* cboFontSize = nullptr;
    QPushButton* tbFontColor = nullptr;
    QPushButton* tbFontBold = nullptr;
    QCheckBox* chkHotTrack = nullptr;
    QCheckBox* chkGridLines = nullptr;
    QCheckBox* chkShowUDPs = nullptr;
    QCheckBox* chkShowListens = nullptr;
    QCheckBox* chkPortName = nullptr;
    QCheckBox* chkShowFilterBar = nullptr;
    // Friendly Names
    QTreeWidget* fnLv = nullptr;
    QPushButton* btnFnAdd = nullptr;
    QPushButton* btnFnEdit = nullptr;
    QPushButton* btnFnDelete = nullptr;
    QPushButton* btnFnClear = nullptr;
    QLabel* lblFnIPCaption = nullptr; // "IP:"
    QLabel* lblFnHostCaption = nullptr; // "Hostname:"
    QLabel* lblFnIP = nullptr;
    QLabel* lblFnHost = nullptr;
    QLabel* lblFnMatch = nullptr;
    // Rules
    QTreeWidget* rulesLV = nullptr;
    QPushButton* btnRuleAdd = nullptr;
    QPushButton* btnRuleEdit = nullptr;
    QPushButton* btnRuleDelete = nullptr;
    QPushButton* btnRuleClear = nullptr;
    QLabel* lblRuleAddr = nullptr;
    QLabel* lblRulePorts = nullptr;
    QLabel* lblRuleConns = nullptr;
    QLabel* lblRuleTime = nullptr;
    QLabel* lblRuleProcess = nullptr;
    QLabel* lblRuleActions = nullptr;
    // Programs (and the second set of buttons on Extra Options)
    QTreeWidget* programsLV = nullptr;
    QPushButton* btnProgAdd = nullptr;
    QPushButton* btnProgEdit = nullptr;
    QPushButton* btnProgDelete = nullptr;
    QPushButton* btnProgClear = nullptr;
    QPushButton* btnProgAdd2 = nullptr;
    QPushButton* btnProgEdit2 = nullptr;
    QPushButton* btnProgDelete2 = nullptr;
    QPushButton* btnProgClear2 = nullptr;
    // Viewbar
    QCheckBox* chkVbEnabled = nullptr;
    QComboBox* cboVbDock = nullptr;
    QCheckBox* chkVbAutoHide = nullptr;
    QCheckBox* chkVbShowClock = nullptr;
    QCheckBox* chkVbShowClockSecs = nullptr;
    QCheckBox* chkVbShowBorder = nullptr;
    QCheckBox* chkVbShowLights = nullptr;
    QCheckBox* chkVbSlideEffect = nullptr;
    QCheckBox* chkVbAltStyle = nullptr;
    QCheckBox* chkVbAutoScroll = nullptr;
    TExSpinEdit* spinVbScrollTime = nullptr;
    // Remote Access
    QCheckBox* chkEnableWS = nullptr;
    QLineEdit* edWSporttouse = nullptr;
    QCheckBox* chkWSincludeStats = nullptr;
    QCheckBox* chkMetaRefresh = nullptr;
    TExSpinEdit* spinMetaRefresh = nullptr;
    QCheckBox* chkWSneedauth = nullptr;
    QLineEdit* edWSusername = nullptr;
    QLineEdit* edWSpassword = nullptr;
    QLabel* lblWSwarning = nullptr;
    QPushButton* lblUrlHost = nullptr;
    QPushButton* lblUrlAddress = nullptr;
    QPushButton* btnCopyUrlHost = nullptr;
    QPushButton* btnCopyUrlAddress = nullptr;
    // Logging
    QCheckBox* chkEnableLog = nullptr;
    QCheckBox* chkLogNew = nullptr;
    QCheckBox* chkLogChanges = nullptr;
    QCheckBox* chkLogCloses = nullptr;
    QCheckBox* chkLogRules = nullptr;
    QCheckBox* chkLogRemote = nullptr;
    QCheckBox* chkLogKills = nullptr;
    QCheckBox* chkLogLRP = nullptr;
    QCheckBox* chkLogPRC = nullptr;
    QCheckBox* chkLogTS = nullptr;
    // Advanced
    QLineEdit* edtEmailServer = nullptr;
    QLineEdit* edtEmailServerUsername = nullptr;
    QLineEdit* edtEmailServerPassword = nullptr;
    QCheckBox* chkFlashStats = nullptr;
    QCheckBox* chkShowSplash = nullptr;
    TExSpinEdit* updateStatsSpin = nullptr;
    TExSpinEdit* updateLEDspin = nullptr;
    // Extra Options
    QCheckBox* chkTBhighlight = nullptr;
    QCheckBox* chkFlatHead = nullptr;
    QCheckBox* chkConfirmExit = nullptr;
    QCheckBox* chkCheckIPChanges = nullptr;
    QCheckBox* chkStopMemLeaks = nullptr;
    QCheckBox* chkContinuousRepaints = nullptr;
    QComboBox* cboShowConnEvents = nullptr;
    QCheckBox* chkNumbersWithShort = nullptr;
    QCheckBox* chkDontWarnOnTerminate = nullptr;

    // The font colour the colour button holds.
    TColor fontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

private:
    QWidget* buildGeneral();
    QWidget* buildConnectionTable();
    QWidget* buildFriendlyNames();
    QWidget* buildRules();
    QWidget* buildPrograms();
    QWidget* buildViewbar();
    QWidget* buildRemoteAccess();
    QWidget* buildLogging();
    QWidget* buildAdvanced();
    QWidget* buildExtraOptions();
    void loadControls();
    void treeClicked(QTreeWidgetItem* item);
    void addProgram();
    void editProgram();
    void addRule();
    void editRule();
    void addFriendlyName();
    void editFriendlyName();
    void updateProgramButtons();
    void updateRuleButtons();
    void updateFriendlyButtons();
    // A password field: shows that one is set; typing replaces it.
    void setupPasswordField(QLineEdit* edit, bool isSet);
    // True (after saying so) while a refresh walks the rules and the rows: the lists wait.
    bool refreshBusy() const;
    void saveRulesOrSay();

    OptionsHost& m_host;
    OptionsContext m_context;
    const SettingsValues& m_current; // the program's values, which its menus may change meanwhile
    const ColumnValues& m_currentColumns;
    SettingsValues m_settings; // as loaded into the controls
    ColumnValues m_columns;
    SettingsValues m_shown; // what the controls held when the dialog opened
    ColumnValues m_shownColumns;
    TColor m_fontColor = 0;
    int m_fontCharset = 1;
    bool m_smtpPasswordEdited = false;
    bool m_wsPasswordEdited = false;
    bool m_fillingRules = false;
};

// The page shown for each node of the tree, in tree order.
struct OptionsNode {
    const char16_t* text;
    int page;
};
extern const OptionsNode kOptionsNodes[10];
