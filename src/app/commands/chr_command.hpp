#pragma once

// tolvane chr: the tiles of an image's CHR (or PRG) ROM, on the terminal or as a PNG; and the
// editor's tiles key, which shows the open image's the same way.

#include <cstdint>
#include <optional>
#include <string>

#include "files/names.hpp"
#include "ines/tiles.hpp"

namespace tolvane {

struct chr_options {
    std::string file;
    std::optional<std::string> output;  // -o: a PNG instead of the terminal
    std::optional<std::uint64_t> bank;  // --bank: that 8 KB bank alone
    bool prg = false;                   // --prg: the PRG ROM as tiles
    tile_palette palette = default_tile_palette();
};

// A palette by name (grey, green, blue, red) or as four colours RRGGBB,RRGGBB,RRGGBB,RRGGBB
// (a '#' before each allowed); false for anything else.
bool read_tile_palette(const std::string& text, tile_palette& palette);

// The exit status: 0 when the tiles were shown or written, 1 otherwise.
int run_chr(const chr_options& options);

// The tiles key: the CHR ROM of the image at path as stored on disk, in the viewer. A failure
// to read it is reported with a pause; a refusal is given back as a notice (null when none).
// False when input ended.
[[nodiscard]] bool show_image_tiles(const file_name& image, const char*& notice);

}  // namespace tolvane
