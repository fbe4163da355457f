#pragma once

#include <functional>

#include <QString>

// The message-box seam. Flags and answers are the classic message-box values.
namespace MsgBox {

enum Flags : unsigned {
    kOk = 0,
    kOkCancel = 1,
    kYesNo = 4,
    kIconError = 16,
    kIconQuestion = 32,
    kIconExclamation = 48,
    kIconInformation = 64,
};
enum Answer : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdYes = 6,
    kIdNo = 7,
};

using Handler = std::function<int(const QString& text, const QString& caption, unsigned flags)>;

// Shows the box through the installed handler and returns its answer.
// Without a handler (logic tests, headless runs) the answer is OK / Yes and the text goes to stderr.
// Called on a worker thread, the box is shown on the GUI thread and the worker waits for the answer,
// so the GUI thread must not be waiting for that worker at the time.
int show(const QString& text, const QString& caption, unsigned flags);
// Installs the handler (the GUI installs a QMessageBox one; tests script answers). Returns the old one.
Handler setHandler(Handler handler);

} // namespace MsgBox
