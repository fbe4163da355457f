#pragma once

#include <functional>

#include <QDateTime>

// The program's one clock. Tests move it with setClockForTesting().
namespace Clock {

// Local wall-clock time, for display and for stored times.
QDateTime now();
// Whole seconds of now() since 1970-01-01 UTC. The real clock's needs no time zone, so a worker
// may read it for every request without the cost (and the locks) of the local time.
qint64 secsSinceEpoch();
// Milliseconds on a monotonic clock (never steps back); base for every interval.
qint64 tickCount();

struct Source {
    std::function<QDateTime()> now;
    std::function<qint64()> tickCount;
};
// Replaces the clock; an empty function keeps the real one. resetClock() restores both.
void setClockForTesting(Source source);
void resetClock();

} // namespace Clock
