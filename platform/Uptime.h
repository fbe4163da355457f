#pragma once

#include <QtGlobal>

// How long the machine has been up.
namespace Uptime {

// Milliseconds since boot, including time spent suspended (CLOCK_BOOTTIME), as a 64-bit count
// so it never wraps. 0 when the clock cannot be read.
qint64 systemUptimeMs();

} // namespace Uptime
