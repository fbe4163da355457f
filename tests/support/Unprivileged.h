#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

// Runs part of a test as an ordinary user. Root reads and writes every file whatever its mode, so a
// check that a file's mode refuses a read or a write needs an unprivileged user. CI runs as root:
// there an AsUnprivilegedUser makes nobody (65534) the process's effective user and group, with no
// supplementary groups, for its lifetime, and restores root at its end. Run as any other user it
// changes nothing: that user is unprivileged already.
// The files and folders the check reaches must belong to that user: hand them over first.
class AsUnprivilegedUser {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;

    AsUnprivilegedUser()
    {
        if (::geteuid() != 0)
            return;
        m_groups.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        if (!m_groups.empty())
            m_groups.resize(size_t(std::max(::getgroups(int(m_groups.size()), m_groups.data()), 0)));
        if (::setgroups(0, nullptr) != 0 || ::setegid(kGroup) != 0 || ::seteuid(kUser) != 0) {
            ADD_FAILURE() << "cannot become an unprivileged user: " << std::strerror(errno);
            restore();
            return;
        }
        m_switched = true;
    }
    ~AsUnprivilegedUser()
    {
        if (m_switched)
            restore();
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

    // Gives a file or folder to the user the checks run as (root only; any other user owns them).
    static void handOver(const QString& path)
    {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kGroup), 0)
                << path.toStdString() << ": " << std::strerror(errno);
        }
    }

private:
    void restore()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0)
            ADD_FAILURE() << "cannot become root again: " << std::strerror(errno);
    }

    std::vector<gid_t> m_groups;
    bool m_switched = false;
};
