// Arbitrary layouts and bands of tiles: every pixel an index from 0 to 3, the packed rows the
// same pixels four to a byte, no read outside the bytes the file holds; and the areas of an
// arbitrary header after the header and in order.
//
// Input: 16 header bytes and 8 of file size (for the areas), one byte for the tables across,
// one for the scale, 8 bytes of the area's length, 2 of the band, then the band's bytes in the file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "ines/header.hpp"
#include "ines/tiles.hpp"

namespace {

using namespace tolvane;

constexpr std::size_t fixed_bytes = header_size + 8 + 1 + 1 + 8 + 2;
constexpr unsigned largest_scale = 130;

void check(bool condition) {
    if (!condition) std::abort();
}

std::uint64_t little_endian(const std::uint8_t* bytes, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = count; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < fixed_bytes) return 0;
    const image_header h = header_from_bytes(std::span<const std::uint8_t>(data, header_size));
    const std::uint64_t file_size = little_endian(data + header_size, 8);
    const header_facts facts = decode_header(h, file_size);
    check(facts.prg_area.offset >= header_size && facts.chr_area.offset >= facts.prg_area.offset);

    const std::uint8_t* p = data + header_size + 8;
    tile_layout layout;
    layout.across = p[0] % 2 + 1;
    layout.scale = p[1] % largest_scale + 1;
    layout.area_length = little_endian(p + 2, 8);
    const std::uint64_t band = little_endian(p + 10, 2);
    // The file's bytes of the band, in a buffer of their own size: a read past them shows.
    const std::size_t given = std::min(size - fixed_bytes, band_bytes(layout));
    const std::vector<std::uint8_t> present(data + fixed_bytes, data + fixed_bytes + given);

    std::vector<std::uint8_t> row(band_width(layout));
    std::vector<std::uint8_t> packed(band_width(layout) / 4);
    for (unsigned y = 0; y < band_height(layout); ++y) {
        band_row(layout, band, present, y, row);
        for (const std::uint8_t index : row) check(index <= 3);
        if (layout.scale != 1) continue;
        packed_band_row(layout, band, present, y, packed);
        for (std::size_t i = 0; i < packed.size(); ++i) {
            check(packed[i] == (row[4 * i] << 6 | row[4 * i + 1] << 4 | row[4 * i + 2] << 2 | row[4 * i + 3]));
        }
    }
    return 0;
}
