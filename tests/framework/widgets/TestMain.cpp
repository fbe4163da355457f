// Entry for the framework's widget tests. It replaces the shared GUI test entry (an object that
// defines main keeps the library's main from being linked) so that the application object is the
// program's own TApplication, whose notify() the tests exercise.
#include <gtest/gtest.h>

#include "framework/widgets/Application.h"
#include "tests/support/CiSkips.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FailSkipsUnderCi();
    return RUN_ALL_TESTS();
}
