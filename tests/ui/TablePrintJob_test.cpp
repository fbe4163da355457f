// Printing the connection table on the program's own wiring while the program goes on: the print
// command writes its PDF into a named pipe that the test holds, so the print is surely still running
// while the window, the refresh countdown and the status server are asked to work; then the pipe is
// read to its end and the printed table checked.
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/app/StatusServerFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/ui/MainWindowParts.h"
#include "tests/support/TestSettings.h"
#include "ui/MainStatusArea.h"

using namespace Qt::StringLiterals;
using namespace StatusServerFixture;
using MainWindowParts::listView;

namespace {

// The reading end of a named pipe that a print writes into. It takes the first bytes, then leaves
// the rest in a pipe of one memory page, which holds the writer, until it is released; then it
// reads to the end. So that a print that keeps the test's thread to itself cannot hang the test,
// it also lets go after holdLimit.
class HeldPipe final {
public:
    HeldPipe(const QString& path, std::chrono::milliseconds holdLimit)
        : m_holdLimit(holdLimit)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
            return;
        }
        // Opened without waiting for a writer; the writer's open then goes through at once.
        m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            ADD_FAILURE() << "open: " << std::strerror(errno);
            return;
        }
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this] { run(); });
    }
    ~HeldPipe()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    bool started() const
    {
        std::lock_guard lock(m_mutex);
        return !m_bytes.isEmpty();
    }
    // The writer closed the pipe after its last byte.
    bool ended() const
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    // Whether it let go without being released.
    bool letGoByItself() const
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    // Reads what is there; false at the end or when stopped.
    bool readSome()
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            return !stopped();
        char buffer[8192];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        std::lock_guard lock(m_mutex);
        if (n > 0)
            m_bytes.append(buffer, n);
        else if (n == 0 && (p.revents & POLLHUP))
            m_ended = true;
        return !m_ended && !m_stop;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }
    void run()
    {
        while (!started() && readSome()) { }
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, m_holdLimit, [this] { return m_released; }))
                m_timedOut = true;
        }
        while (readSome()) { }
    }

    const std::chrono::milliseconds m_holdLimit;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_bytes;
    bool m_ended = false;
    bool m_released = false;
    bool m_stop = false;
    bool m_timedOut = false;
    std::thread m_thread;
};

QString textOfPdf(const QString& pdf)
{
    QProcess p;
    p.start(u"/usr/bin/pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"<pdftotext failed: "_s + QString::fromUtf8(p.readAllStandardError()) + u'>';
    return QString::fromUtf8(p.readAllStandardOutput());
}

class TablePrintJobTest : public StatusServerTest { };

} // namespace

TEST_F(TablePrintJobTest, TheWindowTheRefreshAndTheServerGoOnWhileTheTablePrints)
{
    // A table of many pages, the refresh counting down every second, the status server on.
    std::vector<NetTables::TcpRow> rows;
    for (int host = 1; host <= 200; ++host)
        rows.push_back(row(host, 443));
    showRows(rows, 0);
    ASSERT_EQ(listView(window)->ItemCount(), 200);
    TestSettings().autorefresh = true;
    TestSettings().autorefreshtime = 1;
    program->ApplySettings();
    window->QuorvelServer1Click();
    ASSERT_GT(port(), 0);

    QTemporaryDir dir;
    const QString pipe = dir.filePath(u"held.pdf"_s);
    HeldPipe held(pipe, std::chrono::seconds(60));
    onModal<QPrintDialog>([&](QPrintDialog* dialog) {
        auto* file = dialog->findChild<QLineEdit*>(u"filename"_s);
        auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        file->setText(pipe);
        dialog->accept();
    });
    act("actPrintTable")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started(); }, 30000)) << "the print began";

    // While the print is held: the page's file is the user's alone, the command waits for the
    // running print, a refresh comes with the countdown and shows a new connection, and the status
    // server answers with a page the window built.
    const QString pageFile = program->facts().ExeDir() + u"~qrvtmp.htm"_s;
    struct stat page { };
    ASSERT_EQ(::stat(QFile::encodeName(pageFile).constData(), &page), 0) << "written before it prints";
    EXPECT_EQ(page.st_mode & 07777, 0600u);
    EXPECT_FALSE(act("actPrintTable")->isEnabled());
    source.tcp.rows.push_back(row(201, 8080));
    const int refreshes = window->refreshCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->refreshCount() > refreshes; }, 10000));
    EXPECT_EQ(listView(window)->ItemCount(), 201);
    const std::optional<HttpProbe::Reply> reply = HttpProbe::ServeWhile([&] {
        HttpProbe::Client client(port());
        client.send(HttpProbe::Get());
        return client.read();
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("10.0.0.201"), std::string::npos) << "the refreshed table";
    EXPECT_FALSE(held.ended()) << "all of that while the table was printing";
    EXPECT_FALSE(held.letGoByItself());
    EXPECT_TRUE(commands->tablePrinting());

    // Let the print go on to its end: every row is printed and the page's file is gone.
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !commands->tablePrinting(); }, 300000));
    EXPECT_TRUE(held.ended());
    EXPECT_TRUE(boxes.all.isEmpty());
    EXPECT_TRUE(act("actPrintTable")->isEnabled());
    EXPECT_FALSE(QFile::exists(pageFile));
    const QString pdf = dir.filePath(u"printed.pdf"_s);
    {
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(held.bytes());
    }
    const QString text = textOfPdf(pdf);
    EXPECT_TRUE(text.contains(u"Quorvel Connections"_s)) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(u"10.0.0.200"_s)) << "every page";
    EXPECT_FALSE(text.contains(u"10.0.0.201"_s)) << "the table as it was when the command ran";
}
