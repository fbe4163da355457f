#include "platform/Uptime.h"

#include <ctime>

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The boot clock also counts time suspended, so it is never behind the monotonic clock, and it
// agrees with the kernel's own /proc/uptime.
TEST(Uptime, FollowsTheBootClock)
{
    timespec mono {};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono), 0);
    const qint64 monoMs = qint64(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000;
    const qint64 up = Uptime::systemUptimeMs();
    EXPECT_GE(up, monoMs);

    QFile proc(QStringLiteral("/proc/uptime"));
    if (proc.open(QIODevice::ReadOnly)) {
        const double seconds = proc.readAll().split(' ').value(0).toDouble();
        const qint64 after = Uptime::systemUptimeMs();
        EXPECT_LE(up / 1000, qint64(seconds) + 1);
        EXPECT_GE(after / 1000 + 1, qint64(seconds));
    }
}

} // namespace
