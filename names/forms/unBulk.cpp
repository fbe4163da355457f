/*
 * A modal dialog that resolves a file of addresses, one per line, through the name cache and
 * writes one output line per input line. GO loads and cleans the lines, then startNextLookup
 * starts one lookup per startTimer tick. Once every address is started, Timer1 polls the pending
 * lookup count for the gauge. When that count reaches zero, writeResults reads the names back from
 * the cache and saves the file. endRun resets m_running, the busy cursor and both timers on
 * success or failure, and done resets them on closing.
 */
#include "names/forms/unBulk.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/extended/ToolEdit.h"
#include "framework/MessageBox.h"
#include "framework/NumberText.h"
#include "framework/SaveFile.h"
#include "framework/TextFile.h"
#include "names/LookupCache.h"

using namespace Qt::StringLiterals;

// pendingLookups reports how many lookups are still running. The dialog uses it for differences
// and to wait for zero.
TfrmBulk::TfrmBulk(NameCache& cache, std::function<int()> pendingLookups, QWidget* parent)
    : TForm(parent)
    , m_cache(cache)
    , m_pendingLookups(std::move(pendingLookups))
{
    setObjectName(u"frmBulk"_s);
    setWindowTitle(u"Resolve bulk IPs"_s);
    setModal(true);

    auto* header = new QLabel(u"Bulk IP Import Tool"_s, this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);

    pages = new QTabWidget(this);
    // Created without a parent; addTab makes the tab widget their parent.
    tsDefault = new QWidget;
    tsProgress = new QWidget;
    pages->addTab(tsDefault, u"Default"_s);
    pages->addTab(tsProgress, u"Progress"_s);

    // Page "Default": the files, the format and GO.
    fe1 = new TFilenameEdit(tsDefault);
    fe1->setObjectName(u"fe1"_s);
    fe1->SetDialogTitle(u"Select Input File"_s);
    fe2 = new TFilenameEdit(tsDefault);
    fe2->setObjectName(u"fe2"_s);
    fe2->SetDialogTitle(u"Select Output File"_s);
    fe2->SetDialogKind(ToolEdit::TFileDialogKind::dkSave);
    auto* inLabel = new QLabel(u"IP List (One IP per Line)"_s, tsDefault);
    inLabel->setBuddy(fe1);
    auto* outLabel = new QLabel(u"Output file"_s, tsDefault);
    outLabel->setBuddy(fe2);

    auto* formats = new QGroupBox(u"Choose output format"_s, tsDefault);
    rb1 = new QRadioButton(u"IP HOSTNAME"_s, formats);
    rb2 = new QRadioButton(u"IP=HOSTNAME"_s, formats);
    rb3 = new QRadioButton(u"IP -> HOSTNAME"_s, formats);
    rb4 = new QRadioButton(u"HOSTNAME"_s, formats);
    auto* formatBox = new QVBoxLayout(formats);
    int n = 1;
    // Named rb1 to rb4 in order. None is checked here, and while none is, outputLine gives an
    // empty line.
    for (QRadioButton* rb : { rb1, rb2, rb3, rb4 }) {
        rb->setObjectName(u"rb"_s + QString::number(n++));
        formatBox->addWidget(rb);
    }

    chkIncludeCache = new QCheckBox(u"&Include contents of Quorvel's DNS cache"_s, tsDefault);
    btnGo = new QPushButton(u"&GO"_s, tsDefault);
    btnGo->setObjectName(u"btnGo"_s);
    btnGo->setDefault(true);
    connect(btnGo, &QPushButton::clicked, this, &TfrmBulk::btnGoClick);

    auto* defaultBox = new QVBoxLayout(tsDefault);
    defaultBox->addWidget(inLabel);
    defaultBox->addWidget(fe1);
    defaultBox->addWidget(outLabel);
    defaultBox->addWidget(fe2);
    defaultBox->addWidget(formats);
    defaultBox->addWidget(chkIncludeCache);
    auto* goRow = new QHBoxLayout;
    goRow->addStretch();
    goRow->addWidget(btnGo);
    defaultBox->addLayout(goRow);
    defaultBox->addStretch();

    // Page "Progress": the counts, the gauge and the log.
    auto countRow = [this](const QString& caption, QLabel*& value, const QString& name, QVBoxLayout* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, tsProgress));
        value = new QLabel(u"0"_s, tsProgress);
        value->setObjectName(name);
        row->addWidget(value);
        row->addStretch();
        box->addLayout(row);
    };
    auto* progressBox = new QVBoxLayout(tsProgress);
    // countRow takes the label pointer by reference, so these calls set l4, l5 and l6 to the
    // labels it creates.
    countRow(u"Threads:"_s, l4, u"l4"_s, progressBox);
    countRow(u"Resolved:"_s, l5, u"l5"_s, progressBox);
    countRow(u"Unresolved:"_s, l6, u"l6"_s, progressBox);
    prog = new QProgressBar(tsProgress);
    prog->setObjectName(u"prog"_s);
    prog->setRange(0, 100);
    prog->setValue(0);
    progressBox->addWidget(prog);
    mem = new QPlainTextEdit(tsProgress);
    mem->setObjectName(u"mem"_s);
    mem->setReadOnly(true);
    progressBox->addWidget(mem, 1);
    connect(mem, &QPlainTextEdit::textChanged, this, &TfrmBulk::memChange);

    auto* box = new QVBoxLayout(this);
    box->addWidget(header);
    box->addWidget(pages, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kProgressIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TfrmBulk::Timer1Timer);
    startTimer = new QTimer(this);
    startTimer->setInterval(kStartIntervalMs);
    connect(startTimer, &QTimer::timeout, this, &TfrmBulk::startNextLookup);

    pages->setCurrentWidget(tsDefault);
}

TfrmBulk::~TfrmBulk()
{
    // The override cursor is restored only when this dialog set it, keeping the application's
    // cursor stack balanced.
    if (m_cursorSet)
        QGuiApplication::restoreOverrideCursor();
}

void TfrmBulk::done(int result)
{
    // Closing ends the window's part of a run; lookups already started go on filling the cache.
    startTimer->stop();
    Timer1->stop();
    m_running = false;
    if (m_cursorSet) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    TForm::done(result);
}

bool TfrmBulk::countLookupEnded()
{
    // A hidden dialog counts nothing and returns false to its caller.
    if (!isVisible())
        return false;
    // m_resolvedShown is a running count between writes; writeResults replaces it with the counted
    // result.
    ++m_resolvedShown;
    l5->setText(FormatCount(static_cast<quint64>(m_resolvedShown)));
    return true;
}

void TfrmBulk::AddLog(const QString& line)
{
    mem->appendPlainText(line);
    // repaint draws the new log line at once instead of waiting for the event loop.
    mem->repaint();
}

void TfrmBulk::memChange()
{
    // characterCount includes the final paragraph separator, hence the -1. Past kMaxLogChars the
    // whole log is dropped, not just its oldest part.
    if (mem->document()->characterCount() - 1 > kMaxLogChars)
        mem->clear();
}

void TfrmBulk::fail(const QString& text)
{
    // The run ends before the message box opens, so the timers and busy cursor are already reset
    // while it shows.
    endRun();
    MsgBox::show(text, u"Error"_s, MsgBox::kIconError);
}

void TfrmBulk::endRun()
{
    startTimer->stop();
    Timer1->stop();
    m_running = false;
    btnGo->setEnabled(true);
    if (m_cursorSet) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

QString TfrmBulk::inputFileName() const
{
    return ToolEdit::typedFileName(fe1->text());
}

QString TfrmBulk::outputFileName() const
{
    return ToolEdit::typedFileName(fe2->text());
}

void TfrmBulk::btnGoClick()
{
    // A second GO during a run is ignored.
    if (m_running)
        return;
    if (inputFileName().isEmpty() || outputFileName().isEmpty()) {
        MsgBox::show(u"Choose the IP list and the output file first."_s, u"Error"_s, MsgBox::kIconError);
        return;
    }
    m_running = true;
    btnGo->setEnabled(false);
    if (!m_cursorSet) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorSet = true;
    }
    pages->setCurrentWidget(tsProgress);
    AddLog(u"Loading IP addresses..."_s);

    const QString input = inputFileName();
    const TextFile::Bytes read = TextFile::readBytes(input);
    if (!read.loaded()) {
        // A missing file gets its own wording; any other failure shows the reader's reason.
        const QString why = read.missing() ? u"no such file"_s : read.reason;
        fail(u"Could not read the IP list "_s + input + u": "_s + why);
        return;
    }
    m_lines = TextFile::decodeLines(read.data);
    qsizetype addresses = 0;
    // Lines are cleaned in place and empty ones are kept, so each output line stays at its input
    // line's position.
    for (QString& line : m_lines) {
        line.remove(u'\r');
        line = line.trimmed();
        if (!line.isEmpty())
            ++addresses;
    }
    AddLog(u"Loaded "_s + FormatCount(static_cast<quint64>(addresses)) + u" IPs"_s);

    // A snapshot of lookups already pending, so m_started later counts only those this run added.
    m_pendingBefore = m_pendingLookups();
    m_started = 0;
    m_next = 0;
    AddLog(u"Spawning threads..."_s);
    // The first call only starts startTimer, and lookups begin on its ticks. With no address at
    // all, it goes straight to polling.
    startNextLookup();
}

void TfrmBulk::startNextLookup()
{
    // Empty lines get no lookup and take no turn of the timer.
    while (m_next < m_lines.size() && m_lines[m_next].isEmpty())
        ++m_next;
    if (m_next < m_lines.size()) {
        if (!startTimer->isActive()) {
            // The first address of a run: one start per tick from here on.
            startTimer->start();
            return;
        }
        const QString& address = m_lines[m_next++];
        // Any cached entry for the address is deleted before the new lookup is asked for, so
        // writeResults does not read an earlier name for it.
        m_cache.deleteKey(address, Qt::CaseInsensitive);
        m_cache.ResolveHostName(address);
        // Skipping empty lines now lets the last address end the start phase in this same tick,
        // not one tick later.
        while (m_next < m_lines.size() && m_lines[m_next].isEmpty())
            ++m_next;
        if (m_next < m_lines.size())
            return;
    }
    startTimer->stop();
    // Example: 3 lookups pending before GO and 10 now gives m_started 7. Lookups that already
    // ended by now are not in it.
    m_started = m_pendingLookups() - m_pendingBefore;
    AddLog(u"Starting work..."_s);
    Timer1->start();
}

void TfrmBulk::Timer1Timer()
{
    const int pending = m_pendingLookups();
    l4->setText(FormatCount(static_cast<quint64>(std::max(pending, 0))));
    int percent = 100;
    // Example: m_started 7 and pending 2 give round(500/7), which is 71%. With m_started 0 the
    // gauge shows 100, and the clamp keeps it in range when pending exceeds m_started.
    if (m_started > 0)
        percent = static_cast<int>(std::lround(100.0 * (m_started - pending) / m_started));
    prog->setValue(std::clamp(percent, 0, 100));
    // Results are written only once no lookup is pending at all, counting those from outside this
    // run.
    if (pending != 0)
        return;
    AddLog(u"Done."_s);
    Timer1->stop();
    writeResults();
}

QString TfrmBulk::outputLine(const QString& address, const QString& name) const
{
    if (rb1->isChecked())
        return address + u' ' + name;
    if (rb2->isChecked())
        return address + u'=' + name;
    if (rb3->isChecked())
        return address + u" -> "_s + name;
    if (rb4->isChecked())
        return name;
    return {};
}

void TfrmBulk::writeResults()
{
    int resolved = 0;
    int unresolved = 0;
    QByteArray out;
    // Exactly one CRLF-ended line per entry of m_lines, with an empty line for an empty entry.
    for (const QString& address : std::as_const(m_lines)) {
        QString line;
        if (!address.isEmpty()) {
            // A failed lookup stores the address as its name; no value at all (an address the
            // cache does not take, or one whose line went away) is no name either.
            QString name = m_cache.CacheValueOf(address);
            if (name.isEmpty() || name == address) {
                name = kUnresolved;
                ++unresolved;
            } else {
                ++resolved;
            }
            line = outputLine(address, name);
        }
        out += line.toUtf8();
        out += "\r\n";
    }
    l5->setText(FormatCount(static_cast<quint64>(resolved)));
    l6->setText(FormatCount(static_cast<quint64>(unresolved)));
    // Later countLookupEnded calls go on from the written count.
    m_resolvedShown = resolved;

    const QString output = outputFileName();
    QString error;
    // When writeAtomically fails without giving a message, the generic text below is used.
    if (output.isEmpty())
        error = u"no output file was given"_s;
    else if (!SaveFile::writeAtomically(output, out, std::nullopt, &error) && error.isEmpty())
        error = u"the file could not be written"_s;
    if (!error.isEmpty()) {
        fail(u"Could not write the results to "_s + output + u": "_s + error);
        return;
    }
    AddLog(u"Wrote results to "_s + output);
    // Success also ends the run: GO is enabled again and the cursor is restored.
    endRun();
}
