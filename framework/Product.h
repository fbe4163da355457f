#pragma once

#include <QString>

// The product's name as the windows, pages, files and the desktop show it, with the version of the
// project (CMakeLists.txt), so that a new version changes one place.
namespace Product {

// The major and minor version: "5.2".
QString version();
// "Quorvel Professional 5.2".
QString title();

} // namespace Product
