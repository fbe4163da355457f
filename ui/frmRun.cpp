/*
 * Implements the Run box: an editable combo whose entries are the history, newest first. On OK its
 * text is planned by PlanCommandLine and started through StartProgramLaunch. ExecRunDialog keeps
 * the history in a function-local static, hands it to each new box and takes it back after exec.
 * The entries therefore carry over from box to box for the whole run of the program.
 */
#include "ui/frmRun.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ProgramsIni.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "ui/MainHelpers.h"

using namespace Qt::StringLiterals;

TfrmRun::TfrmRun(Launcher& launcher, QWidget* parent)
    : QDialog(parent)
    , m_launcher(launcher)
{
    setObjectName(u"frmRun"_s);
    setWindowTitle(u"Run"_s);
    auto* layout = new QVBoxLayout(this);
    lblOpen = new QLabel(u"&Open:"_s, this);
    cbCommand = new QComboBox(this);
    cbCommand->setObjectName(u"cbCommand"_s);
    cbCommand->setEditable(true);
    // With NoInsert, Enter does not add entries; only AddComboHistory adds one, after a successful
    // start.
    cbCommand->setInsertPolicy(QComboBox::NoInsert);
    cbCommand->setMaxVisibleItems(10);
    cbCommand->setMinimumWidth(320);
    lblOpen->setBuddy(cbCommand);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(lblOpen);
    layout->addWidget(cbCommand);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmRun::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmRun::reject);
    // OK only with something to run.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(cbCommand, &QComboBox::editTextChanged, ok,
        [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
}

QStringList TfrmRun::history() const
{
    QStringList lines;
    for (int i = 0; i < cbCommand->count(); ++i)
        lines.append(cbCommand->itemText(i));
    return lines;
}

void TfrmRun::setHistory(const QStringList& lines)
{
    cbCommand->clear();
    // At most maxVisibleItems (10) entries are kept; any further lines are dropped.
    cbCommand->addItems(lines.mid(0, cbCommand->maxVisibleItems()));
    cbCommand->setCurrentIndex(cbCommand->count() > 0 ? 0 : -1);
}

void TfrmRun::accept()
{
    const QString line = cbCommand->currentText();
    const ProgramLaunch plan = PlanCommandLine(line);
    // A line that plans to nothing leaves the box open, with no message.
    if (plan.kind == ProgramLaunch::Kind::None)
        return;
    if (!StartProgramLaunch(plan, m_launcher)) {
        MsgBox::show(u"Could not start "_s + plan.program, windowTitle(), MsgBox::kIconError);
        return;
    }
    // Only a line that actually started enters the history.
    AddComboHistory(cbCommand);
    QDialog::accept();
}

int ExecRunDialog(QWidget* parent, Launcher& launcher)
{
    // Shared by every call and held only in memory, never saved.
    static QStringList history;
    TfrmRun box(launcher, parent);
    box.setHistory(history);
    const int result = box.exec();
    history = box.history();
    return result;
}
