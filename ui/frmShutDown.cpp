/*
 * Implements the Shut Down box: two radio buttons choose SessionPower::Action::PowerOff or Reboot.
 * accept() passes the choice to SessionPower::request together with a callback. The callback shows
 * an error box only when the error text it gets is non-empty.
 */
#include "ui/frmShutDown.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/MessageBox.h"

using namespace Qt::StringLiterals;

TfrmShutDown::TfrmShutDown(SessionPower& power, QWidget* parent)
    : QDialog(parent)
    , m_power(power)
{
    setObjectName(u"frmShutDown"_s);
    setWindowTitle(u"Shut Down"_s);
    auto* layout = new QVBoxLayout(this);
    lblQuestion = new QLabel(u"What do you want the computer to do?"_s, this);
    rbPowerOff = new QRadioButton(u"Power off"_s, this);
    rbRestart = new QRadioButton(u"Restart"_s, this);
    // Power off is preselected, so OK without a choice powers off.
    rbPowerOff->setChecked(true);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(lblQuestion);
    layout->addWidget(rbPowerOff);
    layout->addWidget(rbRestart);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmShutDown::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmShutDown::reject);
}

SessionPower::Action TfrmShutDown::chosenAction() const
{
    return rbRestart->isChecked() ? SessionPower::Action::Reboot : SessionPower::Action::PowerOff;
}

void TfrmShutDown::accept()
{
    // The callback captures a copy of the caption, not this, so it does not rely on the box.
    // ExecShutDownDialog destroys the box as soon as exec returns.
    const QString caption = windowTitle();
    m_power.request(chosenAction(), [caption](const QString& error) {
        if (!error.isEmpty())
            MsgBox::show(u"The computer was not shut down: "_s + error, caption, MsgBox::kIconError);
    });
    // The box closes right after the request is sent; it does not wait for the result.
    QDialog::accept();
}

bool ShutDownAvailable(const SessionPower& power)
{
    return power.available();
}

int ExecShutDownDialog(QWidget* parent, SessionPower& power)
{
    TfrmShutDown box(power, parent);
    return box.exec();
}
