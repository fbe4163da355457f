/*
 * Runs the routing-table commands through a CommandRunner, gathers their output and start failures
 * into one text, and stops them with a single-shot timer; the runner's finished signal emits the
 * text.
 */
#include "platform/RoutingTable.h"

#include <QTimer>

#include "platform/ConsoleCommands.h"

using namespace Qt::StringLiterals;

RoutingTableQuery::RoutingTableQuery(QObject* parent)
    : QObject(parent)
    , m_runner(new CommandRunner(this))
    , m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        // After a time-out the runner waits only 200 ms before killing, and the flag makes
        // finished() report the time-out instead of partial output.
        m_runner->setKillGraceMs(200);
        m_runner->stop();
    });
    connect(m_runner, &CommandRunner::output, this, [this](const QString& text) {
        // A routing table is small: a runaway program cannot fill the memory.
        if (m_text.size() < 4 * 1024 * 1024)
            m_text += text;
    });
    connect(m_runner, &CommandRunner::startFailed, this,
        [this](const CommandRunner::Command&, const QString& text) { m_text += text + u'\n'; });
    connect(m_runner, &CommandRunner::commandEnded, this, [this] {
        // A blank line between the tables.
        if (!m_text.isEmpty() && !m_text.endsWith(u"\n\n"_s))
            m_text += u'\n';
    });
    connect(m_runner, &CommandRunner::finished, this, [this] {
        // Stopped so the time-out can no longer fire once the commands have ended.
        m_timeout->stop();
        emit finished(
            m_timedOut ? u"Operation timed out."_s : QString(m_text).remove(u"Route Table"_s).trimmed());
    });
}

void RoutingTableQuery::start(int timeoutMs, const QList<CommandRunner::Command>& commands)
{
    // A second start while commands run is ignored; the running query keeps its text and timer.
    if (m_runner->running())
        return;
    m_text.clear();
    m_timedOut = false;
    m_runner->start(commands.isEmpty() ? ConsoleCommands::routingTableCommands() : commands);
    m_timeout->start(timeoutMs);
}
