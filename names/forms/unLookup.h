#pragma once

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>

#include "framework/widgets/Form.h"
#include "names/LookupTools.h"
#include "names/NBLookupThreadUnit.h"

class Launcher;
class NameCache;
class SectionStorage;
class TAnswerMemo;
class TDnsQuery;
class TFormStorage;

// The lookup tools window: a button-style tab strip over eight tools (traceroute, whois, finger,
// DNS, web search, web-server version, NetBIOS and the user's online tools). Created once and
// kept: closing hides it and ends what its tools are doing. Every tool runs on the event loop or
// a worker thread of its own; nothing waits on the GUI thread. The answers of whois, finger, the
// web server and DNS show in memos that take them in steps and cut what a peer may cost
// (TAnswerMemo, LookupTools::Limits); whois, finger and the server version each have a Stop.
// The traceroute page is placed into TracePageHost(); the window tells it what to do through
// the trace... signals and shows its status texts through SetStatusText.
class TfrmLookup final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmLookup)

public:
    // cache: the name cache the DNS page asks and refreshes; launcher: opens web addresses;
    // onlineToolsFile: the online tools' INI file; histories: where the query histories, the DNS
    // type and the whois server are kept between runs (the settings store's).
    TfrmLookup(NameCache& cache, Launcher& launcher, QString onlineToolsFile,
        std::shared_ptr<SectionStorage> histories, QWidget* parent = nullptr);
    ~TfrmLookup() override;

    // The tools' pages: tab i shows page i + 1 of nb (page 0 is not used).
    enum Tab { kTraceTab, kWhoisTab, kFingerTab, kDnsTab, kWebTab, kServerTab, kNbTab, kOnlineTab };

    // Prefills the tools for an address and its host name (when either is given), selects the
    // first tab and shows the window.
    void ShowLookupTools(const QString& address, const QString& hostName);
    // A main-window item: prefills its tool and presses its button. shown: the remote address as
    // the list shows it; address: the remote address; resolvedHost: the resolved remote host.
    void RunCommand(
        LookupCommand command, const QString& shown, const QString& address, const QString& resolvedHost);

    // The traceroute page's place (page 1).
    QWidget* TracePageHost() const { return m_traceHost; }
    // Panel 0..2 of the status bar.
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    void selectTab(int tab);
    int currentTab() const;

    // Query ports and limits of the socket tools and the NetBIOS query (tests use their own).
    LookupTools::WhoisTool* whois = nullptr;
    LookupTools::FingerTool* finger = nullptr;
    LookupTools::HeadProbe* probe = nullptr;
    void setNbtstatOptions(const NbtstatOptions& options) { m_nbOptions = options; }
    // The DNS server of the typed queries; empty: the system's first.
    void setDnsServer(const QString& address) { m_dnsServer = address; }

    QTabBar* tabs;
    QStackedWidget* nb;
    QStatusBar* stat;
    // WhoIs
    QComboBox* cboWhoisQuery;
    QComboBox* cboWhoisServer;
    QPushButton* btnWhoisGo;
    QPushButton* btnWhoisHelp;
    TAnswerMemo* Memo1;
    // Finger
    QComboBox* cboFingerQuery;
    QCheckBox* chkFingerVerbose;
    QPushButton* btnFingerGo;
    TAnswerMemo* memFinger;
    // NS lookup
    QComboBox* cboDnsQuery;
    QComboBox* cboDnsType;
    QPushButton* btnDnsGo;
    TAnswerMemo* memDns;
    // WebSearch
    QLineEdit* webQuery;
    QList<QRadioButton*> webRg;
    QPushButton* webBtnGo;
    // Server Version
    QComboBox* cboNetspyAddr;
    QPushButton* btnNetspyGo;
    TAnswerMemo* memNetspy;
    // NB Lookup
    QComboBox* cboNbLookup;
    QPushButton* btnNBLgo;
    QPlainTextEdit* memNbLookup;
    // Online Tools
    QListWidget* olb;
    QPushButton* btnEditTools;
    QPushButton* btnReloadTools;
    TFormStorage* FormStorage1;

    void btnWhoisGoClick();
    void btnWhoisHelpClick();
    void btnFingerGoClick();
    void btnDnsGoClick();
    void webBtnGoClick();
    void btnNetspyGoClick();
    void btnNBLgoClick();
    void LoadOnlineTools();
    void olbClick(QListWidgetItem* item);
    void EditOnlineToolsClick();

signals:
    // A web page is about to open: the program minimises.
    void minimizeProgram();
    // For the traceroute page: its address field, its "&Trace" button, and the window closing
    // (the trace is cancelled).
    void traceAddressPrefilled(const QString& address);
    void traceStartRequested();
    void closing();
    // A tool's run ended (whois, finger, server version, DNS, NetBIOS), for whoever waits on it.
    void toolFinished(int tab);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Job;
    void buildWhoisPage(QWidget* page);
    void buildFingerPage(QWidget* page);
    void buildDnsPage(QWidget* page);
    void buildWebPage(QWidget* page);
    void buildServerPage(QWidget* page);
    void buildNbPage(QWidget* page);
    void buildOnlinePage(QWidget* page);
    void updateButtons();
    void clearPanels();
    void setBusy(int tab, bool busy);
    void addDnsLine(const QString& line);
    void dnsRequestDone(quint16 error);
    void showAndRaise(bool restore);
    void stopAll();

    NameCache& m_cache;
    Launcher& m_launcher;
    const QString m_onlineToolsFile;
    NbtstatOptions m_nbOptions;
    QString m_dnsServer;
    QWidget* m_traceHost = nullptr;
    QLabel* m_panels[3] = {};
    TDnsQuery* m_dns = nullptr;
    QStringList m_dnsLines;
    std::unique_ptr<Job> m_dnsJob;
    std::unique_ptr<Job> m_nbJob;
    // A job that has delivered: it goes with the next one that delivers, or the window.
    std::unique_ptr<Job> m_spentJob;
    QList<LookupTools::OnlineTool> m_onlineTools;
    // The tools that show the busy cursor now (bit per tab).
    unsigned m_busy = 0;
};
