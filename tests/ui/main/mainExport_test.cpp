// The main window's save and print commands on the program's own wiring: each format from the rows
// the list shows, the extension, the save dialog, a folder that cannot be written, a full disk (a
// small file system of the test's own, in a mount namespace), printing to PDF (checked with
// pdftotext) and through the print dialog, and the system's own table (in a network namespace).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/TestPaths.h"
#include "tests/support/LiveSockets.h"
#include "tests/support/OfficeReader.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainStatusArea.h"
#include "tests/support/ModalDialogs.h"
#include "ui/TablePrintJob.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;
using namespace MainWindowParts;
using Format = TConnectionListCommands::SaveFormat;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(u"/usr/bin/pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"<pdftotext failed: "_s + QString::fromUtf8(p.readAllStandardError()) + u'>';
    return QString::fromUtf8(p.readAllStandardOutput());
}

class MainExportTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        window->listPane().applyColumns(); // the stored column settings: Time, Protocol and Local Addr hidden
        showRows({ row(1, 443), row(2, 80), row(3, 22) }, 0);
        ASSERT_EQ(listView(window)->ItemCount(), 3);
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        MainWindowTest::TearDown();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The print command on a PDF file, to its end; false when it could not start or did not end.
    // A print takes some milliseconds a row, more on a loaded machine: the wait is long, and ends as
    // soon as the print does.
    bool printToPdf(const QString& pdf)
    {
        auto job = std::make_unique<TablePrintJob>();
        job->printer().setOutputFormat(QPrinter::PdfFormat);
        job->printer().setOutputFileName(pdf);
        if (!commands->PrintConnectionTable(std::move(job)))
            return false;
        return QTest::qWaitFor([this] { return !commands->tablePrinting(); }, 300000);
    }
    QString printPageFile() const { return program->facts().ExeDir() + u"~qrvtmp.htm"_s; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(MainExportTest, CommandsAreEnabled)
{
    emit menu(window, "mnuFile")->aboutToShow();
    EXPECT_TRUE(act("actSaveTable")->isEnabled());
    EXPECT_TRUE(act("actPrintTable")->isEnabled());
}

TEST_F(MainExportTest, FileNamesGetTheirExtensionOnlyWhenTheyLackIt)
{
    const std::vector<std::tuple<const char16_t*, Format, const char16_t*>> cases {
        { u"/t/conn", Format::WebPage, u"/t/conn.html" },
        { u"/t/conn.htm", Format::WebPage, u"/t/conn.htm" },
        { u"/t/conn.HTML", Format::WebPage, u"/t/conn.HTML" },
        { u"/t/conn", Format::Text, u"/t/conn.txt" },
        { u"/t/conn.TXT", Format::Text, u"/t/conn.TXT" },
        { u"/t/conn.doc", Format::Document, u"/t/conn.doc.docx" },
        { u"/t/conn.xlsx", Format::Spreadsheet, u"/t/conn.xlsx" },
        { u"/t/conn.txt", Format::Delimited, u"/t/conn.txt.csv" },
        { u"/t/conn.csv", Format::Delimited, u"/t/conn.csv" },
    };
    for (const auto& [typed, format, expected] : cases)
        EXPECT_EQ(TConnectionListCommands::SaveTableFileName(QString::fromUtf16(typed), format),
            QString::fromUtf16(expected));
}

TEST_F(MainExportTest, EachFormatSavesTheRowsTheListShows)
{
    // The list as the user arranged it: "#" hidden, Process moved to the front.
    listView(window)->SetColumnWidth(0, 0);
    listView(window)->SetColumnPosition(10, 0);
    const QString remote = listView(window)->Item(0).SubItems.at(0);
    ASSERT_FALSE(remote.isEmpty());
    for (const Format format :
        { Format::WebPage, Format::Text, Format::Document, Format::Spreadsheet, Format::Delimited })
        ASSERT_TRUE(commands->SaveConnectionTable(path(u"conn"_s), format)) << int(format);
    EXPECT_TRUE(boxes.all.isEmpty());

    const QString html = QString::fromUtf8(readAll(path(u"conn.html"_s)));
    EXPECT_TRUE(html.startsWith(u"<HTML>\r\n<BODY>\r\n<H2>\r\nQuorvel Professional 5.2\r\n</H2>\r\n"_s));
    const qsizetype process = html.indexOf(u"<th bgcolor=\"#D6D6D6\">Process</th>"_s);
    const qsizetype remoteAddr = html.indexOf(u"<th bgcolor=\"#D6D6D6\">Remote Addr</th>"_s);
    EXPECT_GT(process, 0);
    EXPECT_LT(process, remoteAddr) << "headers in display order";
    EXPECT_FALSE(html.contains(u">#</th>"_s));
    EXPECT_FALSE(html.contains(u">Time</th>"_s)) << "hidden by default";
    EXPECT_TRUE(html.contains(u"<td>"_s + remote + u"</td>"_s));
    EXPECT_EQ(html.count(u"<tr>"_s), 4);

    // The list's exports: every column in index order, hidden ones too.
    const QList<QByteArray> csv = readAll(path(u"conn.csv"_s)).split('\n');
    ASSERT_EQ(csv.size(), 4);
    EXPECT_TRUE(csv[0].startsWith(QByteArray("1," + remote.toUtf8() + ",")));
    EXPECT_TRUE(readAll(path(u"conn.txt"_s)).startsWith(QByteArray("1 " + remote.toUtf8())));

    const OfficeReader::Answer book = OfficeReader::read(u"xlsx"_s, path(u"conn.xlsx"_s));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.data[u"cells"_s].toArray().size(), 3);
    const QJsonObject first = book.data[u"cells"_s].toArray().at(0).toArray().at(0).toObject();
    EXPECT_EQ(first[u"t"_s].toString(), u"n"_s) << "the row number is a number";
    const OfficeReader::Answer doc = OfficeReader::read(u"docx"_s, path(u"conn.docx"_s));
    ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
    const QJsonArray table = doc.data[u"tables"_s].toArray().at(0).toArray();
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table.at(0).toArray().size(), 11);
    EXPECT_EQ(table.at(0).toArray().at(1).toObject()[u"text"_s].toString(), remote);
}

TEST_F(MainExportTest, SaveDialogChoosesTheFormatAndIsClearedAfterwards)
{
    const QString typed = path(u"picked"_s);
    onModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Save Connection table"_s);
        EXPECT_EQ(dialog->nameFilters(),
            (QStringList { u"Web Page (*.HTM)"_s, u"ASCII Text (*.TXT)"_s, u"Word Document (*.DOCX)"_s,
                u"Excel Spreadsheet (*.XLSX)"_s, u"CSV file (*.CSV)"_s }));
        dialog->selectNameFilter(u"CSV file (*.CSV)"_s);
        dialog->selectFile(typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    act("actSaveTable")->trigger();
    EXPECT_TRUE(QFile::exists(typed + u".csv"_s));
    ASSERT_NE(MainWindowParts::saveDialog(window), nullptr);
    for (const QString& selected : MainWindowParts::saveDialog(window)->selectedFiles())
        EXPECT_NE(QFileInfo(selected).fileName(), u"picked"_s) << "the typed name is cleared";
}

TEST_F(MainExportTest, AFolderThatCannotBeWrittenGivesTheErrorAndKeepsTheOldFile)
{
    const QString folder = path(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [name, format] : { std::pair { u"conn.html"_s, Format::WebPage },
             std::pair { u"conn.xlsx"_s, Format::Spreadsheet } }) {
        const QString target = folder + u'/' + name;
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        boxes.clear();
        bool saved = true;
        {
            ReadOnlyFolder locked(folder);
            saved = commands->SaveConnectionTable(target, format);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(boxes.all.size(), 1);
        EXPECT_EQ(boxes.all[0].caption, u"Error"_s);
        EXPECT_TRUE(boxes.all[0].text.startsWith(u"Cannot save \""_s + target + u"\": "_s))
            << boxes.all[0].text.toStdString();
        EXPECT_EQ(readAll(target), "old contents");
    }
}

// The test runs itself again in a mount namespace of its own, where a file system of 1 MiB
// (tmpfs) lies over an empty folder of the test's; the child fills it and saves onto it.
TEST(MainExportOnAFullDisk, EveryFormatSaysNoSpaceLeftAndKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s, u"--mount"_s };
    child.tools = { u"mount"_s };
    child.script = uR"(
mount -t tmpfs -o size=1m tmpfs "$2" || exit 77
QRV_FULL_DISK="$2" exec "$1" --gtest_filter='MainExportOnAFullDiskChild.*'
)"_s;
    child.arguments = { QCoreApplication::applicationFilePath(), folder.path() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

using MainExportOnAFullDiskChild = MainExportTest;

// Fills the file system of folder with one file, leaving `free` bytes (whole pages) to be written.
bool fillUpTo(const QString& folder, qint64 free)
{
    QFile filler(folder + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray chunk(64 * 1024, 'x');
    while (filler.write(chunk) > 0) { }
    return filler.resize(filler.size() - free);
}

TEST_F(MainExportOnAFullDiskChild, EveryFormat)
{
    const QString disk = qEnvironmentVariable("QRV_FULL_DISK");
    ASSERT_FALSE(disk.isEmpty()) << "run by MainExportOnAFullDisk only";
    // A small table onto a disk with no room at all (the export's whole file is written at its
    // end), and a large one onto a disk with one page left (it runs out of room midway).
    struct Space {
        const char* what;
        int rows;
        qint64 free;
    };
    const Space spaces[]
        = { { "small table, nothing free", 60, 0 }, { "large table, one page free", 400, 4096 } };
    const std::pair<QString, Format> formats[] = { { u"conn.html"_s, Format::WebPage },
        { u"conn.txt"_s, Format::Text }, { u"conn.docx"_s, Format::Document },
        { u"conn.xlsx"_s, Format::Spreadsheet }, { u"conn.csv"_s, Format::Delimited } };
    for (const auto& [what, count, free] : spaces) {
        std::vector<NetTables::TcpRow> rows;
        for (int host = 1; host <= count; ++host)
            rows.push_back(row(host % 250 + 1, 1000 + host));
        showRows(rows, 0);
        for (const auto& [name, format] : formats) {
            SCOPED_TRACE(std::string(what) + ", " + name.toStdString());
            const QString target = disk + u'/' + name;
            {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                ASSERT_EQ(old.write("old contents"), 12);
            }
            ASSERT_TRUE(fillUpTo(disk, free));
            boxes.clear();
            EXPECT_FALSE(commands->SaveConnectionTable(target, format));
            EXPECT_EQ(boxes.lines,
                QStringList { u"Error: Cannot save \""_s + target + u"\": No space left on device"_s });
            EXPECT_EQ(readAll(target), "old contents");
            // Nothing else is left on the disk: no half-written temporary file.
            EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                (QStringList { name, u"filler"_s }));
            ASSERT_TRUE(QFile::remove(disk + u"/filler"_s));
            ASSERT_TRUE(QFile::remove(target));
        }
    }
}

// END: inside the namespace

TEST_F(MainExportTest, AnotherExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString target = path(u"conn.csv"_s);
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    boxes.answer = MsgBox::kIdNo;
    EXPECT_FALSE(commands->SaveConnectionTable(path(u"conn"_s), Format::Delimited));
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(boxes.all[0].text.startsWith(target + u" already exists."_s));
    EXPECT_EQ(readAll(target), "old");
    boxes.answer = MsgBox::kIdYes;
    EXPECT_TRUE(commands->SaveConnectionTable(path(u"conn"_s), Format::Delimited));
    EXPECT_NE(readAll(target), "old");
}

TEST_F(MainExportTest, AnEmptyTableSavesNoCsvAndSaysSo)
{
    showRows({}, -1);
    EXPECT_FALSE(commands->SaveConnectionTable(path(u"none"_s), Format::Delimited));
    EXPECT_FALSE(QFile::exists(path(u"none.csv"_s)));
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(boxes.all[0].text.contains(u"no rows"_s));
    EXPECT_TRUE(commands->SaveConnectionTable(path(u"none"_s), Format::WebPage))
        << "an empty table is a page";
}

TEST_F(MainExportTest, PrintsThePageToPdf)
{
    const QString pdf = path(u"table.pdf"_s);
    QDir().mkpath(TestBinaryDir() + QStringLiteral("/screenshots"));
    ASSERT_TRUE(printToPdf(pdf));
    EXPECT_TRUE(boxes.all.isEmpty());
    EXPECT_FALSE(QFile::exists(printPageFile())) << "removed once printed";
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Quorvel Connections"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(listView(window)->Item(2).SubItems.at(0))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Remote"_s)) << "the column headers";
    QProcess::execute(u"/usr/bin/pdftoppm"_s,
        { u"-png"_s, u"-r"_s, u"60"_s, u"-singlefile"_s, pdf,
            TestBinaryDir() + QStringLiteral("/screenshots/printed_table") });
}

TEST_F(MainExportTest, PrintFailureIsShown)
{
    const QString folder = path(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        ReadOnlyFolder locked(folder);
        ASSERT_TRUE(printToPdf(folder + u"/table.pdf"_s));
    }
    EXPECT_EQ(window->statusArea().panelText(0), u"       Printing failed."_s);
    EXPECT_FALSE(QFile::exists(printPageFile()));
    ASSERT_EQ(boxes.all.size(), 1);
    EXPECT_TRUE(boxes.all[0].text.contains(folder + u"/table.pdf"_s)) << boxes.all[0].text.toStdString();
}

TEST_F(MainExportTest, PrintDialogPrintsToAFileOrIsCancelled)
{
    onModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
    act("actPrintTable")->trigger();
    EXPECT_EQ(window->statusArea().panelText(0), u"       Printing cancelled."_s);

    const QString pdf = path(u"dialog.pdf"_s);
    onModal<QPrintDialog>([&](QPrintDialog* dialog) {
        auto* file = dialog->findChild<QLineEdit*>(u"filename"_s);
        auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        file->setText(pdf);
        dialog->accept();
    });
    act("actPrintTable")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !commands->tablePrinting(); }, 60000));
    EXPECT_EQ(window->statusArea().panelText(0), u"       "_s);
    EXPECT_TRUE(pdfText(pdf).contains(u"Quorvel Connections"_s));
}

// The system's own table, read in a private network namespace: the test runs itself again under
// `unshare --net`, where the table holds only the loopback connection it opens. On the machine's own
// network the rows would be as many as the machine's connections, thousands on a busy machine, and the
// print alone would take minutes.
TEST(MainExportOnTheLiveTable, SavesAndPrintsItsRows)
{
    PrivateNetwork::Child child;
    child.unshareOptions = { u"--map-root-user"_s };
    child.script = uR"(
QRV_LIVE_TABLE_CHILD=1 exec "$1" --gtest_filter='MainExportOnTheLiveTableChild.*'
)"_s;
    child.arguments = { QCoreApplication::applicationFilePath() };
    PrivateNetwork::expectChildTestsPass(child, 1);
}

// BEGIN: inside the namespace

using MainExportOnTheLiveTableChild = MainExportTest;

TEST_F(MainExportOnTheLiveTableChild, SavesAndPrints)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QRV_LIVE_TABLE_CHILD"))
        << "run by MainExportOnTheLiveTable only";
    // The namespace's table, with a loopback connection of the test's own among its rows.
    const LiveSockets::Fd listener = LiveSockets::tcpListener();
    const auto pair = LiveSockets::tcpPair(listener.get());
    const QString port = QString::number(LiveSockets::localPort(listener.get()));
    program->table().setSource(nullptr);
    window->tb1Click();
    const int rows = listView(window)->ItemCount();
    ASSERT_GT(rows, 0);
    for (const Format format :
        { Format::WebPage, Format::Text, Format::Document, Format::Spreadsheet, Format::Delimited })
        ASSERT_TRUE(commands->SaveConnectionTable(path(u"live"_s), format)) << int(format);
    EXPECT_TRUE(boxes.all.isEmpty());
    EXPECT_EQ(readAll(path(u"live.csv"_s)).count("\r\n"), rows);
    EXPECT_EQ(QString::fromUtf8(readAll(path(u"live.html"_s))).count(u"<tr>"_s), rows + 1);
    EXPECT_TRUE(readAll(path(u"live.csv"_s)).contains(port.toUtf8())) << "the test's own connection";
    const OfficeReader::Answer book = OfficeReader::read(u"xlsx"_s, path(u"live.xlsx"_s));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.data[u"max_row"_s].toInt(), rows);

    ASSERT_TRUE(printToPdf(path(u"live.pdf"_s)));
    EXPECT_TRUE(boxes.all.isEmpty());
    const QString text = pdfText(path(u"live.pdf"_s));
    EXPECT_TRUE(text.contains(u"Quorvel Connections"_s));
    EXPECT_TRUE(text.contains(port)) << "the test's own connection";
}
