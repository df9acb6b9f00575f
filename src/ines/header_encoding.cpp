#include "ines/header_encoding.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "ines/facts.hpp"
#include "ines/forms.hpp"

namespace tolvane {

namespace {

constexpr std::size_t submapper_offset = 8;
constexpr std::size_t size_msb_offset = 9;
constexpr std::size_t prg_ram_offset = 10;
constexpr std::size_t chr_ram_offset = 11;
constexpr std::size_t timing_offset = 12;
constexpr std::size_t console_offset = 13;
constexpr std::size_t misc_roms_offset = 14;
constexpr std::size_t expansion_offset = 15;

constexpr std::uint8_t nes2_identifier = 0x08;  // byte 7 bits 2-3 = 10 [NES2]
constexpr unsigned highest_plain_nes2_banks = 0xEFF;  // a high nibble of 0xF is the exponent form
constexpr unsigned exponent_nibble = 0xF;
constexpr unsigned highest_exponent = 63;
constexpr unsigned highest_multiplier_code = 3;  // multipliers 1, 3, 5, 7
constexpr std::uint32_t ram_unit = 64;
constexpr std::uint32_t implied_ram = 8192;  // what iNES implies of PRG-RAM and CHR-RAM [INES]

constexpr std::uint8_t vs_system_bit = 0x01;
constexpr std::uint8_t playchoice_bit = 0x02;
constexpr std::uint8_t extended_bits = 0x03;
constexpr unsigned standard_controllers = 1;  // expansion device 1 [NES2]

struct encoded_size {
    bool fits = false;
    std::uint8_t low = 0;     // byte 4 or 5
    std::uint8_t nibble = 0;  // its high nibble in byte 9
};

// A ROM size in NES 2.0's two ways: whole banks, else 2^E x (2M + 1) exactly.
encoded_size nes2_size(std::uint64_t bytes, std::uint32_t bank) {
    if (bytes % bank == 0 && bytes / bank <= highest_plain_nes2_banks) {
        const auto banks = static_cast<unsigned>(bytes / bank);
        return {true, static_cast<std::uint8_t>(banks & 0xFF), static_cast<std::uint8_t>(banks >> 8)};
    }
    const auto exponent = static_cast<unsigned>(std::countr_zero(bytes));
    const std::uint64_t odd = bytes >> exponent;
    const std::uint64_t multiplier_code = (odd - 1) / 2;
    if (exponent > highest_exponent || multiplier_code > highest_multiplier_code) return {};
    return {true, static_cast<std::uint8_t>((exponent << 2) | multiplier_code), exponent_nibble};
}

// The shift of 64 << shift bytes; none for a size that is no such power.
std::optional<unsigned> ram_shift(std::uint32_t bytes) {
    if (bytes == 0) return 0u;
    if (!std::has_single_bit(bytes) || bytes < 2 * ram_unit) return std::nullopt;
    const auto shift = static_cast<unsigned>(std::countr_zero(bytes / ram_unit));
    if (shift > highest_ram_shift) return std::nullopt;
    return shift;
}

encoded_header refused(cartridge_field field, std::uint64_t value) { return {std::nullopt, encoding_refusal{field, value}}; }

std::uint8_t byte_6(const cartridge& c) {
    std::uint8_t b = static_cast<std::uint8_t>((c.mapper & 0x0F) << 4);
    if (c.vertical_mirroring) b |= flag_vertical_mirroring;
    if (c.battery) b |= flag_battery_ram;
    if (c.trainer) b |= flag_trainer;
    if (c.four_screen) b |= flag_four_page_vram;
    return b;
}

std::uint8_t console_bits(console_type console) {
    switch (console) {
    case console_type::nes: return 0;
    case console_type::vs_system: return vs_system_bit;
    case console_type::playchoice: return playchoice_bit;
    case console_type::extended:
    case console_type::vs_and_playchoice: return extended_bits;
    }
    return 0;
}

image_header with_magic() {
    image_header h;
    std::copy(image_magic.begin(), image_magic.end(), h.bytes.begin());
    return h;
}

bool is_playchoice_console(console_type console) {
    return console == console_type::playchoice || console == console_type::vs_and_playchoice;
}

bool prg_ram_implied(const cartridge& c) {
    if (c.prg_nvram == 0) return c.prg_ram == 0 || c.prg_ram == implied_ram;
    return c.prg_nvram == implied_ram && c.prg_ram == 0;
}

bool chr_ram_implied(const cartridge& c) {
    if (c.chr_nvram != 0) return false;
    return c.chr_rom == 0 ? c.chr_ram == 0 || c.chr_ram == implied_ram : c.chr_ram == 0;
}

bool is_vs_console(console_type console) {
    return console == console_type::vs_system || console == console_type::vs_and_playchoice;
}

// One thing a cartridge can say beyond what iNES 1.0 says, even by what it implies: whether c says
// it, and how an iNES header leaves it out; null where iNES cannot say the cartridge without it.
struct ines_limit {
    cartridge_field field;
    bool (*beyond)(const cartridge& c);
    void (*leave_out)(cartridge& c);
};

// In the order the fields are listed.
constexpr std::array<ines_limit, 11> ines_limits = {{
    {cartridge_field::submapper, [](const cartridge& c) { return c.submapper != 0; },
     [](cartridge& c) { c.submapper = 0; }},
    {cartridge_field::prg_ram, [](const cartridge& c) { return !prg_ram_implied(c) && c.prg_ram != 0; },
     [](cartridge& c) { c.prg_ram = 0; }},
    {cartridge_field::prg_nvram, [](const cartridge& c) { return !prg_ram_implied(c) && c.prg_nvram != 0; },
     [](cartridge& c) { c.prg_nvram = 0; }},
    {cartridge_field::chr_ram, [](const cartridge& c) { return !chr_ram_implied(c) && c.chr_ram != 0; },
     [](cartridge& c) { c.chr_ram = 0; }},
    {cartridge_field::chr_nvram, [](const cartridge& c) { return !chr_ram_implied(c) && c.chr_nvram != 0; },
     [](cartridge& c) { c.chr_nvram = 0; }},
    {cartridge_field::timing,
     [](const cartridge& c) { return c.timing != timing_mode::ntsc && c.timing != timing_mode::multi_region; },
     [](cartridge& c) { c.timing = timing_mode::ntsc; }},
    {cartridge_field::console, [](const cartridge& c) { return c.console == console_type::extended; }, nullptr},
    {cartridge_field::vs_ppu, [](const cartridge& c) { return is_vs_console(c.console) && c.vs_ppu != 0; },
     [](cartridge& c) { c.vs_ppu = 0; }},
    {cartridge_field::vs_hardware, [](const cartridge& c) { return is_vs_console(c.console) && c.vs_hardware != 0; },
     [](cartridge& c) { c.vs_hardware = 0; }},
    {cartridge_field::misc_roms,
     [](const cartridge& c) {
         const bool inst_rom_only = is_playchoice_console(c.console) && c.misc_roms == 1;
         return c.misc_roms != 0 && !inst_rom_only;
     },
     [](cartridge& c) { c.misc_roms = 0; }},
    {cartridge_field::expansion_device, [](const cartridge& c) { return c.expansion_device > standard_controllers; },
     [](cartridge& c) { c.expansion_device = 0; }},
}};

// The console type by the numbers of the extended console type table: 0 to 2 for byte 7's own
// types, the extended type from 3 on.
unsigned console_table_number(const cartridge& c) {
    switch (c.console) {
    case console_type::nes: return 0;
    case console_type::vs_system: return 1;
    case console_type::playchoice: return 2;
    case console_type::extended: return c.extended_console;
    case console_type::vs_and_playchoice: return 1;
    }
    return 0;
}

// The values a cartridge may hold only where the format defines them [NES2].
struct defined_value_rule {
    cartridge_field field;
    unsigned (*value)(const cartridge& c);
    bool (*defined)(unsigned value);
};
constexpr std::array<defined_value_rule, 5> defined_value_rules = {{
    {cartridge_field::prg_rom, [](const cartridge& c) { return static_cast<unsigned>(c.prg_rom != 0 ? 1 : 0); },
     [](unsigned v) { return v != 0; }},
    {cartridge_field::console, console_table_number,
     [](unsigned v) { return extended_console_name(v) != nullptr; }},
    {cartridge_field::vs_ppu, [](const cartridge& c) { return c.vs_ppu; },
     [](unsigned v) { return vs_ppu_name(v) != nullptr; }},
    {cartridge_field::vs_hardware, [](const cartridge& c) { return c.vs_hardware; },
     [](unsigned v) { return vs_hardware_name(v) != nullptr; }},
    {cartridge_field::expansion_device, [](const cartridge& c) { return c.expansion_device; },
     expansion_device_defined},
}};

}  // namespace

bool is_playchoice_cartridge(const cartridge& c) {
    return is_playchoice_console(c.console) || (c.console == console_type::extended && c.extended_console == 2);
}

bool ines_battery(const cartridge& c) {
    if (c.prg_nvram != 0 || c.chr_nvram != 0) return true;
    if (c.prg_ram == implied_ram) return false;
    return c.battery;
}

std::optional<encoding_refusal> undefined_value(const cartridge& c) {
    for (const defined_value_rule& rule : defined_value_rules) {
        const unsigned value = rule.value(c);
        if (!rule.defined(value)) {
            // A PRG ROM is named by its size, 0.
            const std::uint64_t shown = rule.field == cartridge_field::prg_rom ? c.prg_rom : value;
            return encoding_refusal{rule.field, shown};
        }
    }
    return std::nullopt;
}

encoded_header encode_nes2(const cartridge& c) {
    if (c.mapper > highest_mapper(header_form::nes2)) return refused(cartridge_field::mapper, c.mapper);
    if (c.submapper > highest_submapper_value) return refused(cartridge_field::submapper, c.submapper);
    const encoded_size prg = nes2_size(c.prg_rom, prg_bank_size);
    if (!prg.fits) return refused(cartridge_field::prg_rom, c.prg_rom);
    const encoded_size chr = nes2_size(c.chr_rom, chr_bank_size);
    if (!chr.fits) return refused(cartridge_field::chr_rom, c.chr_rom);
    if (c.console == console_type::vs_and_playchoice) {
        return refused(cartridge_field::console, field_value(c, cartridge_field::console));
    }
    if (c.extended_console > highest_console_nibble) {
        return refused(cartridge_field::console, field_value(c, cartridge_field::console));
    }
    if (c.vs_ppu > highest_console_nibble) return refused(cartridge_field::vs_ppu, c.vs_ppu);
    if (c.vs_hardware > highest_console_nibble) return refused(cartridge_field::vs_hardware, c.vs_hardware);
    const struct {
        cartridge_field field;
        std::uint32_t bytes;
    } rams[] = {{cartridge_field::prg_ram, c.prg_ram},
                {cartridge_field::prg_nvram, c.prg_nvram},
                {cartridge_field::chr_ram, c.chr_ram},
                {cartridge_field::chr_nvram, c.chr_nvram}};
    unsigned shifts[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<unsigned> shift = ram_shift(rams[i].bytes);
        if (!shift) return refused(rams[i].field, rams[i].bytes);
        shifts[i] = *shift;
    }
    if (c.misc_roms > highest_misc_roms) return refused(cartridge_field::misc_roms, c.misc_roms);
    if (c.expansion_device > highest_expansion_device) {
        return refused(cartridge_field::expansion_device, c.expansion_device);
    }

    image_header h = with_magic();
    h.bytes[prg_count_offset] = prg.low;
    h.bytes[chr_count_offset] = chr.low;
    h.bytes[flags_offset] = byte_6(c);
    h.bytes[mapper_high_offset] =
        static_cast<std::uint8_t>((c.mapper & 0xF0) | nes2_identifier | console_bits(c.console));
    h.bytes[submapper_offset] = static_cast<std::uint8_t>((c.submapper << 4) | (c.mapper >> 8));
    h.bytes[size_msb_offset] = static_cast<std::uint8_t>((chr.nibble << 4) | prg.nibble);
    h.bytes[prg_ram_offset] = static_cast<std::uint8_t>((shifts[1] << 4) | shifts[0]);
    h.bytes[chr_ram_offset] = static_cast<std::uint8_t>((shifts[3] << 4) | shifts[2]);
    h.bytes[timing_offset] = static_cast<std::uint8_t>(c.timing);
    if (c.console == console_type::vs_system) {
        h.bytes[console_offset] = static_cast<std::uint8_t>((c.vs_hardware << 4) | c.vs_ppu);
    } else if (c.console == console_type::extended) {
        h.bytes[console_offset] = static_cast<std::uint8_t>(c.extended_console);
    }
    h.bytes[misc_roms_offset] = static_cast<std::uint8_t>(c.misc_roms);
    h.bytes[expansion_offset] = static_cast<std::uint8_t>(c.expansion_device);
    return {h, std::nullopt};
}

std::vector<encoding_refusal> beyond_ines(const cartridge& c) {
    std::vector<encoding_refusal> beyond;
    for (const ines_limit& limit : ines_limits) {
        if (limit.beyond(c)) beyond.push_back({limit.field, field_value(c, limit.field)});
    }
    return beyond;
}

cartridge within_ines(const cartridge& c) {
    cartridge within = c;
    // Each judged on c as given: leaving out one RAM size must not make another look implied.
    for (const ines_limit& limit : ines_limits) {
        if (limit.leave_out != nullptr && limit.beyond(c)) limit.leave_out(within);
    }
    return within;
}

encoded_header encode_ines(const cartridge& c) {
    if (c.mapper > highest_mapper(header_form::ines)) return refused(cartridge_field::mapper, c.mapper);
    if (c.prg_rom % prg_bank_size != 0 || c.prg_rom / prg_bank_size > largest_bank_count) {
        return refused(cartridge_field::prg_rom, c.prg_rom);
    }
    if (c.chr_rom % chr_bank_size != 0 || c.chr_rom / chr_bank_size > largest_bank_count) {
        return refused(cartridge_field::chr_rom, c.chr_rom);
    }
    const std::vector<encoding_refusal> beyond = beyond_ines(c);
    if (!beyond.empty()) return {std::nullopt, beyond.front()};

    image_header h = with_magic();
    h.bytes[prg_count_offset] = static_cast<std::uint8_t>(c.prg_rom / prg_bank_size);
    h.bytes[chr_count_offset] = static_cast<std::uint8_t>(c.chr_rom / chr_bank_size);
    h.bytes[flags_offset] = byte_6(c);
    h.bytes[mapper_high_offset] = static_cast<std::uint8_t>((c.mapper & 0xF0) | console_bits(c.console));
    return {h, std::nullopt};
}

cartridge with_ines_implications(cartridge c, const header_facts& f) {
    if (c.prg_ram == 0 && c.prg_nvram == 0) (c.battery ? c.prg_nvram : c.prg_ram) = implied_ram;
    if (c.chr_rom == 0 && c.chr_ram == 0 && c.chr_nvram == 0) c.chr_ram = implied_ram;
    const bool holds_inst_rom = f.inst_area.length != 0 && f.inst_area.end() <= f.file_size;
    if (c.misc_roms == 0 && holds_inst_rom) c.misc_roms = 1;
    return c;
}

field_set stated_by_form(header_form form) {
    switch (form) {
    case header_form::nes2: return field_set::all();
    case header_form::ines:
    case header_form::ines_07: return ines_stated;
    case header_form::dirty:
    case header_form::archaic: break;
    }
    return ines_stated.without(cartridge_field::console);
}

cartridge read_cartridge(const image_header& h, header_form form) {
    cartridge c;
    c.mapper = mapper_number(h, form);
    c.submapper = submapper_number(h, form);
    c.prg_rom = prg_rom_size(h, form);
    c.chr_rom = chr_rom_size(h, form);
    c.vertical_mirroring = has_flag(h, flag_vertical_mirroring);
    c.four_screen = has_flag(h, flag_four_page_vram);
    c.battery = has_flag(h, flag_battery_ram);
    c.trainer = has_trainer(h);
    c.console = console_of(h, form);
    if (form == header_form::nes2) {
        if (c.console == console_type::extended) c.extended_console = extended_console_type(h);
        if (c.console == console_type::vs_system) {
            c.vs_ppu = vs_ppu_type(h);
            c.vs_hardware = vs_hardware_type(h);
        }
        const nes2_fields n = nes2_fields_of(h);
        c.timing = n.timing;
        c.prg_ram = n.prg_ram;
        c.prg_nvram = n.prg_nvram;
        c.chr_ram = n.chr_ram;
        c.chr_nvram = n.chr_nvram;
        c.misc_roms = n.misc_rom_count;
        c.expansion_device = n.expansion_device;
    }
    c.stated = stated_by_form(form);
    return c;
}

}  // namespace tolvane
