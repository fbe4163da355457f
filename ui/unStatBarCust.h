#pragma once

#include <array>
#include <functional>

#include <QDialog>

#include "ui/logic/StatusPanels.h"

class QCheckBox;
class QLabel;
class QPushButton;

// "Customize status bar": a small tool window that stays on top, with one box per status-bar panel.
// Showing it copies the flags in; "&OK" hands the boxes back (the main window saves and lays the
// panels out) and closes; "&Cancel" and Escape close without a change.
class TfrmStatCust final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmStatCust)

public:
    explicit TfrmStatCust(QWidget* parent = nullptr);

    // The flags as the boxes hold them, and setting the boxes from flags.
    StatusPanels::Flags boxes() const;
    void setBoxes(const StatusPanels::Flags& flags);

    // Where the flags come from on showing, and where they go on OK.
    std::function<StatusPanels::Flags()> flagsSource;
    std::function<void(const StatusPanels::Flags&)> OnOK;

    QLabel* Label1 = nullptr;
    QCheckBox* chkMain = nullptr;
    QCheckBox* chkIP = nullptr;
    QCheckBox* chkHostname = nullptr;
    QCheckBox* chkPing = nullptr;
    QCheckBox* chkLights = nullptr;
    QCheckBox* chkRates = nullptr;
    QCheckBox* chkDNS = nullptr;
    QCheckBox* chkServer = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The boxes in panel order (main, ip, hostname, ping, lights, rates, progress, server).
    std::array<QCheckBox*, StatusPanels::kCount> m_boxes {};
};
