// The app layer's text rules as units: numbers read and written, and text fitted to columns.

#include "app/texts/text_layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>
#include <vector>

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

// Items in lines of a width: each whole, "+N more" for what the lines cannot hold, the tail last
// and the only part ever cut.
TEST(TextLayout, ItemsFitTheirLinesWholeAndTheTailGivesWay) {
    const std::vector<std::string> five = {"aaaa", "bbbb", "cccc", "dddd", "eeee"};
    const struct {
        const char* what;
        std::vector<std::string> items;
        std::string tail;
        std::size_t width;
        std::size_t lines;
        std::vector<std::string> shown;
    } cases[] = {
        {"all on one line", five, "(name)", 60, 2, {"x: aaaa, bbbb, cccc, dddd, eeee (name)"}},
        {"on to a second line", five, "", 20, 2, {"x: aaaa, bbbb, cccc", "dddd, eeee"}},
        {"+N more where the lines run out", five, "", 14, 2, {"x: aaaa, bbbb", "cccc, +2 more"}},
        {"the tail on a line of its own", {"aaaa"}, "(a long name)", 14, 2, {"x: aaaa", "(a long name)"}},
        {"the tail cut in the middle", five, "(a long name here)", 40, 1, {"x: aaaa, bbbb, cccc, dddd, eeee (a l~re)"}},
        {"items before the tail", five, "(a long name here)", 30, 1, {"x: aaaa, bbbb, cccc, +2 more"}},
        {"+N more in place of every item", five, "(name)", 14, 1, {"x: +5 more"}},
        {"an item wider than a line", {"abcdefghijklmnop"}, "", 10, 2, {"x: ", "abcdefghi~"}},
        {"nothing to list", {}, "(name)", 40, 2, {"x: (name)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> shown = fitted_items("x: ", c.items, c.tail, c.width, c.lines);
        EXPECT_EQ(shown, c.shown);
        for (const std::string& line : shown) EXPECT_LE(columns(line), c.width) << line;
    }
}

// A lead wider than the line (the editor's "header matches; the database adds " on a narrow
// window) is cut at its end, so that its first words stay, and no line is wider than asked.
TEST(TextLayout, ALeadWiderThanTheLineIsCutAtItsEnd) {
    const std::string lead = "header matches; the database adds ";
    const std::vector<std::string> two = {"submapper 0", "PRG-NVRAM 8K"};
    for (const std::size_t lines : {1u, 2u}) {
        SCOPED_TRACE(lines);
        const std::vector<std::string> shown = fitted_items(lead, two, "(Licensed\\A.nes)", 16, lines);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), "header matches;~");
        for (const std::string& line : shown) EXPECT_LE(columns(line), 16u) << line;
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

// The names of one listing, cut to one width: where one cut in the middle cannot keep the part in
// which a name differs from the others (a long start and a long end shared), a second cut keeps
// the character where it differs, between its start and its end. Different names stay
// different, every cut name fits the width, and no character is split.
TEST(TextLayout, NamesOfOneListingThatDifferInTheMiddleStayApart) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::size_t width;
        std::vector<std::string> cut;
    } cases[] = {
        {"one cut keeps the end where they differ",
         {"Super Mario Bros. (Japan, USA) (Rev 1).nes", "Super Mario Bros. (Japan, USA) (Rev 2).nes"},
         16,
         {"Super Ma~ 1).nes", "Super Ma~ 2).nes"}},
        {"one cut keeps the start where they differ",
         {"Zelda 1 - a long and winding subtitle.nes", "Zelda 2 - a long and winding subtitle!.nes"},
         16,
         {"Zelda 1 ~tle.nes", "Zelda 2 ~le!.nes"}},
        {"a second cut for a difference in the middle",
         {"Final Fantasy I - The Warriors of Light (J).nes", "Final Fantasy II - The Warriors of Light (J).nes",
          "Final Fantasy III - The Warriors of Light (J).nes"},
         16,
         {"Fina~asy I ~.nes", "Fina~sy II ~.nes", "Fina~sy III~.nes"}},
        {"one cut where it is wide enough",
         {"Final Fantasy I - The Warriors of Light (J).nes", "Final Fantasy II - The Warriors of Light (J).nes"},
         22,
         {"Final Fantasy I ~).nes", "Final Fantasy II~).nes"}},
        {"a name that is the start of another",
         {"SAME START AND SAME END.nes", "SAME START AND SAME END.nes.bak"},
         12,
         {"SAME S~D.nes", "SAME S~s.bak"}},
        {"wide characters are never split",
         {"\u6F22\u5B57\u6F22\u5B57\u6F22A\u5B57\u6F22\u5B57\u6F22.nes",
          "\u6F22\u5B57\u6F22\u5B57\u6F22B\u5B57\u6F22\u5B57\u6F22.nes"},
         11,
         {"\u6F22~\u6F22A~.nes", "\u6F22~\u6F22B~.nes"}},
        {"a combining mark stays with its letter",
         {"A LONG SHARED START e\u0301 A LONG SHARED END.nes", "A LONG SHARED START e A LONG SHARED END.nes",
          "A LONG SHARED START o\u0301 A LONG SHARED END.nes"},
         12,
         {"A L~RT e\u0301~nes", "A L~T e ~nes", "A L~RT o\u0301~nes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> cut = cut_names(c.names, c.width);
        EXPECT_EQ(cut, c.cut);
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(columns(cut[i]), c.width) << cut[i] << ": padded to the width";
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(cut[i], cut[j]);
        }
    }
}

// Many names of one family that differ only in their middle, at every width a listing cuts to:
// no two look alike.
TEST(TextLayout, AFamilyOfNamesStaysApartAtEveryWidth) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back("A VERY LONG NAME THAT GOES ON AND ON " + std::to_string(100 + i) +
                        " AND ON AND ON UNTIL IT ENDS HERE.nes");
    }
    names.push_back("A VERY LONG NAME THAT GOES ON AND ON 1000 AND ON AND ON UNTIL IT ENDS HERE.nes");
    for (std::size_t width = 10; width <= 40; ++width) {
        const std::vector<std::string> cut = cut_names(names, width);
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_EQ(columns(cut[i]), width) << cut[i];
            EXPECT_TRUE(cut[i].starts_with("A ")) << cut[i];
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(cut[i], cut[j]) << "at " << width;
        }
    }
}

}  // namespace
}  // namespace tolvane
