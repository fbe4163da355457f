#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "stats/StatusHttpServer.h"
#include "stats/StatusPage.h"

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QUrl;
struct SettingsValues;
class StartupFacts;

// What the server window asks of the rest of the program (the program's wiring provides it).
// Everything runs on the GUI thread.
class WebServHost {
public:
    virtual ~WebServHost() = default;
    // The main window's server picture: 2 stopped, 3 running, 5 a request arrives, 6 the request is
    // recorded, 7 the page goes out; -1 none.
    virtual void setServerPicture(int image) = 0;
    virtual void setServerHint(const QString& hint) = 0;
    // The main status text.
    virtual void setStatusText(const QString& text) = 0;
    // Lines for the daily log (the window has checked lDoLog and lLogServer), in order.
    virtual void addLogLines(const QStringList& lines) = 0;
    // A number that changes whenever what the connection list shows changes (rows, order,
    // filters, columns, names, the statistics): the kept page is built again then. The program
    // calls the window's pageChanged() with each change.
    virtual quint64 pageGeneration() const = 0;
    // The page, built from the program's models as they are, as at the time at: now, or the
    // start of the next second when it is built ahead (its clock and uptimes as they will be).
    virtual QByteArray buildPage(const StatusPageOptions& options, const QDateTime& at) = 0;
    // "Stop Server": the main window's server command.
    virtual void stopServer() = 0;
    // "Show Report": the page in the browser, then the program goes to the tray.
    virtual void showReport(const QUrl& url) = 0;
};

// The status server's window "QRV Webserver": it exists exactly while the server is enabled
// (the settings' apply step makes and frees it) and owns the server. It shows the request log
// (Memo1), the request count (Label2) and the bytes served (its status bar).
//
// Every whole, well-formed request, whatever its path, is recorded (count, memo line, log line,
// status text, the picture's hint); with authentication on, a refused login is logged and
// answered with the error page; otherwise the page goes out: built here on the GUI thread from the
// program's models and kept for reuse while the key (the table's generation, the second, the
// options) stays the same, and published to the worker, which serves it by itself until the
// second ends or pageChanged() withdraws it. While requests come, the next second's page is built
// shortly before that second begins and published for it, so its requests need not wait for the
// GUI thread either. The worker's events are taken in batches: each batch updates the window once
// and builds at most one page for all the requests waiting in it.
class TfrmWebServ final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmWebServ)

public:
    struct Config {
        QString address = QStringLiteral("0.0.0.0");
        int port = 11131;
        StatusHttpServer::Access access;
        StatusHttpServer::Limits limits;
        StatusPageOptions page;
    };

    // settings: what the server's log lines follow (lDoLog, lLogServer, wsNeedAuth); facts: the local
    // address the report opens (neither owned; both must outlive the window).
    TfrmWebServ(WebServHost& host, const SettingsValues& settings, const StartupFacts& facts,
        QWidget* parent = nullptr);
    // Stops the server.
    ~TfrmWebServ() override;

    // The start: "Webserver started" in the memo, the counts at 0, the server listening.
    // Empty, or the reason it could not listen.
    QString start(const Config& config);
    // Follows changed settings: login and page options at once; another address or port listens
    // anew. Empty, or the reason the new port could not be listened on.
    QString configure(const Config& config);

    // What the page shows changed (the table, the names, the statistics...): the page the worker
    // gives by itself is withdrawn at once, and the next request waits for a new one.
    void pageChanged();
    // Stops the server at once (freeing the window stops it too); what is still queued is dropped.
    void stop();
    bool running() const;
    // The port listened on (0 when not running).
    int port() const;
    quint64 RequestCount() const { return m_requestCount; }
    quint64 BytesServed() const { return m_bytesServed; }
    // The memo's text as kept (lines ended by CR LF).
    const QString& memoText() const { return m_memo.text(); }
    const KeptStatusPage& keptPage() const { return m_kept; }
    StatusHttpServer& server() { return *m_server; }

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label1 = nullptr; // "Server is not running." / "Server is running."
    QLabel* Label2 = nullptr; // N + " requests"
    QStatusBar* stat = nullptr; // "Served N bytes."
    QMenuBar* menu = nullptr;
    QAction* StopServer1 = nullptr;
    QAction* ShowReport1 = nullptr;
    QAction* HideThisWindow1 = nullptr;

    void StopServer1Click();
    void ShowReport1Click();
    void HideThisWindow1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Event {
        enum Kind { Arrived, Decided, Sent } kind = Arrived;
        quint64 id = 0;
        QString peer;
        std::optional<StatusHttpServer::Login> login;
        bool served = false;
        quint64 bytes = 0;
    };
    void queue(Event event);
    void flush();
    // The kept page for key, built as at `at` when it is not kept.
    QByteArray pageFor(const KeptStatusPage::Key& key, const QDateTime& at);
    // While requests come: the next second's page is built ahead (buildAhead) a little before
    // that second, by how long the last build took.
    void planAhead();
    void buildAhead();
    qint64 leadMs() const;
    void showMemo();

    WebServHost& m_host;
    const SettingsValues& m_settings;
    const StartupFacts& m_facts;
    std::unique_ptr<StatusHttpServer> m_server;
    Config m_config;
    quint64 m_requestCount = 0;
    quint64 m_bytesServed = 0;
    ServerMemo m_memo;
    int m_memoClearsShown = 0;
    qsizetype m_memoCharsShown = 0;
    KeptStatusPage m_kept;
    QTimer* m_ahead = nullptr;
    qint64 m_lastBuildMs = 0;
    qint64 m_builtAhead = 0; // the second whose page was built ahead last
    std::vector<Event> m_events;
    bool m_flushQueued = false;
    bool m_placed = false; // the first showing chose the window's place
};
