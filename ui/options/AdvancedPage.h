#pragma once

#include "ui/options/OptionsPage.h"

class QCheckBox;
class QLineEdit;

// The Advanced page: the mail server the rules send through, and the statistics' and lights' pace.
// The password is never shown: its field says whether one is set, and a field left untouched keeps
// it.
class TAdvancedPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvancedPage)

public:
    explicit TAdvancedPage(QWidget* parent);

    std::optional<Problem> check() const override;

    QLineEdit* edtEmailServer = nullptr;
    QLineEdit* edtEmailServerUsername = nullptr;
    QLineEdit* edtEmailServerPassword = nullptr;
    QCheckBox* chkFlashStats = nullptr;
    QCheckBox* chkShowSplash = nullptr;
    TExSpinEdit* updateStatsSpin = nullptr;
    TExSpinEdit* updateLEDspin = nullptr;

private:
    bool m_passwordEdited = false;
};
