#pragma once

// Counter sources over the fixture trees of tests/fixtures/netstats, and writable copies of them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "platform/NetStats.h"
#include "tests/support/TestPaths.h"

namespace StatsFixture {

inline QString tree(const QString& name)
{
    return TestFixturesDir() + QStringLiteral("/netstats/") + name;
}

// The fixture tree's files, with fixed answers where the kernel is asked directly.
class Source final : public NetStats::Source {
public:
    explicit Source(const QString& root)
        : NetStats::Source(root + QStringLiteral("/proc"), root + QStringLiteral("/sys"))
    {
    }
    std::optional<int> ipv4AddressCount() const override { return 5; }
    std::optional<quint32> queueLength(const QString& name) const override
    {
        return name == QStringLiteral("eth0") ? std::optional<quint32>(2) : std::nullopt;
    }
};

// A copy of a fixture tree that a test may change.
class Copy final {
public:
    explicit Copy(const QString& name)
    {
        std::filesystem::copy(
            tree(name).toStdString(), m_dir.path().toStdString(), std::filesystem::copy_options::recursive);
    }
    QString root() const { return m_dir.path(); }
    // In place, and never emptied first: a reader that keeps the file open and reads it again (as the
    // lights' timer does with /proc/net/dev) sees the old text or the new one, never an empty file.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::string path = m_dir.path().toStdString() + "/" + relative;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(text.size()));
        ::close(fd);
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_dir.path().toStdString() + "/" + relative);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the first `from` in a file with `to`.
    void replace(const std::string& relative, const std::string& from, const std::string& to) const
    {
        std::string text = read(relative);
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        write(relative, text);
    }
    void remove(const std::string& relative) const
    {
        std::filesystem::remove(m_dir.path().toStdString() + "/" + relative);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace StatsFixture
