#pragma once

#include <atomic>
#include <memory>

#include <QObject>
#include <QString>

class QPrinter;
class QThread;

// One print of the connection table's page, on a thread of its own: laying out and printing a table
// of thousands of rows takes many seconds, and the window, the refresh (with the rules) and the
// status server must go on meanwhile.
//
// The page is written to its file (mode 0600, as every data file) on the GUI thread; the thread
// reads the file, prints it (QTextDocument on the job's printer, which the print dialog set up),
// removes the file and hands the outcome to the GUI thread (finished). Freeing the job ends the
// print at the next page and waits for the thread (the layout before the first page cannot be cut
// short); the pages printed until then stay printed.
class TablePrintJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablePrintJob)

public:
    explicit TablePrintJob(QObject* parent = nullptr);
    ~TablePrintJob() override;

    // The printer the page goes to (high resolution), to be set up before start; the thread's alone
    // from start on.
    QPrinter& printer();
    // Writes page to fileName and starts the thread. False, with error set, when the file could not
    // be written or no thread could be started (nothing is printed then). Call once.
    bool start(const QString& fileName, const QByteArray& page, QString* error);
    // From a successful start until finished is emitted.
    bool printing() const { return m_printing; }

signals:
    // The print has ended and the page's file is gone; error says why nothing or not everything
    // was printed, empty when the whole page was printed.
    void finished(const QString& error);

private:
    class Printer;
    std::atomic<bool> m_cancel { false }; // raised when the job is freed: no further page
    std::unique_ptr<Printer> m_printer;
    bool m_printing = false;
    std::unique_ptr<QThread> m_thread;
};
