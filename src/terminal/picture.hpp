#pragma once

// A picture of colour indices drawn with characters: Unicode upper half blocks, each showing
// two pixels one above the other (the upper in the foreground colour, the lower in the
// background), in 24-bit or 256 colours; or, where the locale is not UTF-8, a plain shade
// character for each pixel. A colour is set only where it changes, both halves of a cell in
// one escape sequence at most, and reset once at the end.

#include <cstdint>
#include <span>

#include "terminal/render.hpp"

namespace tolvane {

struct rgb_colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

enum class picture_colours { true_colour, colours_256, shades };

// Shades where the locale is not UTF-8 (no half blocks to be had), 24-bit colour where
// colorterm (the COLORTERM variable, or null) says truecolor or 24bit, else 256 colours.
picture_colours picture_colours_for(bool utf8, const char* colorterm);
// As picture_colours_for, for this terminal's locale and environment.
picture_colours terminal_picture_colours();

// Pixel rows one line of text shows: two with half blocks, one with shades.
unsigned pixel_rows_per_line(picture_colours colours);

// Colour indices, width to a row, row after row.
struct index_grid {
    std::span<const std::uint8_t> indices;
    unsigned width = 0;
    unsigned height = 0;
};

// Draws the grid, each line ending in a newline; an odd last row has the terminal's own
// background below it. Every index must have its colour in palette.
void draw_picture(const index_grid& grid, std::span<const rgb_colour> palette, picture_colours colours,
                  text_sink& out);

// The colour of the xterm 256-colour palette nearest to colour (16 to 255: its colour cube and
// its grey ramp, which mean the same on every terminal, unlike 0 to 15).
unsigned nearest_256_colour(const rgb_colour& colour);

}  // namespace tolvane
