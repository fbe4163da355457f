/*
 * Builds the Extra Options page: eight checkboxes and a combo for where connection events show,
 * each bound to a setting through m_fields, plus a group of four program buttons. The buttons are
 * only created and laid out here; the page connects none of them. In the layout the last two
 * checkboxes come after the events row, not in binding order.
 */
#include "ui/options/ExtraOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

namespace {

// The combo shows these entries in this order, so each entry's position is its index in the combo.
const QStringList kConnEvents = { u"In the System Tray"_s, u"In the ViewBar"_s, u"Both"_s, u"Neither"_s };

} // namespace

TExtraOptionsPage::TExtraOptionsPage(QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    chkTBhighlight = checkBox(this, "chkTBhighlight", u"&Old style toolbar highlight"_s);
    chkFlatHead = checkBox(this, "chkFlatHead", u"&Flat column headers in connection table"_s);
    chkConfirmExit = checkBox(this, "chkConfirmExit", u"Confirm on e&xit"_s);
    // The doubled ampersand shows a literal "&"; a single one marks the keyboard mnemonic.
    chkCheckIPChanges = checkBox(this, "chkCheckIPChanges", u"Check for changes in Local I&P && Hostname"_s);
    chkStopMemLeaks = checkBox(this, "chkStopMemLeaks", u"Memory &Leak Protection"_s);
    chkContinuousRepaints
        = checkBox(this, "chkContinuousRepaints", u"&Continuously repaint Connection Table"_s);
    cboShowConnEvents = new QComboBox(this);
    cboShowConnEvents->setObjectName(u"cboShowConnEvents"_s);
    cboShowConnEvents->addItems(kConnEvents);
    chkNumbersWithShort = checkBox(this, "chkNumbersWithShort", u"Show Port Numbers next to Short&names"_s);
    chkDontWarnOnTerminate
        = checkBox(this, "chkDontWarnOnTerminate", u"Don't &warn when terminating or restarting a process"_s);

    m_fields.box(chkTBhighlight, Setting::TBhighlight);
    m_fields.box(chkFlatHead, Setting::flatHead);
    m_fields.box(chkConfirmExit, Setting::confirmExit);
    m_fields.box(chkCheckIPChanges, Setting::checkIPChanges);
    m_fields.box(chkStopMemLeaks, Setting::stopMemLeaks);
    m_fields.box(chkContinuousRepaints, Setting::continuousRepaints);
    // The combo is bound with choice, not box, to the connEvents setting.
    m_fields.choice(cboShowConnEvents, Setting::connEvents);
    m_fields.box(chkNumbersWithShort, Setting::NumbersWithShorts);
    m_fields.box(chkDontWarnOnTerminate, Setting::DontWarnOnTerminate);

    // The first six checkboxes stack above the events row; chkNumbersWithShort and
    // chkDontWarnOnTerminate are added below it.
    for (QCheckBox* box : { chkTBhighlight, chkFlatHead, chkConfirmExit, chkCheckIPChanges, chkStopMemLeaks,
             chkContinuousRepaints })
        v->addWidget(box);
    auto* events = new QHBoxLayout;
    events->addWidget(label(this, u"Show Connection &Events"_s, cboShowConnEvents));
    events->addWidget(cboShowConnEvents);
    events->addStretch();
    v->addItem(events);
    v->addWidget(chkNumbersWithShort);
    v->addWidget(chkDontWarnOnTerminate);

    auto* group = new QGroupBox(u"External Programs"_s, this);
    btnProgAdd2 = button(group, "btnProgAdd2", u"&Add"_s);
    btnProgEdit2 = button(group, "btnProgEdit2", u"&Edit"_s);
    btnProgDelete2 = button(group, "btnProgDelete2", u"&Delete"_s);
    btnProgClear2 = button(group, "btnProgClear2", u"&Clear all"_s);
    // Passing the group to the layout installs it as the group box's layout.
    auto* row = new QHBoxLayout(group);
    for (QPushButton* b : { btnProgAdd2, btnProgEdit2, btnProgDelete2, btnProgClear2 })
        row->addWidget(b);
    row->addStretch();
    v->addWidget(group);
}
