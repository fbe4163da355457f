#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include "framework/NumberText.h" // FormatCount, shared with the statistics window
#include "framework/widgets/ComboHistory.h" // AddComboHistory, shared with the lookup tools

struct TConnection;

// Small helpers of the main window that other windows call too: time spans as text, the
// program's uptime, quote stripping, combo-box history, marking a row, and the text the
// "All information fields" copy command puts on the clipboard. No state of their own.

// Age form: "%d sec" below a minute, "%d min %d sec" below an hour, "%d hrs %d min %d sec" below a
// day, "%d days %d hrs %d min %d sec" from one day on ("1 days": the age form has no singular).
// A negative span counts as 0.
QString SecondsToAgeStr(qint64 seconds);
// Long clock form: "hh:mm:ss" below a day, "%d day %d hrs %d min" from one day to just under two,
// "%d days %d hrs %d min" from two days on. With flagForm: "%dd %dh %dm" from one day on and
// "%dh%dm%ds" below. A negative span counts as 0.
QString SecondsToClockStr(qint64 seconds, bool flagForm = false);

// How long the program has run, in the age form: the monotonic tick count (64-bit, never wraps)
// now (framework/Clock) less startTick (StartupFacts::StartTick), in whole seconds.
QString GetProgramUptime(qint64 startTick);

// The text without its first and last character when it both begins and ends with a double
// quote (a lone `"` becomes the empty text); otherwise unchanged.
QString RemoveQuotes(const QString& text);

// Marks or unmarks a row by hand: its rule icon becomes -1 when it was 10, else 10.
void MarkConnection(TConnection& connection);

// The "All information fields" block: eleven "Name: value" lines, each ending in CR LF, in the
// order Hostname, IP, Local port, Remote port, Protocol, Status, Aware since (locale's short date
// and long time), Age (long clock form), Recognized as, Local Addr, Process (the name the row
// shows). The age is taken from Clock::now().
QString ConnectionInfoText(const TConnection& connection, const QLocale& locale = QLocale());
