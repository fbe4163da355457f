/*
 * Base of every options page. Its content layout sits above a stretch, so controls stay at the
 * top. fill hands the values to the page's SettingControls.
 */
#include "ui/options/OptionsPage.h"

#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "ui/options/PageControls.h"

TOptionsPage::TOptionsPage(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new QVBoxLayout;
    layout->addLayout(m_content);
    layout->addStretch();
}

void TOptionsPage::fill(const SettingsValues& values)
{
    m_fields.fill(values);
}

std::optional<TOptionsPage::Problem> TOptionsPage::outOfRange(TExSpinEdit* spin, const QString& name)
{
    if (PageControls::spinNumber(spin))
        return std::nullopt;
    // Range bounds are read back from the spin, so the message always matches the range set when
    // it was tied.
    return Problem { spin, PageControls::rangeText(name, int(spin->minValue()), int(spin->maxValue())) };
}
