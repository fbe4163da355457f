// fnames_bench: what a large recognized-names file costs in memory and time once loaded.
// It writes a qrvfnames.ini of --entries sections (default 130,000, about 11.8 MB: one in ten
// matches partially), loads it as the program does (the INI object and the recognized names with
// their matching index), names 20,000 rows with it, and prints
//   file_mb <size>  index_mb <heap held>  index/file <ratio>  load_ms <ms>  apply_ms <ms>
// where the heap held is what the loaded file keeps allocated (malloc's count of bytes in use,
// before and after), and the ratio is to the file's own size, measured in the same run.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Connection.h"
#include "framework/IniFile.h"
#include "names/RecognizedNames.h"

using namespace Qt::StringLiterals;

namespace {

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QString address(int i)
{
    return u"10.%1.%2.%3"_s.arg(1 + i / 65536).arg(i / 256 % 256).arg(i % 256);
}

bool writeFile(const QString& path, int entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (int i = 0; i < entries; ++i) {
        const bool partial = i % 10 == 9;
        text += "[Office workstation " + QByteArray::number(i) + "]\r\n";
        if (partial) {
            text += "Hostname=.site" + QByteArray::number(i) + ".example.org\r\n";
            text += "IP=10." + QByteArray::number(1 + i / 65536) + '.' + QByteArray::number(i / 256 % 256)
                + ".\r\n";
        } else {
            text += "Hostname=ws" + QByteArray::number(i) + ".corp.example.org\r\n";
            text += "IP=" + address(i).toLatin1() + "\r\n";
        }
        text += partial ? "partial=1\r\n" : "partial=0\r\n";
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int entries = 130000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--entries"_s)
            entries = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.path() + u"/qrvfnames.ini"_s;
    if (!writeFile(path, entries)) {
        std::fprintf(stderr, "fnames_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileBytes = double(QFileInfo(path).size());

    std::vector<std::unique_ptr<TConnection>> rows;
    for (int i = 0; i < 20000; ++i) {
        auto c = std::make_unique<TConnection>();
        c->RemoteIP = address(i * 7 % entries);
        c->setResolvedRemoteHost(u"ws"_s + QString::number(i * 13 % entries) + u".corp.example.org"_s);
        c->Recognized = u"???"_s;
        rows.push_back(std::move(c));
    }

    malloc_trim(0);
    const size_t before = heapInUse();
    const auto loadStart = std::chrono::steady_clock::now();
    auto ini = std::make_unique<IniFile>(path);
    auto names = std::make_unique<FriendlyNames>(*ini);
    // As the program's first refresh does: the names are read and indexed on their first use.
    names->ApplyFriendlyNames(std::vector<TConnection*> {});
    const auto count = size_t(ini->sectionCount());
    const double loadMs = msSince(loadStart);
    const size_t held = heapInUse() - before;

    const auto applyStart = std::chrono::steady_clock::now();
    names->ApplyFriendlyNames(rows);
    const double applyMs = msSince(applyStart);
    int named = 0;
    for (const auto& c : rows)
        named += c->Recognized != u"???"_s;

    std::printf("entries %zu named %d\n", count, named);
    std::printf("file_mb %.1f index_mb %.1f index/file %.2f load_ms %.0f apply_ms %.1f\n", fileBytes / 1e6,
        double(held) / 1e6, double(held) / fileBytes, loadMs, applyMs);
    return 0;
}
