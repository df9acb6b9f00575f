#pragma once

// PNG files read back with libspng, the library the program writes them with, so that a
// picture can be checked pixel by pixel.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane::testing {

struct decoded_png {
    bool ok = false;
    std::string error;
    unsigned width = 0;
    unsigned height = 0;
    unsigned bit_depth = 0;
    unsigned colour_type = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> indices;  // width x height, row by row
    std::uint8_t at(unsigned x, unsigned y) const { return indices[y * width + x]; }
};

// An indexed PNG of bit depth 2 read back: its header, palette and every pixel's index.
decoded_png decode_png(const bytes& png);

}  // namespace tolvane::testing
