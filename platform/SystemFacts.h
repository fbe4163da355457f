#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// What the system information text says about the machine: the kernel (uname), the distribution
// (os-release), the processor (/proc/cpuinfo) and the memory (/proc/meminfo). Each is empty when
// it cannot be read.
namespace SystemFacts {

struct Facts {
    QString kernel; // "Linux 6.1.0-18-amd64 x86_64"
    QString distribution; // "Debian GNU/Linux 12 (bookworm)"
    QString processor; // "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz (8 processors)"
    QString memory; // "15,872 MB"
};

// Reads the facts: uname, <etcRoot>/os-release (else <usrLibRoot>/os-release), <procRoot>/cpuinfo
// and <procRoot>/meminfo. Tests pass fixture trees.
Facts read(const QString& procRoot = QStringLiteral("/proc"), const QString& etcRoot = QStringLiteral("/etc"),
    const QString& usrLibRoot = QStringLiteral("/usr/lib"));

// The distribution's name in os-release text: PRETTY_NAME, else NAME and VERSION; values may be
// quoted ("" or '') with backslash escapes inside double quotes. Empty when none is there.
QString parseOsRelease(const QByteArray& text);

// The processor in /proc/cpuinfo text: the first "model name" (x86), else "Model" or "Hardware"
// (ARM), else "cpu" (POWER), with the count of "processor" entries when above one:
// "<model> (<n> processors)". Empty when the text names none.
QString parseCpuInfo(const QByteArray& text);

// MemTotal of /proc/meminfo text, in kilobytes.
std::optional<qint64> parseMemTotalKb(const QByteArray& text);

} // namespace SystemFacts
