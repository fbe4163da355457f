/*
 * Builds and runs the program editor: a name field and a file-or-URL field which, once both hold
 * text, OK hands to WriteProgramEntry for the ini file the dialog was given. Both fields'
 * textChanged drives updateOk, so the OK button's enabled state always follows them, and accept
 * checks that state again itself. accept validates the name with ProgramNameProblem before
 * writing. It closes through TForm::accept only after a successful write. ExecProgramEditor fills
 * an editor on the stack and runs it modally; the first programmatic show centres it once on its
 * screen.
 */
#include "rules/forms/frmAddProg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/extended/ToolEdit.h"
#include "core/ProgramsIni.h"
#include "framework/MessageBox.h"
#include "rules/forms/frmEditRule.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"Add/Edit External Program"_s;

} // namespace

TfrmAddProg::TfrmAddProg(const QString& iniPath, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_iniPath(iniPath)
{
    setObjectName(u"frmAddProg"_s);
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    header = new QLabel(u"Add a program"_s, this);
    header->setObjectName(u"header"_s);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    auto* grid = new QGridLayout;
    auto* nameLabel = new QLabel(u"&Name:"_s, this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(u"edtName"_s);
    nameLabel->setBuddy(edtName);
    auto* exeLabel = new QLabel(u"Program &File or URL:"_s, this);
    edtEXE = new TFilenameEdit(this);
    edtEXE->setObjectName(u"edtEXE"_s);
    edtEXE->SetFilter(kFilter);
    edtEXE->SetFilterIndex(kFilterIndex);
    edtEXE->setMinimumWidth(320);
    exeLabel->setBuddy(edtEXE);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(exeLabel, 1, 0);
    grid->addWidget(edtEXE, 1, 1);
    layout->addLayout(grid);

    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u"&Cancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddProg::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAddProg::reject);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmAddProg::updateOk);
    connect(edtEXE, &QLineEdit::textChanged, this, &TfrmAddProg::updateOk);
    // Run once by hand so that OK starts disabled while both fields are empty, since no
    // textChanged has fired yet.
    updateOk();
}

void TfrmAddProg::updateOk()
{
    // Tests the untrimmed text; accept trims both values before validating and writing them.
    btnOK->setEnabled(!edtName->text().isEmpty() && !edtEXE->text().isEmpty());
}

void TfrmAddProg::accept()
{
    if (!btnOK->isEnabled())
        return; // Enter with a field empty
    const QString name = edtName->text().trimmed();
    const QString program = edtEXE->text().trimmed();
    // The name is checked before anything is written; on a problem the dialog stays open with the
    // name selected, so typing replaces it.
    if (const QString problem = ProgramNameProblem(name); !problem.isEmpty()) {
        MsgBox::show(problem, kCaption, MsgBox::kIconExclamation);
        edtName->setFocus(Qt::OtherFocusReason);
        edtName->selectAll();
        return;
    }
    // WriteProgramEntry fills reason when it fails and may fill note when it succeeds; a note is
    // shown as information and does not stop the dialog closing.
    QString reason, note;
    if (!WriteProgramEntry(m_iniPath, name, program, &reason, &note)) {
        MsgBox::show(reason, kCaption, MsgBox::kIconError);
        return;
    }
    if (!note.isEmpty())
        MsgBox::show(note, kCaption, MsgBox::kIconInformation);
    TForm::accept();
}

void TfrmAddProg::showEvent(QShowEvent* event)
{
    // Only the first non-spontaneous show centres the window: m_placed stops a later re-show from
    // moving it, and spontaneous shows come from the window system rather than from show().
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        CentreEditorOnScreen(this);
    }
    TForm::showEvent(event);
}

bool ExecProgramEditor(QWidget* parent, const QString& iniPath, const QString& header, const QString& name,
    const QString& program)
{
    // A local dialog: exec runs a nested event loop, and the editor is destroyed when the function
    // returns.
    TfrmAddProg editor(iniPath, parent);
    // An empty header keeps the constructor's heading.
    if (!header.isEmpty())
        editor.header->setText(header);
    editor.edtName->setText(name);
    editor.edtEXE->setText(program);
    // With a name given (editing an existing entry) the name is selected before exec, so the first
    // keystroke replaces it.
    if (!name.isEmpty())
        editor.edtName->selectAll();
    return editor.exec() == QDialog::Accepted;
}
