#pragma once

#include "framework/widgets/Form.h"
#include "rules/RuleEdit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TExSpinEdit;
class TFilenameEdit;
class TRuleList;

// The rule editor ("Edit Rule"): the conditions and the actions of one rule on two tabs, filled
// from a rule and stored back on OK. OK first checks the fields (rules/RuleEdit.h): a field that
// cannot be stored is named in a message, shown on its tab with the focus, and the dialog stays
// open with nothing stored. Escape cancels.
//
// The program line is a command line: it is filled and read as typed, so its arguments and quotes
// are kept (the button puts a chosen file in quotes when it holds a blank). The sound file is a
// file name (TFilenameEdit::FileName).
class TfrmEditRule final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditRule)

public:
    // The filters of the file buttons, and the entry each opens on ("All files": Linux programs
    // have no extension).
    static inline const QString kProgramFilter
        = QStringLiteral("Programs (*.EXE, *.COM, *.BAT)|*.exe; *.bat; *.com|All files (*.*)|*.*");
    static constexpr int kProgramFilterIndex = 2;
    static inline const QString kSoundFilter
        = QStringLiteral("WAV File (*.WAV)|*.wav|MP3 File (*.MP3)|*.mp3|All files (*.*)|*.*");

    explicit TfrmEditRule(QWidget* parent = nullptr);

    void SetFields(const RuleEditFields& fields);
    RuleEditFields Fields() const;
    void FillFromRule(const TRule& rule) { SetFields(RuleEditFieldsOf(rule)); }

    // Checks the fields; closes with OK only when they can be stored.
    void accept() override;

    QLabel* header = nullptr;
    QTabWidget* pages = nullptr;
    QRadioButton* rbAnyAddress = nullptr;
    QRadioButton* rbAddrMustContain = nullptr;
    QLineEdit* edtAddress = nullptr;
    QCheckBox* chkMinConns = nullptr;
    TExSpinEdit* spinConns = nullptr;
    QCheckBox* chkLport = nullptr;
    QLineEdit* edtLport = nullptr;
    QCheckBox* chkRport = nullptr;
    QLineEdit* edtRport = nullptr;
    QCheckBox* chkTimeReq = nullptr;
    TExSpinEdit* spinTime = nullptr;
    QCheckBox* chkProcess = nullptr;
    QLineEdit* edtProcess = nullptr;
    QCheckBox* chkRunProg = nullptr;
    TFilenameEdit* edtRunProg = nullptr;
    QCheckBox* chkOpenURL = nullptr;
    QLineEdit* edtOpenURL = nullptr;
    QCheckBox* chkPlayWav = nullptr;
    TFilenameEdit* edtPlayWav = nullptr;
    QCheckBox* chkKillConn = nullptr;
    QCheckBox* chkStartTrace = nullptr;
    QCheckBox* chkShowMessage = nullptr;
    QLineEdit* edtMsg = nullptr;
    QCheckBox* chkEmail = nullptr;
    QLineEdit* edtEmails = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildConditions();
    QWidget* buildActions();
    // A box that enables its edit; an edit enabled while the dialog shows gets the focus.
    void pairUp(QCheckBox* box, QWidget* edit, bool focus);
    void updateEnabling();
    void clearEmailSample();

    bool m_placed = false; // centred on the screen at the first showing
    bool m_emailSample = true; // edtEmails still holds the sample (its Tag 1)
};

// Puts an editor in the middle of its screen: the editors open there when first shown, not over
// the window that opens them.
void CentreEditorOnScreen(QWidget* editor);

// The rule editor over parent on a rule, headed header ("Edit Rule #" + n): on OK the fields are
// stored into the rule. True on OK. The caller saves the rules.
bool ExecRuleEditor(QWidget* parent, TRule& rule, const QString& header);

// The rule editor headed "Add Rule #" + the count of rules: on OK a new rule, enabled, is appended
// to rules with the fields. The new rule's number, or -1 when cancelled. The caller saves the
// rules after the dialog in every case.
int AddRuleWithEditor(QWidget* parent, TRuleList& rules);
