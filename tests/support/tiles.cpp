#include "support/tiles.hpp"

namespace tolvane::testing {

std::uint8_t tile_pixel(unsigned tile, unsigned x, unsigned y) {
    if (y == 0) return static_cast<std::uint8_t>((tile >> (2 * (7 - x))) & 3u);
    return static_cast<std::uint8_t>((x * y + tile * 3 + x + (tile >> 3)) % 4);
}

bytes encode_tile(const std::array<std::uint8_t, 64>& pixels) {
    bytes tile(16, 0);
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            const std::uint8_t index = pixels[y * 8 + x];
            const auto bit = static_cast<std::uint8_t>(0x80 >> x);
            if (index & 1) tile[y] |= bit;
            if (index & 2) tile[8 + y] |= bit;
        }
    }
    return tile;
}

bytes tile_run(unsigned first_tile, unsigned count) {
    bytes out;
    for (unsigned t = first_tile; t < first_tile + count; ++t) {
        std::array<std::uint8_t, 64> pixels{};
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) pixels[y * 8 + x] = tile_pixel(t, x, y);
        }
        append(out, encode_tile(pixels));
    }
    return out;
}

unsigned tile_at(unsigned first_bank, unsigned x, unsigned y) {
    const unsigned bank = first_bank + y / 128;
    const unsigned table = x / 128;
    return bank * 512 + table * 256 + (y % 128) / 8 * 16 + (x % 128) / 8;
}

}  // namespace tolvane::testing
