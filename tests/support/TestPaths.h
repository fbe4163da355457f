#pragma once

#include <QString>

// The folders a test reads at run time, fixed when the build was configured: the kept test data
// (tests/fixtures of the source tree, no trailing "/") and the build folder. Only TestPaths.cpp
// holds them, so every other test file reads the same in any clone and the compiler cache serves it.
QString TestFixturesDir();
QString TestBinaryDir();
