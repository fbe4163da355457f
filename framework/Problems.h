#pragma once

#include <functional>

#include <QString>

// Problems with the program's own files (settings, data files, the log) that the user has to
// hear of. Where they are shown is up to the program: the monitor collects those of its start-up
// and shows them once its window is up, and puts later ones in its status bar.
namespace Problems {

using Sink = std::function<void(const QString& text)>;

// Reports one problem. Without an installed sink it is shown as an error box (MsgBox::show).
// May be called on any thread; the sink is called on the caller's thread, with no lock held.
void report(const QString& text);
// Installs the sink; an empty one restores the error box. Returns the old one.
Sink setSink(Sink sink);

} // namespace Problems
