#pragma once

// An area of an image (its CHR or PRG ROM) as tiles: its bytes read from the file, and the
// picture written as an indexed PNG of four colours, bit depth 2: compressed whole by libdeflate,
// or row by row through libspng where it is too large to hold whole.

#include <cstdint>
#include <vector>

#include "files/output_set.hpp"
#include "ines/tiles.hpp"

namespace tolvane {

// Bytes [from, from + size) of area, as far as the area and the file hold them: out is shorter
// where either ends first. False (errno set) when a read failed.
bool read_area_bytes(int fd, const byte_range& area, std::uint64_t from, std::size_t size,
                     std::vector<std::uint8_t>& out);

// A bank's rows in a PNG: its two pattern tables side by side, 256 pixels wide.
inline constexpr unsigned png_rows_per_bank = table_side;
// PNG keeps its height in 31 bits.
inline constexpr std::uint64_t largest_png_height = 0x7FFFFFFF;

struct tile_picture {
    byte_range area;
    std::uint64_t first_bank = 0;
    std::uint64_t banks = 0;  // 8 KB banks from first_bank on, one under the other
    tile_palette palette = default_tile_palette();
};

// Writes the picture into a new file of outputs; it takes the output's name at commit().
// Needs png_library() (and deflate_library(), for the first way). A bank the file lacks, or lacks in part, is drawn with the mark of
// missing tiles (see band_row).
write_result write_tile_png(int source_fd, const tile_picture& picture, const std::string& output,
                            output_set& outputs);
// The same, written straight into destination_fd (standard output), which is not closed.
write_result write_tile_png_to(int source_fd, const tile_picture& picture, int destination_fd);

}  // namespace tolvane
