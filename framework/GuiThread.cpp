#include "framework/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace GuiThread {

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
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace GuiThread
