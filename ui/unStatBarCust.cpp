/*
 * Builds the status-bar customisation dialog: one check box per StatusPanels index, created from a
 * table and kept in m_boxes by index. Each show reloads the boxes from flagsSource. OK hands
 * boxes() to OnOK and accepts, and Cancel rejects. Changes left by a cancelled visit are therefore
 * replaced by the source's flags on the next show.
 */
#include "ui/unStatBarCust.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/widgets/DesignScale.h"

using namespace Qt::StringLiterals;

TfrmStatCust::TfrmStatCust(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"frmStatCust"_s);
    setWindowTitle(u"Customize status bar"_s);
    setFixedSize(DesignScale::scaled(QSize(205, 322)));

    auto* column = new QVBoxLayout(this);
    Label1 = new QLabel(u"Show these on the statusbar:"_s, this);
    column->addWidget(Label1);

    // The table has exactly kCount rows, and its order must follow the StatusPanels indices,
    // because boxes are stored by position and read back by index. The DNS box, for one, is the
    // kProgress panel.
    const std::array<std::pair<QString, QString>, StatusPanels::kCount> kBoxes { {
        { u"chkMain"_s, u"Main &status text"_s },
        { u"chkIP"_s, u"Your computer's I&P address"_s },
        { u"chkHostname"_s, u"Your computer's &name"_s },
        { u"chkPing"_s, u"&ICMP stats"_s },
        { u"chkLights"_s, u"&Transmission lights"_s },
        { u"chkRates"_s, u"Transmission &rates"_s },
        { u"chkDNS"_s, u"&DNS status"_s },
        { u"chkServer"_s, u"&WebServer status"_s },
    } };
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        auto* box = new QCheckBox(kBoxes[i].second, this);
        box->setObjectName(kBoxes[i].first);
        column->addWidget(box);
        m_boxes[i] = box;
    }
    chkMain = m_boxes[StatusPanels::kMain];
    chkIP = m_boxes[StatusPanels::kIp];
    chkHostname = m_boxes[StatusPanels::kHostname];
    chkPing = m_boxes[StatusPanels::kPing];
    chkLights = m_boxes[StatusPanels::kLights];
    chkRates = m_boxes[StatusPanels::kRates];
    chkDNS = m_boxes[StatusPanels::kProgress];
    chkServer = m_boxes[StatusPanels::kServer];
    // The status text always shows.
    chkMain->setEnabled(false);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u"&Cancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmStatCust::btnOKClick);
    // Cancel and Escape (the dialog's own reject) close without a change.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

StatusPanels::Flags TfrmStatCust::boxes() const
{
    StatusPanels::Flags flags;
    // The disabled main box is still read, so its flag comes back exactly as it was set.
    for (int i = 0; i < StatusPanels::kCount; ++i)
        flags[i] = m_boxes[size_t(i)]->isChecked();
    return flags;
}

void TfrmStatCust::setBoxes(const StatusPanels::Flags& flags)
{
    for (int i = 0; i < StatusPanels::kCount; ++i)
        m_boxes[size_t(i)]->setChecked(flags[i]);
}

void TfrmStatCust::showEvent(QShowEvent* event)
{
    // The boxes are reloaded on every show, not only once, so they match the current flags even
    // when the dialog is reused.
    if (flagsSource)
        setBoxes(flagsSource());
    QDialog::showEvent(event);
}

void TfrmStatCust::btnOKClick()
{
    // Without an OnOK handler, OK only closes the dialog, like Cancel but through accept.
    if (OnOK)
        OnOK(boxes());
    accept();
}
