#pragma once

#include <functional>

class QObject;

// The one way a worker thread hands work to the GUI thread (name lookups, the status server, mail,
// the update check). The work runs in the GUI thread's event loop; workers never touch widgets.
namespace GuiThread {

// True on the thread of the application object (or when there is none yet).
bool isCurrent();
// Runs work at once when called on the GUI thread, else queues it for the GUI thread's event loop.
// Without an application object the work runs at once.
void run(std::function<void()> work);
// Queues work for the GUI thread's event loop, even when called there; dropped when context (an
// object of the GUI thread) is destroyed before the loop gets to it. Work runs in the order handed over.
void post(QObject* context, std::function<void()> work);

} // namespace GuiThread
