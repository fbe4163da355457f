/*
 * Runs one piece of work on a named std::thread that holds its own copies of the name and the
 * shared CancelFlag; the destructor raises that flag before joining, ending the work's waits.
 */
#include "names/LookupThread.h"

#include <system_error>

#include "platform/CancelFlag.h"
#include "platform/ThreadName.h"

LookupThread::LookupThread(const QString& name)
    : m_name(name)
    , m_cancel(std::make_shared<CancelFlag>())
{
}

LookupThread::~LookupThread()
{
    m_cancel->cancel();
    if (m_thread.joinable())
        m_thread.join();
}

bool LookupThread::start(std::function<void(const CancelFlag&)> work)
{
    try {
        m_thread = std::thread([name = m_name, cancel = m_cancel, work = std::move(work)] {
            nameCurrentThread(name);
            work(*cancel);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
