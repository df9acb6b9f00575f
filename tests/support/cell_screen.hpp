#pragma once

// A small terminal emulator for pictures drawn with block characters: it reads what the program
// wrote (the clear, colour sequences in 24-bit or 256 colours, the blank, the upper and lower
// half blocks and the full block, newlines) and gives each cell's two pixels as the terminal
// shows them, whichever characters and sequences drew them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::testing {

// A colour as a terminal shows it: red, green, blue, or the terminal's own (is_default).
struct shown_colour {
    bool is_default = true;
    std::array<std::uint8_t, 3> rgb{};
    friend bool operator==(const shown_colour&, const shown_colour&) = default;
};

inline shown_colour colour_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {false, {r, g, b}}; }

// The xterm 256-colour palette's colour of index (16 to 255), by its own definition.
inline shown_colour colour_256(unsigned index) {
    if (index >= 232) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return colour_of(level, level, level);
    }
    const unsigned cube = index - 16;
    const auto level = [](unsigned step) { return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
    return colour_of(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
}

struct shown_cell {
    shown_colour top;
    shown_colour bottom;
    char text = 0;  // a character other than a block or a blank, shown as itself
};

struct cell_screen {
    std::vector<std::vector<shown_cell>> rows;  // of the last screen, after its clear
    std::size_t escapes = 0;                    // colour sequences read
    bool unknown = false;                       // a sequence or character it does not know
};

// The last screen of transcript: from its last clear (or its start) on.
inline cell_screen read_cells(const std::string& transcript) {
    const std::string clear = "\x1b[H\x1b[2J";
    const std::size_t at = transcript.rfind(clear);
    const std::string text = at == std::string::npos ? transcript : transcript.substr(at + clear.size());
    cell_screen screen;
    screen.rows.emplace_back();
    shown_colour fg;
    shown_colour bg;
    const auto put = [&](shown_cell cell) { screen.rows.back().push_back(cell); };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
            if (end >= text.size() || text[end] != 'm') {
                screen.unknown = true;
                i = end + 1;
                continue;
            }
            ++screen.escapes;
            std::vector<unsigned> p;
            std::string number;
            for (std::size_t k = i + 2; k <= end; ++k) {
                if (text[k] == ';' || k == end) {
                    p.push_back(number.empty() ? 0 : static_cast<unsigned>(std::stoul(number)));
                    number.clear();
                } else {
                    number += text[k];
                }
            }
            for (std::size_t k = 0; k < p.size(); ++k) {
                const bool is_fg = p[k] == 38;
                if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
                    shown_colour& target = is_fg ? fg : bg;
                    if (p[k + 1] == 2 && k + 4 < p.size()) {
                        target = colour_of(static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                                           static_cast<std::uint8_t>(p[k + 4]));
                        k += 4;
                    } else if (p[k + 1] == 5 && k + 2 < p.size()) {
                        target = colour_256(p[k + 2]);
                        k += 2;
                    } else {
                        screen.unknown = true;
                    }
                } else if (p[k] == 0) {
                    fg = bg = shown_colour{};
                } else if (p[k] == 39) {
                    fg = shown_colour{};
                } else if (p[k] == 49) {
                    bg = shown_colour{};
                } else {
                    screen.unknown = true;
                }
            }
            i = end + 1;
            continue;
        }
        if (text.compare(i, 3, "\u2580") == 0) {
            put({fg, bg});
            i += 3;
        } else if (text.compare(i, 3, "\u2584") == 0) {
            put({bg, fg});
            i += 3;
        } else if (text.compare(i, 3, "\u2588") == 0) {
            put({fg, fg});
            i += 3;
        } else if (c == ' ') {
            put({bg, bg});
            ++i;
        } else if (c == '\n') {
            screen.rows.emplace_back();
            ++i;
        } else if (c == '\r') {
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            put({fg, bg, static_cast<char>(c)});
            ++i;
        } else {
            screen.unknown = true;
            ++i;
        }
    }
    return screen;
}

}  // namespace tolvane::testing
