#pragma once

#include <QInputDialog>
#include <QMessageBox>

// The GUI side of the message-box and launcher seams, installed once at start-up.
namespace GuiSeams {

// Installs the QMessageBox handler for MsgBox::show, the QInputDialog handler for InputBox::query
// and the desktop launcher.
void install();

// The width a small box needs for its whole caption: the desktop draws the title in a bold face
// beside the frame's icon and buttons, and a box narrower than that shows it cut.
int titleWidth(const QWidget& box);

// Builds the box MsgBox::show displays: plain text (outside data is never rendered as markup),
// the caption, the icon and buttons of the flags, the first button as default; at least as wide as
// its caption needs.
QMessageBox* createMessageBox(const QString& text, const QString& caption, unsigned flags, QWidget* parent);
// Maps the button pressed in such a box to the classic answer.
int answerOf(QMessageBox::StandardButton button);
// Shows the box modally and returns the classic answer (Escape gives Cancel or No).
int showMessageBox(const QString& text, const QString& caption, unsigned flags);

// Builds the box InputBox::query displays: caption, prompt, one line prefilled with value; at
// least as wide as its caption needs.
QInputDialog* createInputBox(
    const QString& caption, const QString& prompt, const QString& value, QWidget* parent);
// Shows the box modally; true on OK with value set to the line.
bool showInputBox(const QString& caption, const QString& prompt, QString& value);

} // namespace GuiSeams
