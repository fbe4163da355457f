#pragma once

#include <atomic>
#include <optional>

#include <QStringList>
#include <QWidget>

#include "core/Connection.h"
#include "core/ProcessNames.h"
#include "names/DomainLocationLookupThreadUnit.h"
#include "names/IPLocationLookupThreadUnit.h"
#include "names/LocationLookupSink.h"
#include "stats/SystemInfo.h"
#include "ui/unPrcInfo.h"

class Launcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TAnswerMemo;
struct EndpointValues;
struct SettingsValues;

// Where the system page's facts come from (the program gathers them: uptimes, the NetBIOS facts,
// the statistics, the machine).
class SystemInfoSource {
public:
    virtual ~SystemInfoSource() = default;
    virtual SystemInfoFacts systemInfoFacts() = 0;
};

// The main window's info panel: five pages about the selected row (connection, owning process,
// ports, location of the remote host, the system), under a tab strip with the collapse and close
// buttons. The main window places it under the list and hands it the selected row; the location
// lookups run on their own threads and fill the location page as their answers arrive.
class TInfoPanel final : public QWidget, public LocationLookupSink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TInfoPanel)

public:
    enum Page { ConnectionPage = 0, ProcessPage, PortPage, LocationPage, SystemPage };
    // The collapsed height: the tab strip only.
    static constexpr int kCollapsedHeight = 26;

    // launcher opens folders and pages and restarts processes; systemInfo gives the system page
    // its facts; pendingLookups counts the location lookups while they run; settings (useAdvApi) and
    // endpoints (web search, port suggestions) are the program's as they stand. None is owned.
    TInfoPanel(Launcher& launcher, SystemInfoSource& systemInfo, std::atomic<int>& pendingLookups,
        const SettingsValues& settings, const EndpointValues& endpoints, QWidget* parent = nullptr);
    ~TInfoPanel() override;

    // Fills the page of the current tab for row (nullptr: no selection, nothing changes). The
    // process and port pages fill only when selectionOrTab is true (a selection or tab change);
    // the others on every call (after each refresh too).
    void UpdateInfoPanel(const TConnection* row, bool selectionOrTab);
    int currentPage() const;
    void setCurrentPage(int page);

    // Open or collapsed (the collapse button reads "Down" while open).
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    // The whois servers the location lookups ask (tests give a loopback peer).
    void setLookupOptions(const IPLookupOptions& ip, const DomainLookupOptions& domain);
    // The port database the port page reads.
    void setPortDatabase(const QString& file) { m_portDatabase = file; }

    // The process the process page shows.
    const ShownProcess& shownProcess() const { return m_process; }

    // Header
    QTabBar* tab1 = nullptr;
    QToolButton* btnInfoPanUpDown = nullptr;
    QToolButton* tbCloseInfoPan = nullptr;
    QStackedWidget* nb = nullptr;
    // Connection page
    QLineEdit* infHostname = nullptr;
    QLineEdit* infIP = nullptr;
    QLineEdit* infRPort = nullptr;
    QLineEdit* infLocalHostname = nullptr;
    QLineEdit* infLocalIP = nullptr;
    QLineEdit* infLPort = nullptr;
    QLineEdit* infProto = nullptr;
    QLineEdit* infState = nullptr;
    QLineEdit* infProc = nullptr;
    QPlainTextEdit* infStateDesc = nullptr;
    QLabel* lblAwareSince = nullptr;
    QLabel* lblRecognizedText = nullptr;
    QLabel* lblInfoRuleStatus = nullptr;
    QLabel* lblInfoViewAlert = nullptr;
    QLabel* imgInfoViewAlertIcon = nullptr;
    // Process page
    QLabel* imgPrcIcon = nullptr;
    QLineEdit* edFileVersion = nullptr;
    QLineEdit* edDescription = nullptr;
    QLineEdit* edCompany = nullptr;
    QLineEdit* edModified = nullptr;
    QLineEdit* edProductName = nullptr;
    QLineEdit* edProductVersion = nullptr;
    QLineEdit* edCopyright = nullptr;
    QLineEdit* edInternalName = nullptr;
    QLineEdit* edLanguage = nullptr;
    QLineEdit* edComments = nullptr;
    QLineEdit* edPrcExeFile = nullptr;
    QLineEdit* edPrcExePath = nullptr;
    QLabel* lblPrcNote = nullptr; // why the process can't be ended, or that the row has none
    QToolButton* tbPrcGoogle = nullptr;
    QToolButton* tbPrcTerminate = nullptr;
    QToolButton* tbPrcOpenFolder = nullptr;
    QToolButton* tbPrcRestart = nullptr;
    // Port page
    QPlainTextEdit* memLocalPortInfo = nullptr;
    QLabel* lblLportTroj = nullptr;
    QListWidget* lstLPortTrojs = nullptr;
    QPlainTextEdit* memRemotePortInfo = nullptr;
    QLabel* lblRportTroj = nullptr;
    QListWidget* lstRportTrojs = nullptr;
    QPushButton* btnSuggest = nullptr;
    QStringList lportStrHolder;
    QStringList rportStrHolder;
    // Location page
    QLabel* lblIPLookup = nullptr;
    QPushButton* btnDomainLookup = nullptr;
    QPushButton* btnIPLookup = nullptr;
    QToolButton* tbFocusQuery = nullptr;
    QMenu* popFocusQuery = nullptr;
    TAnswerMemo* memLocationResult1 = nullptr;
    // System page
    QPlainTextEdit* memSysInfo = nullptr;

    // The commands of the pages.
    void btnIPLookupClick();
    void btnDomainLookupClick();
    void tbPrcTerminateClick();
    void tbPrcRestartClick();
    void tbPrcOpenFolderClick();
    void tbPrcGoogleClick();
    void btnInfoPanUpDownClick();

    // LocationLookupSink
    void showLocationStatus(const QString& text) override;
    void setLocationLines(const QStringList& lines) override;
    void focusLocationMemo(int caretLine, int scrollLines) override;
    void hideFocusQuery() override;
    void showFocusQuery(const QList<Whois::FocusQueryItem>& items) override;
    void showLookupException(const QString& text) override;
    void restoreCursor() override;

signals:
    // A process was ended: the list is refreshed.
    void refreshRequested();
    // A web page opened: the program minimises.
    void minimizeRequested();
    void statusText(const QString& text);
    // The recognized-name link and the View Alert link were clicked.
    void recognizeRequested();
    void viewAlertRequested();
    // "X": the panel is to hide.
    void closeRequested();
    // Another tab was chosen: the window fills its page for the selected row.
    void tabChanged();
    // The panel was opened or collapsed (the window sets its height and keeps the settings).
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildConnectionPage();
    QWidget* buildProcessPage();
    QWidget* buildPortPage();
    QWidget* buildLocationPage();
    QWidget* buildSystemPage();
    void fillConnectionPage(const TConnection& row);
    void fillProcessPage(const TConnection& row);
    void fillPortPage(const TConnection& row);
    void fillLocationPage(const TConnection& row);
    void fillSystemPage();
    void startIPLookup(const QString& ip);
    void selectMemoLine(QPlainTextEdit* memo, bool location);
    void openLink(const QString& url);

    Launcher& m_launcher;
    SystemInfoSource& m_systemInfo;
    std::atomic<int>& m_pending;
    const SettingsValues& m_settings;
    const EndpointValues& m_endpoints;
    IPLookupOptions m_ipOptions;
    DomainLookupOptions m_domainOptions;
    QString m_portDatabase;
    std::optional<TConnection> m_row;
    ShownProcess m_process;
    quint64 m_processStart = 0;
    ProcessDetails m_details;
    bool m_open = true;
    int m_cursors = 0; // busy cursors set by lookups still running
};
