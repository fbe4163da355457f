#pragma once

#include <QObject>

class QEvent;

// Keeps a key pressed with Alt or Ctrl from typing its character into an edit (a line edit, a spin
// box, an editable combo box, a text edit). Such a key is a command: a menu's or a button's mnemonic,
// a shortcut, or nothing at all. Qt's edits take the character of an Alt-modified key (and of
// Ctrl+Alt) as typed text, so that Alt+C and Alt+F with the cursor in a filter field typed "cf"
// into it. The edit still gets the key, without its text: Ctrl+A, Ctrl+C and the other editing
// keys work as before.
//
// It filters the whole application's events from its construction to its end; each program's
// wiring makes one.
class EditKeyFilter final : public QObject {
public:
    explicit EditKeyFilter(QObject* parent = nullptr);
    ~EditKeyFilter() override;
    EditKeyFilter(const EditKeyFilter&) = delete;
    EditKeyFilter& operator=(const EditKeyFilter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
