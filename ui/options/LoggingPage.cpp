/*
 * Builds the Logging page: a master box, six boxes for which events are logged, and three boxes
 * for what each line records. All ten are tied to settings through m_fields. The two groups are
 * enabled only while the master box is ticked. The page keeps the base fill and has no check,
 * since check boxes always hold a storable value.
 */
#include "ui/options/LoggingPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TLoggingPage::TLoggingPage(QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    chkEnableLog = checkBox(this, "chkEnableLog", u"&Log Quorvel Activity"_s);
    chkLogNew = checkBox(this, "chkLogNew", u"&New connections"_s);
    chkLogChanges = checkBox(this, "chkLogChanges", u"&State changes"_s);
    chkLogCloses = checkBox(this, "chkLogCloses", u"&Closing connections"_s);
    chkLogRules = checkBox(this, "chkLogRules", u"&Rule is triggered"_s);
    chkLogRemote = checkBox(this, "chkLogRemote", u"&QRV remote access"_s);
    chkLogKills = checkBox(this, "chkLogKills", u"Connection &kills"_s);
    chkLogLRP = checkBox(this, "chkLogLRP", u"Loc&al/Remote Ports"_s);
    chkLogPRC = checkBox(this, "chkLogPRC", u"&Process"_s);
    chkLogTS = checkBox(this, "chkLogTS", u"&Timestamp"_s);

    m_fields.box(chkEnableLog, Setting::lDoLog);
    m_fields.box(chkLogNew, Setting::lLogNewConns);
    m_fields.box(chkLogChanges, Setting::lLogChanges);
    m_fields.box(chkLogCloses, Setting::lLogCloses);
    m_fields.box(chkLogRules, Setting::lLogRules);
    m_fields.box(chkLogRemote, Setting::lLogServer);
    m_fields.box(chkLogKills, Setting::lLogKills);
    m_fields.box(chkLogLRP, Setting::llPorts);
    m_fields.box(chkLogPRC, Setting::llProcess);
    m_fields.box(chkLogTS, Setting::llTimestamp);

    v->addWidget(chkEnableLog);
    // An untitled group frames the event boxes so the whole group can be disabled in one call.
    auto* what = new QGroupBox(this);
    auto* whatLayout = new QVBoxLayout(what);
    // The order here is the order the boxes appear on the page.
    for (QCheckBox* box : { chkLogNew, chkLogChanges, chkLogCloses, chkLogRules, chkLogRemote, chkLogKills })
        whatLayout->addWidget(box);
    v->addWidget(what);
    auto* record = new QGroupBox(u"Record Remote Address and..."_s, this);
    auto* recordLayout = new QVBoxLayout(record);
    for (QCheckBox* box : { chkLogLRP, chkLogPRC, chkLogTS })
        recordLayout->addWidget(box);
    v->addWidget(record);
    // Disabling a group greys its boxes but leaves their ticks as they are, so a setting ticked
    // while logging is off is kept.
    connect(chkEnableLog, &QCheckBox::toggled, what, &QWidget::setEnabled);
    connect(chkEnableLog, &QCheckBox::toggled, record, &QWidget::setEnabled);
    // The box starts unticked: filling it from a stored "off" sends no toggled().
    what->setEnabled(chkEnableLog->isChecked());
    record->setEnabled(chkEnableLog->isChecked());
}
