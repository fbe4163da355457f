#pragma once

#include <QString>

// Host-name and text utilities, system folders and the message box shared by the whole program.

// The last two dot-separated labels of host; the last three when host contains ".co.";
// the whole text when it has fewer dots. The last character is not examined, so a trailing dot
// does not count.
QString GetRegistrableDomain(const QString& host);
// The text after the last dot; the whole text when there is none.
QString GetTopLevelDomain(const QString& host);
// The text up to and including the blank of the first " /"; the whole text when " /" does not occur.
QString TextBeforeSlash(const QString& text);
// True when text holds any of A-Z or a-z (tells a host name from a dotted address).
bool ContainsLetter(const QString& text);
// True on every system this program runs on: privileges (capabilities) exist and are checked.
bool IsNTPlatform();
// Every occurrence of search (case-sensitive, left to right, no overlaps) replaced by replacement.
// An empty search leaves the text as it is.
QString ReplaceAllText(const QString& search, const QString& replacement, const QString& text);
// When start occurs (or is empty): everything up to and including its first occurrence is removed,
// then everything from the first occurrence of end on (the rest stays when end does not occur).
// When start is not empty and does not occur, text comes back unchanged.
QString TextBetween(const QString& text, const QString& start, const QString& end);
// A text holding "[[" loses its first and last characters; any other text comes back unchanged.
// A process field is built as "[" + name + "]", so a name that itself comes in brackets
// ("[kernel]") is not doubled.
QString NoBrackets(const QString& text);
// Outside text (host, process and state names) made safe for one line: every control character,
// CR and LF included, and the Unicode line and paragraph separators become a blank.
QString OneLineText(const QString& text);
// The same, but CR and LF are kept (multi-line event texts).
QString KeepLineBreaksText(const QString& text);

// The host name (at most 128 characters); empty on failure.
QString GetLocalHostName();
// The machine's own dotted address: that of the interface that carries the default route, else of
// another interface that is up, else the loopback address (LocalIdentity::ownAddress).
QString GetLocalAddress();
// The data folder with a trailing "/" (see Paths::ExeDir).
QString GetExeDir();
// The application's message box. Flags and the answer are the classic values
// (16 error icon, 33 OK/Cancel with question icon, 49 OK/Cancel with exclamation icon; 1 OK, 2 Cancel).
int AppMessageBox(const QString& text, const QString& caption, unsigned flags);
// The counterparts of the Windows and system folders: "/" and "/usr/bin", no trailing "/".
QString GetWindowsDir();
QString GetSystemDir();
// The logged-on user's name (the account of the real user id); empty when unknown.
QString GetWindowsUserName();
