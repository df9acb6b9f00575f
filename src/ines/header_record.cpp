#include "ines/header_record.hpp"

#include <array>

#include "ines/cartridge_fields.hpp"

namespace tolvane {

namespace {

// Every field in the order the differences list them.
constexpr std::array<cartridge_field, 17> all_fields = {
    cartridge_field::mapper,    cartridge_field::submapper,   cartridge_field::prg_rom,
    cartridge_field::chr_rom,   cartridge_field::mirroring,   cartridge_field::battery,
    cartridge_field::trainer,   cartridge_field::console,     cartridge_field::vs_ppu,
    cartridge_field::vs_hardware, cartridge_field::timing,    cartridge_field::prg_ram,
    cartridge_field::prg_nvram, cartridge_field::chr_ram,     cartridge_field::chr_nvram,
    cartridge_field::misc_roms, cartridge_field::expansion_device,
};
// The field table's order (ines/cartridge_fields), which lists each field once.
constexpr bool in_the_field_tables_order() {
    if (all_fields.size() != cartridge_fields.size()) return false;
    for (std::size_t i = 0; i < all_fields.size(); ++i) {
        if (all_fields[i] != cartridge_fields[i].field) return false;
    }
    return true;
}
static_assert(in_the_field_tables_order());

// How each field is compared: on the iNES forms, whether the header holds it, or leaves it to the
// record (always listed, or listed where the record gives it a value other than 0); on NES 2.0,
// whether a 0 in the header leaves it unspecified.
enum class ines_reading { held, console, added, added_unless_0 };
struct comparison_rule {
    cartridge_field field;
    ines_reading ines;
    bool nes2_unspecified_when_0;
};
constexpr std::array<comparison_rule, 17> comparison_rules = {{
    {cartridge_field::mapper, ines_reading::held, false},
    {cartridge_field::submapper, ines_reading::added, false},
    {cartridge_field::prg_rom, ines_reading::held, false},
    {cartridge_field::chr_rom, ines_reading::held, false},
    {cartridge_field::mirroring, ines_reading::held, false},
    {cartridge_field::battery, ines_reading::held, false},
    {cartridge_field::trainer, ines_reading::held, false},
    {cartridge_field::console, ines_reading::console, false},
    {cartridge_field::vs_ppu, ines_reading::added_unless_0, false},
    {cartridge_field::vs_hardware, ines_reading::added_unless_0, false},
    {cartridge_field::timing, ines_reading::added_unless_0, false},
    {cartridge_field::prg_ram, ines_reading::added_unless_0, false},
    {cartridge_field::prg_nvram, ines_reading::added_unless_0, false},
    {cartridge_field::chr_ram, ines_reading::added_unless_0, false},
    {cartridge_field::chr_nvram, ines_reading::added_unless_0, false},
    {cartridge_field::misc_roms, ines_reading::added_unless_0, false},
    {cartridge_field::expansion_device, ines_reading::added_unless_0, true},
}};
static_assert(comparison_rules.size() == all_fields.size());

const comparison_rule& rule_of(cartridge_field field) {
    for (const comparison_rule& r : comparison_rules) {
        if (r.field == field) return r;
    }
    return comparison_rules.front();
}

// On the iNES forms: an extended console type is beyond iNES where the header says NES/Famicom,
// and a console the header states otherwise where its byte 7 says Vs. System or PlayChoice-10.
bool ines_console_added(const cartridge& header, const cartridge& record) {
    return record.console == console_type::extended && header.console == console_type::nes;
}

constexpr std::size_t tag_end = header_size - 1;
constexpr std::size_t byte_7 = 7;
constexpr std::size_t console_byte = 13;


header_leftovers leftovers_in(const image_header& h, std::size_t first, std::size_t last) {
    header_leftovers l{first, last, {}};
    l.bytes.assign(h.bytes.begin() + static_cast<std::ptrdiff_t>(first),
                   h.bytes.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return l;
}

}  // namespace

std::optional<header_leftovers> leftovers_of(const image_header& h, const header_facts& f) {
    if (is_short_nes2(f)) return std::nullopt;  // bytes 8 to 15 are NES 2.0 fields
    switch (f.form) {
    case header_form::dirty:
    case header_form::archaic:
    case header_form::ines_07: return leftovers_in(h, byte_7, tag_end);
    case header_form::ines:
        if (f.tag_empty) return std::nullopt;
        return leftovers_in(h, tag_offset, tag_end);
    case header_form::nes2: break;
    }
    std::optional<std::size_t> first;
    std::size_t last = 0;
    const auto mark = [&](std::size_t offset) {
        if (!first) first = offset;
        last = offset;
    };
    // A Vs. System reads all of byte 13, an extended console type its low nibble, any other none.
    const std::uint8_t console_bits = f.console == console_type::vs_system  ? 0xFF
                                      : f.console == console_type::extended ? 0x0F
                                                                            : 0x00;
    for (std::size_t offset = nes2_reserved_bits.front().first; offset < header_size; ++offset) {
        if (offset == console_byte) {
            if ((h.bytes[offset] & ~console_bits) != 0) mark(offset);
            continue;
        }
        for (const auto& [where, bits] : nes2_reserved_bits) {
            if (where == offset && (h.bytes[offset] & bits) != 0) mark(offset);
        }
    }
    if (!first) return std::nullopt;
    return leftovers_in(h, *first, last);
}

bool ines_form_states(cartridge_field field, const cartridge& header, const cartridge& record) {
    const comparison_rule& r = rule_of(field);
    return r.ines == ines_reading::held || (r.ines == ines_reading::console && !ines_console_added(header, record));
}

cartridge with_console_read_plainly(cartridge c) {
    if (c.console != console_type::extended || c.extended_console > 2) return c;
    c.console = c.extended_console == 0   ? console_type::nes
                : c.extended_console == 1 ? console_type::vs_system
                                          : console_type::playchoice;
    c.extended_console = 0;
    return c;
}

std::vector<encoding_refusal> database_additions(const cartridge& header, const cartridge& record, bool nes2) {
    std::vector<encoding_refusal> additions;
    for (const comparison_rule& r : comparison_rules) {
        const std::uint64_t value = field_value(record, r.field);
        bool added = false;
        if (nes2) {
            added = r.nes2_unspecified_when_0 && field_value(header, r.field) == 0 && value != 0;
        } else {
            switch (r.ines) {
            case ines_reading::held: break;
            case ines_reading::console: added = ines_console_added(header, record); break;
            case ines_reading::added: added = true; break;
            case ines_reading::added_unless_0: added = value != 0; break;
            }
        }
        if (added) additions.push_back({r.field, value});
    }
    return additions;
}


bool holds_misc_rom(const header_record& r, std::uint64_t proven) { return !r.misc.present || r.rom.size <= proven; }

std::vector<field_difference> cartridge_differences(const cartridge& a, const cartridge& b) {
    std::vector<field_difference> differences;
    for (const cartridge_field field : all_fields) {
        const std::uint64_t first = field_value(a, field);
        const std::uint64_t second = field_value(b, field);
        if (first != second) differences.push_back({field, first, second});
    }
    return differences;
}

header_comparison compare_with_record(const image_header& h, const header_facts& f, const cartridge& record) {
    header_comparison result;
    const bool nes2 = f.form == header_form::nes2;
    const cartridge header = with_console_read_plainly(describe_cartridge(h, f));
    cartridge wanted = with_console_read_plainly(record);
    // An iNES header's battery bit says which kind its implied 8 KB of PRG RAM is.
    if (!nes2) wanted.battery = ines_battery(wanted);
    for (const field_difference& d : cartridge_differences(header, wanted)) {
        const comparison_rule& r = rule_of(d.field);
        const bool stated =
            nes2 ? !(r.nes2_unspecified_when_0 && d.header == 0) : ines_form_states(d.field, header, wanted);
        if (stated) result.differences.push_back(d);
    }
    result.leftovers = leftovers_of(h, f);
    result.additions = database_additions(header, wanted, nes2);
    return result;
}

}  // namespace tolvane
