#pragma once

#include <atomic>
#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "names/LocationLookupSink.h"

class CancelFlag;
class LookupThread;

// What the domain and the address location lookups share: the pending-lookup count they hold
// while they live, their window effects handed to the GUI thread through the sink, and their end
// (cursor, finished(), then the object frees itself).
class LocationLookup : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationLookup)

public:
    ~LocationLookup() override;

signals:
    // The lookup's work is done (GUI thread); the object is freed right after.
    void finished();

protected:
    // Raises the pending count by one; the destructor lowers it. GUI thread.
    LocationLookup(LocationLookupSink& sink, std::atomic<int>& pendingLookups, QObject* parent);

    LocationLookupSink& sink() const { return m_sink; }
    // Runs execute on the lookup's thread; when it has ended (and was not cancelled) the lookup
    // ends. Without a thread to be had it ends at once.
    void start(LookupThread& thread, std::function<void(const CancelFlag&)> execute);
    // Hands a window effect to the GUI thread; dropped when the lookup is gone by then. Any thread.
    void post(std::function<void(LocationLookupSink&)> effect);
    // The first server could not be reached: the memo says why ("Could not connect to " + server).
    void postNotConnected(const QString& errorText, const QString& server);

private:
    // The end (any thread): the default cursor, finished(), then the object goes.
    void postEnd();

    LocationLookupSink& m_sink;
    std::atomic<int>& m_pending;
    // A weak reference made on the GUI thread before the lookup's thread starts, so the weak
    // references the thread takes to hand results over (GuiThread::post) find it made.
    const QPointer<QObject> m_self;
};
