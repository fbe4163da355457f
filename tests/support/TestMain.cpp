// GoogleTest entry for logic tests: a QCoreApplication exists for the whole run,
// so queued calls, timers and QThread hand-offs work.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/CiSkips.h"
#include "tests/support/FreshSettings.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    UseFreshSettingsPerTest();
    FailSkipsUnderCi();
    return RUN_ALL_TESTS();
}
