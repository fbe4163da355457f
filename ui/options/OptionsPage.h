#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "core/SettingsFields.h"
#include "ui/options/SettingControls.h"

class QVBoxLayout;
class TExSpinEdit;

// One page of the Options dialog, the page a node of its tree shows: it builds its own controls,
// is filled from the settings and read back into them through its SettingControls, and says what
// of its controls cannot be stored. A page holds its content at the top, the rest left empty.
class TOptionsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOptionsPage)

public:
    // A control whose text cannot be stored, and why.
    struct Problem {
        QWidget* field = nullptr;
        QString text;
    };

    explicit TOptionsPage(QWidget* parent);

    // Shows the settings in the controls.
    virtual void fill(const SettingsValues& values);
    // Writes what the controls hold into the settings this page shows; the others stay.
    void read(SettingsValues& values) const { m_fields.read(values); }
    // The first control whose text cannot be stored, in the page's order; nullopt when all can.
    virtual std::optional<Problem> check() const { return std::nullopt; }

    // The controls tied to settings.
    const SettingControls& fields() const { return m_fields; }

protected:
    // The layout the page's controls go into.
    QVBoxLayout* content() const { return m_content; }
    // A spin's number outside its range, as a problem that names the field.
    static std::optional<Problem> outOfRange(TExSpinEdit* spin, const QString& name);

    SettingControls m_fields;

private:
    QVBoxLayout* m_content = nullptr;
};
