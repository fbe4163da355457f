#pragma once

#include <functional>

#include <QDateTime>

// The program's one clock. Tests move it with setClockForTesting().
namespace Clock {

// Local wall-clock time, for display and for stored times.
QDateTime now();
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
