/*
 * Delivers problem reports to an installed sink, or to an error message box when none is set; the
 * sink is copied out under the mutex and called after the mutex is released.
 */
#include "framework/Problems.h"

#include <mutex>

#include "framework/MessageBox.h"

namespace Problems {

namespace {
    std::mutex g_mutex;
    Sink g_sink; // guarded by g_mutex
} // namespace

void report(const QString& text)
{
    Sink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink)
        sink(text);
    else
        MsgBox::show(text, QStringLiteral("Error"), MsgBox::kIconError);
}

Sink setSink(Sink sink)
{
    std::lock_guard lock(g_mutex);
    Sink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

} // namespace Problems
