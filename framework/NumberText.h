#pragma once

#include <QLocale>
#include <QString>

// Counts as text, shared by every window that shows one (status bar, statistics, info texts).

// A count up to 999 as plain digits; above that the digits grouped by three with the locale's
// group separator ("1,234,567" in en_US, "1.234.567" in de_DE). A locale without a group
// separator groups with ",". The one-argument form uses QLocale() (the process default, which
// tests pin with QLocale::setDefault).
QString FormatCount(quint64 value);
QString FormatCount(quint64 value, const QLocale& locale);
