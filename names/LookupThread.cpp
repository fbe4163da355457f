#include "names/LookupThread.h"

#include <QObject>
#include <QThread>

#include "platform/CancelFlag.h"

// The work is handed over by starting the thread (its started signal runs it on that thread), so
// everything set before start() is seen by the work, and a lock around the work orders its end
// before the clean-up: both in a form that ThreadSanitizer sees as well.

LookupThread::LookupThread(const QString& name)
    : m_cancel(std::make_shared<CancelFlag>())
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(name);
    m_worker->moveToThread(m_thread);
}

LookupThread::~LookupThread()
{
    m_cancel->cancel();
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so its worker is idle and may go from here.
    const std::lock_guard lock(m_running);
    delete m_worker;
    delete m_thread;
}

void LookupThread::start(std::function<void(const CancelFlag&)> work)
{
    m_work = std::move(work);
    QObject::connect(
        m_thread, &QThread::started, m_worker,
        [this] {
            const std::lock_guard lock(m_running);
            m_work(*m_cancel);
        },
        Qt::DirectConnection);
    m_thread->start();
}

void LookupThread::cancel()
{
    m_cancel->cancel();
}
