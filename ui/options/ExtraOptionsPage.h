#pragma once

#include "ui/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;

// The Extra Options page: the smaller switches, where connection events show, and a second set of
// the Programs page's buttons (the dialog ties them to that page's list).
class TExtraOptionsPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExtraOptionsPage)

public:
    explicit TExtraOptionsPage(QWidget* parent);

    QCheckBox* chkTBhighlight = nullptr;
    QCheckBox* chkFlatHead = nullptr;
    QCheckBox* chkConfirmExit = nullptr;
    QCheckBox* chkCheckIPChanges = nullptr;
    QCheckBox* chkStopMemLeaks = nullptr;
    QCheckBox* chkContinuousRepaints = nullptr;
    QComboBox* cboShowConnEvents = nullptr;
    QCheckBox* chkNumbersWithShort = nullptr;
    QCheckBox* chkDontWarnOnTerminate = nullptr;
    QPushButton* btnProgAdd2 = nullptr;
    QPushButton* btnProgEdit2 = nullptr;
    QPushButton* btnProgDelete2 = nullptr;
    QPushButton* btnProgClear2 = nullptr;
};
