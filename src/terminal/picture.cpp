#include "terminal/picture.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr const char* upper_half_block = "\xE2\x96\x80";  // U+2580
constexpr const char* lower_half_block = "\xE2\x96\x84";  // U+2584
constexpr const char* full_block = "\xE2\x96\x88";        // U+2588
constexpr const char* blank_cell = " ";
constexpr const char* colour_reset = "\x1b[0m";
constexpr const char* default_background = "49";
// From dark to light, by the luminance of each pixel's colour.
constexpr std::array<char, 4> shade_characters = {' ', '.', '+', '#'};

// The six levels of each primary in xterm's colour cube (16 to 231) and its 24 greys (232 on).
constexpr std::array<unsigned, 6> cube_levels = {0, 95, 135, 175, 215, 255};
constexpr unsigned cube_start = 16;
constexpr unsigned grey_start = 232;
constexpr unsigned grey_count = 24;
constexpr unsigned grey_first_level = 8;
constexpr unsigned grey_step = 10;

unsigned luminance(const rgb_colour& c) { return (299u * c.red + 587u * c.green + 114u * c.blue) / 1000u; }

unsigned distance(const rgb_colour& a, unsigned r, unsigned g, unsigned b) {
    const auto square = [](int d) { return static_cast<unsigned>(d * d); };
    return square(a.red - static_cast<int>(r)) + square(a.green - static_cast<int>(g)) +
           square(a.blue - static_cast<int>(b));
}

unsigned nearest_cube_level(std::uint8_t value) {
    unsigned best = 0;
    for (unsigned i = 1; i < cube_levels.size(); ++i) {
        const int d = static_cast<int>(value) - static_cast<int>(cube_levels[i]);
        const int best_d = static_cast<int>(value) - static_cast<int>(cube_levels[best]);
        if (std::abs(d) < std::abs(best_d)) best = i;
    }
    return best;
}

// The parameters of the escape sequences that set each palette colour, as foreground and as
// background.
struct colour_codes {
    std::string foreground;
    std::string background;
};

colour_codes codes_of(const rgb_colour& c, picture_colours colours) {
    if (colours == picture_colours::true_colour) {
        const std::string rgb = std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue);
        return {"38;2;" + rgb, "48;2;" + rgb};
    }
    const std::string index = std::to_string(nearest_256_colour(c));
    return {"38;5;" + index, "48;5;" + index};
}

void draw_shades(const index_grid& grid, std::span<const rgb_colour> palette, text_sink& out) {
    std::array<char, 4> shade_of{};
    for (std::size_t i = 0; i < palette.size() && i < shade_of.size(); ++i) {
        shade_of[i] = shade_characters[luminance(palette[i]) * shade_characters.size() / 256];
    }
    std::string line;
    for (unsigned y = 0; y < grid.height; ++y) {
        line.clear();
        for (unsigned x = 0; x < grid.width; ++x) line += shade_of[grid.indices[y * grid.width + x] & 3u];
        line += '\n';
        out.append(line);
    }
}

}  // namespace

picture_colours picture_colours_for(bool utf8, const char* colorterm) {
    if (!utf8) return picture_colours::shades;
    if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return picture_colours::true_colour;
    }
    return picture_colours::colours_256;
}

picture_colours terminal_picture_colours() {
    return picture_colours_for(console_facts().utf8, std::getenv("COLORTERM"));
}

unsigned pixel_rows_per_line(picture_colours colours) { return colours == picture_colours::shades ? 1 : 2; }

unsigned nearest_256_colour(const rgb_colour& colour) {
    const unsigned r = nearest_cube_level(colour.red);
    const unsigned g = nearest_cube_level(colour.green);
    const unsigned b = nearest_cube_level(colour.blue);
    unsigned best = cube_start + 36 * r + 6 * g + b;
    unsigned best_distance = distance(colour, cube_levels[r], cube_levels[g], cube_levels[b]);
    for (unsigned i = 0; i < grey_count; ++i) {
        const unsigned level = grey_first_level + grey_step * i;
        const unsigned d = distance(colour, level, level, level);
        if (d < best_distance) {
            best = grey_start + i;
            best_distance = d;
        }
    }
    return best;
}

void draw_picture(const index_grid& grid, std::span<const rgb_colour> palette, picture_colours colours,
                  text_sink& out) {
    if (colours == picture_colours::shades) {
        draw_shades(grid, palette, out);
        return;
    }
    std::vector<colour_codes> codes;
    for (const rgb_colour& c : palette) codes.push_back(codes_of(c, colours));
    // The colours as the terminal has them now, as palette indices; none: not set yet, and for
    // the background under an odd last row, the terminal's own.
    constexpr int none = -1;
    constexpr int terminal_background = -2;
    int foreground = none;
    int background = none;
    std::string text;
    // Sets the colours that are not as asked already, in one escape sequence, and the glyph.
    const auto cell = [&](int fg, int bg, const char* glyph) {
        const bool new_fg = fg != none && fg != foreground;
        const bool new_bg = bg != none && bg != background;
        if (new_fg || new_bg) {
            text += "\x1b[";
            if (new_fg) text += codes[static_cast<std::size_t>(fg)].foreground;
            if (new_fg && new_bg) text += ';';
            if (new_bg) text += bg == terminal_background ? default_background : codes[static_cast<std::size_t>(bg)].background;
            text += 'm';
        }
        if (new_fg) foreground = fg;
        if (new_bg) background = bg;
        text += glyph;
    };
    for (unsigned y = 0; y < grid.height; y += 2) {
        for (unsigned x = 0; x < grid.width; ++x) {
            const int upper = grid.indices[y * grid.width + x];
            if (y + 1 >= grid.height) {
                // The terminal's own background below the picture's last row.
                cell(upper, terminal_background, upper_half_block);
                continue;
            }
            const int lower = grid.indices[(y + 1) * grid.width + x];
            if (upper == lower) {
                // One colour: a blank in the background, or a full block in the foreground,
                // whichever is set already (the blank, the shorter, when neither is).
                if (background != upper && foreground == upper) {
                    cell(upper, none, full_block);
                } else {
                    cell(none, upper, blank_cell);
                }
                continue;
            }
            // Two colours: the half block that needs fewer of them changed (the upper, the same).
            const int upper_changes = (foreground != upper) + (background != lower);
            const int lower_changes = (foreground != lower) + (background != upper);
            if (lower_changes < upper_changes) {
                cell(lower, upper, lower_half_block);
            } else {
                cell(upper, lower, upper_half_block);
            }
        }
        if (y + 2 >= grid.height) text += colour_reset;
        text += '\n';
        out.append(text);
        text.clear();
    }
}

}  // namespace tolvane
