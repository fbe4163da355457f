// GoogleTest entry for logic tests: a QCoreApplication exists for the whole run,
// so queued calls, timers and QThread hand-offs work.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/CiSkips.h"
#include "tests/support/FreshSettings.h"

int main(int argc, char** argv)
{
    // No test writes the system's hosts file: banish goes nowhere unless a test points it at its own.
    qputenv("QRV_HOSTS_FILE", "/nonexistent/qrv-tests/hosts");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    UseFreshSettingsPerTest();
    FailSkipsUnderCi();
    return RUN_ALL_TESTS();
}
