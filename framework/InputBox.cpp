/*
 * Routes a one-line text query to the installed handler, which setHandler swaps under a mutex.
 */
#include "framework/InputBox.h"

#include <mutex>

namespace InputBox {

namespace {

    std::mutex g_mutex;
    Handler g_handler; // guarded by g_mutex

} // namespace

bool query(const QString& caption, const QString& prompt, QString& value)
{
    Handler handler;
    {
        std::lock_guard lock(g_mutex);
        // A copy is taken, so the handler runs with no lock held and may call setHandler itself.
        handler = g_handler;
    }
    return handler ? handler(caption, prompt, value) : false;
}

Handler setHandler(Handler handler)
{
    std::lock_guard lock(g_mutex);
    Handler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

} // namespace InputBox
