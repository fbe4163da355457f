#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/widgets/Form.h"
#include "platform/CommandRunner.h"

// A console window of the program's own for the system commands: it runs them (argument lists,
// never a shell), shows what they write in a read-only monospace view, then "[exit code N]", and
// stays open until the user closes it. Stop ends a command that runs (SIGTERM, then SIGKILL).
// It keeps the last kDefaultCap characters of the output. It frees itself when closed; closing it
// ends what still runs.
class TfrmConsole final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmConsole)

public:
    static constexpr qsizetype kDefaultCap = 1024 * 1024;

    explicit TfrmConsole(QWidget* parent = nullptr);
    ~TfrmConsole() override;

    // Runs the commands in order; the caption shows their command lines.
    void run(const QList<CommandRunner::Command>& commands);
    // Shows a text the program made itself (the caption says what it is).
    void showText(const QString& caption, const QString& text);

    void setOutputCap(qsizetype characters) { m_cap = characters; }
    bool running() const { return m_runner->running(); }
    CommandRunner& runner() const { return *m_runner; }

    QPlainTextEdit* Memo1;
    QPushButton* btnStop;
    QPushButton* btnClose;

signals:
    // Every command has ended.
    void finished();

private:
    void append(const QString& text);

    CommandRunner* m_runner;
    qsizetype m_cap = kDefaultCap;
};

// Opens a console window that runs the commands (not modal; it frees itself when closed).
TfrmConsole* RunConsoleCommand(const QList<CommandRunner::Command>& commands, QWidget* parent = nullptr);
