#include "framework/GuiThread.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define QRV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QRV_THREAD_SANITIZER 1
#endif
#endif

#ifdef QRV_THREAD_SANITIZER
// ThreadSanitizer's own annotations (its runtime defines them).
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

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
    auto* wake = new QEvent(QEvent::User);
#ifdef QRV_THREAD_SANITIZER
    // Qt keeps its queue of posted events under a lock built on futexes inside the Qt library,
    // which ThreadSanitizer cannot see when Qt is not built with it: every event the GUI thread
    // posts meanwhile (a deleteLater, a repaint) would be reported as racing with this one. The
    // worker's steps inside Qt's queue are left out of its record; all it shares with the GUI thread
    // beyond that queue (the mailbox, the event object) is ordered by g_mutex.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QCoreApplication::postEvent(g_box, wake);
#ifdef QRV_THREAD_SANITIZER
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

} // namespace GuiThread
