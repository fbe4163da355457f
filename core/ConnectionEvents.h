#pragma once

#include <QString>

// Where the monitor core reports what happened to connections (rules/ provides it: the recent
// messages, the tray balloons and view bar entries, and the daily log).
class ConnectionEventSink {
public:
    virtual ~ConnectionEventSink() = default;
    // A connection event ("New Connection", "Connection Closed", "Killed a connection", ...).
    virtual void addConnectionEvent(const QString& title, const QString& text) = 0;
    // One line of the daily log (the time prefix is the log's own business).
    virtual void addLogLine(const QString& line) = 0;
    // The events and lines between these two belong to one refresh, which may bring thousands of
    // them: the clock is read once for them all, and the log keeps its file open. Pairs nest.
    virtual void beginBatch() { }
    virtual void endBatch() { }
};

// Holds a sink's batch for the life of the object.
class ConnectionEventBatch final {
public:
    explicit ConnectionEventBatch(ConnectionEventSink& events)
        : m_events(events)
    {
        m_events.beginBatch();
    }
    ~ConnectionEventBatch() { m_events.endBatch(); }
    ConnectionEventBatch(const ConnectionEventBatch&) = delete;
    ConnectionEventBatch& operator=(const ConnectionEventBatch&) = delete;

private:
    ConnectionEventSink& m_events;
};

// A sink that drops everything (tools and benchmarks that only read the tables).
class NoConnectionEvents final : public ConnectionEventSink {
public:
    void addConnectionEvent(const QString&, const QString&) override { }
    void addLogLine(const QString&) override { }
};
