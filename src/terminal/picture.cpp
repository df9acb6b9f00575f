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
    const std::string* foreground = nullptr;  // as the terminal has them now; null: not set yet
    const std::string* background = nullptr;
    const std::string below_the_picture = default_background;
    std::string text;
    for (unsigned y = 0; y < grid.height; y += 2) {
        for (unsigned x = 0; x < grid.width; ++x) {
            const std::string& upper = codes[grid.indices[y * grid.width + x]].foreground;
            const std::string& lower =
                y + 1 < grid.height ? codes[grid.indices[(y + 1) * grid.width + x]].background : below_the_picture;
            const bool new_upper = foreground == nullptr || *foreground != upper;
            const bool new_lower = background == nullptr || *background != lower;
            if (new_upper || new_lower) {
                text += "\x1b[";
                if (new_upper) text += upper;
                if (new_upper && new_lower) text += ';';
                if (new_lower) text += lower;
                text += 'm';
            }
            foreground = &upper;
            background = &lower;
            text += upper_half_block;
        }
        if (y + 2 >= grid.height) text += colour_reset;
        text += '\n';
        out.append(text);
        text.clear();
    }
}

}  // namespace tolvane
