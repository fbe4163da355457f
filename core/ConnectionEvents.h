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
    // The lines between these two belong to one refresh, which may write thousands of them: the
    // log keeps its file open and reads the clock once for them. Pairs nest.
    virtual void beginLogBatch() { }
    virtual void endLogBatch() { }
};

// Holds a sink's log batch for the life of the object.
class ConnectionLogBatch final {
public:
    explicit ConnectionLogBatch(ConnectionEventSink& events)
        : m_events(events)
    {
        m_events.beginLogBatch();
    }
    ~ConnectionLogBatch() { m_events.endLogBatch(); }
    ConnectionLogBatch(const ConnectionLogBatch&) = delete;
    ConnectionLogBatch& operator=(const ConnectionLogBatch&) = delete;

private:
    ConnectionEventSink& m_events;
};

// A sink that drops everything (tools and benchmarks that only read the tables).
class NoConnectionEvents final : public ConnectionEventSink {
public:
    void addConnectionEvent(const QString&, const QString&) override { }
    void addLogLine(const QString&) override { }
};
