#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// A folder nobody may write into for the life of the object: mode 0555, and, when the test runs
// as root (CI does), the calling thread's file-override capabilities (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER) taken out of its effective set, so the permission bits
// stop root as well. Capabilities are per thread: only the test's own thread is affected, and
// they are raised again (from the permitted set, which is left alone) at the end.
class ReadOnlyFolder final {
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        if (capget(m_saved))
            m_dropped = true;
        if (m_dropped) {
            Data lowered[_LINUX_CAPABILITY_U32S_3];
            std::copy(std::begin(m_saved), std::end(m_saved), std::begin(lowered));
            constexpr quint32 mask
                = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
            lowered[0].effective &= ~mask;
            m_dropped = capset(lowered);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_dropped)
            capset(m_saved);
        ::chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    using Data = __user_cap_data_struct;
    static bool capget(Data* data)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool capset(Data* data)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    QByteArray m_path;
    Data m_saved[_LINUX_CAPABILITY_U32S_3] {};
    bool m_dropped = false;
};
