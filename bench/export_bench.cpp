// export_bench: the connection table's exports at 100,000 rows of eleven columns, each row made on
// request from its index (as the owner-data list gives them through OnData). Prints the time of one
// export in each format, "txt <ms>", "csv <ms>", "html <ms>" (header, table and footer put together
// and written), "xlsx <ms>", "docx <ms>", and "rss_mb <growth>": the peak resident memory above what
// the program had before the first export.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "controls/listview/export/ListExport.h"
#include "controls/listview/export/SaveTarget.h"
#include "stats/HTMLPages.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 100000;

// Rows like the connection table's: row number, host, ports, state, time, name, protocol,
// local address, age, process.
class BenchRows final : public ListExport::RowSource {
public:
    QList<ListExport::Column> columns() const override
    {
        QList<ListExport::Column> out;
        for (const char16_t* caption : { u"#", u"Remote Addr", u"Local Port", u"Remote Port", u"Status",
                 u"Time", u"Recognized", u"Protocol", u"Local Addr", u"Age", u"Process" })
            out.append({ QString::fromUtf16(caption), ListExport::Align::Left });
        out[0].alignment = ListExport::Align::Right;
        return out;
    }
    int rowCount() const override { return kRows; }
    void fetchRow(int row, TListItem& item) const override
    {
        item.Caption = QString::number(row + 1);
        item.SubItems = { u"host-"_s + QString::number(row) + u".example.net"_s,
            QString::number(30000 + row % 30000), u"https (443)"_s, u"Established"_s, u"9:41:07 am"_s,
            row % 7 ? QString() : u"Work, \"VPN\""_s, u"TCP"_s, u"192.168.1.20"_s,
            QString::number(row % 3600) + u" sec"_s, u"firefox-esr"_s };
    }
};

long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000.0
        + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000.0;
}

// Processor time of each export, printed as a comment: on a busy machine the wall time grows, this less.
QList<QPair<const char*, double>> cpuTimes;

double timeMs(const char* name, const std::function<bool()>& work, bool& ok)
{
    const double cpu = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    const double wall
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpuTimes.append({ name, cpuMs() - cpu });
    return wall;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const BenchRows rows;
    const long baseline = peakRssKb();
    bool ok = true;
    const auto written = [](const ListExport::Result& r) {
        if (!r.ok())
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r.status == ListExport::Result::Written;
    };
    const double txt = timeMs(
        "txt", [&] { return written(ListExport::SaveToFixedWidthText(rows, dir.filePath(u"t.txt"_s))); }, ok);
    const double csv = timeMs(
        "csv",
        [&] {
            return written(ListExport::SaveToDelimitedText(rows, dir.filePath(u"t.csv"_s), QChar(), true));
        },
        ok);
    const double html = timeMs(
        "html",
        [&] {
            QList<ListExport::ShownColumn> shown;
            const QList<ListExport::Column> columns = rows.columns();
            for (int c = 0; c < columns.size(); ++c) {
                if (c != 5 && c != 7 && c != 8) // the columns hidden by default
                    shown.append({ columns.at(c).caption, c });
            }
            PageFacts facts;
            facts.now = QDateTime::currentDateTime();
            ListExport::SaveTarget out(dir.filePath(u"t.html"_s));
            if (!out.open())
                return false;
            out.write(TablePageText(
                HTMLPageHeader(u"Quorvel Professional 5.2"_s, false, facts), shown, rows, HTMLPageFooter()));
            return written(out.commit());
        },
        ok);
    const double htmlPeak = double(peakRssKb() - baseline) / 1024.0;
    const double xlsx = timeMs(
        "xlsx", [&] { return written(ListExport::ExportToExcel(rows, dir.filePath(u"t.xlsx"_s))); }, ok);
    const double docx = timeMs(
        "docx", [&] { return written(ListExport::ExportToWord(rows, dir.filePath(u"t.docx"_s))); }, ok);
    const double growthMb = double(peakRssKb() - baseline) / 1024.0;

    std::printf("# peak after the text formats and the page: %.1f MB\n", htmlPeak);
    std::printf("txt %.1f\ncsv %.1f\nhtml %.1f\nxlsx %.1f\ndocx %.1f\nrss_mb %.1f\n", txt, csv, html, xlsx,
        docx, growthMb);
    for (const auto& [name, ms] : cpuTimes)
        std::printf("# %s cpu %.1f ms\n", name, ms);
    for (const char* name : { "t.txt", "t.csv", "t.html", "t.xlsx", "t.docx" }) {
        std::printf(
            "# %s %lld bytes\n", name, qlonglong(QFileInfo(dir.filePath(QString::fromLatin1(name))).size()));
    }
    return ok ? 0 : 1;
}
