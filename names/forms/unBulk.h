#pragma once

#include <functional>

#include <QStringList>

#include "framework/widgets/Form.h"
#include "names/NameService.h"

class NameCache;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class TFilenameEdit;

// "Resolve bulk IPs": resolves a text file of addresses, one per line, through the name cache and
// its lookups, and writes one result line per input line to an output file.
//
// A run ("&GO"): the lines are read (trimmed; an empty line is not counted and gets no lookup, but
// keeps its empty output line), then one address is started per tick of a 25 ms timer (its cache
// line removed first, so a cached address is asked again), and a 50 ms timer follows the pending
// lookups of the whole program until none is left. Then each line's cached name is written in the
// chosen format ("??????????????" when the lookup failed), CR LF ended, replacing the output file
// atomically. The window never waits: the GUI stays live through the whole run.
//
// Modal; the opener creates one for each use and frees it when it closes.
class TfrmBulk final : public TForm, public BulkLookupCounter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBulk)

public:
    // cache: where the names are looked up and read; pendingLookups: the program's count of
    // lookups still running (all of them, not only this window's).
    TfrmBulk(NameCache& cache, std::function<int()> pendingLookups, QWidget* parent = nullptr);
    ~TfrmBulk() override;

    // While the window is visible, one finished lookup adds one to the resolved count shown.
    bool countLookupEnded() override;
    // Adds a line to the log (cleared whole when it grows past kMaxLogChars).
    void AddLog(const QString& line);
    // True from "&GO" until the results are written (or the run failed).
    bool running() const { return m_running; }

    static constexpr int kMaxLogChars = 31000;
    static constexpr int kStartIntervalMs = 25;
    static constexpr int kProgressIntervalMs = 50;
    // The name written for an address whose lookup failed.
    static inline const QString kUnresolved = QStringLiteral("??????????????");

    // Page "Default".
    QTabWidget* pages = nullptr;
    QWidget* tsDefault = nullptr;
    QWidget* tsProgress = nullptr;
    TFilenameEdit* fe1 = nullptr;
    TFilenameEdit* fe2 = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QRadioButton* rb3 = nullptr;
    QRadioButton* rb4 = nullptr;
    // Shown as the window always had it; a run does not read it.
    QCheckBox* chkIncludeCache = nullptr;
    QPushButton* btnGo = nullptr;
    // Page "Progress".
    QLabel* l4 = nullptr; // lookups pending
    QLabel* l5 = nullptr; // resolved
    QLabel* l6 = nullptr; // unresolved
    QProgressBar* prog = nullptr;
    QPlainTextEdit* mem = nullptr;
    QTimer* Timer1 = nullptr; // the run's progress, until no lookup is pending
    QTimer* startTimer = nullptr; // starts one address per tick

public slots:
    void btnGoClick();

protected:
    void done(int result) override;

private:
    // The files' names as typed (a name that holds a blank is never cut at it, as the edit's
    // FileName cuts a command line; the output file may not exist yet).
    QString inputFileName() const;
    QString outputFileName() const;
    void startNextLookup();
    void Timer1Timer();
    void memChange();
    void writeResults();
    void endRun();
    void fail(const QString& text);
    QString outputLine(const QString& address, const QString& name) const;

    NameCache& m_cache;
    std::function<int()> m_pendingLookups;
    QStringList m_lines;
    qsizetype m_next = 0;
    int m_pendingBefore = 0;
    int m_started = 0;
    int m_resolvedShown = 0;
    bool m_running = false;
    bool m_cursorSet = false;
};
