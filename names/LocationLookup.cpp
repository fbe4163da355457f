/*
 * Holds what a lookup does from start to end. The pending count rises in the constructor and falls
 * in the destructor. Results reach the sink only through GuiThread::post on this object, and
 * postEnd() ends the lookup and frees it on the GUI thread.
 */
#include "names/LocationLookup.h"

#include "framework/GuiThread.h"
#include "names/LookupThread.h"
#include "platform/CancelFlag.h"

using namespace Qt::StringLiterals;

LocationLookup::LocationLookup(LocationLookupSink& sink, std::atomic<int>& pendingLookups, QObject* parent)
    : QObject(parent)
    , m_sink(sink)
    , m_pending(pendingLookups)
    , m_self(this)
{
    ++m_pending;
}

LocationLookup::~LocationLookup()
{
    --m_pending;
}

void LocationLookup::post(std::function<void(LocationLookupSink&)> effect)
{
    // The effect is moved into the posted call and runs with m_sink on the GUI thread.
    GuiThread::post(this, [this, effect = std::move(effect)] { effect(m_sink); });
}

void LocationLookup::postNotConnected(const QString& errorText, const QString& server)
{
    post([lines = QStringList { errorText, QString(), u"Could not connect to "_s + server }](
             LocationLookupSink& sink) { sink.setLocationLines(lines); });
}

void LocationLookup::start(LookupThread& thread, std::function<void(const CancelFlag&)> execute)
{
    const bool started = thread.start([this, execute = std::move(execute)](const CancelFlag& cancel) {
        execute(cancel);
        if (!cancel.cancelled()) // else the lookup is being freed: nothing more reaches the window
            postEnd();
    });
    // Without a thread there is no lookup: it ends at once, showing nothing.
    if (!started)
        postEnd();
}

void LocationLookup::postEnd()
{
    // deleteLater comes after finished(), so receivers of finished() still see a live object; the
    // destructor then lowers the pending count.
    GuiThread::post(this, [this] {
        m_sink.restoreCursor();
        emit finished();
        deleteLater();
    });
}
