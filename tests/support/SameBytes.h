#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include <QByteArray>

#include <gtest/gtest.h>

// Two byte strings compared whole; on a difference the message gives the sizes, the first offset
// that differs and the bytes around it on each side, escaped, instead of a dump of both.
inline ::testing::AssertionResult SameBytes(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    const qsizetype common = std::min(actual.size(), expected.size());
    while (at < common && actual.at(at) == expected.at(at))
        ++at;
    const auto around = [&](const QByteArray& bytes) {
        const qsizetype from = std::max<qsizetype>(0, at - 40);
        std::string text;
        for (const char c : bytes.mid(from, at - from + 40)) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7F && u != '\\') {
                text += c;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
                text += escaped;
            }
        }
        return text;
    };
    return ::testing::AssertionFailure()
        << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << at
        << "\n  actual:   ..." << around(actual) << "\n  expected: ..." << around(expected);
}
