#pragma once

// The edits of a header whose rules depend on its form, as the keys and tolvane set apply them:
// each changes only the bytes it is about, keeps every value the screen reads but the one it
// sets, and never destroys bytes on a guess. The flag toggles, the same in every form, are in
// header.hpp.

#include <optional>

#include "ines/facts.hpp"
#include "ines/header.hpp"

namespace tolvane {

enum class edit_refusal {
    none,
    nes2_fields,            // F1 on NES 2.0: bytes 8 to 15 are its fields
    short_nes2_fields,      // F1 with the NES 2.0 identifier in a file too short for its sizes
    mapper_out_of_range,    // above what the form can hold
    submapper_out_of_range,
    submapper_needs_nes2,   // only NES 2.0 has a place for a submapper
};

struct edit_result {
    edit_refusal refused = edit_refusal::none;
    // A dirty or archaic header's bytes 7 to 15 were cleaned first, so that the mapper reads back.
    bool cleaned_leftovers = false;
};

// F1: clears bytes 8 to 15 of an iNES or iNES 0.7 header (and iNES 0.7's byte 7 bits 2-3), bytes
// 7 to 15 of a dirty or archaic one, so that each then reads as clean iNES with the same mapper,
// console and flags; refused where bytes 8 to 15 hold NES 2.0 fields. f decodes h.
edit_result clear_utility_tag(image_header& h, const header_facts& f);

// The mapper written by the form's rules into byte 6's and byte 7's high nibbles (and on NES 2.0
// byte 8's mapper bits and submapper); byte 7's low nibble and every other byte stay, but on a
// dirty or archaic header, whose bytes 7 to 15 are first cleaned. Without a submapper, a new
// mapper gets submapper 0 and the mapper the header already has keeps its own: setting the mapper
// it has changes nothing. Refused (nothing changed) out of range.
edit_result set_mapper(image_header& h, const header_facts& f, unsigned mapper,
                       std::optional<unsigned> submapper = std::nullopt);

}  // namespace tolvane
