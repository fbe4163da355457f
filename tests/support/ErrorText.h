#pragma once

// The message of the project's exception a call throws, for tests that check what a failure says.

#include <functional>
#include <string>

#include "framework/Exceptions.h"

namespace TestErrors {

// The message of the Exception f throws; empty when it throws none.
inline std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return {};
}

} // namespace TestErrors
