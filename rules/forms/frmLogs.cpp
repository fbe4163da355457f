/*
 * Lists the days that have a log among the last kViewerDays and shows one day's text beside the
 * list. The constructor lays out the list and a read-only memo, links row changes to lstLogsClick
 * and fills the list at once. fillList refills the list from the log and loads the first day
 * itself. lstLogsClick turns the selected label into a file name and shows only that file's tail
 * through ReadLogTail.
 */
#include "rules/forms/frmLogs.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>

#include "framework/Clock.h"
#include "framework/DateTimeText.h"
#include "framework/TextFile.h"
#include "rules/unLog.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kViewerDays = 151;
}

TfrmLogs::TfrmLogs(const TDailyLog& log, QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_log(log)
{
    setObjectName(u"frmLogs"_s);
    setWindowTitle(u"Logs"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    lstLogs = new QListWidget(this);
    lstLogs->setFrameShape(QFrame::NoFrame);
    lstLogs->setMaximumWidth(lstLogs->fontMetrics().horizontalAdvance(u"MMM-00-00"_s) * 2);
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstLogs);
    layout->addWidget(memLog, 1);
    resize(720, 480);
    // Any change of the current row, by click or by keyboard, reloads the memo; the row is ignored
    // because lstLogsClick reads the current item.
    connect(lstLogs, &QListWidget::currentRowChanged, this, [this](int) { lstLogsClick(); });
    fillList();
}

void TfrmLogs::fillList()
{
    // The blocker keeps clear() and setCurrentRow from firing currentRowChanged, so the first day
    // loads once, through the explicit call below.
    const QSignalBlocker block(lstLogs);
    lstLogs->clear();
    const QList<QDate> days = m_log.existingDays(Clock::now().date(), kViewerDays);
    for (const QDate& day : days)
        lstLogs->addItem(DateTimeText::monthDayYear(day));
    if (lstLogs->count() > 0) {
        lstLogs->setCurrentRow(0);
        lstLogsClick();
    } else {
        // With no days to show, the memo is emptied so an earlier day's text does not stay on
        // screen.
        memLog->clear();
    }
}

void TfrmLogs::lstLogsClick()
{
    const QListWidgetItem* item = lstLogs->currentItem();
    if (!item)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The path is the log folder and the label text joined with no separator added, then ".txt",
    // so a label must match its file name.
    const QString path = m_log.dir() + item->text() + u".txt"_s;
    QString text = ReadLogTail(path, kMaxShownBytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    memLog->setPlainText(text);
    QApplication::restoreOverrideCursor();
}

void ShowLogViewer(const TDailyLog& log, QWidget* parent)
{
    // Each call opens a separate viewer; nothing keeps the pointer, and WA_DeleteOnClose frees it
    // when closed.
    auto* viewer = new TfrmLogs(log, parent);
    viewer->show();
}

QString ReadLogTail(const QString& path, qint64 maxBytes)
{
    // One byte more, so a cut that falls right after a line end keeps the whole next line.
    const TextFile::Bytes tail = TextFile::readTail(path, maxBytes + 1);
    if (!tail.loaded())
        return {};
    return LogTailText(tail.data, maxBytes);
}
