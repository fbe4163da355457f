/*
 * Gathers a short description of the machine from uname and three text files. Each file is parsed
 * by a function that takes raw bytes, so tests can feed it fixture text. read() loads each file
 * through readSmall, which is capped at kMaxFile bytes. A file that cannot be opened gives empty
 * bytes, and every parser turns that into an empty or absent result. The os-release lookup falls
 * back from etcRoot to usrLibRoot only when the first file is missing or empty.
 */
#include "platform/SystemFacts.h"

#include <sys/utsname.h>

#include <QFile>
#include <QList>

#include "framework/NumberText.h"

using namespace Qt::StringLiterals;

namespace SystemFacts {

namespace {

    // The files are a few kilobytes; anything beyond 1 MB is not what we look for.
    constexpr qint64 kMaxFile = 1024 * 1024;

    QByteArray readSmall(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.read(kMaxFile);
    }

    // The value of a "key: value" line of /proc/cpuinfo, whose key may be padded with tabs.
    bool keyValue(const QByteArray& line, QByteArray& key, QByteArray& value)
    {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return false;
        key = line.left(colon).trimmed();
        value = line.mid(colon + 1).trimmed();
        return true;
    }

    QString unquote(const QByteArray& raw)
    {
        const QString value = QString::fromUtf8(raw.trimmed());
        // Single quotes are stripped with no escape handling, so 'a\b' stays a\b.
        if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
            return value.mid(1, value.size() - 2);
        if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
            return value;
        // Inside double quotes a backslash escapes $ " \ and `.
        QString out;
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // A backslash is dropped and the character after it is copied as is, e.g. "a\"b" gives
            // a"b; a lone backslash at the end is kept because i + 1 is out of range.
            if (inner.at(i) == u'\\' && i + 1 < inner.size())
                ++i;
            out += inner.at(i);
        }
        return out;
    }

} // namespace

QString parseOsRelease(const QByteArray& text)
{
    QString pretty, name, version;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('#'))
            continue;
        const qsizetype eq = trimmed.indexOf('=');
        // eq <= 0 skips lines that have no '=' and lines that start with one, since neither has a
        // key.
        if (eq <= 0)
            continue;
        const QByteArray key = trimmed.left(eq);
        const QString value = unquote(trimmed.mid(eq + 1));
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.isEmpty())
        return pretty;
    if (version.isEmpty())
        return name;
    // With no PRETTY_NAME, NAME=Debian and VERSION=12 give "Debian 12"; VERSION alone gives "12".
    return name.isEmpty() ? version : name + u' ' + version;
}

QString parseCpuInfo(const QByteArray& text)
{
    int processors = 0;
    QByteArray model, armModel, hardware, power;
    QByteArray key, value;
    for (const QByteArray& line : text.split('\n')) {
        if (!keyValue(line, key, value))
            continue;
        // Every "processor" line is counted, while each name key keeps only its first value, since
        // cpuinfo repeats its block for each processor.
        if (key == "processor")
            ++processors;
        else if (key == "model name" && model.isEmpty())
            model = value;
        else if (key == "Model" && armModel.isEmpty())
            armModel = value;
        else if (key == "Hardware" && hardware.isEmpty())
            hardware = value;
        else if (key == "cpu" && power.isEmpty())
            power = value;
    }
    QByteArray chosen = model;
    // Takes the first non-empty value in the order model, armModel, hardware, power.
    for (const QByteArray* next : { &armModel, &hardware, &power }) {
        if (chosen.isEmpty())
            chosen = *next;
    }
    if (chosen.isEmpty())
        return {};
    QString result = QString::fromUtf8(chosen);
    if (processors > 1)
        result += u" ("_s + QString::number(processors) + u" processors)"_s;
    return result;
}

std::optional<qint64> parseMemTotalKb(const QByteArray& text)
{
    // "MemTotal:       16252928 kB"
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        // Skips the nine characters of "MemTotal:": "MemTotal:  16252928 kB" leaves "16252928 kB",
        // and chopping the unit leaves "16252928".
        QByteArray number = line.mid(9).trimmed();
        if (number.endsWith("kB"))
            number.chop(2);
        bool ok = false;
        const qlonglong kb = number.trimmed().toLongLong(&ok);
        // A count that is not a number or is negative ends the search with no value; later
        // MemTotal lines are not tried.
        if (!ok || kb < 0)
            return std::nullopt;
        return qint64(kb);
    }
    return std::nullopt;
}

Facts read(const QString& procRoot, const QString& etcRoot, const QString& usrLibRoot)
{
    Facts facts;
    utsname u {};
    if (::uname(&u) == 0) {
        facts.kernel = QString::fromUtf8(u.sysname) + u' ' + QString::fromUtf8(u.release) + u' '
            + QString::fromUtf8(u.machine);
    }
    QByteArray osRelease = readSmall(etcRoot + u"/os-release"_s);
    if (osRelease.isEmpty())
        osRelease = readSmall(usrLibRoot + u"/os-release"_s);
    facts.distribution = parseOsRelease(osRelease);
    facts.processor = parseCpuInfo(readSmall(procRoot + u"/cpuinfo"_s));
    if (const auto kb = parseMemTotalKb(readSmall(procRoot + u"/meminfo"_s)))
        facts.memory = FormatCount(quint64(*kb / 1024)) + u" MB"_s;
    return facts;
}

} // namespace SystemFacts
