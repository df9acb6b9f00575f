#include "ines/edits.hpp"

#include <algorithm>

namespace tolvane {

namespace {

constexpr std::size_t submapper_offset = 8;  // NES 2.0: submapper and mapper bits 8-11
constexpr std::uint8_t high_nibble = 0xF0;
constexpr std::uint8_t low_nibble = 0x0F;
constexpr std::uint8_t form_bits = 0x0C;  // byte 7 bits 2-3: what makes iNES 0.7

// NES 2.0's fields [NES2]: bytes 10 and 11 hold two RAM shifts each, the volatile one in the low
// nibble; byte 12 the timing; byte 13 the Vs. System's PPU (low nibble) and hardware (high), or
// the extended console type; byte 15 the expansion device.
constexpr std::size_t prg_ram_offset = 10;
constexpr std::size_t chr_ram_offset = 11;
constexpr std::size_t timing_offset = 12;
constexpr std::size_t console_offset = 13;
constexpr std::size_t expansion_offset = 15;
constexpr std::uint8_t timing_bits = 0x03;
constexpr std::uint8_t console_bits = 0x03;  // byte 7 bits 0-1
constexpr unsigned extended_console_bits = 3;
constexpr std::uint8_t expansion_bits = highest_expansion_device;

// Where each RAM size lies: its byte, and whether in the high nibble.
struct ram_place {
    std::size_t offset;
    bool high;
};
constexpr ram_place place_of(ram_area area) {
    switch (area) {
    case ram_area::prg_ram: return {prg_ram_offset, false};
    case ram_area::prg_nvram: return {prg_ram_offset, true};
    case ram_area::chr_ram: return {chr_ram_offset, false};
    case ram_area::chr_nvram: return {chr_ram_offset, true};
    }
    return {prg_ram_offset, false};
}

void set_nibble(image_header& h, std::size_t offset, bool high, unsigned value) {
    const std::uint8_t byte = h.bytes[offset];
    h.bytes[offset] = static_cast<std::uint8_t>(high ? (byte & low_nibble) | (value << 4)
                                                     : (byte & high_nibble) | (value & low_nibble));
}

// Bytes 10 to 15 are NES 2.0 fields only where the header reads as NES 2.0.
edit_refusal nes2_field_refusal(const header_facts& f) {
    if (f.form == header_form::nes2) return edit_refusal::none;
    return is_short_nes2(f) ? edit_refusal::short_nes2 : edit_refusal::needs_nes2;
}

// A dirty or archaic header's bytes 7 to 15, unless they are a short NES 2.0 header's fields.
bool holds_leftovers(const header_facts& f) {
    return (f.form == header_form::dirty || f.form == header_form::archaic) && !is_short_nes2(f);
}

void clear_from(image_header& h, std::size_t first) {
    std::fill(h.bytes.begin() + static_cast<std::ptrdiff_t>(first), h.bytes.end(), std::uint8_t{0});
}

void set_mapper_nibbles(image_header& h, unsigned mapper) {
    h.bytes[flags_offset] =
        static_cast<std::uint8_t>((h.bytes[flags_offset] & low_nibble) | ((mapper & low_nibble) << 4));
    h.bytes[mapper_high_offset] =
        static_cast<std::uint8_t>((mapper & high_nibble) | (h.bytes[mapper_high_offset] & low_nibble));
}

// A Vs. System's PPU (byte 13's low nibble) or hardware (its high nibble), of the types the
// table names.
edit_result set_vs_type(image_header& h, const header_facts& f, unsigned type, const char* (*name_of)(unsigned),
                        bool high) {
    if (const edit_refusal refused = nes2_field_refusal(f); refused != edit_refusal::none) return {refused};
    if (f.cart.console != console_type::vs_system) return {edit_refusal::needs_vs_system};
    if (name_of(type) == nullptr) return {edit_refusal::value_out_of_range};
    set_nibble(h, console_offset, high, type);
    return {};
}

}  // namespace

unsigned console_number(const image_header& h) {
    const unsigned bits = h.bytes[mapper_high_offset] & console_bits;
    return bits == extended_console_bits ? extended_console_type(h) : bits;
}

edit_result clear_utility_tag(image_header& h, const header_facts& f) {
    if (f.form == header_form::nes2) return {edit_refusal::nes2_fields};
    if (is_short_nes2(f)) return {edit_refusal::short_nes2_fields};
    if (holds_leftovers(f)) {
        clear_from(h, mapper_high_offset);  // byte 7 was never read
        return {};
    }
    clear_from(h, tag_offset);
    // iNES 0.7's bits 2-3 go too, so that the header reads as clean iNES.
    h.bytes[mapper_high_offset] = static_cast<std::uint8_t>(h.bytes[mapper_high_offset] & ~form_bits);
    return {};
}

edit_result set_mapper(image_header& h, const header_facts& f, unsigned mapper, std::optional<unsigned> submapper) {
    if (mapper > f.highest_mapper) return {edit_refusal::mapper_out_of_range};
    if (submapper && !f.has_submapper) return {edit_refusal::submapper_needs_nes2};
    if (submapper && *submapper > f.highest_submapper) return {edit_refusal::submapper_out_of_range};
    const bool same_mapper = mapper == f.cart.mapper;
    if (same_mapper && (!submapper || *submapper == f.cart.submapper)) return {};
    image_header edited = h;
    edit_result result;
    if (holds_leftovers(f)) {
        clear_from(edited, mapper_high_offset);
        result.cleaned_leftovers = true;
    }
    set_mapper_nibbles(edited, mapper);
    if (f.form == header_form::nes2) {
        const unsigned sub = submapper.value_or(same_mapper ? f.cart.submapper : 0);
        edited.bytes[submapper_offset] = static_cast<std::uint8_t>((sub << 4) | (mapper >> 8));
    }
    // A short NES 2.0 header read as dirty keeps byte 7, whose mapper bits that form does not read.
    if (mapper_number(edited, form_of(edited, f.file_size)) != mapper) return {edit_refusal::mapper_not_read_back};
    h = edited;
    return result;
}

edit_result set_ram_size(image_header& h, const header_facts& f, ram_area area, std::uint64_t bytes) {
    if (const edit_refusal refused = nes2_field_refusal(f); refused != edit_refusal::none) return {refused};
    const std::optional<unsigned> shift = ram_shift_for(bytes);
    if (!shift) return {edit_refusal::not_a_ram_size};
    const ram_place place = place_of(area);
    set_nibble(h, place.offset, place.high, *shift);
    return {};
}

edit_result set_timing(image_header& h, const header_facts& f, timing_mode mode) {
    if (const edit_refusal refused = nes2_field_refusal(f); refused != edit_refusal::none) return {refused};
    h.bytes[timing_offset] =
        static_cast<std::uint8_t>((h.bytes[timing_offset] & ~timing_bits) | static_cast<unsigned>(mode));
    return {};
}

edit_result set_console(image_header& h, const header_facts& f, unsigned type) {
    if (const edit_refusal refused = nes2_field_refusal(f); refused != edit_refusal::none) return {refused};
    if (extended_console_name(type) == nullptr) return {edit_refusal::value_out_of_range};
    if (type == console_number(h)) return {};
    const bool extended = type >= extended_console_bits;
    const unsigned bits = extended ? extended_console_bits : type;
    h.bytes[mapper_high_offset] =
        static_cast<std::uint8_t>((h.bytes[mapper_high_offset] & ~console_bits) | bits);
    h.bytes[console_offset] = static_cast<std::uint8_t>(extended ? type : 0);
    return {};
}

edit_result set_vs_ppu(image_header& h, const header_facts& f, unsigned type) {
    return set_vs_type(h, f, type, vs_ppu_name, false);
}

edit_result set_vs_hardware(image_header& h, const header_facts& f, unsigned type) {
    return set_vs_type(h, f, type, vs_hardware_name, true);
}

edit_result set_expansion_device(image_header& h, const header_facts& f, unsigned device) {
    if (const edit_refusal refused = nes2_field_refusal(f); refused != edit_refusal::none) return {refused};
    if (!expansion_device_defined(device)) return {edit_refusal::value_out_of_range};
    h.bytes[expansion_offset] =
        static_cast<std::uint8_t>((h.bytes[expansion_offset] & ~expansion_bits) | device);
    return {};
}

}  // namespace tolvane
