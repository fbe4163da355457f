#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/SettingsFields.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TExSpinEdit;

// The controls of a page that show settings, each tied once to its row of the field table: the one
// mapping by which the page is filled from the settings and read back into them. A number's range
// comes from its row too, so no page writes a setting's name, type or range again.
class SettingControls final {
public:
    // A check box showing a flag; inverted: the box shows the opposite of the flag.
    void box(QCheckBox* box, Setting id, bool inverted = false);
    // A spin showing a ranged number, given the row's range. lowest, when given, raises the least
    // number the user may type; a stored number below it shows as lowest.
    void spin(TExSpinEdit* spin, Setting id, std::optional<int> lowest = std::nullopt);
    // A line edit showing a text; trimmed: read back without the spaces around it.
    void text(QLineEdit* edit, Setting id, bool trimmed = false);
    // A line edit showing a number in decimal digits (read back as 0 when it holds none).
    void number(QLineEdit* edit, Setting id);
    // A combo box whose item index is the value: for a flag, item 1 is on; a number is held to the
    // items there are.
    void choice(QComboBox* combo, Setting id);
    // A text shown by controls of the page's own making: fill shows the value, read changes it (or
    // leaves it). showsLoaded, when given, tells after a fill whether reading back gives the value
    // filled in; when it does not (the controls show a stand-in), the difference counts as an edit.
    void custom(Setting id, std::vector<QWidget*> controls, std::function<void(const QString&)> fill,
        std::function<void(QString&)> read, std::function<bool()> showsLoaded = {});

    // Every control from its setting.
    void fill(const SettingsValues& values) const;
    // Every setting from its control.
    void read(SettingsValues& values) const;
    // The values the controls showed right after fill(loaded), as the user's edits are told from:
    // what reads back, except a value the controls show a stand-in for, which stays as loaded.
    void readShown(const SettingsValues& loaded, SettingsValues& shown) const;

    // The settings tied to controls, in the order they were tied.
    std::vector<Setting> settings() const;
    // The controls that edit them.
    std::vector<QWidget*> controls() const;

private:
    struct Tie {
        Setting id;
        std::vector<QWidget*> controls;
        std::function<void(const SettingsValues&)> fill;
        std::function<void(SettingsValues&)> read;
        std::function<bool()> showsLoaded;
    };
    std::vector<Tie> m_ties;
};
