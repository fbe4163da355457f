#pragma once

#include <array>
#include <memory>

#include <QWidget>

#include "platform/NetStats.h"
#include "stats/forms/StatsFlash.h"
#include "stats/StatsPages.h"

class QComboBox;
class QLabel;
class QStatusBar;
class QTabWidget;
class TColorStringGrid;
class TSimpleTimer;

// The "Network Statistics" window: five pages of the kernel's interface, IP, ICMP, TCP and UDP
// counters, refreshed by its own timer, and the byte counters of the chosen interface that the
// main window's lights and rates are computed from.
//
// What the main window connects to (the window is created once and hidden, never destroyed, on close):
// - BytesSent() / BytesReceived(): the chosen interface's octets out and in at the last reading,
//   64-bit as the kernel keeps them, and hasByteCounters() whether there was one since the interface
//   was chosen; readByteCounters() reads them afresh (the interface's line of /proc/net/dev, in the
//   network namespace the connection table is read in; meant for the lights tick) and
//   countersChanged() reports every change, whoever read them.
// - adapter(): the chosen interface (preselected: the one carrying the default route);
//   adapterChanged() fires when the user picks another one, after the counters were switched to it.
// - icmpStatusText() and icmpStatusChanged(): "In: n / Out: n" for status panel 3, on each refresh.
// - counters(): the last reading itself (the protocol tables of snmp and netstat by name, the interface
//   lines); statsRefreshed() follows every reading.
// - setFlashStats() and setUpdateInterval(): the flashStats and statsUpdateTime settings.
// - grid(): the five grids, read by the HTML page builder (on the GUI thread).
class TfrmStats final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmStats)

public:
    // `source` defaults to the kernel's own files; tests pass fixture trees.
    explicit TfrmStats(std::shared_ptr<const NetStats::Source> source = {}, QWidget* parent = nullptr);
    ~TfrmStats() override;

    quint64 BytesSent() const { return m_bytesSent; }
    quint64 BytesReceived() const { return m_bytesReceived; }
    // Whether BytesSent() and BytesReceived() were read for the chosen interface.
    bool hasByteCounters() const { return m_bytesRead; }
    QString adapter() const;
    // Reads only the chosen interface's byte counters (the lights tick). False when they cannot be read:
    // the counters are then left as they were.
    bool readByteCounters();
    QString icmpStatusText() const { return m_icmpStatus; }
    // Where the counters are read (the lights' timer reads the same files).
    const NetStats::Source& counterSource() const { return *m_source; }
    // The last reading; each part says whether it was read.
    const StatsPages::Snapshot& counters() const { return m_snapshot; }
    // A reading of the protocol tables and the socket counts now, whichever page shows (the
    // pages read only what they show). Two small /proc reads.
    StatsPages::Snapshot readConnectionCounters() const;

    bool flashStats() const { return m_flashStats; }
    void setFlashStats(bool on);
    int updateInterval() const;
    void setUpdateInterval(int ms);

    TColorStringGrid* grid(StatsPages::Page page) const { return m_grids[page]; }
    QTabWidget* pages() const { return pc; }
    QComboBox* adapterBox() const { return cboNic; }
    QString statusText() const;
    QString adapterNameText() const;
    QString bytesReceivedText() const;
    QString bytesSentText() const;

    // Fills the adapter box and preselects the adapter; keeps the current choice when it still exists.
    void DetectAdapters();
    // Each reads its counters and updates its grid (only the cells that changed).
    void UpdateInterfaceStats();
    void UpdateIPStats();
    void UpdateICMPStats();
    void UpdateTCPStats();
    void UpdateUDPStats();
    // Every page from one reading (at creation, and for a full refresh).
    void UpdateAllStats();
    // One tick of the timer: the active page and the ICMP page from one reading, then "Last update".
    void newstatTimerTimer();

    // Seams for tests: the refresh timer and the cell flash (whose step timer they drive by hand).
    TSimpleTimer& statsTimer() { return *newstatTimer; }
    StatsFlash& flash() { return m_flash; }

signals:
    void countersChanged(quint64 sent, quint64 received);
    void adapterChanged(const QString& name);
    // The chosen interface's name changed, whoever chose it (the user, or the box filled anew).
    void adapterNameChanged(const QString& name);
    void icmpStatusChanged(const QString& text);
    void statsRefreshed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void writeLabels();
    void cboNicChange();
    // Reads what `pages` need once and updates those grids.
    void refreshPages(const std::vector<StatsPages::Page>& pages, bool flashing = true);
    // The page shown and the ICMP page from one reading, then "Last update"; flashing: changed
    // cells may flash (the timer's ticks), else they take their values at once.
    void refreshShownPage(bool flashing);
    void applyPage(StatsPages::Page page, const StatsPages::Snapshot& snapshot, bool mayFlash);
    void setCell(StatsPages::Page page, int row, const QString& text, bool flashing);
    void setByteCounters(quint64 sent, quint64 received);
    void layoutColumns();

    std::shared_ptr<const NetStats::Source> m_source;
    StatsPages::Snapshot m_snapshot;
    QTabWidget* pc = nullptr;
    QComboBox* cboNic = nullptr;
    QLabel* lblAdapName = nullptr;
    QLabel* lblBR = nullptr;
    QLabel* lblBS = nullptr;
    QStatusBar* stat = nullptr;
    QLabel* m_statusLabel = nullptr;
    std::array<TColorStringGrid*, StatsPages::kPageCount> m_grids {};
    std::unique_ptr<TSimpleTimer> newstatTimer;
    StatsFlash m_flash;
    quint64 m_bytesSent = 0;
    quint64 m_bytesReceived = 0;
    bool m_bytesRead = false;
    QString m_adapter; // the box's current text
    QString m_icmpStatus;
    bool m_flashStats = true;
    bool m_detecting = false;
};
