#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/text_conversion.h"

namespace {

ShortString Short(const std::string& text) {
    ShortString s;
    s.length = static_cast<uint8_t>(text.size());
    std::memcpy(s.text, text.data(), text.size());
    return s;
}

std::string Plain(const ShortString& s) { return std::string(s.text, s.length); }

TEST(UpperCase, OnlySmallLettersChange) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"/help", "/HELP"},
        {"/Help", "/HELP"},
        {"`az{", "`AZ{"},  // the neighbours of a and z stay
        {"\xE4\x84\xFF", "\xE4\x84\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plain(UpperCase(Short(c.text))), c.expected) << c.text;
    }
}

TEST(ParseInteger, LowSixteenBitsOrZero) {
    const struct {
        std::string text;
        int16_t expected;
    } cases[] = {
        {"2", 2},           {"4800", 4800},     {"$3", 3},         {"  -9600", -9600},
        {"257", 257},       {"40000", -25536},  {"65537", 1},      {"-32769", 32767},
        {"", 0},            {"12x", 0},         {"/?", 0},         {"99999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInteger(Short(c.text)), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
