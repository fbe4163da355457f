/*
 * Builds the General options page and keeps its controls in step with each other. The constructor
 * creates the check boxes, the refresh spin and two link buttons, and ties each box and the spin
 * to a setting through m_fields, so the base class fill and read move the values. It then stacks
 * them top to bottom and wires the enabling rules and signals. The DNS cache links only re-emit
 * editDnsCache and clearDnsCache for the owner to act on. check reports a refresh interval that
 * cannot be stored.
 */
#include "ui/options/GeneralPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "framework/MessageBox.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TGeneralPage::TGeneralPage(bool hasAdvApi, QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    chkAutoRefresh = checkBox(this, "chkAutoRefresh", u"&Automatically refresh connections"_s);
    spin1 = spin(this, "spin1");
    chkCountDown = checkBox(this, "chkCountDown", u"Co&unt down seconds in status bar"_s);
    chkAutoResolve = checkBox(this, "chkAutoResolve", u"Automatically lookup &hostnames"_s);
    chkCacheDNS = checkBox(this, "chkCacheDNS", u"Cache &DNS"_s);
    chkCacheDNS->setToolTip(u"Remember hostnames after looking them up"_s);
    lblEditCache = linkButton(this, "lblEditCache", u"Edit DNS Cache"_s);
    lblClearCache = linkButton(this, "lblClearCache", u"Clear DNS Cache"_s);
    chkStartInTray = checkBox(this, "chkStartInTray", u"Start in system &tray"_s);
    chkRunOnWinStart = checkBox(this, "chkRunOnWinStart", u"&Run Quorvel at desktop startup"_s);
    chkShowTips = checkBox(this, "chkShowTips", u"&Show Quorvel Ti&ps on startup"_s);
    chkAdvApi = checkBox(this, "chkAdvApi", u"Use Ad&vanced API"_s);
    chkAdvApi->setToolTip(u"When active, displays process behind each connection"_s);
    chkCheckUpdates = checkBox(this, "chkCheckUpdates", u"Chec&k for Quorvel updates"_s);

    m_fields.box(chkAutoRefresh, Setting::autorefresh);
    // The spin is created without a range; this tie is where it gets one, and outOfRange later
    // tests against that range.
    m_fields.spin(spin1, Setting::autorefreshtime);
    m_fields.box(chkCountDown, Setting::showCountDown);
    m_fields.box(chkAutoResolve, Setting::autoresolve);
    m_fields.box(chkCacheDNS, Setting::cachedns);
    m_fields.box(chkStartInTray, Setting::startintray);
    m_fields.box(chkRunOnWinStart, Setting::runOnWinStart);
    m_fields.box(chkShowTips, Setting::showTips);
    m_fields.box(chkAdvApi, Setting::useAdvApi);
    m_fields.box(chkCheckUpdates, Setting::checkUpdates);

    v->addWidget(chkAutoRefresh);
    auto* every = spinLine(this, u"Every"_s, spin1, u"seconds"_s);
    // The 20-pixel left margin indents the interval line under the check box it depends on.
    every->setContentsMargins(20, 0, 0, 0);
    v->addItem(every);
    v->addWidget(chkCountDown);
    v->addWidget(chkAutoResolve);
    auto* cache = new QHBoxLayout;
    cache->addWidget(chkCacheDNS);
    cache->addSpacing(12);
    cache->addWidget(lblEditCache);
    cache->addSpacing(8);
    cache->addWidget(lblClearCache);
    cache->addStretch();
    v->addItem(cache);
    for (QWidget* box : std::initializer_list<QWidget*> {
             chkStartInTray, chkRunOnWinStart, chkShowTips, chkAdvApi, chkCheckUpdates })
        v->addWidget(box);

    // toggled covers the user's clicks, but it fires only when the state changes, so fill re-syncs
    // the spin after loading.
    connect(chkAutoRefresh, &QCheckBox::toggled, spin1, &QWidget::setEnabled);
    connect(lblEditCache, &QPushButton::clicked, this, &TGeneralPage::editDnsCache);
    connect(lblClearCache, &QPushButton::clicked, this, &TGeneralPage::clearDnsCache);
    // clicked, unlike toggled, is not sent when fill ticks the box from a stored setting, so the
    // warning appears only when the user ticks it.
    connect(chkAdvApi, &QCheckBox::clicked, this, [hasAdvApi](bool on) {
        // The box stays ticked after the warning; the user may keep the setting.
        if (on && !hasAdvApi)
            MsgBox::show(u"Quorvel has detected your system does not support the use of Advanced API.  "
                         u"Quorvel may not function properly with this setting on."_s,
                u"Warning"_s, MsgBox::kIconExclamation);
    });
}

void TGeneralPage::fill(const SettingsValues& values)
{
    TOptionsPage::fill(values);
    // A stored value equal to the box's current state sends no toggled(), so the spin's enabled
    // state is set here directly.
    spin1->setEnabled(chkAutoRefresh->isChecked());
}

std::optional<TOptionsPage::Problem> TGeneralPage::check() const
{
    // nullopt when the spin's text is a whole number in range; otherwise the problem names this
    // caption, e.g. "must be a whole number from 1 to 3600" for a range of 1..3600.
    return outOfRange(spin1, u"Automatically refresh connections every ... seconds"_s);
}
