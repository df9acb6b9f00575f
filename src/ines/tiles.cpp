#include "ines/tiles.hpp"

#include <algorithm>
#include <limits>


namespace tolvane {

namespace {

constexpr unsigned plane_1_offset = 8;
constexpr std::size_t tiles_per_table = table_tiles_across * table_tiles_across;

// A tile the area has and the file lacks: diagonal lines, unlike any blank tile.
constexpr tile_pixels missing_tile_mark = [] {
    tile_pixels mark{};
    for (unsigned y = 0; y < tile_side; ++y) {
        for (unsigned x = 0; x < tile_side; ++x) mark[y * tile_side + x] = (x + y) % 4 == 0 ? 3 : 1;
    }
    return mark;
}();

constexpr std::array<named_palette, 4> palettes = {{
    {"grey", {{{0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}}}},
    {"green", {{{0x0A, 0x28, 0x10}, {0x2E, 0x6B, 0x30}, {0x7D, 0xB8, 0x3C}, {0xD4, 0xF0, 0xA0}}}},
    {"blue", {{{0x00, 0x00, 0x00}, {0x1A, 0x3C, 0x9C}, {0x5C, 0x94, 0xFC}, {0xFC, 0xFC, 0xFC}}}},
    {"red", {{{0x00, 0x00, 0x00}, {0x98, 0x1C, 0x10}, {0xF0, 0x78, 0x48}, {0xFC, 0xE4, 0xA8}}}},
}};

std::uint64_t units_of(std::uint64_t length, std::uint64_t unit) { return length / unit + (length % unit != 0); }

std::uint8_t pixel_of(std::uint8_t plane_0, std::uint8_t plane_1, unsigned x) {
    const unsigned bit = tile_side - 1 - x;
    return static_cast<std::uint8_t>(((plane_0 >> bit) & 1u) | (((plane_1 >> bit) & 1u) << 1));
}

enum class tile_state { drawn, missing, blank };

// The state of the tile at offset in a band.
tile_state tile_at(const tile_layout& layout, std::uint64_t band, std::size_t present, std::size_t offset) {
    const std::uint64_t in_area = band_offset(layout, band) + offset;
    if (in_area >= layout.area_length) return tile_state::blank;
    const std::uint64_t area_has = std::min<std::uint64_t>(tile_bytes, layout.area_length - in_area);
    const std::size_t file_has = present > offset ? std::min(tile_bytes, present - offset) : 0;
    return file_has < area_has ? tile_state::missing : tile_state::drawn;
}

// Byte at of a band, 0 where the file has none: the end of an area whose length is no
// multiple of 16.
std::uint8_t byte_of(std::span<const std::uint8_t> present, std::size_t at) {
    return at < present.size() ? present[at] : 0;
}

// For each of the 16 tiles that row source_row (0 to 127) of one table of a band crosses:
// draw(column, state, plane 0, plane 1, line), the planes' bytes of that line of the tile.
template <typename Draw>
void for_each_tile_line(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present,
                        unsigned table, unsigned source_row, Draw draw) {
    const unsigned tile_row = source_row / tile_side;
    const unsigned line = source_row % tile_side;
    for (unsigned column = 0; column < table_tiles_across; ++column) {
        const std::size_t offset =
            (table * tiles_per_table + tile_row * table_tiles_across + column) * tile_bytes;
        const tile_state state = tile_at(layout, band, present.size(), offset);
        const bool drawn = state == tile_state::drawn;
        draw(column, state, drawn ? byte_of(present, offset + line) : std::uint8_t{0},
             drawn ? byte_of(present, offset + plane_1_offset + line) : std::uint8_t{0}, line);
    }
}

// Line line of a tile as its 8 pixels: drawn from the line's two plane bytes, hatched where the
// file lacks the tile, or blank past the area.
void tile_line_pixels(tile_state state, std::uint8_t plane_0, std::uint8_t plane_1, unsigned line,
                      std::span<std::uint8_t> pixels) {
    switch (state) {
    case tile_state::drawn:
        for (unsigned x = 0; x < tile_side; ++x) pixels[x] = pixel_of(plane_0, plane_1, x);
        return;
    case tile_state::missing:
        std::copy_n(missing_tile_mark.begin() + line * tile_side, tile_side, pixels.begin());
        return;
    case tile_state::blank: std::fill(pixels.begin(), pixels.end(), std::uint8_t{0}); return;
    }
}

// Row source_row of one table of a band, unscaled.
void table_row(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present, unsigned table,
               unsigned source_row, std::span<std::uint8_t, table_side> out) {
    for_each_tile_line(layout, band, present, table, source_row,
                       [&](unsigned column, tile_state state, std::uint8_t plane_0, std::uint8_t plane_1, unsigned line) {
                           tile_line_pixels(state, plane_0, plane_1, line, out.subspan(column * tile_side, tile_side));
                       });
}

// A byte's eight bits spread to the even bits of 16: with plane 1's spread one bit higher, a
// tile's row is its eight 2-bit pixels, the leftmost in the highest bits, as PNG packs them.
constexpr std::array<std::uint16_t, 256> spread_bits = [] {
    std::array<std::uint16_t, 256> spread{};
    for (unsigned value = 0; value < spread.size(); ++value) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value >> bit) & 1u) spread[value] = static_cast<std::uint16_t>(spread[value] | 1u << (2 * bit));
        }
    }
    return spread;
}();

std::uint16_t packed_line(std::uint8_t plane_0, std::uint8_t plane_1) {
    return static_cast<std::uint16_t>(spread_bits[plane_0] | spread_bits[plane_1] << 1);
}

// The mark of a missing tile, each line packed so.
constexpr std::array<std::uint16_t, tile_side> packed_missing_mark = [] {
    std::array<std::uint16_t, tile_side> lines{};
    for (unsigned y = 0; y < tile_side; ++y) {
        for (unsigned x = 0; x < tile_side; ++x) {
            lines[y] = static_cast<std::uint16_t>(lines[y] << 2 | missing_tile_mark[y * tile_side + x]);
        }
    }
    return lines;
}();

}  // namespace

std::uint64_t tile_bank_count(std::uint64_t area_length) { return units_of(area_length, tile_bank_bytes); }

tile_pixels decode_tile(std::span<const std::uint8_t, tile_bytes> tile) {
    tile_pixels pixels{};
    for (unsigned y = 0; y < tile_side; ++y) {
        for (unsigned x = 0; x < tile_side; ++x) {
            pixels[y * tile_side + x] = pixel_of(tile[y], tile[plane_1_offset + y], x);
        }
    }
    return pixels;
}

unsigned scaled_table_side(const tile_layout& layout) {
    return static_cast<unsigned>(units_of(table_side, layout.scale));
}

unsigned band_width(const tile_layout& layout) {
    if (layout.tiles_across != 0) return layout.tiles_across * tile_side;
    return layout.across * scaled_table_side(layout);
}

unsigned band_height(const tile_layout& layout) {
    if (layout.tiles_across != 0) return static_cast<unsigned>(units_of(tiles_per_bank, layout.tiles_across)) * tile_side;
    return scaled_table_side(layout);
}

unsigned bands_per_bank(const tile_layout& layout) {
    return layout.tiles_across != 0 ? 1 : tables_per_bank / layout.across;
}

std::uint64_t band_count(const tile_layout& layout) {
    if (layout.tiles_across != 0) return tile_bank_count(layout.area_length);
    return units_of(units_of(layout.area_length, pattern_table_bytes), layout.across);
}

std::uint64_t band_offset(const tile_layout& layout, std::uint64_t band) { return band * band_bytes(layout); }

std::size_t band_bytes(const tile_layout& layout) {
    return layout.tiles_across != 0 ? tile_bank_bytes : layout.across * pattern_table_bytes;
}

void band_row(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present, unsigned row,
              std::span<std::uint8_t> indices) {
    if (layout.tiles_across != 0) {
        // The tiles of this row of tiles, in order, one line of each; past the bank's last, blank.
        const unsigned line = row % tile_side;
        for (unsigned column = 0; column < layout.tiles_across; ++column) {
            const std::span<std::uint8_t> pixels = indices.subspan(column * tile_side, tile_side);
            const unsigned tile = row / tile_side * layout.tiles_across + column;
            const std::size_t offset = std::size_t{tile} * tile_bytes;
            const tile_state state = tile < tiles_per_bank ? tile_at(layout, band, present.size(), offset)
                                                           : tile_state::blank;
            const bool drawn = state == tile_state::drawn;
            tile_line_pixels(state, drawn ? byte_of(present, offset + line) : std::uint8_t{0},
                             drawn ? byte_of(present, offset + plane_1_offset + line) : std::uint8_t{0}, line, pixels);
        }
        return;
    }
    const unsigned scale = layout.scale;
    const unsigned side = scaled_table_side(layout);
    std::array<std::uint8_t, table_side> source{};
    std::array<std::uint8_t, table_side> highest{};
    for (unsigned table = 0; table < layout.across; ++table) {
        const std::span<std::uint8_t> out = indices.subspan(table * side, side);
        if (scale == 1) {
            table_row(layout, band, present, table, row, std::span<std::uint8_t, table_side>(out.data(), table_side));
            continue;
        }
        highest.fill(0);
        for (unsigned y = row * scale; y < std::min(row * scale + scale, table_side); ++y) {
            table_row(layout, band, present, table, y, source);
            for (unsigned x = 0; x < table_side; ++x) highest[x] = std::max(highest[x], source[x]);
        }
        for (unsigned x = 0; x < side; ++x) {
            const auto from = highest.begin() + x * scale;
            out[x] = *std::max_element(from, highest.begin() + std::min(x * scale + scale, table_side));
        }
    }
}

void packed_band_row(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present,
                     unsigned row, std::span<std::uint8_t> packed) {
    for (unsigned table = 0; table < layout.across; ++table) {
        for_each_tile_line(layout, band, present, table, row,
                           [&](unsigned column, tile_state state, std::uint8_t plane_0, std::uint8_t plane_1,
                               unsigned line) {
                               std::uint16_t pixels = 0;
                               if (state == tile_state::drawn) pixels = packed_line(plane_0, plane_1);
                               if (state == tile_state::missing) pixels = packed_missing_mark[line];
                               const std::size_t at = (table * table_tiles_across + column) * 2;
                               packed[at] = static_cast<std::uint8_t>(pixels >> 8);
                               packed[at + 1] = static_cast<std::uint8_t>(pixels);
                           });
    }
}

std::span<const named_palette> tile_palettes() { return palettes; }

const tile_palette& default_tile_palette() { return palettes[0].colours; }

}  // namespace tolvane
