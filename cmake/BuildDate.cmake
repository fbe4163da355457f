# Run at each build (cmake -DOUT=<file> -P BuildDate.cmake): writes the C++ source that gives the
# day of the build, Product::buildDate(), into OUT. The file is written only when the day changed,
# so its object and what links it are rebuilt once a day at most, and the compiler cache keys the
# object on the date it holds. The day is today's in UTC, or the one SOURCE_DATE_EPOCH names (which
# string(TIMESTAMP) follows), so that a build made again from the same sources can match.
if(NOT OUT)
    message(FATAL_ERROR "BuildDate.cmake: OUT (the file to write) is not set")
endif()
string(TIMESTAMP year "%Y" UTC)
string(TIMESTAMP month "%m" UTC)
string(TIMESTAMP day "%d" UTC)
# Without their leading zeros ("08" would be an octal number to the compiler).
string(REGEX REPLACE "^0" "" month "${month}")
string(REGEX REPLACE "^0" "" day "${day}")
file(CONFIGURE OUTPUT "${OUT}" CONTENT [[
// Written at each build by cmake/BuildDate.cmake: the day this build was made.
#include "framework/Product.h"

namespace Product {

QDate buildDate()
{
    return QDate(@year@, @month@, @day@);
}

} // namespace Product
]] @ONLY)
