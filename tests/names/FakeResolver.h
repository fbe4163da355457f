#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QThread>

#include "names/LookupThreadUnit.h"

// A reverse resolver for tests: answers from a table (no answer: the lookup fails and gives the
// address itself), counts calls, and can hold every call until the test releases it.
class FakeResolver final {
public:
    ReverseResolver resolver()
    {
        return [this](const QString& ip) { return resolve(ip); };
    }

    void setAnswer(const QString& ip, const QString& name)
    {
        std::lock_guard lock(m_mutex);
        m_answers.insert(ip, name);
    }
    // The lookup of ip throws.
    void setThrows(const QString& ip)
    {
        std::lock_guard lock(m_mutex);
        m_throws.insert(ip);
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void releaseAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_cv.notify_all();
    }
    int calls(const QString& ip) const
    {
        std::lock_guard lock(m_mutex);
        return m_calls.value(ip);
    }
    int totalCalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_total;
    }
    int maxConcurrent() const
    {
        std::lock_guard lock(m_mutex);
        return m_maxConcurrent;
    }
    // Waits until n calls are inside the resolver.
    bool waitForRunning(int n, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_running >= n; });
    }

private:
    QString resolve(const QString& ip)
    {
        std::unique_lock lock(m_mutex);
        ++m_calls[ip];
        ++m_total;
        ++m_running;
        m_maxConcurrent = std::max(m_maxConcurrent, m_running);
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_holding; });
        --m_running;
        if (m_throws.contains(ip))
            throw std::runtime_error("resolver failure");
        return m_answers.value(ip, ip);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    QHash<QString, QString> m_answers;
    QSet<QString> m_throws;
    QHash<QString, int> m_calls;
    int m_total = 0;
    int m_running = 0;
    int m_maxConcurrent = 0;
    bool m_holding = false;
};

// Runs the event loop until pred holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
