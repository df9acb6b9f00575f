#include "ines/edits.hpp"

#include <algorithm>

namespace tolvane {

namespace {

constexpr std::size_t submapper_offset = 8;  // NES 2.0: submapper and mapper bits 8-11
constexpr std::uint8_t high_nibble = 0xF0;
constexpr std::uint8_t low_nibble = 0x0F;
constexpr std::uint8_t form_bits = 0x0C;  // byte 7 bits 2-3: what makes iNES 0.7

bool holds_leftovers(const header_facts& f) { return f.form == header_form::dirty || f.form == header_form::archaic; }

void clear_from(image_header& h, std::size_t first) {
    std::fill(h.bytes.begin() + static_cast<std::ptrdiff_t>(first), h.bytes.end(), std::uint8_t{0});
}

void set_mapper_nibbles(image_header& h, unsigned mapper) {
    h.bytes[flags_offset] =
        static_cast<std::uint8_t>((h.bytes[flags_offset] & low_nibble) | ((mapper & low_nibble) << 4));
    h.bytes[mapper_high_offset] =
        static_cast<std::uint8_t>((mapper & high_nibble) | (h.bytes[mapper_high_offset] & low_nibble));
}

}  // namespace

edit_result clear_utility_tag(image_header& h, const header_facts& f) {
    if (f.form == header_form::nes2) return {edit_refusal::nes2_fields};
    if (f.nes2_identifier && f.form == header_form::ines_07) return {edit_refusal::short_nes2_fields};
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
    const bool same_mapper = mapper == f.mapper;
    if (same_mapper && (!submapper || *submapper == f.submapper)) return {};
    edit_result result;
    if (holds_leftovers(f)) {
        clear_from(h, mapper_high_offset);
        result.cleaned_leftovers = true;
    }
    set_mapper_nibbles(h, mapper);
    if (f.form == header_form::nes2) {
        const unsigned sub = submapper.value_or(same_mapper ? f.submapper : 0);
        h.bytes[submapper_offset] = static_cast<std::uint8_t>((sub << 4) | (mapper >> 8));
    }
    return result;
}

}  // namespace tolvane
