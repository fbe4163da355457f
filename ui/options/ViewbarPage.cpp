/*
 * Builds the Viewbar options page: it creates the check boxes, the dock combo and the scroll-time
 * spin, ties each to its setting through m_fields, and then lays them out. Two controls follow
 * others. The seconds box follows the clock box, and the spin follows the autoscroll box, through
 * toggled signals while the user edits. fill sets them again after loading, because a fill that
 * leaves a check state unchanged emits no toggled.
 */
#include "ui/options/ViewbarPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TViewbarPage::TViewbarPage(QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    chkVbEnabled = checkBox(this, "chkVbEnabled", u"&Enable ViewBar"_s);
    cboVbDock = new QComboBox(this);
    cboVbDock->setObjectName(u"cboVbDock"_s);
    cboVbDock->addItems({ u"Top"_s, u"Bottom"_s });
    chkVbAutoHide = checkBox(this, "chkVbAutoHide", u"Auto&hide"_s);
    chkVbAutoHide->setEnabled(false);
    chkVbShowClock = checkBox(this, "chkVbShowClock", u"Show &clock"_s);
    chkVbShowClockSecs = checkBox(this, "chkVbShowClockSecs", u"Sho&w Seconds on clock"_s);
    chkVbShowBorder = checkBox(this, "chkVbShowBorder", u"Show b&order"_s);
    chkVbShowLights = checkBox(this, "chkVbShowLights", u"Show transmission &lights"_s);
    chkVbSlideEffect = checkBox(this, "chkVbSlideEffect", u"S&lide effect"_s);
    chkVbAltStyle = checkBox(this, "chkVbAltStyle", u"&Blend connections in to ViewBar"_s);
    chkVbAutoScroll = checkBox(this, "chkVbAutoScroll", u"Auto&scroll connections"_s);
    spinVbScrollTime = spin(this, "spinVbScrollTime");

    m_fields.box(chkVbEnabled, Setting::vbEnabled);
    // Item 0 is Top and item 1 is Bottom, so a true vbStartBottom selects Bottom.
    m_fields.choice(cboVbDock, Setting::vbStartBottom);
    m_fields.box(chkVbAutoHide, Setting::vbAutoHide);
    m_fields.box(chkVbShowClock, Setting::vbShowClock);
    m_fields.box(chkVbShowClockSecs, Setting::vbShowSecs);
    m_fields.box(chkVbShowBorder, Setting::vbShowBorder);
    m_fields.box(chkVbShowLights, Setting::vbShowLights);
    // The box shows the slide effect, while the stored flag says there is no slide, so the tie is
    // inverted.
    m_fields.box(chkVbSlideEffect, Setting::vbNoSlide, true);
    m_fields.box(chkVbAltStyle, Setting::vbAltStyle);
    m_fields.box(chkVbAutoScroll, Setting::vbScroll);
    // The spin's limits come from the vbScrollTime row of the field table.
    m_fields.spin(spinVbScrollTime, Setting::vbScrollTime);

    v->addWidget(chkVbEnabled);
    auto* dock = new QHBoxLayout;
    dock->addWidget(label(this, u"Start &docked to "_s, cboVbDock));
    dock->addWidget(cboVbDock);
    dock->addWidget(label(this, u"of screen"_s));
    dock->addStretch();
    v->addItem(dock);
    for (QWidget* box : std::initializer_list<QWidget*> { chkVbAutoHide, chkVbShowClock, chkVbShowClockSecs,
             chkVbShowBorder, chkVbShowLights, chkVbSlideEffect, chkVbAltStyle, chkVbAutoScroll })
        v->addWidget(box);
    auto* each = spinLine(this, u"Show &each connection for "_s, spinVbScrollTime, u"secs"_s);
    // The 20-pixel left margin indents the scroll-time line under the autoscroll box it depends
    // on.
    each->setContentsMargins(20, 0, 0, 0);
    v->addItem(each);
    connect(chkVbAutoScroll, &QCheckBox::toggled, spinVbScrollTime, &QWidget::setEnabled);
    connect(chkVbShowClock, &QCheckBox::toggled, chkVbShowClockSecs, &QWidget::setEnabled);
}

void TViewbarPage::fill(const SettingsValues& values)
{
    TOptionsPage::fill(values);
    // Runs after the base fill has set the check states, so it reads the loaded values.
    chkVbShowClockSecs->setEnabled(chkVbShowClock->isChecked());
    spinVbScrollTime->setEnabled(chkVbAutoScroll->isChecked());
}

std::optional<TOptionsPage::Problem> TViewbarPage::check() const
{
    // Reports the spin as a problem when its value lies outside its limits, naming it by its
    // visible label.
    return outOfRange(spinVbScrollTime, u"Show each connection for ... secs"_s);
}
