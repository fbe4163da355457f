#include "ui/TablePrintJob.h"

#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QTextDocument>
#include <QThread>

#include "framework/GuiThread.h"
#include "framework/SaveFile.h"
#include "platform/ThreadName.h"

using namespace Qt::StringLiterals;

// The job's printer. QTextDocument::print asks for every page after the first through newPage and
// stops when it is refused: a job that is being freed ends its print there.
class TablePrintJob::Printer final : public QPrinter {
public:
    explicit Printer(const std::atomic<bool>& cancel)
        : QPrinter(QPrinter::HighResolution)
        , m_cancel(cancel)
    {
    }
    bool newPage() override { return !m_cancel.load(std::memory_order_acquire) && QPrinter::newPage(); }

private:
    const std::atomic<bool>& m_cancel;
};

namespace {

// Prints the page in fileName on printer, then removes the file; the failure, or empty. Runs on the
// job's thread: the document, its layout and the painter are the thread's own.
QString printPageFile(QPrinter& printer, const QString& fileName)
{
    QString error;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QTextDocument page;
        page.setHtml(QString::fromUtf8(file.readAll()));
        file.close();
        page.print(&printer);
        if (printer.printerState() == QPrinter::Error) {
            const QString target
                = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
            error = u"The connection table could not be printed on \""_s + target + u"\"."_s;
        }
    } else {
        error = u"Cannot print \""_s + fileName + u"\": "_s + file.errorString();
    }
    // The page was the print's alone.
    QFile::remove(fileName);
    return error;
}

} // namespace

TablePrintJob::TablePrintJob(QObject* parent)
    : QObject(parent)
    , m_printer(std::make_unique<Printer>(m_cancel))
{
}

TablePrintJob::~TablePrintJob()
{
    m_cancel.store(true, std::memory_order_release);
    if (m_thread)
        m_thread->wait();
}

QPrinter& TablePrintJob::printer()
{
    return *m_printer;
}

bool TablePrintJob::start(const QString& fileName, const QByteArray& page, QString* error)
{
    QString why;
    if (!SaveFile::writeAtomically(fileName, page, 0600, &why)) {
        if (error)
            *error = u"Cannot print the connection table: "_s + why;
        return false;
    }
    // Made here, so that the hand-over's weak reference made on the thread finds it made.
    const QPointer<TablePrintJob> self(this);
    // A QThread rather than a plain one: the document's layout starts timers of its own, which need
    // the event dispatcher a QThread has (they never fire: the print is one call).
    m_thread.reset(QThread::create([self, printer = m_printer.get(), fileName] {
        nameCurrentThread(u"qrv print"_s);
        const QString failure = printPageFile(*printer, fileName);
        // Dropped when the job has gone meanwhile (it waited for this thread first).
        GuiThread::post(self.data(), [self, failure] {
            self->m_thread->wait();
            self->m_printing = false;
            emit self->finished(failure);
        });
    }));
    m_thread->start();
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        m_thread.reset();
        QFile::remove(fileName);
        if (error)
            *error = u"Cannot print the connection table: no thread could be started."_s;
        return false;
    }
    m_printing = true;
    return true;
}
