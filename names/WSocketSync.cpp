// Waiting for a flag while the socket's events keep running.
#include "names/WSocket.h"

#include <atomic>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {

std::atomic<bool> g_applicationQuitting { false };

// Set once the application's event loop is about to end.
void watchApplication()
{
    static const bool connected = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { g_applicationQuitting = true; });
        return true;
    }();
    (void)connected;
}

} // namespace

TCustomSyncWSocket::TCustomSyncWSocket(QObject* parent)
    : TCustomLineWSocket(parent)
{
    watchApplication();
}

int TCustomSyncWSocket::WaitUntilReady(const bool& doneFlag, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!doneFlag) {
        if (g_applicationQuitting || QCoreApplication::closingDown())
            return WSA_WSOCKET_TIMEOUT;
        if (m_MultiThreaded && QThread::currentThread()->isInterruptionRequested())
            return WSA_WSOCKET_TIMEOUT;
        qint64 left = 100;
        if (timeoutMs > 0) {
            left = timeoutMs - elapsed.elapsed();
            if (left <= 0)
                return WSA_WSOCKET_TIMEOUT;
        }
        // Wakes at least every 100 ms to look at the stop conditions.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(int(qMin<qint64>(left, 100)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return 0;
}

int TCustomSyncWSocket::Synchronize(const std::function<void()>& proc, const bool& doneFlag, int timeoutMs)
{
    if (proc)
        proc();
    return WaitUntilReady(doneFlag, timeoutMs);
}
