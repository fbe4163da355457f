/*
 * Runs a list of commands one at a time through a QProcess, with next() as the single step that
 * ends the previous process and starts the following one. Each process's finished or failed start
 * schedules next() through a zero timer, so its signals are emitted from the event loop and never
 * from within start() or a QProcess handler. stop() sets m_stopping, which makes the next next()
 * end the run and report finished(true).
 */
#include "platform/CommandRunner.h"

#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

CommandRunner::CommandRunner(QObject* parent)
    : QObject(parent)
    , m_killTimer(new QTimer(this))
    , m_decoder(QStringDecoder::System)
{
    m_killTimer->setSingleShot(true);
    connect(m_killTimer, &QTimer::timeout, this, [this] {
        // The process may already be gone when the timer fires.
        if (m_process)
            m_process->kill();
    });
}

CommandRunner::~CommandRunner()
{
    if (m_process) {
        // Disconnected first, so its finished signal cannot call back into this object while it is
        // destroyed.
        m_process->disconnect(this);
        m_process->kill();
        // Waits at most one second for the killed process.
        m_process->waitForFinished(1000);
        delete m_process;
    }
}

QString CommandRunner::displayLine(const Command& command)
{
    QStringList parts { command.program };
    for (const QString& argument : command.arguments) {
        // An argument "it's" is shown as 'it'\''s', and an empty one as ''.
        if (argument.isEmpty() || argument.contains(QRegularExpression(u"[\\s'\"\\\\$`;&|<>()*?]"_s)))
            parts.append(u"'"_s + QString(argument).replace(u"'"_s, u"'\\''"_s) + u"'"_s);
        else
            parts.append(argument);
    }
    return parts.join(u' ');
}

QString CommandRunner::startErrorText(const Command& command, const QString& error)
{
    QString text = u"Could not start %1: %2"_s.arg(command.program, error);
    if (!command.package.isEmpty())
        text += u"\nIt comes with the Debian package %1 (apt install %1)."_s.arg(command.package);
    return text;
}

void CommandRunner::start(const QList<Command>& commands)
{
    // m_current starts at -1 so the first next() runs command 0.
    if (m_running)
        return;
    m_commands = commands;
    m_current = -1;
    m_running = true;
    m_stopping = false;
    // Reported later, as every other end.
    QTimer::singleShot(0, this, [this] { next(); });
}

void CommandRunner::stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    // Between commands there is no process to signal; the already scheduled next() sees m_stopping
    // and ends the run.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_killTimer->start(m_graceMs);
    }
}

void CommandRunner::readOutput()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAll();
    // The decoder keeps state, so a multi-byte character split between reads still decodes.
    if (!bytes.isEmpty())
        emit output(m_decoder.decode(bytes));
}

void CommandRunner::next()
{
    if (m_process) {
        // deleteLater, because next() may run while the old process is still delivering signals.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_killTimer->stop();
    ++m_current;
    if (m_stopping || m_current >= m_commands.size()) {
        m_running = false;
        emit finished(m_stopping);
        return;
    }
    const Command command = m_commands[m_current];
    // Each command starts with a fresh decoder so a partial sequence from the last one does not
    // carry over.
    m_decoder.resetState();
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyRead, this, [this] { readOutput(); });
    connect(m_process, &QProcess::errorOccurred, this, [this, command](QProcess::ProcessError error) {
        // Only a failed start moves on here; other errors end in finished, which schedules next()
        // itself.
        if (error != QProcess::FailedToStart)
            return;
        emit startFailed(command, startErrorText(command, m_process->errorString()));
        QTimer::singleShot(0, this, [this] { next(); });
    });
    connect(m_process, &QProcess::finished, this, [this, command](int exitCode, QProcess::ExitStatus status) {
        readOutput();
        emit commandEnded(command, exitCode, status == QProcess::CrashExit);
        QTimer::singleShot(0, this, [this] { next(); });
    });
    m_process->start(command.program, command.arguments, QIODevice::ReadOnly);
    // The child gets end-of-file at once if it reads standard input.
    m_process->closeWriteChannel();
}
