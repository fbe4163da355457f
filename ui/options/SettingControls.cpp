/*
 * Ties each control to one setting by looking up the setting's row with FieldOf and storing a fill
 * closure and a read closure. Both closures go through the row's pointer to a member of
 * SettingsValues. fill and read run the ties in the order the tying calls were made. readShown
 * rebuilds the values the user saw after loading; for a tie whose showsLoaded returns false, it
 * copies the loaded value instead of reading the control.
 */
#include "ui/options/SettingControls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "controls/spin/ExSpin.h"
#include "ui/options/PageControls.h"

namespace {

// The member of a row, of the type the control shows; a control tied to a row of another type is a
// fault of the page's code, caught the first time the dialog is made.
template <class T> T SettingsValues::*memberOf(Setting id)
{
    // std::get throws std::bad_variant_access when the row's member has another type than T.
    return std::get<T SettingsValues::*>(FieldOf(id).member);
}

} // namespace

void SettingControls::box(QCheckBox* box, Setting id, bool inverted)
{
    // The box is checked when the flag differs from inverted; for example, with inverted set, a
    // true flag shows unchecked.
    const auto member = memberOf<bool>(id);
    m_ties.push_back(
        { id, { box }, [=](const SettingsValues& v) { box->setChecked((v.*member) != inverted); },
            [=](SettingsValues& v) { v.*member = box->isChecked() != inverted; }, {} });
}

void SettingControls::spin(TExSpinEdit* spin, Setting id, std::optional<int> lowest)
{
    const auto member = memberOf<int>(id);
    // value() throws when the row has no range. least is the larger of the row's minimum and
    // lowest; for example, range 1..60 with lowest 5 gives 5, and a stored 2 then shows as 5.
    const SettingsField::Range range = FieldOf(id).range.value();
    const int least = std::max(range.min, lowest.value_or(range.min));
    spin->setMinValue(least);
    spin->setMaxValue(range.max);
    m_ties.push_back({ id, { spin },
        [=](const SettingsValues& v) { spin->setAsInteger(lowest ? std::max(least, v.*member) : v.*member); },
        [=](SettingsValues& v) { v.*member = PageControls::spinNumber(spin).value_or(v.*member); }, {} });
}

void SettingControls::text(QLineEdit* edit, Setting id, bool trimmed)
{
    const auto member = memberOf<QString>(id);
    m_ties.push_back({ id, { edit }, [=](const SettingsValues& v) { edit->setText(v.*member); },
        [=](SettingsValues& v) { v.*member = trimmed ? edit->text().trimmed() : edit->text(); }, {} });
}

void SettingControls::number(QLineEdit* edit, Setting id)
{
    const auto member = memberOf<int>(id);
    m_ties.push_back(
        { id, { edit }, [=](const SettingsValues& v) { edit->setText(QString::number(v.*member)); },
            [=](SettingsValues& v) { v.*member = edit->text().trimmed().toInt(); }, {} });
}

void SettingControls::choice(QComboBox* combo, Setting id)
{
    const auto& member = FieldOf(id).member;
    // A flag row uses items 0 (off) and 1 (on); any other row must hold an int.
    if (const auto* flag = std::get_if<bool SettingsValues::*>(&member)) {
        m_ties.push_back({ id, { combo },
            [combo, m = *flag](const SettingsValues& v) { combo->setCurrentIndex(v.*m ? 1 : 0); },
            [combo, m = *flag](SettingsValues& v) { v.*m = combo->currentIndex() == 1; }, {} });
        return;
    }
    const auto number = memberOf<int>(id);
    m_ties.push_back({ id, { combo },
        [=](const SettingsValues& v) {
            // An out-of-range stored number shows as the nearest item; for example, 5 in a
            // two-item combo shows item 1.
            combo->setCurrentIndex(std::clamp(v.*number, 0, combo->count() - 1));
        },
        [=](SettingsValues& v) { v.*number = std::max(0, combo->currentIndex()); }, {} });
}

void SettingControls::custom(Setting id, std::vector<QWidget*> controls,
    std::function<void(const QString&)> fill, std::function<void(QString&)> read,
    std::function<bool()> showsLoaded)
{
    const auto member = memberOf<QString>(id);
    m_ties.push_back({ id, std::move(controls), [member, fill](const SettingsValues& v) { fill(v.*member); },
        [member, read](SettingsValues& v) { read(v.*member); }, std::move(showsLoaded) });
}

void SettingControls::fill(const SettingsValues& values) const
{
    for (const Tie& tie : m_ties)
        tie.fill(values);
}

void SettingControls::read(SettingsValues& values) const
{
    for (const Tie& tie : m_ties)
        tie.read(values);
}

void SettingControls::readShown(const SettingsValues& loaded, SettingsValues& shown) const
{
    for (const Tie& tie : m_ties) {
        // A tie without showsLoaded counts as showing the loaded value and is read back.
        if (tie.showsLoaded && !tie.showsLoaded()) {
            // std::visit copies the member whatever its type in the row's variant.
            std::visit([&](auto member) { shown.*member = loaded.*member; }, FieldOf(tie.id).member);
            continue;
        }
        tie.read(shown);
    }
}

std::vector<Setting> SettingControls::settings() const
{
    std::vector<Setting> ids;
    for (const Tie& tie : m_ties)
        ids.push_back(tie.id);
    return ids;
}

std::vector<QWidget*> SettingControls::controls() const
{
    std::vector<QWidget*> all;
    for (const Tie& tie : m_ties)
        all.insert(all.end(), tie.controls.begin(), tie.controls.end());
    return all;
}
