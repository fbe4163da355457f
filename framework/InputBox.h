#pragma once

#include <functional>

#include <QString>

// The input-box seam: one line of text asked of the user, with a caption and a prompt.
// The GUI installs a QInputDialog handler (GuiSeams::install); tests install scripted answers.
// GUI thread only.
namespace InputBox {

// Called with the caption, the prompt and the prefilled value; returns true on OK with value set
// to the text entered, false on Cancel.
using Handler = std::function<bool(const QString& caption, const QString& prompt, QString& value)>;

// Asks through the installed handler. Without one (headless runs) the answer is Cancel: false,
// value unchanged.
bool query(const QString& caption, const QString& prompt, QString& value);
// Installs the handler and returns the old one.
Handler setHandler(Handler handler);

} // namespace InputBox
