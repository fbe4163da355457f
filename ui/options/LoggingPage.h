#pragma once

#include "ui/options/OptionsPage.h"

class QCheckBox;

// The Logging page: whether the activity is logged, what of it, and what each line records.
class TLoggingPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLoggingPage)

public:
    explicit TLoggingPage(QWidget* parent);

    QCheckBox* chkEnableLog = nullptr;
    QCheckBox* chkLogNew = nullptr;
    QCheckBox* chkLogChanges = nullptr;
    QCheckBox* chkLogCloses = nullptr;
    QCheckBox* chkLogRules = nullptr;
    QCheckBox* chkLogRemote = nullptr;
    QCheckBox* chkLogKills = nullptr;
    QCheckBox* chkLogLRP = nullptr;
    QCheckBox* chkLogPRC = nullptr;
    QCheckBox* chkLogTS = nullptr;
};
