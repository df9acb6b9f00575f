#pragma once

// The tiles of an image's CHR or PRG ROM on the terminal, a screen at a time: the pattern
// tables as wide as the window allows, the banks paged through with the keys, drawn again
// after a resize and Ctrl-L.

#include <cstdint>

#include "ines/tiles.hpp"

namespace tolvane {

struct tile_view {
    int file = -1;      // the image, open for reading: every screen is read from it afresh
    byte_range area;     // as the header gives it
    std::uint64_t first_bank = 0;
    std::uint64_t banks = 0;  // 8 KB banks from first_bank on
    const char* area_name = "CHR";
    tile_palette palette = default_tile_palette();
};

// True when standard output is a terminal that takes escape sequences (not TERM=dumb).
bool terminal_shows_tiles();

// Shows the tiles until q is pressed, leaving the last screen standing; false when input ended
// first.
[[nodiscard]] bool view_tiles(const tile_view& view);

// How a window of rows x columns shows the banks: the layout, the picture's pixel rows on a
// page, and the pages, each whole banks or, where a bank is taller than a page, a part of one.
struct tile_screen_plan {
    tile_layout layout;
    unsigned bank_rows = 0;  // pixel rows of one bank
    unsigned page_rows = 0;  // pixel rows a page shows at most
    std::uint64_t banks_per_page = 1;  // 1 when a bank takes several pages
    unsigned parts_per_bank = 1;       // 1 when a page holds whole banks
    std::uint64_t pages = 1;
};
tile_screen_plan plan_tile_screen(std::uint64_t area_length, std::uint64_t banks, unsigned rows, unsigned columns,
                                  unsigned pixel_rows_per_line);

}  // namespace tolvane
