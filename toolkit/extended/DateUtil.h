#pragma once

// Date helpers of the extended controls.
namespace DateUtil {

// Whether the locale's short date format shows a four-digit year; taken once, on first use.
bool FourDigitYear();

} // namespace DateUtil
