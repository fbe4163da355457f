#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/Columns.h"
#include "core/Settings.h"
#include "framework/widgets/Form.h"
#include "names/forms/unRecognize.h"
#include "ui/options/OptionsPage.h"

class Launcher;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAdvancedPage;
class TConnectionTablePage;
class TExtraOptionsPage;
class TFriendlyNamesPage;
class TGeneralPage;
class TLoggingPage;
class TOptionsPage;
class TProgramsPage;
class TRemoteAccessPage;
class TRulesPage;
class TRuleList;
class TViewbarPage;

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

    // The page of a class (TGeneralPage, ...): every node's page is made with the dialog.
    template <class P> P* page() const
    {
        for (TOptionsPage* p : m_pages) {
            if (auto* found = qobject_cast<P*>(p))
                return found;
        }
        return nullptr;
    }
    // Every node's page, in the order of their numbers.
    const QList<TOptionsPage*>& optionPages() const { return m_pages; }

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

    static inline const QString kHeaderStart = QStringLiteral("Quorvel Options  >  ");

    QTreeWidget* tree = nullptr;
    QLabel* header = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void buildPages();
    void treeClicked(QTreeWidgetItem* item);

    OptionsHost& m_host;
    OptionsContext m_context;
    const SettingsValues& m_current; // the program's values, which its menus may change meanwhile
    const ColumnValues& m_currentColumns;
    SettingsValues m_settings; // as loaded into the controls
    ColumnValues m_columns;
    SettingsValues m_shown; // what the controls held when the dialog opened
    ColumnValues m_shownColumns;
    QStackedWidget* m_stack = nullptr;
    // Each page by its number (7 is a blank page no node opens), and the nodes' pages among them.
    QList<QWidget*> m_byNumber;
    QList<TOptionsPage*> m_pages;
    TGeneralPage* m_general = nullptr;
    TConnectionTablePage* m_connectionTable = nullptr;
    TProgramsPage* m_programs = nullptr;
    TRulesPage* m_rules = nullptr;
    TFriendlyNamesPage* m_friendlyNames = nullptr;
};

// The page shown for each node of the tree, in tree order.
struct OptionsNode {
    const char16_t* text;
    int page;
};
extern const OptionsNode kOptionsNodes[10];
