#include "ines/header_record.hpp"

#include <array>

#include "ines/cartridge_fields.hpp"

namespace tolvane {

namespace {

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
    const std::uint8_t console_bits = f.cart.console == console_type::vs_system  ? 0xFF
                                      : f.cart.console == console_type::extended ? 0x0F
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

field_set compared_fields(const cartridge& header, const cartridge& record, bool nes2) {
    if (!nes2) return ines_console_added(header, record) ? ines_stated.without(cartridge_field::console) : ines_stated;
    field_set compared = header.stated;
    for (const field_row& r : cartridge_fields) {
        if (r.unspecified_when_0 && r.value(header) == 0) compared = compared.without(r.field);
    }
    return compared;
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
    const field_set compared = compared_fields(header, record, nes2);
    std::vector<encoding_refusal> additions;
    for (const field_row& r : cartridge_fields) {
        const std::uint64_t value = r.value(record);
        if (!compared.has(r.field) && (value != 0 || r.added_when_0)) additions.push_back({r.field, value});
    }
    return additions;
}

bool holds_misc_rom(const header_record& r, std::uint64_t proven) { return !r.misc.present || r.rom.size <= proven; }

std::vector<field_difference> cartridge_differences(const cartridge& a, const cartridge& b, field_set precision) {
    std::vector<field_difference> differences;
    for (const field_row& r : cartridge_fields) {
        if (!precision.has(r.field)) continue;
        const std::uint64_t first = r.value(a);
        const std::uint64_t second = r.value(b);
        if (first != second) differences.push_back({r.field, first, second});
    }
    return differences;
}

header_comparison compare_with_record(const image_header& h, const header_facts& f, const cartridge& record) {
    header_comparison result;
    const bool nes2 = f.form == header_form::nes2;
    const cartridge header = with_console_read_plainly(f.cart);
    cartridge wanted = with_console_read_plainly(record);
    // An iNES header's battery bit says which kind its implied 8 KB of PRG RAM is.
    if (!nes2) wanted.battery = ines_battery(wanted);
    result.differences = cartridge_differences(header, wanted, compared_fields(header, wanted, nes2));
    result.leftovers = leftovers_of(h, f);
    result.additions = database_additions(header, wanted, nes2);
    return result;
}

}  // namespace tolvane
