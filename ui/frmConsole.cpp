/*
 * Builds a console window around a CommandRunner. run() puts the command lines in the caption,
 * enables Stop and starts the runner. The runner's output, start failures and the end of each
 * command all arrive as signals and are added through append(). When the runner finishes, Stop is
 * disabled again and finished() is emitted. append() is the one path for text, so it alone trims
 * the view to m_cap characters and keeps it scrolled to the bottom when it already was.
 */
#include "ui/frmConsole.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmConsole::TfrmConsole(QWidget* parent)
    : TForm(parent, Qt::Window)
    , m_runner(new CommandRunner(this))
{
    setObjectName(u"frmConsole"_s);
    setFreeOnClose(true);
    resize(680, 420);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btnStop = new QPushButton(u"Stop"_s, this);
    btnStop->setEnabled(false);
    btnClose = new QPushButton(u"Close"_s, this);
    connect(btnStop, &QPushButton::clicked, m_runner, &CommandRunner::stop);
    connect(btnClose, &QPushButton::clicked, this, &TfrmConsole::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(m_runner, &CommandRunner::output, this, &TfrmConsole::append);
    connect(m_runner, &CommandRunner::startFailed, this,
        [this](const CommandRunner::Command&, const QString& text) { append(text + u'\n'); });
    connect(m_runner, &CommandRunner::commandEnded, this,
        [this](const CommandRunner::Command&, int exitCode, bool crashed) {
            // A command's output may end without a newline, so the note then starts on a fresh
            // line: "done" becomes "done\n[exit code 0]".
            const QString last = Memo1->document()->lastBlock().text();
            append((last.isEmpty() ? QString() : u"\n"_s)
                + (crashed ? u"[ended by a signal]\n"_s : u"[exit code %1]\n"_s.arg(exitCode)));
        });
    connect(m_runner, &CommandRunner::finished, this, [this](bool stopped) {
        btnStop->setEnabled(false);
        if (stopped)
            append(u"[stopped]\n"_s);
        emit finished();
    });
}

TfrmConsole::~TfrmConsole() = default;

void TfrmConsole::run(const QList<CommandRunner::Command>& commands)
{
    QStringList lines;
    for (const CommandRunner::Command& command : commands)
        lines.append(CommandRunner::displayLine(command));
    setWindowTitle(lines.join(u"; "_s));
    btnStop->setEnabled(true);
    m_runner->start(commands);
}

void TfrmConsole::showText(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    append(text);
}

void TfrmConsole::append(const QString& text)
{
    QScrollBar* bar = Memo1->verticalScrollBar();
    // This is read before inserting, so the view follows new text only if the user had not
    // scrolled up.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // Keep the last m_cap characters: the oldest go, an eighth more than needed, so that a steady
    // stream does not cut at every chunk.
    const qsizetype size = Memo1->document()->characterCount();
    if (size > m_cap) {
        QTextCursor cut(Memo1->document());
        cut.setPosition(0);
        // With m_cap 1024 and 1100 characters, 1100 - 1024 + 128 = 204 characters go and 896 stay.
        // std::min keeps the cut inside the document, before the final paragraph separator that
        // characterCount includes.
        cut.setPosition(int(std::min(size - 1, size - m_cap + m_cap / 8)), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    if (atEnd)
        bar->setValue(bar->maximum());
}

TfrmConsole* RunConsoleCommand(const QList<CommandRunner::Command>& commands, QWidget* parent)
{
    auto* console = new TfrmConsole(parent);
    console->show();
    console->run(commands);
    return console;
}
