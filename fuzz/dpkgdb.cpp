// Fuzzes the readers of the dpkg database: the status file, a package's file list and its
// copyright file. The input is split at the first NUL byte pairs into the three texts.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QList>

#include "platform/DpkgDb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const QByteArray status = parts.value(0);
    const QByteArray list = parts.value(1, status);
    const QByteArray copyright = parts.value(2, status);

    const auto packages = DpkgDatabase::parseStatus(status);
    for (const auto& [name, fields] : packages) {
        if (name.empty() || fields.version.size() > status.size())
            std::abort();
    }
    size_t total = 0;
    DpkgDatabase::forEachListedPath(list, [&](const char* path, size_t length) {
        if (length == 0 || path[0] != '/' || path < list.constData()
            || path + length > list.constData() + list.size())
            std::abort();
        total += length;
    });
    if (total > size_t(list.size()))
        std::abort();
    if (DpkgDatabase::copyrightFrom(copyright).size() > copyright.size())
        std::abort();
    return 0;
}
