#include "names/LookupThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "platform/CancelFlag.h"

LookupThread::LookupThread(const QString& name)
    : m_cancel(std::make_shared<CancelFlag>())
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(name);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

LookupThread::~LookupThread()
{
    m_cancel->cancel();
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so its worker is idle and may go from here.
    delete m_worker;
    delete m_thread;
}

void LookupThread::start(std::function<void(const CancelFlag&)> work)
{
    QMetaObject::invokeMethod(
        m_worker, [cancel = m_cancel, work = std::move(work)] { work(*cancel); }, Qt::QueuedConnection);
}

void LookupThread::cancel()
{
    m_cancel->cancel();
}
