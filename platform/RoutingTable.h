#pragma once

#include <QObject>

#include "platform/CommandRunner.h"

class QTimer;

// The routing table as text, read without blocking: the output of the routing-table commands
// (ConsoleCommands::routingTableCommands), through a pipe. When they do not end within the
// time-out they are stopped and the text is "Operation timed out.".
class RoutingTableQuery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutingTableQuery)

public:
    static constexpr int kTimeoutMs = 8000;

    explicit RoutingTableQuery(QObject* parent = nullptr);

    // Starts the query (tests hand in other commands); finished() comes once, later.
    void start(int timeoutMs = kTimeoutMs, const QList<CommandRunner::Command>& commands = {});

signals:
    void finished(const QString& text);

private:
    CommandRunner* m_runner;
    QTimer* m_timeout;
    QString m_text;
    bool m_timedOut = false;
};
