// The app layer's text rules as units: numbers read and written, and text fitted to columns.

#include "app/text_layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>

namespace tolvane {
namespace {

TEST(TextLayout, DecimalNumbersAreDigitsInRangeOnly) {
    const struct {
        const char* text;
        unsigned highest;
        bool read;
        unsigned value;
    } cases[] = {
        {"0", 10, true, 0},     {"007", 10, true, 7},   {"4095", 4095, true, 4095}, {"4096", 4095, false, 0},
        {"", 10, false, 0},     {"-1", 10, false, 0},   {"+1", 10, false, 0},       {"0x10", 255, false, 0},
        {"1 2", 99, false, 0},  {"99999999999999999999", 4095, false, 0},
    };
    for (const auto& c : cases) {
        unsigned value = 12345;
        EXPECT_EQ(parse_decimal(c.text, c.highest, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextLayout, HexTextInEitherCase) {
    const std::array<std::uint8_t, 4> bytes = {0x4E, 0x0A, 0xFF, 0x00};
    EXPECT_EQ(hex_text(bytes, hex_case::upper, " "), "4E 0A FF 00");
    EXPECT_EQ(hex_text(bytes, hex_case::lower), "4e0aff00");
    EXPECT_EQ(with_thousands(1234567), "1,234,567");
    EXPECT_EQ(with_thousands(999), "999");
}

TEST(TextLayout, ACutInTheMiddleKeepsBothEndsWithinTheWidth) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const struct {
        std::string text;
        std::size_t width;
        std::string cut;
    } cases[] = {
        {"SHORT.NES", 20, "SHORT.NES"},
        {"ABCDEFGHIJ.NES", 9, "ABCD~.NES"},
        {"ABCDEFGHIJ.NES", 10, "ABCDE~.NES"},
        {"ABCDEFGHIJ.NES", 1, "~"},
        {"ABCDEFGHIJ.NES", 0, ""},
        // Wide characters take two columns and are never split.
        {"\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57.NES", 9, "\u6F22\u5B57~.NES"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_in_the_middle(c.text, c.width), c.cut) << c.text << " in " << c.width;
        EXPECT_LE(columns(cut_in_the_middle(c.text, c.width)), c.width);
    }
}

}  // namespace
}  // namespace tolvane
