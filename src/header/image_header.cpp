/*
 * Reads and edits the fields of a header held in memory, with no file access and no state of its
 * own. The sizes come from the bank counts, and the offsets and the logical length are built on
 * those sizes. The setters and toggles change the caller's header in place, so saving it is a
 * separate step.
 */
#include "header/image_header.hpp"

#include <algorithm>

namespace tolvane {

namespace {

// An entry's position is its mapper number, so the gaps need their "Unknown" lines: dropping one
// would shift each later name and leave a null pointer at the end.
constexpr std::array<const char*, highest_named_mapper + 1> mapper_names = {
    "No mapper",            //  0
    "Nintendo MMC1",        //  1
    "Simple ROM Switch",    //  2
    "Simple VROM Switch",   //  3
    "Nintendo MMC3",        //  4
    "Nintendo MMC5",        //  5
    "FFE F4xxx",            //  6
    "32kB ROM Switch",      //  7
    "FFE F3xxx",            //  8
    "Nintendo MMC2",        //  9
    "Nintendo MMC4",        // 10
    "ColorDreams Chip",     // 11
    "FFE F6xxx",            // 12
    "Unknown",              // 13
    "Unknown",              // 14
    "100-in-1",             // 15
    "Bandai Chip",          // 16
    "FFE F8xxx",            // 17
    "Jaleco SS8806 Chip",   // 18
    "Namcot 106 Chip",      // 19
    "Nintendo DiskSystem",  // 20
    "Konami VRC4",          // 21
    "Konami VRC2 (a)",      // 22
    "Konami VRC2 (b)",      // 23
    "Konami VRC6",          // 24
    "Unknown",              // 25
    "Unknown",              // 26
    "Unknown",              // 27
    "Unknown",              // 28
    "Unknown",              // 29
    "Unknown",              // 30
    "Unknown",              // 31
    "Irem G-101 Chip",      // 32
    "Taito TC0190/TC0350",  // 33
    "32kB ROM Switch",      // 34
};
static_assert(mapper_names.size() == 35, "one description for each mapper 0 to 34");

constexpr const char* unknown_mapper = "Unknown";

}  // namespace

bool has_magic(const image_header& h) {
    return std::equal(image_magic.begin(), image_magic.end(), h.bytes.begin() + magic_offset);
}

unsigned prg_bank_count(const image_header& h) { return h.bytes[prg_count_offset]; }
unsigned chr_bank_count(const image_header& h) { return h.bytes[chr_count_offset]; }

std::uint32_t prg_size(const image_header& h) { return prg_bank_count(h) * prg_bank_size; }
std::uint32_t chr_size(const image_header& h) { return chr_bank_count(h) * chr_bank_size; }

std::uint32_t logical_length(const image_header& h) {
    return prg_size(h) + chr_size(h) + static_cast<std::uint32_t>(header_size);
}

unsigned mapper_number(const image_header& h) {
    return h.bytes[mapper_high_offset] + (h.bytes[flags_offset] >> 4);
}

// The bytes are unsigned and cannot cancel out, so the sum is 0 only when each of them is 0.
bool tag_is_empty(const image_header& h) {
    std::uint32_t sum = 0;
    for (std::size_t i = tag_offset; i < tag_offset + tag_size; ++i) sum += h.bytes[i];
    return sum == 0;
}

bool has_flag(const image_header& h, std::uint8_t flag) {
    return (h.bytes[flags_offset] & flag) != 0;
}

std::uint32_t prg_bank_offset(unsigned bank) { return static_cast<std::uint32_t>(header_size) + bank * prg_bank_size; }

// CHR banks follow the whole PRG area, hence the header argument: with 2 PRG banks, CHR bank 0
// starts at header_size + 2 * prg_bank_size. bank counts from 0 and is not checked against the
// header's count.
std::uint32_t chr_bank_offset(const image_header& h, unsigned bank) {
    return static_cast<std::uint32_t>(header_size) + prg_size(h) + bank * chr_bank_size;
}

const char* mapper_description(unsigned mapper) {
    return mapper < mapper_names.size() ? mapper_names[mapper] : unknown_mapper;
}

void clear_utility_tag(image_header& h) {
    std::fill(h.bytes.begin() + tag_offset, h.bytes.end(), std::uint8_t{0});
}

// Takes 0 to 255; the casts drop higher bits. Mapper 66 stores 0x40 in the high byte and 2 in the
// flags byte's upper nibble, which mapper_number adds back as 64 + 2. The high byte's low nibble
// becomes 0, as mapper_number adds that byte whole; the flags' low nibble is kept.
void set_mapper_number(image_header& h, unsigned mapper) {
    h.bytes[mapper_high_offset] = static_cast<std::uint8_t>((mapper / 16) << 4);
    h.bytes[flags_offset] =
        static_cast<std::uint8_t>((h.bytes[flags_offset] & 0x0F) | ((mapper % 16) << 4));
}

// XOR flips just the flag's own bits, so a second call restores the byte and the mapper nibble
// beside them stays.
void toggle_mirroring(image_header& h) { h.bytes[flags_offset] ^= flag_vertical_mirroring; }
void toggle_four_page_vram(image_header& h) { h.bytes[flags_offset] ^= flag_four_page_vram; }
void toggle_battery_ram(image_header& h) { h.bytes[flags_offset] ^= flag_battery_ram; }

}  // namespace tolvane
