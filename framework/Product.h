#pragma once

#include <QDate>
#include <QString>

// The product's name as the windows, pages, files and the desktop show it, with the version of the
// project (CMakeLists.txt), so that a new version changes one place.
namespace Product {

// The major and minor version: "5.2".
QString version();
// "Quorvel Professional 5.2": every place that names the program and its version, the status
// server's Server header too.
QString title();

// The day this build was made (UTC; written by the build, see cmake/BuildDate.cmake).
QDate buildDate();
// The build day as the About window and the system information say it: "February 25th, 2005".
QString buildDateText();
// A day in that form: the English month, the day with its ordinal suffix, the year.
QString dateText(const QDate& date);

} // namespace Product
