#pragma once

#include <QString>

// The scrambling of stored passwords: a fixed letter-and-digit substitution plus an exchange of
// the end characters. It hides a password from a casual look at the settings file; it is not
// encryption.

// Letters and digits go through the substitution alphabet; every other character stays.
QString ScramblePassword(const QString& text);
// The inverse of ScramblePassword.
QString UnscramblePassword(const QString& text);
// Exchanges the first and the last character of a text longer than one character.
QString SwapEndChars(const QString& text);
