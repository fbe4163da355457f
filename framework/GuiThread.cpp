#include "framework/GuiThread.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace GuiThread {

namespace {

    struct Item {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    // Work handed over by any thread waits in the mailbox, under one lock, until the GUI thread's
    // event loop takes it. The posted event carries no data: the GUI thread takes the lock before it
    // touches anything a worker wrote (the mailbox itself included, as a worker may have made it),
    // so the hand-over is ordered by a lock every tool can see (Qt's own queue lock is invisible to
    // ThreadSanitizer, as Qt is not built with it).
    std::mutex g_mutex;

    class Mailbox final : public QObject {
    public:
        std::deque<Item> queue; // guarded by g_mutex

    protected:
        void customEvent(QEvent*) override
        {
            std::deque<Item> due;
            {
                std::lock_guard lock(g_mutex);
                due.swap(queue);
            }
            for (Item& item : due) {
                if (item.context) // dropped when its context went meanwhile
                    item.work();
            }
        }
    };

    // One per process, living in the GUI thread, made by the first hand-over. It is never deleted:
    // work may be handed over until the very end.
    Mailbox* g_box = nullptr; // guarded by g_mutex

} // namespace

bool isCurrent()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void run(std::function<void()> work)
{
    if (isCurrent()) {
        work();
        return;
    }
    post(QCoreApplication::instance(), std::move(work));
}

void post(QObject* context, std::function<void()> work)
{
    if (!QCoreApplication::instance()) {
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
        return;
    }
    std::lock_guard lock(g_mutex);
    if (!g_box) {
        // The context lives in the GUI thread; the application object may already be on its way
        // out when a late worker hands something over, so it is not asked.
        g_box = new Mailbox;
        g_box->moveToThread(context->thread());
    }
    g_box->queue.push_back({ QPointer<QObject>(context), std::move(work) });
    QCoreApplication::postEvent(g_box, new QEvent(QEvent::User));
}

} // namespace GuiThread
