// export_bench: the connection table's exports at 100,000 rows of eleven columns, each row made on
// request from its index (as the owner-data list gives them through OnData), each against its
// floor in the same run: a small plain program that makes the same bytes from the same rows
// (export_floor.h: stdio for txt, csv and html, libxlsxwriter for xlsx, libzip for docx).
//
// Each round runs every export and its floor back to back (in turn which goes first). Prints for
// each format "<format> <ms>", the median time of the export, "<format>_floor <ms>", the median
// of its floor, and "<format>_ratio <r>", the median of the rounds' export / floor; then
// "rss_mb <growth>", the peak resident memory above what the program had before the first export.
// Comment lines give each export's processor time, the file sizes and each round's times. The
// html export is the saved page: header, table and footer, as the save and print commands write it.
//
// After the first round it checks that each export and its floor made the same file: the same
// bytes; for the archives the same parts in the same order, each with the same bytes, compressed
// the same (method, sizes and checksum), the archive's times apart; of the workbook the same parts
// and the same sheet (its other parts carry the time). A difference ends the run.
//
//   export_bench [--rounds N] [--keep DIR] [txt|csv|html|xlsx|docx ...]
// --rounds: rounds (5); --keep: the files of the last round are left in DIR; formats: only these.
#include <sys/resource.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "toolkit/export/ListExport.h"
#include "export_floor.h"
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
        for (const char* caption : ExportFloor::kCaptions)
            out.append({ QString::fromLatin1(caption), ListExport::Align::Left });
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The digest of a file's bytes (read a piece at a time, so the comparison adds no memory to the
// figures); empty when it cannot be read.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
}

// The digest of an open part of an archive, read a piece at a time; empty on a failure.
QByteArray partDigest(zip_file_t* file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char piece[64 * 1024];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, piece, sizeof piece)) > 0)
        hash.addData(QByteArrayView(piece, qsizetype(n)));
    zip_fclose(file);
    return n < 0 ? QByteArray() : hash.result();
}

// The parts of an archive as one text to compare: each part's name, method, sizes, checksum and
// the digest of its bytes, or only its name (`namesOnly`). Empty when it cannot be read.
QByteArray archiveParts(const QString& path, bool namesOnly = false)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) < 0) {
            zip_discard(archive);
            return {};
        }
        out += QByteArray(st.name) + '\n';
        if (namesOnly)
            continue;
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const QByteArray digest = file ? partDigest(file) : QByteArray();
        if (digest.isEmpty()) {
            zip_discard(archive);
            return {};
        }
        out += QByteArray::number(st.comp_method) + ' ' + QByteArray::number(quint64(st.size)) + ' '
            + QByteArray::number(quint64(st.comp_size)) + ' ' + QByteArray::number(st.crc) + ' '
            + digest.toHex() + '\n';
    }
    zip_discard(archive);
    return out;
}

// The digest of one part of an archive; empty when it is not there.
QByteArray partDigest(const QString& path, const char* name)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    zip_file_t* file = zip_fopen(archive, name, 0);
    const QByteArray digest = file ? partDigest(file) : QByteArray();
    zip_discard(archive);
    return digest;
}

struct Format {
    const char* name;
    std::function<bool(const QString&)> ours;
    std::function<bool(const QString&)> floor;
    // The same file, as this format compares its files.
    std::function<bool(const QString&, const QString&)> same;
};

// The rounds of one format.
struct Times {
    std::vector<double> ms;
    std::vector<double> floorMs;
    std::vector<double> ratios;
    std::vector<double> cpu;
};

double timed(const std::function<bool(const QString&)>& run, const QString& path, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run(path) && ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    QString keep;
    QStringList only;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--rounds"_s && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--keep"_s && i + 1 < args.size())
            keep = args[++i];
        else
            only.append(args[i]);
    }
    QTemporaryDir temporary;
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    const QByteArray tmpdir = QFile::encodeName(dir.path());

    const BenchRows rows;
    bool ok = true;
    const auto written = [](const ListExport::Result& r) {
        if (!r.ok())
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r.status == ListExport::Result::Written;
    };
    const auto local = [](const QString& path) { return std::string(QFile::encodeName(path).constData()); };

    // The page as the save command makes it: the default columns hidden (Time, Protocol, Local Addr).
    QList<ListExport::ShownColumn> shown;
    std::vector<int> shownIndexes;
    const QList<ListExport::Column> columns = rows.columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (c != 5 && c != 7 && c != 8) {
            shown.append({ columns.at(c).caption, c });
            shownIndexes.push_back(c);
        }
    }
    PageFacts facts;
    facts.now = QDateTime::currentDateTime();
    const QStringList header = HTMLPageHeader(u"Quorvel Professional 5.2"_s, false, facts);
    const QStringList footer = HTMLPageFooter();
    const QByteArray head = PageText({ header });
    const QByteArray foot = PageText({ footer });

    const auto sameBytes = [](const QString& a, const QString& b) {
        const QByteArray digest = fileDigest(a);
        return !digest.isEmpty() && digest == fileDigest(b);
    };
    std::vector<Format> formats {
        { "txt", [&](const QString& p) { return written(ListExport::SaveToFixedWidthText(rows, p)); },
            [&](const QString& p) { return ExportFloor::fixedWidthText(kRows, local(p).c_str()); },
            sameBytes },
        { "csv",
            [&](const QString& p) {
                return written(ListExport::SaveToDelimitedText(rows, p, QChar(), true));
            },
            [&](const QString& p) { return ExportFloor::delimitedText(kRows, local(p).c_str()); },
            sameBytes },
        { "html", [&](const QString& p) { return written(SaveTablePage(p, header, shown, rows, footer)); },
            [&](const QString& p) {
                return ExportFloor::htmlPage(
                    kRows, head.toStdString(), shownIndexes, foot.toStdString(), local(p).c_str());
            },
            sameBytes },
        { "xlsx", [&](const QString& p) { return written(ListExport::ExportToExcel(rows, p)); },
            [&](const QString& p) {
                return ExportFloor::workbook(kRows, local(p).c_str(), tmpdir.constData());
            },
            [](const QString& a, const QString& b) {
                // The same parts and the same sheet (the library's other parts carry the time).
                const char* sheet = "xl/worksheets/sheet1.xml";
                const QByteArray names = archiveParts(a, true);
                const QByteArray cells = partDigest(a, sheet);
                return !names.isEmpty() && names == archiveParts(b, true) && !cells.isEmpty()
                    && cells == partDigest(b, sheet);
            } },
        { "docx", [&](const QString& p) { return written(ListExport::ExportToWord(rows, p)); },
            [&](const QString& p) { return ExportFloor::document(kRows, local(p).c_str()); },
            [](const QString& a, const QString& b) {
                const QByteArray parts = archiveParts(a);
                return !parts.isEmpty() && parts == archiveParts(b);
            } },
    };
    if (!only.isEmpty()) {
        std::erase_if(formats, [&](const Format& f) { return !only.contains(QString::fromLatin1(f.name)); });
    }

    std::vector<Times> times(formats.size());
    const long baseline = peakRssKb();
    for (int round = 0; round < rounds && ok; ++round) {
        for (size_t k = 0; k < formats.size(); ++k) {
            const Format& format = formats[k];
            const QString ours = dir.filePath(u"t."_s + QString::fromLatin1(format.name));
            const QString floor = dir.filePath(u"floor."_s + QString::fromLatin1(format.name));
            double ms = 0;
            double floorMs = 0;
            double cpu = 0;
            const auto runOurs = [&] {
                cpu = cpuMs();
                ms = timed(format.ours, ours, ok);
                cpu = cpuMs() - cpu;
            };
            if (round % 2 == 0) {
                runOurs();
                floorMs = timed(format.floor, floor, ok);
            } else {
                floorMs = timed(format.floor, floor, ok);
                runOurs();
            }
            if (!ok) {
                std::fprintf(stderr, "%s: an export or its floor failed\n", format.name);
                break;
            }
            if (round == 0 && !format.same(ours, floor)) {
                std::fprintf(stderr, "%s: the export and its floor made different files\n", format.name);
                ok = false;
                break;
            }
            times[k].ms.push_back(ms);
            times[k].floorMs.push_back(floorMs);
            times[k].ratios.push_back(ms / floorMs);
            times[k].cpu.push_back(cpu);
        }
    }
    const double growthMb = double(peakRssKb() - baseline) / 1024.0;
    if (!ok)
        return 1;

    std::printf("# %d rounds of 100,000 rows; medians; each ratio the median of the rounds' export / floor\n",
        rounds);
    for (size_t k = 0; k < formats.size(); ++k) {
        const char* name = formats[k].name;
        std::printf("%s %.1f\n%s_floor %.1f\n%s_ratio %.2f\n", name, median(times[k].ms), name,
            median(times[k].floorMs), name, median(times[k].ratios));
    }
    std::printf("rss_mb %.1f\n", growthMb);
    for (size_t k = 0; k < formats.size(); ++k) {
        const char* name = formats[k].name;
        std::printf("# %s cpu %.1f ms, %lld bytes; rounds (ms):", name, median(times[k].cpu),
            qlonglong(QFileInfo(dir.filePath(u"t."_s + QString::fromLatin1(name))).size()));
        for (size_t r = 0; r < times[k].ms.size(); ++r)
            std::printf(" %.0f/%.0f", times[k].ms[r], times[k].floorMs[r]);
        std::printf("\n");
    }
    return 0;
}
