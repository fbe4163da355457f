// The save and print commands of the connection list: the list's own exports (text, document,
// spreadsheet, CSV) and the HTML page of the table, written atomically; printing through Qt Print
// Support (the print dialog; a PDF file needs no printer) on a thread of its own (TablePrintJob),
// while the window goes on.
#include "ui/ConnectionListCommands.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>

#include "controls/listview/AdvListRows.h"
#include "controls/listview/AdvListV.h"
#include "toolkit/export/SaveTarget.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "framework/Clock.h"
#include "framework/MessageBox.h"
#include "framework/Product.h"
#include "platform/Uptime.h"
#include "stats/HTMLPages.h"
#include "ui/ConnectionListPane.h"
#include "ui/TablePrintJob.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSaveTitle = u"Save Connection table"_s;
const QString kPrintingText = u"Printing connection table..."_s;

struct SaveFilter {
    const char16_t* text;
    const char16_t* extension;
};
// The filters in SaveFormat order.
constexpr SaveFilter kFilters[] = {
    { u"Web Page (*.HTM)", u".html" },
    { u"ASCII Text (*.TXT)", u".txt" },
    { u"Word Document (*.DOCX)", u".docx" },
    { u"Excel Spreadsheet (*.XLSX)", u".xlsx" },
    { u"CSV file (*.CSV)", u".csv" },
};

void showFailure(const QString& text)
{
    MsgBox::show(text, u"Error"_s, MsgBox::kIconError);
}

// The header of the table's page with this title: this machine, the time and the uptimes.
QStringList tablePageHeader(const QString& title, const StartupFacts& startup, int metaSeconds)
{
    PageFacts facts;
    facts.hostName = startup.LocalHostName();
    facts.address = startup.LocalAddress();
    facts.now = Clock::now();
    facts.programUptimeSeconds = (Clock::tickCount() - startup.StartTick()) / 1000;
    facts.systemUptimeSeconds = Uptime::systemUptimeMs() / 1000;
    facts.refreshSeconds = metaSeconds;
    return HTMLPageHeader(title, false, facts);
}

} // namespace

QString TConnectionListCommands::SaveTableFileName(const QString& typed, SaveFormat format)
{
    const auto ends = [&](const QString& suffix) { return typed.endsWith(suffix, Qt::CaseInsensitive); };
    if (format == SaveFormat::WebPage && (ends(u".htm"_s) || ends(u".html"_s)))
        return typed;
    const QString extension = QString::fromUtf16(kFilters[int(format)].extension);
    return ends(extension) ? typed : typed + extension;
}

QByteArray TConnectionListCommands::ConnectionTablePage(const QString& title) const
{
    const TAdvListRows rows = m_pane.shownRows();
    return TablePageText(
        tablePageHeader(title, m_facts, m_settings.wsMetaTime), rows.shownColumns(), rows, HTMLPageFooter());
}

ListExport::Result TConnectionListCommands::SaveConnectionTablePage(
    const QString& fileName, const QString& title) const
{
    // Written as the rows are read: the page of 100,000 rows is never held whole.
    const TAdvListRows rows = m_pane.shownRows();
    return SaveTablePage(fileName, tablePageHeader(title, m_facts, m_settings.wsMetaTime),
        rows.shownColumns(), rows, HTMLPageFooter());
}

void TConnectionListCommands::Saveconnectionstofile1Click()
{
    if (!save1) {
        save1 = new QFileDialog(windowParent(), kSaveTitle);
        save1->setObjectName(u"save1"_s);
        save1->setAcceptMode(QFileDialog::AcceptSave);
        save1->setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const SaveFilter& f : kFilters)
            filters << QString::fromUtf16(f.text);
        save1->setNameFilters(filters);
    }
    const bool accepted = save1->exec() == QDialog::Accepted && !save1->selectedFiles().isEmpty();
    const QString typed = accepted ? save1->selectedFiles().constFirst() : QString();
    const int filter = int(save1->nameFilters().indexOf(save1->selectedNameFilter()));
    // The typed name is not offered again next time.
    if (auto* name = save1->findChild<QLineEdit*>(u"fileNameEdit"_s))
        name->clear();
    if (accepted)
        SaveConnectionTable(typed, SaveFormat(std::clamp(filter, 0, int(std::size(kFilters)) - 1)));
}

bool TConnectionListCommands::SaveConnectionTable(const QString& typed, SaveFormat format)
{
    const QString fileName = SaveTableFileName(typed, format);
    // The dialog asked about the name as typed; the name with its extension may be another file.
    if (fileName != typed && QFile::exists(fileName)) {
        const int answer = MsgBox::show(fileName + u" already exists.\nDo you want to replace it?"_s,
            kSaveTitle, MsgBox::kYesNo | MsgBox::kIconExclamation);
        if (answer != MsgBox::kIdYes)
            return false;
    }
    ListExport::Result result;
    switch (format) {
    case SaveFormat::WebPage:
        result = SaveConnectionTablePage(fileName, Product::title());
        break;
    case SaveFormat::Text:
        result = m_pane.exportRows(TConnectionListPane::ExportFormat::FixedWidthText, fileName);
        break;
    case SaveFormat::Document:
        result = m_pane.exportRows(TConnectionListPane::ExportFormat::Document, fileName);
        break;
    case SaveFormat::Spreadsheet:
        result = m_pane.exportRows(TConnectionListPane::ExportFormat::Spreadsheet, fileName);
        break;
    case SaveFormat::Delimited:
        result = m_pane.exportRows(TConnectionListPane::ExportFormat::Delimited, fileName);
        break;
    }
    if (result.status == ListExport::Result::Failed) {
        showFailure(result.error);
        return false;
    }
    if (result.status == ListExport::Result::NothingToWrite) {
        MsgBox::show(u"The connection table has no rows: no file was written."_s, kSaveTitle,
            MsgBox::kIconInformation);
        return false;
    }
    return true;
}

bool TConnectionListCommands::PrintConnectionTable(std::unique_ptr<TablePrintJob> job)
{
    QString error;
    if (!job->start(
            m_facts.ExeDir() + u"~qrvtmp.htm"_s, ConnectionTablePage(u"Quorvel Connections"_s), &error)) {
        showFailure(error);
        m_host.setStatusText(u"Printing failed."_s);
        return false;
    }
    // One print at a time: the page's file is the print's own until it has printed.
    m_printJob = job.release();
    m_printJob->setParent(this);
    emit printingChanged(true);
    connect(m_printJob, &TablePrintJob::finished, this, [this](const QString& failure) {
        m_printJob->deleteLater();
        m_printJob = nullptr;
        emit printingChanged(false);
        if (!failure.isEmpty()) {
            m_host.setStatusText(u"Printing failed."_s);
            showFailure(failure);
        } else if (m_host.statusText().trimmed() == kPrintingText) {
            // Only the command's own text goes: a refresh meanwhile has put its own there.
            m_host.setStatusText(QString());
        }
    });
    return true;
}

void TConnectionListCommands::PrintConnectionTable1Click()
{
    if (m_printJob)
        return; // the command is disabled until the running print has ended
    m_host.setStatusText(kPrintingText);
    m_host.repaintStatus();
    auto job = std::make_unique<TablePrintJob>();
    QPrintDialog dialog(&job->printer(), windowParent());
    dialog.setObjectName(u"printDialog"_s);
    if (dialog.exec() != QDialog::Accepted) {
        m_host.setStatusText(u"Printing cancelled."_s);
        return;
    }
    PrintConnectionTable(std::move(job));
}
