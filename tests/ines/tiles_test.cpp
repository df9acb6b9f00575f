// Tiles decoded from their bytes and laid out as pattern tables and banks.

#include "ines/tiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/tiles.hpp"

namespace tolvane {
namespace {

using testing::bytes;

// The example tile of the nesdev wiki's PPU pattern tables page (a musical note's stem and
// flag), with its pixels as the page draws them.
const bytes note_tile = testing::hex("41 C2 44 48 10 20 40 80 01 02 04 08 16 21 42 87");
const char* const note_pixels[8] = {
    ".1.....3", "11....3.", ".1...3..", ".1..3...", "...3.22.", "..3....2", ".3....2.", "3....222",
};

std::uint8_t index_of(char c) { return c == '.' ? 0 : static_cast<std::uint8_t>(c - '0'); }

TEST(Tiles, DecodeTheTwoPlanesOfEachRowLeftmostPixelInBit7) {
    const tile_pixels pixels = decode_tile(std::span<const std::uint8_t, tile_bytes>(note_tile.data(), tile_bytes));
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            EXPECT_EQ(pixels[y * 8 + x], index_of(note_pixels[y][x])) << "x " << x << " y " << y;
        }
    }
    // Every tile of the test's table decodes to the pixels it was written from.
    for (unsigned t = 0; t < 1024; ++t) {
        const bytes tile = testing::tile_run(t, 1);
        const tile_pixels p = decode_tile(std::span<const std::uint8_t, tile_bytes>(tile.data(), tile_bytes));
        for (unsigned i = 0; i < 64; ++i) ASSERT_EQ(p[i], testing::tile_pixel(t, i % 8, i / 8)) << "tile " << t;
    }
}

// Every row of every band of a two-bank area, in both layouts, against the tile each pixel
// belongs to.
TEST(Tiles, BanksAreTwoTablesSideBySideOrOneAboveTheOther) {
    const bytes area = testing::tile_run(0, 1024);  // two banks
    for (const unsigned across : {2u, 1u}) {
        SCOPED_TRACE(across);
        const tile_layout layout{area.size(), across, 1};
        ASSERT_EQ(band_width(layout), across * 128);
        ASSERT_EQ(band_height(layout), 128u);
        ASSERT_EQ(band_count(layout), across == 2 ? 2u : 4u);
        std::vector<std::uint8_t> row(band_width(layout));
        for (std::uint64_t band = 0; band < band_count(layout); ++band) {
            const auto present = std::span<const std::uint8_t>(area).subspan(band_offset(layout, band),
                                                                           band_bytes(layout));
            for (unsigned y = 0; y < 128; ++y) {
                band_row(layout, band, present, y, row);
                for (unsigned x = 0; x < row.size(); ++x) {
                    const unsigned table = static_cast<unsigned>(band) * across + x / 128;
                    const unsigned tile = table * 256 + y / 8 * 16 + x % 128 / 8;
                    ASSERT_EQ(row[x], testing::tile_pixel(tile, x % 8, y % 8))
                        << "band " << band << " x " << x << " y " << y;
                }
            }
        }
    }
}

// Scaled down by k, each pixel is the highest index of the k x k pixels it stands for; a last
// block that the table's 128 pixels do not fill is cut short.
TEST(Tiles, ScaledDownEachPixelIsTheHighestIndexOfItsBlock) {
    const bytes area = testing::tile_run(0, 512);
    const tile_layout whole{area.size(), 2, 1};
    std::vector<std::vector<std::uint8_t>> full(128, std::vector<std::uint8_t>(256));
    for (unsigned y = 0; y < 128; ++y) band_row(whole, 0, area, y, full[y]);
    for (const unsigned scale : {2u, 3u, 5u, 128u}) {
        SCOPED_TRACE(scale);
        const tile_layout layout{area.size(), 2, scale};
        const unsigned side = (128 + scale - 1) / scale;
        ASSERT_EQ(band_width(layout), 2 * side);
        ASSERT_EQ(band_height(layout), side);
        std::vector<std::uint8_t> row(band_width(layout));
        for (unsigned y = 0; y < side; ++y) {
            band_row(layout, 0, area, y, row);
            for (unsigned x = 0; x < row.size(); ++x) {
                const unsigned table = x / side;
                const unsigned sx = x % side;
                std::uint8_t highest = 0;
                for (unsigned by = y * scale; by < std::min(y * scale + scale, 128u); ++by) {
                    for (unsigned bx = sx * scale; bx < std::min(sx * scale + scale, 128u); ++bx) {
                        highest = std::max(highest, full[by][table * 128 + bx]);
                    }
                }
                ASSERT_EQ(row[x], highest) << "x " << x << " y " << y;
            }
        }
    }
}

// The file ends in the middle of the area: its tiles are drawn as far as the file goes, the
// rest of the area hatched; past the area's end the band is blank.
TEST(Tiles, MissingTilesAreHatchedAndTilesPastTheAreaBlank) {
    const std::uint64_t area_length = 8192 + 1000;  // one bank and 62.5 tiles
    const bytes area = testing::tile_run(0, 512 + 63);
    const tile_layout layout{area_length, 2, 1};
    ASSERT_EQ(band_count(layout), 2u);
    const auto hatched = [](unsigned x, unsigned y) { return static_cast<std::uint8_t>((x + y) % 4 == 0 ? 3 : 1); };
    const struct {
        const char* what;
        std::size_t file_has;  // bytes of band 1 in the file
        unsigned tile;         // in band 1, the first table
        bool drawn;
        bool blank;
    } cases[] = {
        {"all of the area in the file: the half tile reads 0 for what it lacks", 1000, 62, true, false},
        {"a tile in the file", 600, 36, true, false},
        {"the tile the file ends in", 600, 37, false, false},
        {"a tile the file lacks", 600, 50, false, false},
        {"past the area's end", 600, 63, false, true},
        {"past the area's end, in the second table", 1000, 256 + 5, false, true},
    };
    std::vector<std::uint8_t> row(256);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto present = std::span<const std::uint8_t>(area).subspan(8192, c.file_has);
        for (unsigned y = 0; y < 8; ++y) {
            const unsigned table = c.tile / 256;
            const unsigned in_table = c.tile % 256;
            band_row(layout, 1, present, in_table / 16 * 8 + y, row);
            for (unsigned x = 0; x < 8; ++x) {
                const std::uint8_t got = row[table * 128 + in_table % 16 * 8 + x];
                std::uint8_t expected = c.blank ? 0 : hatched(x, y);
                if (c.drawn) {
                    // The half tile's plane 1 (bytes 8 to 15) is past the area: 0.
                    expected = testing::tile_pixel(512 + c.tile, x, y);
                    if (c.tile == 62) expected &= 1;
                }
                EXPECT_EQ(got, expected) << "x " << x << " y " << y;
            }
        }
    }
}

// Packed for a PNG, every row of a file that ends in its second bank is its colour indices
// four to a byte, the first in the two highest bits.
TEST(Tiles, PackedRowsHoldFourPixelsToAByteFirstInTheHighBits) {
    const bytes area = testing::tile_run(0, 700);  // the file ends in bank 1
    for (const unsigned across : {2u, 1u}) {
        SCOPED_TRACE(across);
        const tile_layout layout{3 * 8192, across, 1};
        std::vector<std::uint8_t> indices(band_width(layout));
        std::vector<std::uint8_t> packed(band_width(layout) / 4);
        for (std::uint64_t band = 0; band < band_count(layout); ++band) {
            const std::size_t start = std::min<std::size_t>(area.size(), band_offset(layout, band));
            const std::size_t size = std::min<std::size_t>(area.size() - start, band_bytes(layout));
            const auto present = std::span<const std::uint8_t>(area).subspan(start, size);
            for (unsigned y = 0; y < 128; ++y) {
                band_row(layout, band, present, y, indices);
                packed_band_row(layout, band, present, y, packed);
                for (std::size_t i = 0; i < packed.size(); ++i) {
                    const unsigned expected = indices[4 * i] << 6 | indices[4 * i + 1] << 4 |
                                              indices[4 * i + 2] << 2 | indices[4 * i + 3];
                    ASSERT_EQ(packed[i], expected) << "band " << band << " y " << y << " byte " << i;
                }
            }
        }
    }
}

TEST(Tiles, BanksAreCountedBy8KWithAPartBankAtTheEnd) {
    EXPECT_EQ(tile_bank_count(0), 0u);
    EXPECT_EQ(tile_bank_count(1), 1u);
    EXPECT_EQ(tile_bank_count(8192), 1u);
    EXPECT_EQ(tile_bank_count(8193), 2u);
    EXPECT_EQ(tile_bank_count(UINT64_MAX), UINT64_MAX / 8192 + 1) << "no overflow";
}

// Where PRG and CHR lie, by the decoded header: after the header and a trainer, each by its
// byte count.
TEST(Tiles, TheAreasFollowTheHeaderAndTheTrainer) {
    const struct {
        const char* what;
        const char* header;
        std::uint64_t file_size;
        byte_range prg;
        byte_range chr;
    } cases[] = {
        {"iNES", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", 40976, {16, 32768}, {32784, 8192}},
        {"a trainer before PRG", "4E 45 53 1A 02 01 04 00 00 00 00 00 00 00 00 00", 41488, {528, 32768},
         {33296, 8192}},
        {"a file shorter than its header: as the header says", "4E 45 53 1A 02 03 00 00 00 00 00 00 00 00 00 00",
         40000, {16, 32768}, {32784, 24576}},
        {"NES 2.0, CHR in the exponent form: 2^10 x 3", "4E 45 53 1A 02 29 00 08 00 F0 00 00 00 00 00 00",
         16 + 32768 + 3072, {16, 32768}, {32784, 3072}},
        {"NES 2.0 with 0x102 PRG banks", "4E 45 53 1A 02 00 00 08 00 01 00 00 00 00 00 00", 16 + 258 * 16384,
         {16, 258 * 16384}, {16 + 258 * 16384, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const header_facts f = decode_header(header_from_bytes(testing::hex(c.header)), c.file_size);
        EXPECT_EQ(f.prg_area, c.prg);
        EXPECT_EQ(f.chr_area, c.chr);
    }
}

TEST(Tiles, GreyIsTheDefaultPaletteAndEveryPaletteHasItsName) {
    const tile_palette& grey = default_tile_palette();
    EXPECT_EQ(grey[0], (rgb{0x00, 0x00, 0x00}));
    EXPECT_EQ(grey[1], (rgb{0x55, 0x55, 0x55}));
    EXPECT_EQ(grey[2], (rgb{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(grey[3], (rgb{0xFF, 0xFF, 0xFF}));
    std::vector<std::string> names;
    for (const named_palette& p : tile_palettes()) names.emplace_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"grey", "green", "blue", "red"}));
}

}  // namespace
}  // namespace tolvane
