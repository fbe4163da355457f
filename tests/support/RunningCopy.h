#pragma once

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>

// A copy of a program at a path of the test's choosing, running for the life of the object (then
// killed and reaped). The constructor returns once the copy runs: the exec closes a close-on-exec
// pipe, so no polling is needed. pid() is 0 when the copy could not be made or started.
class RunningCopy final {
public:
    RunningCopy(const QString& program, const QString& path, const std::vector<std::string>& args)
    {
        QFile::remove(path);
        if (!QFile::copy(program, path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
        const std::string file = QFile::encodeName(path).toStdString();
        std::vector<std::string> words { file };
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::execv(file.c_str(), argv.data());
            const int err = errno;
            (void)!::write(fds[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(fds[1]);
        int err = 0;
        ssize_t n;
        do
            n = ::read(fds[0], &err, sizeof err);
        while (n < 0 && errno == EINTR);
        ::close(fds[0]);
        if (child < 0)
            return;
        m_pid = child;
        if (n != 0) // the exec failed
            stop();
    }
    ~RunningCopy() { stop(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    pid_t pid() const { return m_pid; }

private:
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    pid_t m_pid = 0;
};
