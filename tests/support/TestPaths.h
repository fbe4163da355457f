#pragma once

#include <QString>

// What a test reads at run time that was fixed when the build was configured: the kept test data
// (tests/fixtures of the source tree, no trailing "/"), the build folder, the source tree, the
// project's version, and the IANA services list the shipped port database was built from (empty
// when it was built without one). Only TestPaths.cpp holds them, so every other test file reads the
// same in any clone, compiles with the same options as its neighbours, and the compiler cache
// serves it.
QString TestFixturesDir();
QString TestBinaryDir();
QString TestSourceDir();
QString TestProjectVersion();
QString TestIanaServicesFile();
