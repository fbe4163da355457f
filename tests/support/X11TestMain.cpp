// GoogleTest entry for the tests labelled x11: starts a private desktop (tests/support/X11Desktop.h)
// before the QApplication so it connects to it, and stops it after the QApplication is gone.
// Without the desktop's programs the tests run and skip themselves with the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QApplication>
#include <QStyleHints>

#include "tests/support/CiSkips.h"
#include "tests/support/FreshSettings.h"
#include "tests/support/X11Desktop.h"

int main(int argc, char** argv)
{
    // No test writes the system's hosts file: banish goes nowhere unless a test points it at its own.
    qputenv("QRV_HOSTS_FILE", "/nonexistent/qrv-tests/hosts");
    ::testing::InitGoogleTest(&argc, argv);
    UseFreshSettingsPerTest();
    FailSkipsUnderCi();
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;

    X11Desktop desktop;
    if (listing || !desktop.start({})) {
        if (!listing)
            fprintf(stderr, "x11 desktop not available: %s\n", qPrintable(X11Desktop::reason()));
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        // Real input comes from xdotool, which a busy machine may hold up between the two clicks of
        // a double-click; a long double-click time keeps the pair a pair (the harness spaces separate
        // clicks by this time, so they never pair up either).
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(1000);
        rc = RUN_ALL_TESTS();
    }
    desktop.stop();
    return rc;
}
