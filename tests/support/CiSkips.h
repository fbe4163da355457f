#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// Under CI (CI=true) no test may skip: the CI machine has every package the tests need (scripts/setup
// installs them) and runs as root, so a skip there would hide a test that never ran behind a green
// run. The listener turns a skipped test into a failure that repeats the skip's reason (which names
// the missing package). Outside CI a skip stays a skip, with its reason.
class SkipsFailUnderCi final : public ::testing::EmptyTestEventListener {
public:
    // Whether this run is a CI run.
    static bool underCi()
    {
        const char* ci = std::getenv("CI");
        return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult& result = *info.result();
        if (!result.Skipped())
            return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i) {
            if (result.GetTestPartResult(i).skipped())
                reason += result.GetTestPartResult(i).message();
        }
        ADD_FAILURE() << "skipped under CI (CI=true), where no test may skip: " << reason;
    }
};

// Registers SkipsFailUnderCi with GoogleTest (which then owns it) when this is a CI run. Call after
// InitGoogleTest: the listener must come after the result printer, so that it turns the skip into
// a failure before the printer reports the test's end.
inline void FailSkipsUnderCi()
{
    if (SkipsFailUnderCi::underCi())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailUnderCi);
}
