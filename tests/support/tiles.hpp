#pragma once

// Tiles written in the tests from their pixels: a table of distinct tiles, so that a tile
// drawn in the wrong place, twice or not at all shows in a comparison of pixels.

#include <array>
#include <cstdint>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane::testing {

// The colour index (0 to 3) of pixel (x, y) of tile number tile: its first row spells the
// tile's number in base 4, so that no two tiles of a few thousand look alike.
std::uint8_t tile_pixel(unsigned tile, unsigned x, unsigned y);

// The 16 bytes of one tile with the given 64 pixels, row by row: plane 0 in bytes 0 to 7,
// plane 1 in bytes 8 to 15, the leftmost pixel in bit 7.
bytes encode_tile(const std::array<std::uint8_t, 64>& pixels);

// Tiles first_tile.. first_tile + count - 1 of the table above, one after the other.
bytes tile_run(unsigned first_tile, unsigned count);

// The tile at pixel (x, y) of a picture of 8 KB banks from first_bank on, each its two 4 KB
// tables side by side (256 pixels across), the banks one under the other.
unsigned tile_at(unsigned first_bank, unsigned x, unsigned y);

}  // namespace tolvane::testing
