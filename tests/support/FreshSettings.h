#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "framework/Owned.h"

// Every test starts from default settings: the test entries register this listener, which owns
// a fresh SettingsValues (an Owned<SettingsValues>) for each test and drops it when the test ends.
// A test that builds a Program works on the program's own settings store, the newer owner, for as
// long as that program lives. Nothing owns settings between tests.
class FreshSettingsPerTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_values = std::make_unique<Owned<SettingsValues>>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_values.reset(); }

private:
    std::unique_ptr<Owned<SettingsValues>> m_values;
};

// Registers FreshSettingsPerTest with GoogleTest (which then owns it).
inline void UseFreshSettingsPerTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsPerTest);
}
