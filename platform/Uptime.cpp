/*
 * Reads CLOCK_BOOTTIME and converts its seconds and nanoseconds to whole milliseconds, truncating
 * the remainder.
 */
#include "platform/Uptime.h"

#include <ctime>

namespace Uptime {

qint64 systemUptimeMs()
{
    timespec ts {};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace Uptime
