#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringList>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class TExSpinEdit;

// What the Options dialog's pages build their controls with, so that every page looks alike.
namespace PageControls {

// A password field's placeholder while a password is stored.
inline const QString kPasswordSet = QStringLiteral("(a password is set)");

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption);
// A spin edit for whole numbers; its range is set where it is tied to its setting.
TExSpinEdit* spin(QWidget* parent, const char* name, int step = 1);
QPushButton* button(QWidget* parent, const char* name, const QString& caption);
// A link-styled button: plain text drawn with the link colour, no HTML.
QPushButton* linkButton(QWidget* parent, const char* name, const QString& caption);
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr);
QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& headers);
// A list with its buttons stacked at its right.
QHBoxLayout* listWithButtons(QTreeWidget* list, std::initializer_list<QPushButton*> buttonList);
// "Every" [spin] "seconds" on one line.
QHBoxLayout* spinLine(QWidget* parent, const QString& before, TExSpinEdit* edit, const QString& after);
// A password field: shows that one is set; typing replaces it.
void setupPasswordField(QLineEdit* edit, bool isSet);

// The spin's text as a number within the spin's range; nullopt when it is not one.
std::optional<int> spinNumber(const TExSpinEdit* edit);
// The caption without its accelerator marks, for messages.
QString fieldName(const QString& caption);
// The message of a number that must lie in low..high.
QString rangeText(const QString& name, int low, int high);

// True (after saying so) while a refresh walks the rules and the rows: the lists wait.
bool refreshBusy(const std::function<bool()>& refreshing, const QString& caption);

} // namespace PageControls
