// GoogleTest entry for widget tests (run with QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/CiSkips.h"
#include "tests/support/FreshSettings.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test writes the system's hosts file: banish goes nowhere unless a test points it at its own.
    qputenv("QRV_HOSTS_FILE", "/nonexistent/qrv-tests/hosts");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    UseFreshSettingsPerTest();
    FailSkipsUnderCi();
    return RUN_ALL_TESTS();
}
