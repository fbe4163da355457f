/*
 * Builds the rule editor, a tabbed dialog of trigger conditions and actions, and moves its values
 * to and from a RuleEditFields record. Each checkbox, and the "must contain" radio, is paired with
 * its edit: updateEnabling enables the edit only while its box is ticked, and ticking can move
 * focus there while the dialog is visible. SetFields loads a record and Fields reads one back.
 * accept passes that record to CheckRuleEditFields and closes only when it reports no problem;
 * otherwise the Conditions page comes forward and the reported field gets focus. ExecRuleEditor
 * and AddRuleWithEditor run the dialog modally and write the accepted fields into a rule with
 * StoreRuleEditFields.
 */
#include "rules/forms/frmEditRule.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "controls/extended/ToolEdit.h"
#include "controls/pelline/PelLine.h"
#include "framework/MessageBox.h"
#include "rules/unRules.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEditRuleCaption = u"Edit Rule"_s;

// Keeps a line along the left and bottom sides of a group, a little outside it.
class LineFollower final : public QObject {
public:
    // Parented to the line, so it is deleted with it; it watches the group only to copy the
    // group's geometry.
    LineFollower(QGroupBox* group, TPelLine* line)
        : QObject(line)
        , m_group(group)
        , m_line(line)
    {
        group->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            m_line->setGeometry(m_group->geometry().adjusted(-4, 4, -4, 4));
        // Returns false so the group still handles its own resize and move events.
        return false;
    }

private:
    QGroupBox* m_group;
    TPelLine* m_line;
};

// A page holding one group with its decorative line.
QWidget* decoratedPage(QGroupBox* group)
{
    // Created without a parent; QTabWidget::addTab reparents it to the tab widget.
    auto* page = new QWidget;
    auto* line = new TPelLine(page);
    line->setDrawLines(TPelLine::lpLeft | TPelLine::lpBottom);
    line->setPenColor(page->palette().color(QPalette::Dark));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 8, 8, 12);
    layout->addWidget(group);
    layout->addStretch();
    // Lowered below the page's other children, so the group paints over the line where they
    // overlap.
    line->lower();
    // The follower reacts only to later resizes and moves; the line first gets its geometry when
    // the layout first places the group.
    new LineFollower(group, line);
    return page;
}

QLineEdit* portEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // Digits only (typing and pasting); the range is checked on OK.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,5}"_s), edit));
    // Five characters, matching the validator's limit.
    edit->setMaxLength(5);
    edit->setMaximumWidth(80);
    return edit;
}

TExSpinEdit* spin(QWidget* parent, int low, int high, int value)
{
    auto* edit = new TExSpinEdit(parent);
    edit->setMinValue(low);
    edit->setMaxValue(high);
    edit->setAsInteger(value);
    edit->setMaximumWidth(90);
    return edit;
}

} // namespace

void CentreEditorOnScreen(QWidget* editor)
{
    // Does nothing when the widget has no screen. The frame geometry, title bar included, is
    // centred in the screen's available area, and move takes a frame position, so the whole window
    // ends up centred.
    const QScreen* screen = editor->screen();
    if (!screen)
        return;
    QRect frame = editor->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    editor->move(frame.topLeft());
}

TfrmEditRule::TfrmEditRule(QWidget* parent)
    : TForm(parent)
{
    setObjectName(u"frmEditRule"_s);
    setWindowTitle(kEditRuleCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    header = new QLabel(this);
    header->setObjectName(u"header"_s);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    pages = new QTabWidget(this);
    pages->setDocumentMode(true);
    pages->addTab(buildConditions(), u"Conditions"_s);
    pages->addTab(buildActions(), u"Actions"_s);
    layout->addWidget(pages);

    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u"C&ancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditRule::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditRule::reject);

    // Starts from a default-constructed record, so every control has a defined state and
    // updateEnabling has run even when the caller sets nothing else, as in AddRuleWithEditor.
    SetFields(RuleEditFields());
}

QWidget* TfrmEditRule::buildConditions()
{
    auto* group = new QGroupBox(u"Trigger conditions"_s);
    auto* grid = new QGridLayout(group);
    auto* intro = new QLabel(u"Please choose conditions under which to trigger rule Actions."_s, group);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 3);

    rbAnyAddress = new QRadioButton(u"&Any remote address"_s, group);
    rbAddrMustContain = new QRadioButton(u"IP or Hostname must contai&n"_s, group);
    edtAddress = new QLineEdit(group);
    edtAddress->setObjectName(u"edtAddress"_s);
    // Filtered so that a press on it can pick its radio button; see eventFilter.
    edtAddress->installEventFilter(this);
    grid->addWidget(rbAnyAddress, 1, 0, 1, 3);
    grid->addWidget(rbAddrMustContain, 2, 0);
    grid->addWidget(edtAddress, 2, 1, 1, 2);
    // Only this radio is connected: checking "Any" unchecks it, which fires toggled(false), and
    // that is enough for updateEnabling.
    connect(rbAddrMustContain, &QRadioButton::toggled, this, [this](bool on) {
        updateEnabling();
        // The isVisible check keeps SetFields, which runs before the dialog shows, from moving
        // focus.
        if (on && isVisible())
            edtAddress->setFocus(Qt::OtherFocusReason);
    });

    chkMinConns = new QCheckBox(u"Minimum &connections required"_s, group);
    // These starting values are overwritten by the SetFields call at the end of the constructor.
    spinConns = spin(group, kMinConnsLow, kMinConnsHigh, 1);
    chkLport = new QCheckBox(u"&Local Port must be"_s, group);
    edtLport = portEdit(group);
    chkRport = new QCheckBox(u"&Remote Port must be"_s, group);
    edtRport = portEdit(group);
    chkTimeReq = new QCheckBox(u"Connection &present for at least"_s, group);
    spinTime = spin(group, kTimeLow, kTimeHigh, 120);
    chkProcess = new QCheckBox(u"Process E&XE contains"_s, group);
    edtProcess = new QLineEdit(group);
    grid->addWidget(chkMinConns, 3, 0);
    grid->addWidget(spinConns, 3, 1);
    grid->addWidget(chkLport, 4, 0);
    grid->addWidget(edtLport, 4, 1);
    grid->addWidget(chkRport, 5, 0);
    grid->addWidget(edtRport, 5, 1);
    grid->addWidget(chkTimeReq, 6, 0);
    grid->addWidget(spinTime, 6, 1);
    grid->addWidget(new QLabel(u"seconds"_s, group), 6, 2);
    grid->addWidget(chkProcess, 7, 0);
    grid->addWidget(edtProcess, 7, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    // The last argument says whether ticking moves focus to the edit; the spin boxes are not given
    // it.
    pairUp(chkMinConns, spinConns, false);
    pairUp(chkLport, edtLport, true);
    pairUp(chkRport, edtRport, true);
    pairUp(chkTimeReq, spinTime, false);
    pairUp(chkProcess, edtProcess, true);
    return decoratedPage(group);
}

QWidget* TfrmEditRule::buildActions()
{
    auto* group = new QGroupBox(u"Actions to perform when conditions met"_s);
    auto* grid = new QGridLayout(group);
    auto* intro = new QLabel(u"Please choose Actions to perform when conditions met."_s, group);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 2);

    chkRunProg = new QCheckBox(u"Run &Program"_s, group);
    edtRunProg = new TFilenameEdit(group);
    edtRunProg->setObjectName(u"edtRunProg"_s);
    edtRunProg->SetFilter(kProgramFilter);
    edtRunProg->SetFilterIndex(kProgramFilterIndex);
    chkOpenURL = new QCheckBox(u"Open &URL"_s, group);
    edtOpenURL = new QLineEdit(group);
    chkPlayWav = new QCheckBox(u"Play &WAV File"_s, group);
    edtPlayWav = new TFilenameEdit(group);
    edtPlayWav->setObjectName(u"edtPlayWav"_s);
    edtPlayWav->SetFilter(kSoundFilter);
    chkKillConn = new QCheckBox(u"Attempt to &Kill the connection"_s, group);
    chkStartTrace = new QCheckBox(u"Start &Tracing"_s, group);
    chkShowMessage = new QCheckBox(u"Pop up Alert window with &Message:"_s, group);
    edtMsg = new QLineEdit(group);
    chkEmail = new QCheckBox(u"Send &Email notification to"_s, group);
    edtEmails = new QLineEdit(group);
    edtEmails->setObjectName(u"edtEmails"_s);
    // Filtered for presses and focus so that the e-mail sample can be cleared; see eventFilter.
    edtEmails->installEventFilter(this);
    grid->addWidget(chkRunProg, 1, 0);
    grid->addWidget(edtRunProg, 1, 1);
    grid->addWidget(chkOpenURL, 2, 0);
    grid->addWidget(edtOpenURL, 2, 1);
    grid->addWidget(chkPlayWav, 3, 0);
    grid->addWidget(edtPlayWav, 3, 1);
    grid->addWidget(chkKillConn, 4, 0, 1, 2);
    grid->addWidget(chkStartTrace, 5, 0, 1, 2);
    grid->addWidget(chkShowMessage, 6, 0, 1, 2);
    grid->addWidget(edtMsg, 7, 0, 1, 2);
    grid->addWidget(chkEmail, 8, 0, 1, 2);
    grid->addWidget(edtEmails, 9, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    edtRunProg->setMinimumWidth(260);
    pairUp(chkRunProg, edtRunProg, true);
    pairUp(chkOpenURL, edtOpenURL, true);
    pairUp(chkPlayWav, edtPlayWav, true);
    pairUp(chkShowMessage, edtMsg, true);
    pairUp(chkEmail, edtEmails, true);
    return decoratedPage(group);
}

void TfrmEditRule::pairUp(QCheckBox* box, QWidget* edit, bool focus)
{
    // edit and focus are captured by value for each pair, while every box reruns updateEnabling
    // over all pairs, not just its own.
    connect(box, &QCheckBox::toggled, this, [this, edit, focus](bool on) {
        updateEnabling();
        if (on && focus && isVisible())
            edit->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmEditRule::updateEnabling()
{
    // Recomputes every pair at once, so it can follow any single change or a whole SetFields.
    edtAddress->setEnabled(rbAddrMustContain->isChecked());
    spinConns->setEnabled(chkMinConns->isChecked());
    edtLport->setEnabled(chkLport->isChecked());
    edtRport->setEnabled(chkRport->isChecked());
    spinTime->setEnabled(chkTimeReq->isChecked());
    edtProcess->setEnabled(chkProcess->isChecked());
    edtRunProg->setEnabled(chkRunProg->isChecked());
    edtOpenURL->setEnabled(chkOpenURL->isChecked());
    edtPlayWav->setEnabled(chkPlayWav->isChecked());
    edtMsg->setEnabled(chkShowMessage->isChecked());
    edtEmails->setEnabled(chkEmail->isChecked());
}

void TfrmEditRule::clearEmailSample()
{
    // Only the first visit clears: once m_emailSample is false, later clicks and focus keep what
    // the user typed.
    if (!m_emailSample)
        return;
    m_emailSample = false;
    edtEmails->clear();
}

void TfrmEditRule::showEvent(QShowEvent* event)
{
    // The same first-show centring as the program editor, which also uses CentreEditorOnScreen.
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        CentreEditorOnScreen(this);
    }
    TForm::showEvent(event);
}

// Both edits share this filter; each test checks its own watched object and event types.
bool TfrmEditRule::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the address edit (enabled or not) chooses "must contain".
    if (watched == edtAddress && event->type() == QEvent::MouseButtonPress)
        rbAddrMustContain->setChecked(true);
    // The sample leaves the e-mail edit as soon as the user comes to it.
    if (watched == edtEmails
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        clearEmailSample();
    return TForm::eventFilter(watched, event);
}

void TfrmEditRule::SetFields(const RuleEditFields& f)
{
    (f.anyAddress ? rbAnyAddress : rbAddrMustContain)->setChecked(true);
    edtAddress->setText(f.address);
    chkMinConns->setChecked(f.minConns);
    spinConns->setAsInteger(f.conns);
    chkLport->setChecked(f.lport);
    edtLport->setText(f.lportText);
    chkRport->setChecked(f.rport);
    edtRport->setText(f.rportText);
    chkTimeReq->setChecked(f.timeReq);
    spinTime->setAsInteger(f.time);
    chkProcess->setChecked(f.process);
    edtProcess->setText(f.processText);
    chkRunProg->setChecked(f.runProg);
    edtRunProg->setText(f.runProgText);
    chkOpenURL->setChecked(f.openUrl);
    edtOpenURL->setText(f.url);
    chkPlayWav->setChecked(f.playWav);
    // SetFileName can throw EComboEditError for a name it rejects; setText sets the text without
    // that check.
    try {
        edtPlayWav->SetFileName(f.wavFile);
    } catch (const EComboEditError&) {
        edtPlayWav->setText(f.wavFile); // shown as it is rather than lost
    }
    chkKillConn->setChecked(f.killConn);
    chkStartTrace->setChecked(f.startTrace);
    chkShowMessage->setChecked(f.showMessage);
    edtMsg->setText(f.message);
    chkEmail->setChecked(f.email);
    edtEmails->setText(f.emails);
    // Taken after the text is set; setText raises no press or focus event, so a sample stays
    // marked until the user reaches the edit.
    m_emailSample = f.emailSample;
    // Run last, once every box has its state: the toggled handlers ran only for boxes whose state
    // actually changed.
    updateEnabling();
}

RuleEditFields TfrmEditRule::Fields() const
{
    RuleEditFields f;
    f.anyAddress = rbAnyAddress->isChecked();
    f.address = edtAddress->text();
    f.minConns = chkMinConns->isChecked();
    f.conns = spinConns->asInteger();
    f.lport = chkLport->isChecked();
    f.lportText = edtLport->text();
    f.rport = chkRport->isChecked();
    f.rportText = edtRport->text();
    f.timeReq = chkTimeReq->isChecked();
    f.time = spinTime->asInteger();
    f.process = chkProcess->isChecked();
    f.processText = edtProcess->text();
    f.runProg = chkRunProg->isChecked();
    f.runProgText = edtRunProg->text();
    f.openUrl = chkOpenURL->isChecked();
    f.url = edtOpenURL->text();
    f.playWav = chkPlayWav->isChecked();
    // Unlike the other edits, whose text goes in as typed, the WAV name is read through
    // ToolEdit::typedFileName.
    f.wavFile = ToolEdit::typedFileName(edtPlayWav->text());
    f.killConn = chkKillConn->isChecked();
    f.startTrace = chkStartTrace->isChecked();
    f.showMessage = chkShowMessage->isChecked();
    f.message = edtMsg->text();
    f.email = chkEmail->isChecked();
    f.emails = edtEmails->text();
    // Returned with the record, so an e-mail text the user never visited stays marked as the
    // sample.
    f.emailSample = m_emailSample;
    return f;
}

void TfrmEditRule::accept()
{
    // Validates the same record that the callers later store, so what is checked is what gets
    // saved.
    const std::optional<RuleEditProblem> problem = CheckRuleEditFields(Fields());
    if (!problem) {
        TForm::accept();
        return;
    }
    QWidget* field = nullptr;
    // Each reported field maps to its control, all on the Conditions page, which is why page 0 is
    // brought forward below.
    switch (problem->field) {
    case RuleEditProblem::Address:
        field = edtAddress;
        break;
    case RuleEditProblem::MinConns:
        field = spinConns;
        break;
    case RuleEditProblem::LocalPort:
        field = edtLport;
        break;
    case RuleEditProblem::RemotePort:
        field = edtRport;
        break;
    case RuleEditProblem::Time:
        field = spinTime;
        break;
    }
    pages->setCurrentIndex(0);
    MsgBox::show(problem->text, kEditRuleCaption, MsgBox::kIconExclamation);
    // Focus moves after the message box closes, so it lands in the field; when the field is a
    // QLineEdit, its text is also selected.
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

bool ExecRuleEditor(QWidget* parent, TRule& rule, const QString& header)
{
    // A stack dialog run modally; the rule is written only on Accepted, so a cancelled dialog
    // leaves it untouched.
    TfrmEditRule editor(parent);
    editor.header->setText(header);
    editor.FillFromRule(rule);
    if (editor.exec() != QDialog::Accepted)
        return false;
    StoreRuleEditFields(editor.Fields(), rule);
    return true;
}

int AddRuleWithEditor(QWidget* parent, TRuleList& rules)
{
    TfrmEditRule editor(parent);
    // The heading's number is the list's current count; the editor starts from the constructor's
    // default fields.
    editor.header->setText(u"Add Rule #"_s + QString::number(rules.Count()));
    if (editor.exec() != QDialog::Accepted)
        return -1;
    auto rule = std::make_unique<TRule>();
    // New rules start enabled, as the editor has no control for that flag.
    rule->enabled = true;
    StoreRuleEditFields(editor.Fields(), *rule);
    // The list takes ownership of the rule; the caller gets what Add returns, while -1 above means
    // the dialog was not accepted.
    return rules.Add(std::move(rule));
}
