#pragma once

// The header forms found in today's images, told apart from the 16 bytes and the file's size,
// and every value whose reading depends on the form: the mapper and submapper, the ROM sizes,
// the console type and the NES 2.0 fields of bytes 8 to 15. Everything else reads them through
// the decoded header (facts.hpp); the edits are in edits.hpp. The rules are public facts about
// the format, as the nesdev wiki states them:
//   [INES]  https://www.nesdev.org/wiki/INES
//   [NES2]  https://www.nesdev.org/wiki/NES_2.0
//   [PC10]  https://www.nesdev.org/wiki/PC10_ROM-Images
// The header stays 16 raw bytes; every value here is computed from them when asked for.

#include <cstdint>
#include <optional>

#include "ines/header.hpp"

namespace tolvane {

// Decided in this order [INES, "Detection"]:
//   1. byte 7 AND 0x0C = 0x08 and the sizes the NES 2.0 fields give fit in the file: nes2;
//   2. byte 7 AND 0x0C = 0x04: archaic;
//   3. byte 7 AND 0x0C = 0 and bytes 12 to 15 all zero: ines;
//   4. otherwise, bytes 12 to 15 not all zero: dirty;
//   5. otherwise: ines_07.
enum class header_form {
    ines,     // the mapper's high nibble in byte 7, bytes 8 to 15 a utility tag
    ines_07,  // byte 7 bits 2-3 set, yet not valid NES 2.0: read as iNES
    nes2,     // bytes 8 to 15 hold NES 2.0 fields
    dirty,    // bytes 7 to 15 hold leftovers such as a ripper's name: byte 7 is not read
    archaic,  // bytes 7 to 15 are not header data
};

// file_size is the whole file's: an NES 2.0 header whose sizes exceed it is read by the other
// rules.
header_form form_of(const image_header& h, std::uint64_t file_size);

// "iNES", "iNES 0.7", "NES 2.0", "dirty", "archaic".
const char* form_name(header_form form);

// The mapper: (byte 7 AND 0xF0) OR (byte 6 >> 4) on iNES and iNES 0.7; byte 6 >> 4 alone on a
// dirty or archaic header; on NES 2.0 twelve bits, byte 8's low nibble above those two.
unsigned mapper_number(const image_header& h, header_form form);
// Byte 8's high nibble on NES 2.0; 0 in every other form.
unsigned submapper_number(const image_header& h, header_form form);
// 255, or 4095 on NES 2.0.
unsigned highest_mapper(header_form form);
// 0, or 15 on NES 2.0: the other forms have no place for a submapper.
unsigned highest_submapper(header_form form);

// Sizes and offsets add up without wrapping: a sum beyond 64 bits is the largest 64-bit value,
// which no file reaches.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b;
}

enum class rom_area { prg, chr };

struct rom_size {
    std::uint64_t bytes = 0;
    bool exponent_form = false;  // NES 2.0's 2^exponent x multiplier bytes
    unsigned banks = 0;          // the plain form's count: 16 KB units of PRG, 8 KB of CHR
    unsigned exponent = 0;       // the exponent form's parts
    unsigned multiplier = 0;
};

// Bytes 4 and 5 count banks in every form; on NES 2.0 byte 9 holds their high nibbles, and a
// high nibble of 0xF turns byte 4 or 5 into EEEEEEMM: 2^E x (2 x MM + 1) bytes. Sizes beyond 64
// bits (2^63 x 3 and up) read as the largest 64-bit value: no file is that long.
rom_size rom_size_of(const image_header& h, header_form form, rom_area area);
std::uint64_t prg_rom_size(const image_header& h, header_form form);
std::uint64_t chr_rom_size(const image_header& h, header_form form);

// 512 when byte 6 bit 2 is set (every form reads byte 6), else 0.
std::uint64_t trainer_length(const image_header& h);

// The 8 KB of PlayChoice-10 INST-ROM (the hint screens) that follow CHR, when the console type
// is PlayChoice-10 (on NES 2.0, when byte 14 also counts a miscellaneous ROM); else 0.
std::uint64_t playchoice_inst_size(const image_header& h, header_form form);
// PlayChoice-10 images may end with 16 bytes of PROM data and 16 of counter-out after it [PC10].
constexpr std::uint64_t playchoice_prom_size = 32;

// Header, PRG, CHR and INST-ROM: no trainer.
std::uint64_t logical_length(const image_header& h, header_form form);
// What the file must hold: the logical length and the trainer.
std::uint64_t claimed_length(const image_header& h, header_form form);

// Whether the sizes can be written as one-byte bank counts, as the FAM and Pasofami formats
// need them.
enum class bank_count_fit { fits, exponent_form, too_many_banks };
bank_count_fit bank_counts_fit(const image_header& h, header_form form);
constexpr unsigned largest_bank_count = 255;

// The console type: byte 7 bit 0 (VS System) and bit 1 (PlayChoice-10) in the iNES forms; on
// NES 2.0 byte 7 bits 0-1 as one number, 3 meaning an extended type in byte 13. Dirty and
// archaic headers have none: their byte 7 is not read.
enum class console_type {
    nes,
    vs_system,
    playchoice,
    extended,           // NES 2.0 only: see extended_console_type
    vs_and_playchoice,  // the iNES forms only: both bits set
};
console_type console_of(const image_header& h, header_form form);
bool is_vs_system(const image_header& h, header_form form);
bool is_playchoice(const image_header& h, header_form form);
// "NES/Famicom", "Vs. System", ... for each value.
const char* console_name(console_type type);

// Byte 13 on NES 2.0: the extended console type (low nibble) when the console type is extended,
// the Vs. PPU (low nibble) and hardware (high nibble) types on a Vs. System.
unsigned extended_console_type(const image_header& h);
unsigned vs_ppu_type(const image_header& h);
unsigned vs_hardware_type(const image_header& h);
// Short names from the NES 2.0 tables; nullptr for a reserved value.
const char* extended_console_name(unsigned type);
const char* vs_ppu_name(unsigned type);
const char* vs_hardware_name(unsigned type);
// The most precise name of the console type: the extended type's name where there is one.
const char* console_description(const image_header& h, header_form form);

// NES 2.0's bytes 10 to 15. RAM sizes are 64 << shift bytes, a shift of 0 meaning none.
enum class timing_mode { ntsc, pal, multi_region, dendy };
struct nes2_fields {
    std::uint32_t prg_ram = 0;
    std::uint32_t prg_nvram = 0;
    std::uint32_t chr_ram = 0;
    std::uint32_t chr_nvram = 0;
    timing_mode timing = timing_mode::ntsc;
    unsigned misc_rom_count = 0;    // byte 14 bits 0-1
    unsigned expansion_device = 0;  // byte 15 bits 0-6
};
// Meaningful on NES 2.0 only.
nes2_fields nes2_fields_of(const image_header& h);
// The most a number for byte 15 is read as on the command line and in a database, 7 bits; the
// format defines fewer (expansion_device_defined).
constexpr unsigned highest_expansion_device = 0x7F;
// The expansion devices NES 2.0's list defines: 0 (unspecified) to $40; byte 15's bits 0-6
// hold more, which the list does not name.
constexpr unsigned highest_defined_expansion_device = 0x40;
constexpr bool expansion_device_defined(unsigned device) { return device <= highest_defined_expansion_device; }
// "NTSC", "PAL", "multi-region", "Dendy".
const char* timing_name(timing_mode mode);

// The shift NES 2.0 stores for a RAM size: 0 for none, n for 64 << n bytes (n from 1 to 15);
// nullopt for a size it cannot hold, such as 64 or 3000.
std::optional<unsigned> ram_shift_for(std::uint64_t bytes);

}  // namespace tolvane
