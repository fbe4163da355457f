/*
 * Shows a message box through an installed handler, or writes the text to stderr and returns the
 * default answer when none is installed. Calls from a worker thread are carried to the
 * application's thread, and the worker waits there for the answer.
 */
#include "framework/MessageBox.h"

#include <cstdio>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

namespace MsgBox {

namespace {

    std::mutex g_mutex;
    Handler g_handler; // guarded by g_mutex

    int defaultAnswer(unsigned flags)
    {
        // The low four bits hold the button set: kYesNo (4) answers Yes, anything else OK; icon
        // bits such as kIconError (16) fall outside the mask.
        return (flags & 0x0F) == kYesNo ? kIdYes : kIdOk;
    }

    int showHere(const QString& text, const QString& caption, unsigned flags)
    {
        Handler handler;
        {
            std::lock_guard lock(g_mutex);
            handler = g_handler;
        }
        if (handler)
            return handler(text, caption, flags);
        const QByteArray line
            = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        return defaultAnswer(flags);
    }

} // namespace

int show(const QString& text, const QString& caption, unsigned flags)
{
    // A box belongs to the GUI thread: a worker's call waits there for the answer.
    QCoreApplication* app = QCoreApplication::instance();
    // Only a worker with a handler installed is sent across; without one, the stderr line is
    // written right on the worker's thread.
    if (app && QThread::currentThread() != app->thread()) {
        bool hasHandler = false;
        {
            std::lock_guard lock(g_mutex);
            hasHandler = bool(g_handler);
        }
        if (hasHandler) {
            int answer = defaultAnswer(flags);
            QMetaObject::invokeMethod(
                app, [&] { answer = showHere(text, caption, flags); }, Qt::BlockingQueuedConnection);
            return answer;
        }
    }
    return showHere(text, caption, flags);
}

Handler setHandler(Handler handler)
{
    std::lock_guard lock(g_mutex);
    Handler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

} // namespace MsgBox
