#include "ines/forms.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace tolvane {

namespace {

constexpr std::size_t submapper_offset = 8;   // NES 2.0: submapper and mapper bits 8-11
constexpr std::size_t size_msb_offset = 9;    // NES 2.0: high nibbles of the ROM sizes
constexpr std::size_t prg_ram_offset = 10;    // NES 2.0: PRG-NVRAM shift, PRG-RAM shift
constexpr std::size_t chr_ram_offset = 11;    // NES 2.0: CHR-NVRAM shift, CHR-RAM shift
constexpr std::size_t timing_offset = 12;     // NES 2.0: CPU/PPU timing
constexpr std::size_t console_offset = 13;    // NES 2.0: Vs. types or extended console type
constexpr std::size_t misc_roms_offset = 14;  // NES 2.0: count of miscellaneous ROMs
constexpr std::size_t expansion_offset = 15;  // NES 2.0: default expansion device
constexpr std::size_t leftover_check_offset = 12;  // bytes 12 to 15 tell a dirty header [INES]
static_assert(expansion_offset == header_size - 1);

// Byte 7 bits 2-3 tell the forms apart [INES, NES2]: 10 is NES 2.0, 01 archaic.
constexpr std::uint8_t form_bits = 0x0C;
constexpr std::uint8_t nes2_bits = 0x08;
constexpr std::uint8_t archaic_bits = 0x04;
constexpr std::uint8_t console_bits = 0x03;
constexpr std::uint8_t vs_system_bit = 0x01;
constexpr std::uint8_t playchoice_bit = 0x02;
constexpr std::uint8_t high_nibble = 0xF0;
constexpr std::uint8_t low_nibble = 0x0F;

constexpr unsigned highest_ines_mapper = 255;
constexpr unsigned highest_nes2_mapper = 4095;
constexpr unsigned highest_nes2_submapper = 15;

// A size nibble of 0xF selects the exponent-multiplier form [NES2].
constexpr unsigned exponent_nibble = 0xF;
constexpr std::uint32_t playchoice_inst_rom_size = 8192;  // [INES] flags 7, [PC10]
constexpr std::uint32_t ram_unit = 64;                    // 64 << shift bytes [NES2]
constexpr std::uint8_t misc_rom_count_bits = 0x03;
constexpr std::uint8_t expansion_device_bits = highest_expansion_device;  // bit 7 is reserved
constexpr std::uint8_t timing_bits = 0x03;

constexpr std::uint64_t largest_size = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t exponent_size(unsigned exponent, unsigned multiplier) {
    const std::uint64_t base = std::uint64_t{1} << exponent;
    return base > largest_size / multiplier ? largest_size : base * multiplier;
}
static_assert(exponent_size(13, 5) == 40960);
static_assert(exponent_size(63, 1) == std::uint64_t{1} << 63);
static_assert(exponent_size(63, 3) == largest_size);

bool leftovers_in_last_bytes(const image_header& h) {
    return std::any_of(h.bytes.begin() + leftover_check_offset, h.bytes.end(),
                       [](std::uint8_t b) { return b != 0; });
}

bool reads_byte_7(header_form form) { return form != header_form::dirty && form != header_form::archaic; }

constexpr std::array<const char*, 5> form_names = {"iNES", "iNES 0.7", "NES 2.0", "dirty", "archaic"};
static_assert(static_cast<std::size_t>(header_form::archaic) + 1 == form_names.size());

constexpr std::array<const char*, 5> console_names = {
    "NES/Famicom", "Vs. System", "PlayChoice-10", "extended console type", "Vs. System and PlayChoice-10",
};
static_assert(static_cast<std::size_t>(console_type::vs_and_playchoice) + 1 == console_names.size());

// The NES 2.0 tables of byte 13, in short form [NES2]; nullptr where the value is reserved.
constexpr std::array<const char*, 16> extended_console_names = {
    "NES/Famicom/Dendy",
    "Vs. System",
    "PlayChoice-10",
    "Famiclone with decimal mode CPU",
    "NES/Famicom with EPSM module",
    "V.R. Technology VT01, red/cyan STN",
    "V.R. Technology VT02",
    "V.R. Technology VT03",
    "V.R. Technology VT09",
    "V.R. Technology VT32",
    "V.R. Technology VT369",
    "UMC UM6578",
    "Famicom Network System",
    nullptr,
    nullptr,
    nullptr,
};
// "any 2C03" stands for any RP2C03 or RC2C03 variant.
constexpr std::array<const char*, 16> vs_ppu_names = {
    "any 2C03",  nullptr,     "RP2C04-0001", "RP2C04-0002", "RP2C04-0003", "RP2C04-0004", nullptr,   nullptr,
    "RC2C05-01", "RC2C05-02", "RC2C05-03",   "RC2C05-04",   nullptr,       nullptr,       nullptr,   nullptr,
};
// The protections are named after the games that carry them.
constexpr std::array<const char*, 16> vs_hardware_names = {
    "Unisystem",
    "Unisystem (RBI Baseball)",
    "Unisystem (TKO Boxing)",
    "Unisystem (Super Xevious)",
    "Unisystem (Ice Climber Japan)",
    "Dual System",
    "Dual System (Bungeling Bay)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
constexpr std::array<const char*, 4> timing_names = {"NTSC", "PAL", "multi-region", "Dendy"};
static_assert(static_cast<std::size_t>(timing_mode::dendy) + 1 == timing_names.size());

const char* name_or_null(const std::array<const char*, 16>& names, unsigned value) {
    return value < names.size() ? names[value] : nullptr;
}

std::uint32_t ram_size(unsigned shift) { return shift == 0 ? 0 : ram_unit << shift; }

struct area_layout {
    std::size_t count_offset;  // byte 4 or 5
    unsigned msb_shift;        // where its nibble sits in byte 9
    std::uint32_t bank_size;
};
constexpr area_layout layout_of(rom_area area) {
    return area == rom_area::prg ? area_layout{prg_count_offset, 0, prg_bank_size}
                                 : area_layout{chr_count_offset, 4, chr_bank_size};
}

// The NES 2.0 reading of one size, whatever the form.
rom_size nes2_size(const image_header& h, rom_area area) {
    const area_layout a = layout_of(area);
    const unsigned count_byte = h.bytes[a.count_offset];
    const unsigned nibble = (h.bytes[size_msb_offset] >> a.msb_shift) & low_nibble;
    rom_size size;
    if (nibble == exponent_nibble) {
        size.exponent_form = true;
        size.exponent = count_byte >> 2;
        size.multiplier = (count_byte & 0x03) * 2 + 1;
        size.bytes = exponent_size(size.exponent, size.multiplier);
    } else {
        size.banks = (nibble << 8) | count_byte;
        size.bytes = std::uint64_t{size.banks} * a.bank_size;
    }
    return size;
}

rom_size counted_size(const image_header& h, rom_area area) {
    const area_layout a = layout_of(area);
    rom_size size;
    size.banks = h.bytes[a.count_offset];
    size.bytes = std::uint64_t{size.banks} * a.bank_size;
    return size;
}

// What a file with this header must hold if it is read as NES 2.0: header, trainer, PRG, CHR.
std::uint64_t nes2_rom_length(const image_header& h) {
    std::uint64_t total = saturating_add(header_size, trainer_length(h));
    total = saturating_add(total, nes2_size(h, rom_area::prg).bytes);
    return saturating_add(total, nes2_size(h, rom_area::chr).bytes);
}

}  // namespace

header_form form_of(const image_header& h, std::uint64_t file_size) {
    const std::uint8_t bits = h.bytes[mapper_high_offset] & form_bits;
    // A length beyond 64 bits (saturated) fits no file.
    const std::uint64_t nes2_length = bits == nes2_bits ? nes2_rom_length(h) : largest_size;
    if (nes2_length != largest_size && nes2_length <= file_size) return header_form::nes2;
    if (bits == archaic_bits) return header_form::archaic;
    const bool leftovers = leftovers_in_last_bytes(h);
    if (bits == 0 && !leftovers) return header_form::ines;
    if (leftovers) return header_form::dirty;
    return header_form::ines_07;
}

const char* form_name(header_form form) { return form_names[static_cast<std::size_t>(form)]; }

unsigned mapper_number(const image_header& h, header_form form) {
    const unsigned low = h.bytes[flags_offset] >> 4;
    if (!reads_byte_7(form)) return low;
    const unsigned middle = h.bytes[mapper_high_offset] & high_nibble;
    if (form != header_form::nes2) return middle | low;
    const unsigned high = h.bytes[submapper_offset] & low_nibble;
    return (high << 8) | middle | low;
}

unsigned submapper_number(const image_header& h, header_form form) {
    return form == header_form::nes2 ? h.bytes[submapper_offset] >> 4 : 0;
}

unsigned highest_mapper(header_form form) {
    return form == header_form::nes2 ? highest_nes2_mapper : highest_ines_mapper;
}

unsigned highest_submapper(header_form form) { return form == header_form::nes2 ? highest_nes2_submapper : 0; }

rom_size rom_size_of(const image_header& h, header_form form, rom_area area) {
    return form == header_form::nes2 ? nes2_size(h, area) : counted_size(h, area);
}

std::uint64_t prg_rom_size(const image_header& h, header_form form) {
    return rom_size_of(h, form, rom_area::prg).bytes;
}

std::uint64_t chr_rom_size(const image_header& h, header_form form) {
    return rom_size_of(h, form, rom_area::chr).bytes;
}

std::uint64_t trainer_length(const image_header& h) { return has_trainer(h) ? trainer_size : 0; }

std::uint64_t playchoice_inst_size(const image_header& h, header_form form) {
    if (!is_playchoice(h, form)) return 0;
    // NES 2.0 keeps the INST-ROM among its miscellaneous ROMs, which byte 14 counts [NES2].
    if (form == header_form::nes2 && nes2_fields_of(h).misc_rom_count == 0) return 0;
    return playchoice_inst_rom_size;
}

std::uint64_t logical_length(const image_header& h, header_form form) {
    std::uint64_t total = saturating_add(header_size, prg_rom_size(h, form));
    total = saturating_add(total, chr_rom_size(h, form));
    return saturating_add(total, playchoice_inst_size(h, form));
}

std::uint64_t claimed_length(const image_header& h, header_form form) {
    return saturating_add(logical_length(h, form), trainer_length(h));
}

bank_count_fit bank_counts_fit(const image_header& h, header_form form) {
    for (const rom_area area : {rom_area::prg, rom_area::chr}) {
        const rom_size size = rom_size_of(h, form, area);
        if (size.exponent_form) return bank_count_fit::exponent_form;
        if (size.banks > largest_bank_count) return bank_count_fit::too_many_banks;
    }
    return bank_count_fit::fits;
}

console_type console_of(const image_header& h, header_form form) {
    if (!reads_byte_7(form)) return console_type::nes;
    const unsigned bits = h.bytes[mapper_high_offset] & console_bits;
    if (bits == 0) return console_type::nes;
    if (bits == vs_system_bit) return console_type::vs_system;
    if (bits == playchoice_bit) return console_type::playchoice;
    return form == header_form::nes2 ? console_type::extended : console_type::vs_and_playchoice;
}

bool is_vs_system(const image_header& h, header_form form) {
    const console_type type = console_of(h, form);
    return type == console_type::vs_system || type == console_type::vs_and_playchoice;
}

bool is_playchoice(const image_header& h, header_form form) {
    const console_type type = console_of(h, form);
    return type == console_type::playchoice || type == console_type::vs_and_playchoice;
}

const char* console_name(console_type type) { return console_names[static_cast<std::size_t>(type)]; }

unsigned extended_console_type(const image_header& h) { return h.bytes[console_offset] & low_nibble; }
unsigned vs_ppu_type(const image_header& h) { return h.bytes[console_offset] & low_nibble; }
unsigned vs_hardware_type(const image_header& h) { return h.bytes[console_offset] >> 4; }

const char* extended_console_name(unsigned type) { return name_or_null(extended_console_names, type); }
const char* vs_ppu_name(unsigned type) { return name_or_null(vs_ppu_names, type); }
const char* vs_hardware_name(unsigned type) { return name_or_null(vs_hardware_names, type); }

const char* console_description(const image_header& h, header_form form) {
    const console_type type = console_of(h, form);
    if (type != console_type::extended) return console_name(type);
    const char* name = extended_console_name(extended_console_type(h));
    return name != nullptr ? name : "reserved extended console type";
}

nes2_fields nes2_fields_of(const image_header& h) {
    nes2_fields f;
    f.prg_ram = ram_size(h.bytes[prg_ram_offset] & low_nibble);
    f.prg_nvram = ram_size(h.bytes[prg_ram_offset] >> 4);
    f.chr_ram = ram_size(h.bytes[chr_ram_offset] & low_nibble);
    f.chr_nvram = ram_size(h.bytes[chr_ram_offset] >> 4);
    f.timing = static_cast<timing_mode>(h.bytes[timing_offset] & timing_bits);
    f.misc_rom_count = h.bytes[misc_roms_offset] & misc_rom_count_bits;
    f.expansion_device = h.bytes[expansion_offset] & expansion_device_bits;
    return f;
}

const char* timing_name(timing_mode mode) { return timing_names[static_cast<std::size_t>(mode)]; }

std::optional<unsigned> ram_shift_for(std::uint64_t bytes) {
    if (bytes == 0) return 0u;
    for (unsigned shift = 1; shift <= low_nibble; ++shift) {
        if (bytes == ram_size(shift)) return shift;
    }
    return std::nullopt;
}

}  // namespace tolvane
