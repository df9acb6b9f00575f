// Pictures of colour indices as half-block cells, in 24-bit and 256 colours, and as shades.

#include "terminal/picture.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/cell_screen.hpp"
#include "support/text_capture.hpp"

namespace tolvane {
namespace {

const std::vector<rgb_colour> grey = {{0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}};
const std::string block = "\u2580";
const std::string lower_block = "\u2584";
const std::string full = "\u2588";

std::string drawn(const std::vector<std::uint8_t>& indices, unsigned width, picture_colours colours,
                  const std::vector<rgb_colour>& palette = grey) {
    testing::captured_text out;
    draw_picture({indices, width, static_cast<unsigned>(indices.size() / width)}, palette, colours, out);
    return out.text;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The two first rows of the nesdev wiki's example tile, ".1.....3" over "11....3.": a colour set
// only where a cell needs it, both in one sequence where both change; a cell of one colour a
// blank in the background or a full block in the foreground, whichever is set already; of two,
// the half block (upper or lower) that changes fewer colours.
TEST(Picture, EachCellTakesTheGlyphThatChangesTheFewestColours) {
    const std::vector<std::uint8_t> rows = {0, 1, 0, 0, 0, 0, 0, 3, 1, 1, 0, 0, 0, 0, 3, 0};
    EXPECT_EQ(drawn(rows, 8, picture_colours::true_colour),
              "\x1b[38;2;0;0;0;48;2;85;85;85m" + block +  //
                  " " +                                     // 1 over 1: the background is 1
                  full + full + full + full +               // 0 over 0: the foreground is 0
                  "\x1b[48;2;255;255;255m" + block +       // 0 over 3: the foreground stays
                  lower_block + "\x1b[0m\n");              // 3 over 0: both stay, as a lower half
    EXPECT_EQ(drawn(rows, 8, picture_colours::colours_256),
              "\x1b[38;5;16;48;5;240m" + block + " " + full + full + full + full + "\x1b[48;5;231m" + block +
                  lower_block + "\x1b[0m\n");
}

TEST(Picture, AnOddLastRowHasTheTerminalsBackgroundBelow) {
    const std::vector<std::uint8_t> rows = {1, 2, 3, 3, 2, 1, 0, 0, 0};
    EXPECT_EQ(drawn(rows, 3, picture_colours::true_colour),
              "\x1b[38;2;85;85;85;48;2;255;255;255m" + block + "\x1b[48;2;170;170;170m " +
                  "\x1b[48;2;255;255;255m" + lower_block + "\n" +  // 3 over 1: 1 is the foreground

                  "\x1b[38;2;0;0;0;49m" + block + block + block + "\x1b[0m\n");
}

// Pictures read back cell by cell through a terminal emulator: every cell shows its two
// pixels' colours, whatever glyph drew it, in 24-bit and 256 colours, odd heights included.
TEST(Picture, EveryCellShowsItsTwoPixels) {
    std::mt19937 noise(7);
    const struct {
        const char* what;
        unsigned width;
        unsigned height;
        int runs;  // 1: long runs of one colour among the noise
    } cases[] = {{"noise", 64, 40, 0}, {"noise with runs", 64, 40, 1}, {"odd height", 9, 7, 0}, {"one column", 1, 5, 1}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> indices(c.width * c.height);
        for (std::uint8_t& i : indices) i = static_cast<std::uint8_t>(noise() % 4);
        if (c.runs != 0) {
            for (std::size_t i = 0; i < indices.size() / 3; ++i) indices[i] = 2;
        }
        for (const picture_colours colours : {picture_colours::true_colour, picture_colours::colours_256}) {
            SCOPED_TRACE(std::string(c.what) + (colours == picture_colours::true_colour ? " 24-bit" : " 256"));
            const testing::cell_screen screen = testing::read_cells(drawn(indices, c.width, colours));
            EXPECT_FALSE(screen.unknown);
            ASSERT_EQ(screen.rows.size(), (c.height + 1) / 2 + 1) << "and the empty line after the last newline";
            const auto shown = [&](std::uint8_t index) {
                const rgb_colour& rgb = grey[index];
                return colours == picture_colours::true_colour ? testing::colour_of(rgb.red, rgb.green, rgb.blue)
                                                               : testing::colour_256(nearest_256_colour(rgb));
            };
            for (unsigned y = 0; y < c.height; y += 2) {
                const std::vector<testing::shown_cell>& row = screen.rows[y / 2];
                ASSERT_EQ(row.size(), c.width);
                for (unsigned x = 0; x < c.width; ++x) {
                    EXPECT_EQ(row[x].top, shown(indices[y * c.width + x])) << x << "," << y;
                    const testing::shown_colour below =
                        y + 1 < c.height ? shown(indices[(y + 1) * c.width + x]) : testing::shown_colour{};
                    EXPECT_EQ(row[x].bottom, below) << x << "," << y + 1;
                }
            }
        }
    }
}

// Upper half blocks alone need a sequence wherever a cell's pair of colours differs from the
// one before; the blanks, full and lower half blocks need fewer, and so fewer bytes, one reset
// at the end.
TEST(Picture, FewerSequencesThanUpperHalfBlocksAlone) {
    std::mt19937 noise(11);
    const unsigned width = 64;
    const unsigned height = 40;
    std::vector<std::uint8_t> indices(width * height);
    for (std::uint8_t& i : indices) i = static_cast<std::uint8_t>(noise() % 4);
    for (std::size_t i = 0; i < indices.size() / 3; ++i) indices[i] = 0;
    for (const picture_colours colours : {picture_colours::true_colour, picture_colours::colours_256}) {
        SCOPED_TRACE(static_cast<int>(colours));
        const std::string text = drawn(indices, width, colours);
        std::size_t changes = 0;
        int upper = -1;
        int lower = -1;
        for (unsigned y = 0; y < height; y += 2) {
            for (unsigned x = 0; x < width; ++x) {
                const int u = indices[y * width + x];
                const int l = indices[(y + 1) * width + x];
                if (u != upper || l != lower) ++changes;
                upper = u;
                lower = l;
            }
        }
        EXPECT_LT(count_of(text, "\x1b["), changes) << "upper half blocks alone need one more than the changes";
        EXPECT_EQ(count_of(text, "\x1b[0m"), 1u);
        EXPECT_TRUE(text.ends_with("\x1b[0m\n"));
        EXPECT_EQ(count_of(text, "\n"), height / 2);
    }
}

TEST(Picture, NearestOf256ColoursIsFromTheCubeOrTheGreyRamp) {
    const struct {
        rgb_colour colour;
        unsigned index;
    } cases[] = {
        {{0x00, 0x00, 0x00}, 16},  {{0xFF, 0xFF, 0xFF}, 231}, {{0x55, 0x55, 0x55}, 240}, {{0xAA, 0xAA, 0xAA}, 248},
        {{0xFF, 0x00, 0x00}, 196}, {{0x5C, 0x94, 0xFC}, 69},  {{0x80, 0x80, 0x80}, 244}, {{0x00, 0x5F, 0x87}, 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_256_colour(c.colour), c.index)
            << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
    }
}

// Without UTF-8: a plain character a pixel, by the luminance of its colour, a line a row.
TEST(Picture, ShadesAreOneCharacterAPixelAndNoEscape) {
    const std::vector<std::uint8_t> rows = {0, 1, 2, 3, 3, 2, 1, 0};
    EXPECT_EQ(drawn(rows, 4, picture_colours::shades), " .+#\n#+. \n");
    const std::vector<rgb_colour> inverse = {{0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0, 0, 0}};
    EXPECT_EQ(drawn(rows, 4, picture_colours::shades, inverse), "#+. \n .+#\n");
    EXPECT_EQ(pixel_rows_per_line(picture_colours::shades), 1u);
    EXPECT_EQ(pixel_rows_per_line(picture_colours::true_colour), 2u);
    EXPECT_EQ(pixel_rows_per_line(picture_colours::colours_256), 2u);
}

TEST(Picture, ColoursByLocaleAndColorterm) {
    const struct {
        bool utf8;
        const char* colorterm;
        picture_colours expected;
    } cases[] = {
        {true, "truecolor", picture_colours::true_colour}, {true, "24bit", picture_colours::true_colour},
        {true, nullptr, picture_colours::colours_256},     {true, "yes", picture_colours::colours_256},
        {false, "truecolor", picture_colours::shades},     {false, nullptr, picture_colours::shades},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_colours_for(c.utf8, c.colorterm), c.expected) << c.utf8 << " " << (c.colorterm ? c.colorterm : "-");
    }
}

}  // namespace
}  // namespace tolvane
