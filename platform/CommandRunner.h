#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

class QTimer;

// Runs system commands one after the other, each as a program with an argument list (never
// through a shell), their standard output and error merged, and reports what they write as it
// comes. Asynchronous on the thread that makes it (which needs an event loop).
class CommandRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandRunner)

public:
    struct Command {
        QString program;
        QStringList arguments;
        QString package; // the Debian package that provides the program (for the start error)
        bool operator==(const Command&) const = default;
    };

    explicit CommandRunner(QObject* parent = nullptr);
    ~CommandRunner() override;

    // Runs the commands in order (a command that cannot start is reported, the next one still
    // runs). A call while commands run is ignored.
    void start(const QList<Command>& commands);
    // Ends the running command and skips the rest: SIGTERM, then SIGKILL after the grace time.
    void stop();
    bool running() const { return m_running; }
    void setKillGraceMs(int ms) { m_graceMs = ms; }

    // The command line as a user would type it (for titles): arguments with blanks or quotes in
    // single quotes.
    static QString displayLine(const Command& command);
    // The message for a program that could not start.
    static QString startErrorText(const Command& command, const QString& error);

signals:
    void output(const QString& text);
    // A command ended: its exit code, or crashed when a signal ended it.
    void commandEnded(const Command& command, int exitCode, bool crashed);
    // A command could not start: text says which program, why, and which package provides it.
    void startFailed(const Command& command, const QString& text);
    // Every command ended, or stop() ended them.
    void finished(bool stopped);

private:
    void next();
    void readOutput();

    QList<Command> m_commands;
    qsizetype m_current = -1;
    QProcess* m_process = nullptr;
    QTimer* m_killTimer;
    QStringDecoder m_decoder;
    bool m_running = false;
    bool m_stopping = false;
    int m_graceMs = 2000;
};
