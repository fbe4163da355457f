#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// The pipe on which a namespace child reports why it skips.
inline int g_netnsSkipFd = -1;

// Ends a namespace child as skipped, with the reason the parent shows.
[[noreturn]] inline void skipInNetnsChild(const std::string& why)
{
    if (g_netnsSkipFd >= 0) {
        [[maybe_unused]] const auto n = ::write(g_netnsSkipFd, why.data(), why.size());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(77);
}

// Runs `body` in a child process inside a network namespace of its own, so the machine's own
// interfaces and sysctls are never written. The child reports its failures on its own output
// and through its exit status. Returns false (and marks the test skipped with the reason) when
// the namespace cannot be made here. Must run before any thread exists: unsharing a user
// namespace (needed when not root) fails in a multi-threaded process.
inline bool runInNetns(const std::function<void()>& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        g_netnsSkipFd = fds[1];
        auto skip = [](const std::string& why) { skipInNetnsChild(why); };
        const int flags = CLONE_NEWNET | (uid == 0 ? 0 : CLONE_NEWUSER);
        if (::unshare(flags) != 0)
            skip(std::string("cannot make a network namespace: unshare: ") + std::strerror(errno));
        if (uid != 0) {
            // Map this user to root of the new user namespace, which owns the new network namespace.
            auto put = [&](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                if (!ok)
                    skip(std::string("cannot map the user into the namespace: ") + file);
            };
            put("/proc/self/setgroups", "deny");
            put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(fds[1]);
    std::string reason;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        reason.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        [&] { GTEST_SKIP() << reason; }();
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the namespace child failed (status " << status << ")";
    return true;
}
