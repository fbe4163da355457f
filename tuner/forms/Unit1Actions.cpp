// The dialog's commands: start-up, Apply, presets, slots, adapters and the web-site item.
#include "tuner/forms/Unit1.h"

#include <cstdio>
#include <cstring>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>

#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "tuner/TcpipValues.h"

using namespace Qt::StringLiterals;

namespace {
QString errnoText(int err)
{
    // Turns the strerror text, in the local 8-bit encoding, into a QString for the errno values
    // that apply() returns.
    return QString::fromLocal8Bit(std::strerror(err));
}

// The same text appears in lblRights at start-up and in the box that Apply raises without rights.
const QString kRightsText = u"Applying these values needs root or the CAP_NET_ADMIN capability. "
                            "The values are shown but cannot be written."_s;
} // namespace

void TForm1::FormCreate()
{
    trace(u"Startup;"_s);
    setFixedSize(kNarrowWidth, m_height);
    // fillAdapters runs before readSystemValues, and SettingsToForm only after both, so the form
    // shows the values as both left them.
    fillAdapters();
    readSystemValues();
    SettingsToForm();
    trace(
        u"The values are those of this process's network namespace; a container or namespace tunes only itself."_s);
    if (!canApply()) {
        lblRights->setText(kRightsText);
        lblRights->show();
        trace(u"no CAP_NET_ADMIN: values are read-only"_s);
    }
    // Reading the web site reloads the store, so the problem check below reflects the file as it
    // is now.
    const QString site = m_store.makerWebsite();
    MakerWebsite1->setEnabled(!site.isEmpty());
    // The address is shown as text (escaped); the link opens it through MakerWebsite1Click.
    lblLink->setText(site.isEmpty() ? QString() : u"<a href=\"site\">"_s + site.toHtmlEscaped() + u"</a>"_s);

    if (!m_store.problem().isEmpty()) {
        // The user's slots may be in it: it is left alone, and nothing is recorded over it.
        reportProblem(
            u"The settings file %1 was not read cleanly: %2. It is left as it is; the user slots and "
            "the original settings are not saved to it while it cannot be read."_s.arg(
                m_store.fileName(), m_store.problem()));
        return;
    }
    if (!m_store.originalSettingsRecorded()) {
        trace(u"SaveOrigSettings_Linux;"_s);
        // The recorded MTU goes with the adapter then selected, the first in the list. With no
        // adapters the name is empty and is not stored.
        if (!m_store.recordOriginalSettings(m_values, cbAdapters->currentText())) {
            reportProblem(u"The original settings could not be saved to %1: %2."_s.arg(
                m_store.fileName(), m_store.problem()));
            return;
        }
        MsgBox::show(
            u"Your current Internet settings have been saved.\nYou can revert to these settings at any time "
            "by choosing \"Original Settings\" from the Presets menu."_s,
            u"Original Settings Saved"_s, MsgBox::kIconInformation);
    }
}

void TForm1::fillAdapters()
{
    if (!m_nics)
        return;
    const QStringList names = m_nics->FindNICS_Linux();
    {
        // Blocking signals keeps clear, addItems and setCurrentIndex from running
        // cbAdaptersChange, which would trace and read an MTU at each step; the MTU is set once
        // below instead.
        const QSignalBlocker block(cbAdapters);
        cbAdapters->clear();
        cbAdapters->addItems(names);
        if (!names.isEmpty())
            cbAdapters->setCurrentIndex(0);
    }
    // An empty list leaves the MTU as it was.
    if (!names.isEmpty())
        if (const auto mtu = m_nics->GetMTU(names.first()))
            m_values.MTU = mtu->toInt();
}

void TForm1::readSystemValues()
{
    trace(u"ReadSysctl_Linux;"_s);
    QStringList problems;
    // Read problems are only traced; whatever the snapshot holds is copied into m_values.
    const TcpipValues::Snapshot snapshot = TcpipValues::read(m_sysctl, &problems);
    for (const QString& p : problems)
        trace(p);
    TcpipValues::toTuning(snapshot, m_values);
}

void TForm1::cbAdaptersChange()
{
    trace(u"cbAdaptersChange;"_s);
    if (!m_nics)
        return;
    // If the MTU cannot be read, the edit and m_values keep the previous adapter's MTU.
    if (const auto mtu = m_nics->GetMTU(cbAdapters->currentText())) {
        m_values.MTU = mtu->toInt();
        edMTU->setText(*mtu);
    }
}

void TForm1::btnApplyClick()
{
    trace(u"btnApplyClick;"_s);
    if (!canApply()) {
        trace(u"not applied: no CAP_NET_ADMIN"_s);
        MsgBox::show(kRightsText, u"Error"_s, MsgBox::kIconError);
        return;
    }
    // Rights are checked before parsing, so without rights the form is not parsed and no field
    // error is shown.
    if (!FormToSettings())
        return;
    trace(u"WriteSysctl_Linux;"_s);
    // A fresh snapshot is read here, not the one from start-up.
    const TcpipValues::Snapshot now = TcpipValues::read(m_sysctl);
    const TcpipValues::Plan plan = TcpipValues::plan(now, m_values);
    QStringList refused = plan.refused;

    // The MTU is checked against the interface's limits before anything is written.
    const QString adapter = cbAdapters->currentText();
    bool mtuChanged = false;
    QString oldMtu;
    if (m_nics && !adapter.isEmpty()) {
        // An unreadable MTU gives an empty string, which never equals a number, so the MTU then
        // counts as changed. A read value of "1500" with 1500 in the form does not count as
        // changed.
        oldMtu = m_nics->GetMTU(adapter).value_or(QString());
        mtuChanged = oldMtu != QString::number(m_values.MTU);
        if (mtuChanged)
            if (const QString problem = m_nics->checkMTU(adapter, m_values.MTU); !problem.isEmpty())
                refused << problem;
    }
    // Any refusal, from the plan or from the MTU check, stops the whole apply before a single
    // write.
    if (!refused.isEmpty()) {
        for (const QString& r : refused)
            trace(u"refused: "_s + r);
        MsgBox::show(
            u"These values are out of range:\n"_s + refused.join(u'\n') + u"\n\nNothing was written."_s,
            u"Error"_s, MsgBox::kIconError);
        return;
    }
    for (const QString& s : plan.skipped)
        trace(u"skipped: %1 (this kernel does not have its value)"_s.arg(s));
    // Skipped entries alone do not count as writes.
    if (plan.writes.empty() && !mtuChanged) {
        trace(u"nothing to write"_s);
        MsgBox::show(u"The system already has these values; nothing was written."_s, u"Kestrune 1.0"_s,
            MsgBox::kIconInformation);
        return;
    }

    QStringList changes;
    for (const TcpipValues::PlannedWrite& w : plan.writes)
        changes << u"%1: %2 -> %3"_s.arg(
            TcpipValues::knobName(w.knob), QString::fromLatin1(w.oldText), QString::fromLatin1(w.newText));
    if (mtuChanged)
        changes << u"MTU of %1: %2 -> %3"_s.arg(adapter, oldMtu).arg(m_values.MTU);
    const QString question = u"Write these values now?\n\n"_s + changes.join(u'\n')
        + u"\n\nThey take effect at once and last until the next restart."_s;
    // Any answer other than Yes cancels with nothing written.
    if (MsgBox::show(question, u"Confirm"_s, MsgBox::kYesNo | MsgBox::kIconQuestion) != MsgBox::kIdYes) {
        trace(u"cancelled"_s);
        return;
    }

    QStringList failures;
    // Every result is traced. A failed write does not stop the ones after it, and the MTU is still
    // set.
    for (const TcpipValues::WriteResult& r : TcpipValues::apply(m_sysctl, plan)) {
        const QString what = u"%1 (%2)"_s.arg(fieldName(r.field), TcpipValues::knobName(r.knob));
        trace(what + u": "_s + (r.error == 0 ? u"OK"_s : errnoText(r.error)));
        if (r.error != 0)
            failures << what + u": "_s + errnoText(r.error);
    }
    if (mtuChanged) {
        // m_nics is non-null here, because mtuChanged can only be true when it was.
        if (const QString problem = m_nics->SetMTU(adapter, m_values.MTU); !problem.isEmpty())
            failures << problem;
        else
            trace(u"the MTU is set on the interface only: a network manager may set its own again"_s);
    }
    trace(u"applied values last until the next restart"_s);

    // Show what the kernel now holds, whatever happened.
    readSystemValues();
    // After a failed SetMTU, this puts the interface's actual MTU back into the form.
    if (m_nics && !adapter.isEmpty())
        if (const auto mtu = m_nics->GetMTU(adapter))
            m_values.MTU = mtu->toInt();
    SettingsToForm();
    // Failures are shown after the form is refreshed, so the box appears over the kernel's current
    // values.
    if (!failures.isEmpty())
        MsgBox::show(
            u"These values were not applied:\n"_s + failures.join(u'\n'), u"Error"_s, MsgBox::kIconError);
}

void TForm1::presetClick(int index)
{
    trace(u"tb%1Click;"_s.arg(index + 1));
    // A preset replaces all eight values, including the MTU, without changing the selected
    // adapter; nothing is written until Apply.
    m_values = tuningPresets()[size_t(index)].values;
    SettingsToForm();
}

void TForm1::tb4Click()
{
    trace(u"LoadOrigSettings;"_s);
    // A section that was never recorded reads as all 1s.
    m_values = m_store.load(TunerStore::originalSection());
    // The original MTU belongs to the adapter it was read from.
    const QString adapter = m_store.originalAdapter();
    if (!adapter.isEmpty() && adapter != cbAdapters->currentText()) {
        const int at = cbAdapters->findText(adapter, Qt::MatchExactly);
        if (at >= 0) {
            // The blocker keeps cbAdaptersChange from overwriting the loaded MTU with the
            // adapter's current one.
            const QSignalBlocker block(cbAdapters);
            cbAdapters->setCurrentIndex(at);
            trace(u"selected "_s + adapter + u", the adapter of the original MTU"_s);
        } else {
            MsgBox::show(u"The original MTU was read from the adapter %1, which is not present now. "
                         "Applying would set it on %2."_s.arg(adapter, cbAdapters->currentText()),
                u"Kestrune 1.0"_s, MsgBox::kIconExclamation);
        }
    }
    SettingsToForm();
}

void TForm1::User51Click(int slot)
{
    trace(u"User51Click;"_s);
    // The form is parsed first, so the slot gets what is shown; a bad field saves nothing.
    if (!FormToSettings())
        return;
    if (!m_store.save(TunerStore::userSection(slot), m_values))
        reportProblem(
            u"The settings could not be saved to %1: %2."_s.arg(m_store.fileName(), m_store.problem()));
}

void TForm1::reportProblem(const QString& text)
{
    trace(text);
    // Also for the session's log: a box may be closed unread.
    std::fprintf(stderr, "kestrune: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    MsgBox::show(text, u"Error"_s, MsgBox::kIconError);
}

void TForm1::User52Click(int slot)
{
    trace(u"User52Click;"_s);
    // The selected adapter stays as it is, unlike in tb4Click, since user slots store no adapter.
    m_values = m_store.load(TunerStore::userSection(slot));
    SettingsToForm();
}

void TForm1::MakerWebsite1Click()
{
    trace(u"MakerWebsite1Click;"_s);
    const QUrl url(m_store.makerWebsite());
    // The address is read again at each click. An address with any scheme other than http or
    // https, or with no scheme, is only traced.
    if (url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s))
        Launcher::instance().openUrl(url);
    else
        trace(u"no web site address"_s);
}
