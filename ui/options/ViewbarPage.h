/*
 * The Viewbar options page, whose public control pointers are set by the constructor.
 */
#pragma once

#include "ui/options/OptionsPage.h"

class QCheckBox;
class QComboBox;

// The Viewbar page: whether the view bar shows, where it docks and what it shows.
class TViewbarPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewbarPage)

public:
    explicit TViewbarPage(QWidget* parent);

    // Also re-syncs the two dependent controls' enabled states after the base fill.
    void fill(const SettingsValues& values) override;
    std::optional<Problem> check() const override;

    QCheckBox* chkVbEnabled = nullptr;
    QComboBox* cboVbDock = nullptr;
    QCheckBox* chkVbAutoHide = nullptr;
    QCheckBox* chkVbShowClock = nullptr;
    QCheckBox* chkVbShowClockSecs = nullptr;
    QCheckBox* chkVbShowBorder = nullptr;
    QCheckBox* chkVbShowLights = nullptr;
    QCheckBox* chkVbSlideEffect = nullptr;
    QCheckBox* chkVbAltStyle = nullptr;
    QCheckBox* chkVbAutoScroll = nullptr;
    TExSpinEdit* spinVbScrollTime = nullptr;
};
