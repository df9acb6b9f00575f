#pragma once

// The NES's tiles as a picture. A tile is 8 x 8 pixels of 2 bits, 16 bytes: plane 0 (the low
// bit of each pixel) in bytes 0 to 7, plane 1 in bytes 8 to 15, one byte a row, the leftmost
// pixel in bit 7. A 4 KB pattern table holds 256 tiles, drawn as 16 x 16 tiles (128 x 128
// pixels); an 8 KB bank is two tables. Pure functions over bytes: the caller reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ines/facts.hpp"
#include "ines/header.hpp"

namespace tolvane {

constexpr std::size_t tile_bytes = 16;
constexpr unsigned tile_side = 8;  // pixels
constexpr std::size_t pattern_table_bytes = 4096;
constexpr unsigned table_tiles_across = 16;
constexpr unsigned table_side = tile_side * table_tiles_across;  // 128 pixels
constexpr std::size_t tile_bank_bytes = 2 * pattern_table_bytes;  // 8 KB, as a CHR bank
constexpr unsigned tables_per_bank = 2;

static_assert(tile_bank_bytes == chr_bank_size, "a tile bank is a CHR bank");

// The 8 KB banks an area is drawn in: its last bank may be partly past the area's end.
std::uint64_t tile_bank_count(std::uint64_t area_length);

// The 64 colour indices (0 to 3) of one tile, row by row.
using tile_pixels = std::array<std::uint8_t, tile_side * tile_side>;
tile_pixels decode_tile(std::span<const std::uint8_t, tile_bytes> tile);

// How an area is laid out: across pattern tables side by side in each band (2: a bank's two
// tables, as the PNG shows them; 1: one above the other), bands downwards, every table scaled
// down by a whole step (1: as they are; 2: half as wide and high; ...). Scaled down, each
// pixel shows the highest index of the pixels it stands for: index 0 is the background on the
// NES, so a line one pixel thin stays in sight.
//
// Or, with tiles_across set, every bank's 512 tiles in order in rows of that many whole tiles,
// unscaled: a band is a bank, and across and scale are not read.
struct tile_layout {
    std::uint64_t area_length = 0;  // the area's length as the header gives it
    unsigned across = tables_per_bank;
    unsigned scale = 1;
    unsigned tiles_across = 0;
};

// The tiles of one 8 KB bank.
constexpr unsigned tiles_per_bank = static_cast<unsigned>(tile_bank_bytes / tile_bytes);

// The bands of one 8 KB bank: 1 with tiles_across, else its tables over across.
unsigned bands_per_bank(const tile_layout& layout);

// Pixels across and down a band, and the bands of the whole area.
unsigned scaled_table_side(const tile_layout& layout);
unsigned band_width(const tile_layout& layout);
unsigned band_height(const tile_layout& layout);
std::uint64_t band_count(const tile_layout& layout);
// The bytes of one band, from the area's start: band_bytes(layout) of them from band_offset.
std::uint64_t band_offset(const tile_layout& layout, std::uint64_t band);
std::size_t band_bytes(const tile_layout& layout);

// One pixel row (0 to band_height - 1) of a band as colour indices, band_width of them into
// row. present holds the band's bytes that the file has, from the band's start; it is shorter
// than band_bytes where the file ends early or the area does. A tile the area has but the file
// lacks is drawn with the mark of a missing tile; one past the area's end is blank (index 0);
// the last tile of an area whose length is no multiple of 16 reads the bytes it lacks as 0.
void band_row(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present, unsigned row,
              std::span<std::uint8_t> indices);

// The same row, unscaled, as a PNG of bit depth 2 stores it: four pixels to a byte, the first
// in the two highest bits; packed holds band_width / 4 bytes. layout.scale must be 1.
void packed_band_row(const tile_layout& layout, std::uint64_t band, std::span<const std::uint8_t> present,
                     unsigned row, std::span<std::uint8_t> packed);

// Four colours for the indices 0 to 3.
struct rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const rgb&, const rgb&) = default;
};
using tile_palette = std::array<rgb, 4>;

struct named_palette {
    std::string_view name;
    tile_palette colours;
};

// grey first: the default.
std::span<const named_palette> tile_palettes();
const tile_palette& default_tile_palette();

}  // namespace tolvane
