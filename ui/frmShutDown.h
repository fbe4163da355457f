#pragma once

#include <QDialog>

#include "platform/SessionPower.h"

class QDialogButtonBox;
class QLabel;
class QRadioButton;

// "Shut Down...": asks whether to power off or restart; OK hands the choice to the session
// manager (SessionPower). A refused request is said in a message box. The menu item is shown only
// while ShutDownAvailable() is true.
class TfrmShutDown final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmShutDown)

public:
    // power must outlive the box.
    explicit TfrmShutDown(SessionPower& power, QWidget* parent = nullptr);

    QLabel* lblQuestion = nullptr;
    QRadioButton* rbPowerOff = nullptr; // "Power off" (the default)
    QRadioButton* rbRestart = nullptr; // "Restart"
    QDialogButtonBox* buttons = nullptr;

    SessionPower::Action chosenAction() const;
    // Sends the request and closes the box.
    void accept() override;

private:
    SessionPower& m_power;
};

// Whether the "Shut Down..." item shows.
bool ShutDownAvailable(const SessionPower& power);
// Shows the box modally over parent. Returns the dialog's result.
int ExecShutDownDialog(QWidget* parent, SessionPower& power);
