#include "terminal/render.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/text_capture.hpp"

namespace tolvane {
namespace {

std::string glyph(std::uint8_t byte, render_mode mode) {
    testing::captured_text out;
    render_cp437(byte, mode, out);
    return out.text;
}

std::string text(const std::string& s, render_mode mode) {
    testing::captured_text out;
    render_text(s, mode, out);
    return out.text;
}

struct glyph_case {
    std::uint8_t byte;
    const char* utf8;
    const char* ascii;
};

TEST(Render, CodePage437BytesShowAsTheirGlyphs) {
    const glyph_case cases[] = {
        {0x00, " ", " "},
        {0x01, "\u263A", "?"},
        {0x07, "\u2022", "*"},
        {0x0A, "\u25D9", "?"},
        {0x10, "\u25BA", ">"},
        {0x11, "\u25C4", "<"},
        {0x1B, "\u2190", "<"},
        {'A', "A", "A"},
        {0x7F, "\u2302", "?"},
        {0x80, "\u00C7", "?"},
        {0x9B, "\u00A2", "?"},
        {0xB0, "\u2591", "?"},
        {0xE1, "\u00DF", "?"},
        {0xFA, "\u00B7", "."},
        {0xFF, "\u00A0", " "},
    };
    for (const glyph_case& c : cases) {
        EXPECT_EQ(glyph(c.byte, render_mode::utf8), c.utf8) << int(c.byte);
        EXPECT_EQ(glyph(c.byte, render_mode::ascii), c.ascii) << int(c.byte);
    }
}

// Through a pipe a byte goes out as it is, but for what a terminal reading the pipe would act
// on: ESC and the other C0 controls but NUL, DEL, and the C1 bytes 0x80 to 0x9F.
TEST(Render, CodePage437BytesGoThroughAPipeButForThoseATerminalActsOn) {
    for (int b = 0; b < 256; ++b) {
        const bool acted_on = (b >= 0x01 && b < 0x20) || (b >= 0x7F && b <= 0x9F);
        EXPECT_EQ(glyph(static_cast<std::uint8_t>(b), render_mode::raw), acted_on ? "?" : std::string(1, char(b))) << b;
    }
}

// No byte rendered for a terminal may be a control code, in either terminal mode.
TEST(Render, NoByteBecomesAControlCodeOnATerminal) {
    for (int b = 0; b < 256; ++b) {
        for (const render_mode mode : {render_mode::utf8, render_mode::ascii}) {
            const std::string shown = glyph(static_cast<std::uint8_t>(b), mode);
            ASSERT_FALSE(shown.empty());
            for (const char c : shown) {
                const auto u = static_cast<unsigned char>(c);
                EXPECT_FALSE(u < 0x20 || u == 0x7F) << "byte " << b;
                if (mode == render_mode::ascii) {
                    EXPECT_LT(u, 0x80) << "byte " << b;
                }
            }
        }
    }
}

// Also through a pipe: a terminal often reads it (tolvane | tee log).
TEST(Render, OutsideTextLosesItsControlCodesEverywhere) {
    const std::string name = "evil\x1b]0;owned\x07\x1b[2J.nes";
    EXPECT_EQ(text(name, render_mode::raw), "evil?]0;owned??[2J.nes");
    EXPECT_EQ(text(name, render_mode::utf8), "evil?]0;owned??[2J.nes");
    EXPECT_EQ(text(name, render_mode::ascii), "evil?]0;owned??[2J.nes");
    // C1 controls: encoded in UTF-8, or bare bytes on other terminals
    EXPECT_EQ(text("a\xc2\x9b" "2Jb", render_mode::utf8), "a?2Jb");
    EXPECT_EQ(text("a\x9b" "2Jb", render_mode::ascii), "a?2Jb");
    // ordinary UTF-8 stays
    EXPECT_EQ(text("Pok\xc3\xa9mon \xc2\xa9.nes", render_mode::utf8), "Pok\xc3\xa9mon \xc2\xa9.nes");
    // a right-to-left override or a zero-width mark would make a name read otherwise
    for (const render_mode mode : {render_mode::raw, render_mode::utf8}) {
        EXPECT_EQ(text("X\xe2\x80\xaeSEN.exe", mode), "X?SEN.exe");
        EXPECT_EQ(text("A\xe2\x80\x8b" "B\xef\xbb\xbf", mode), "A?B?");
    }
}

// Bytes that are not valid UTF-8 go out as '?' on a UTF-8 terminal: some terminals take a raw
// 0x9B as CSI and 0x9D as OSC. On other terminals every byte outside ASCII does.
TEST(Render, BytesThatAreNotUtf8ShowAsQuestionMarks) {
    const struct {
        const char* what;
        std::string in;
        std::string utf8;
        std::string ascii;
        std::string raw;  // through a pipe only control characters change, C1 bytes included
    } cases[] = {
        {"raw CSI", "a\x9b" "31mb", "a?31mb", "a?31mb", "a?31mb"},
        {"raw OSC and ST", "\x9d" "0;x\x9c", "?0;x?", "?0;x?", "?0;x?"},
        {"a lone continuation byte", "a\x80z", "a?z", "a?z", "a?z"},
        {"Latin-1", "caf\xe9 \xa0\xff", "caf? ??", "caf? ??", "caf\xe9 \xa0\xff"},
        {"an overlong slash", "\xc0\xaf", "??", "??", "\xc0\xaf"},
        {"a surrogate", "\xed\xa0\x80", "???", "???", "\xed\xa0?"},
        {"cut short", "x\xe3\x81", "x??", "x??", "x\xe3?"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????", "????", "\xf4???"},
        {"C1 as UTF-8", "\xc2\x9b" "2J", "?2J", "??2J", "?2J"},
        {"accents and CJK", "Pok\xc3\xa9mon \xe3\x82\xb2", "Pok\xc3\xa9mon \xe3\x82\xb2", "Pok??mon ???", "Pok\xc3\xa9mon \xe3\x82\xb2"},
        {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "????", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.in, render_mode::utf8), c.utf8) << c.what;
        EXPECT_EQ(text(c.in, render_mode::ascii), c.ascii) << c.what;
        EXPECT_EQ(text(c.in, render_mode::raw), c.raw) << c.what;
        EXPECT_EQ(shown_text(c.utf8, render_mode::utf8), c.utf8) << c.what << ": shown text stays as it is";
    }
}

// A code point as UTF-8.
std::string utf8_of(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

// The code points of one property in a file of the Unicode data ("0600..0605 ; Prop # ..."),
// none when the file is not there.
std::vector<char32_t> code_points_of(const std::string& file, const std::string& property) {
    std::vector<char32_t> points;
    std::ifstream data(file);
    const std::regex line_form("^([0-9A-F]{4,6})(?:\\.\\.([0-9A-F]{4,6}))?\\s*;\\s*(\\w+)");
    for (std::string line; std::getline(data, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, line_form) || m[3] != property) continue;
        const auto first = static_cast<char32_t>(std::stoul(m[1], nullptr, 16));
        const auto last = m[2].matched ? static_cast<char32_t>(std::stoul(m[2], nullptr, 16)) : first;
        for (char32_t c = first; c <= last; ++c) points.push_back(c);
    }
    return points;
}

// Every character that changes how the text around it reads without showing itself: the sets
// Bidi_Control and Default_Ignorable_Code_Point of the Unicode data (Debian's unicode-data,
// installed for the tests), each shown as '?' on a terminal and through a pipe.
TEST(Render, EveryInvisibleCharacterOfTheUnicodeDataShowsAsAQuestionMark) {
    const std::string folder = "/usr/share/unicode";
    const struct {
        const char* file;
        const char* property;
        std::size_t at_least;
    } sets[] = {
        {"PropList.txt", "Bidi_Control", 12},
        {"DerivedCoreProperties.txt", "Default_Ignorable_Code_Point", 4000},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.property);
        const std::vector<char32_t> points = code_points_of(folder + "/" + set.file, set.property);
        if (points.empty()) GTEST_SKIP() << folder << "/" << set.file << " is not there (package unicode-data)";
        EXPECT_GE(points.size(), set.at_least);
        for (const char32_t c : points) {
            std::string between = "a";
            between += utf8_of(c);
            between += "b";
            for (const render_mode mode : {render_mode::utf8, render_mode::raw}) {
                ASSERT_EQ(text(between, mode), "a?b") << std::hex << static_cast<unsigned>(c);
            }
        }
    }
    // The Arabic letter mark, the one a hand-made list missed; and what shows stays.
    EXPECT_EQ(text("\xd8\x9c" "abc", render_mode::utf8), "?abc");
    EXPECT_EQ(text("\xd8\xa8\xd8\xa7", render_mode::utf8), "\xd8\xa8\xd8\xa7") << "Arabic letters";
    EXPECT_EQ(text("\xe2\x9d\xa4", render_mode::utf8), "\xe2\x9d\xa4") << "a heart, without its selector";
}

TEST(Render, TellsUtf8Apart) {
    for (const char* valid : {"", "GAME.NES", "Pok\xc3\xa9mon", "\xe3\x82\xb2", "\xf0\x9f\x98\x80"}) {
        EXPECT_TRUE(is_utf8(valid)) << valid;
    }
    for (const char* invalid : {"d\xff.nes", "\x9b", "\xc0\xaf", "\xed\xa0\x80", "x\xe3\x81", "\xf4\x90\x80\x80"}) {
        EXPECT_FALSE(is_utf8(invalid)) << invalid;
    }
}

class Widths : public ::testing::Test {
protected:
    // Widths come from the locale, as in the program, which takes it from the environment.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(Widths, CountColumnsAsTheTerminalShowsThem) {
    const struct {
        std::string text;
        std::size_t columns;
    } cases[] = {
        {"GAME.NES", 8},
        {"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.nes", 10},  // three CJK characters: two columns each
        {"E\xcc\x81TE.nes", 7},                                 // a combining acute accent: none
        {"\xc3\x89TE.nes", 7},
        {"a?b", 3},
        {"a\xff" "b", 3},  // a byte that is no character: one
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(text_columns(c.text), c.columns) << c.text;
}

TEST_F(Widths, CutWholeCharactersToAWidth) {
    const std::string cjk = "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";
    EXPECT_EQ(leading_columns(cjk, 5), cjk.substr(0, 6)) << "a wide character that does not fit stays out";
    EXPECT_EQ(leading_columns(cjk, 6), cjk);
    EXPECT_EQ(leading_columns("ABCDE\xcc\x81" "F", 5), "ABCDE\xcc\x81") << "the mark goes with its letter";
    EXPECT_EQ(leading_columns("GAME", 10), "GAME");
    EXPECT_EQ(leading_columns("GAME", 0), "");
}

TEST_F(Widths, CutWholeCharactersFromTheEndToAWidth) {
    const std::string cjk = "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";
    EXPECT_EQ(trailing_columns(cjk, 5), cjk.substr(3)) << "a wide character that does not fit stays out";
    EXPECT_EQ(trailing_columns(cjk, 6), cjk);
    EXPECT_EQ(trailing_columns("GAME.NES", 4), ".NES");
    EXPECT_EQ(trailing_columns("GAME", 10), "GAME");
    EXPECT_EQ(trailing_columns("GAME", 0), "");
    EXPECT_EQ(trailing_columns("ABCDE\xcc\x81" "F", 2), "E\xcc\x81" "F") << "the mark goes with its letter";
    EXPECT_EQ(trailing_columns("ABCDE\xcc\x81" "F", 1), "F") << "and never starts the end alone";
}

std::string format(const char* f, std::initializer_list<print_arg> args,
                   render_mode mode = render_mode::raw) {
    testing::captured_text out;
    format_text(f, args.begin(), args.size(), mode, out);
    return out.text;
}

TEST(Render, FormatsTheConversionsThePrintCallsUse) {
    EXPECT_EQ(format("\tROM Size:\t%ld bytes (%d 16K banks)\n", {to_print_arg(32768L), to_print_arg(2)}),
              "\tROM Size:\t32768 bytes (2 16K banks)\n");
    EXPECT_EQ(format("%s - %s", {to_print_arg("a"), to_print_arg("b")}), "a - b");
    EXPECT_EQ(format("100%% %d", {to_print_arg(-7)}), "100% -7");
    EXPECT_EQ(format("%c%c", {to_print_arg(cp437{17}), to_print_arg(cp437{250})}, render_mode::utf8),
              "\u25C4\u00B7");
    EXPECT_EQ(format("[%c]", {to_print_arg(cp437{0})}, render_mode::raw), std::string("[\0]", 3));
    EXPECT_EQ(format("missing %s and %d.", {}), "missing  and .");
    EXPECT_EQ(format("wrong kind %d", {to_print_arg("text")}), "wrong kind ");
    EXPECT_EQ(format("trailing %", {}), "trailing ");
}

}  // namespace
}  // namespace tolvane
