#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

// Names for the cases of parameterised tests, from what each case means (GoogleTest would print
// the parameter's bytes, which hold pointers and change from run to run). A name is made of
// letters, digits and single underscores.

// A case's description as a name: every run of other characters becomes one underscore.
inline std::string caseName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? std::string("empty") : name;
}

// An input text as a name that keeps its punctuation apart ("k=\"a\"" is k_eq_quote_a_quote).
inline std::string spelledName(std::string_view text)
{
    std::string spelled;
    for (const char c : text) {
        switch (c) {
        case '=':
            spelled += " eq ";
            break;
        case '"':
            spelled += " quote ";
            break;
        case '\'':
            spelled += " apostrophe ";
            break;
        case '-':
            spelled += " minus ";
            break;
        case '+':
            spelled += " plus ";
            break;
        case '$':
            spelled += " dollar ";
            break;
        case ' ':
            spelled += " space ";
            break;
        case '#':
            spelled += " hash ";
            break;
        case ';':
            spelled += " semicolon ";
            break;
        case '.':
            spelled += " dot ";
            break;
        case '\t':
            spelled += " tab ";
            break;
        default:
            spelled += c;
        }
    }
    return caseName(spelled);
}

// A number within a name: -1 is minus1.
inline std::string numberName(long long n)
{
    return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
}

// The name generator for cases that carry their description in a member `name`.
struct NamedCase {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return caseName(info.param.name);
    }
};
