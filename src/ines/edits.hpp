#pragma once

// The edits of a header whose rules depend on its form, as the keys and tolvane set apply them:
// each changes only the bytes it is about, keeps every value the screen reads but the one it
// sets, and never destroys bytes on a guess. The flag toggles, the same in every form, are in
// header.hpp.

#include <optional>

#include "ines/facts.hpp"
#include "ines/forms.hpp"
#include "ines/header.hpp"

namespace tolvane {

enum class edit_refusal {
    none,
    nes2_fields,            // F1 on NES 2.0: bytes 8 to 15 are its fields
    short_nes2_fields,      // F1 with the NES 2.0 identifier in a file too short for its sizes
    mapper_out_of_range,    // above what the form can hold
    mapper_not_read_back,   // a short NES 2.0 header read as dirty reads byte 6's nibble alone
    submapper_out_of_range,
    submapper_needs_nes2,   // only NES 2.0 has a place for a submapper
    needs_nes2,             // a field of bytes 10 to 15, which only NES 2.0 has
    short_nes2,             // the same with the NES 2.0 identifier, in a file too short for its sizes
    not_a_ram_size,         // no size NES 2.0 can hold: 0 or 64 << n bytes
    value_out_of_range,     // a type or device the NES 2.0 tables do not define
    needs_vs_system,        // a Vs. System field while the console type is another
};

struct edit_result {
    edit_refusal refused = edit_refusal::none;
    // A dirty or archaic header's bytes 7 to 15 were cleaned first, so that the mapper reads back.
    bool cleaned_leftovers = false;
};

// F1: clears bytes 8 to 15 of an iNES or iNES 0.7 header (and iNES 0.7's byte 7 bits 2-3), bytes
// 7 to 15 of a dirty or archaic one, so that each then reads as clean iNES with the same mapper,
// console and flags; refused where bytes 8 to 15 hold NES 2.0 fields (NES 2.0, or the identifier
// in a file too short for its sizes, whichever form it then reads as). f decodes h.
edit_result clear_utility_tag(image_header& h, const header_facts& f);

// The mapper written by the form's rules into byte 6's and byte 7's high nibbles (and on NES 2.0
// byte 8's mapper bits and submapper); byte 7's low nibble and every other byte stay, but on a
// dirty or archaic header, whose bytes 7 to 15 are first cleaned (never a short NES 2.0 header's:
// read as dirty, it takes mappers 0 to 15 only). Without a submapper, a new mapper gets submapper
// 0 and the mapper the header already has keeps its own: setting the mapper it has changes
// nothing. Refused (nothing changed) out of range, or where the mapper would not read back.
edit_result set_mapper(image_header& h, const header_facts& f, unsigned mapper,
                       std::optional<unsigned> submapper = std::nullopt);

// The NES 2.0 fields of bytes 10 to 15 (and the console type of byte 7), each refused, nothing
// changed, on a header that is not NES 2.0 as the file stands. Each writes only its own bits.

// Bytes 10 and 11: a RAM size in bytes, 0 or 64 << n as the format stores it.
enum class ram_area { prg_ram, prg_nvram, chr_ram, chr_nvram };
edit_result set_ram_size(image_header& h, const header_facts& f, ram_area area, std::uint64_t bytes);

// Byte 12's bits 0-1.
edit_result set_timing(image_header& h, const header_facts& f, timing_mode mode);

// The console type by the numbers of NES 2.0's extended console type table (0 NES/Famicom, 1 Vs.
// System, 2 PlayChoice-10, 3 and up the extended types; reserved ones refused). Byte 7's bits
// 0-1 take 0 to 2, or 3 with the type in byte 13. Byte 13 is written for the new type: the
// extended type, or 0 (which a Vs. System reads as any RP2C03 PPU on a Unisystem). The type the
// header already has changes nothing, so a Vs. System keeps its PPU and hardware.
edit_result set_console(image_header& h, const header_facts& f, unsigned type);
// The console type as the extended console type table numbers it (0 to 2 from byte 7, else byte 13's).
unsigned console_number(const image_header& h);

// Byte 13's low nibble (the PPU) and high nibble (the hardware) of a Vs. System; reserved values
// refused.
edit_result set_vs_ppu(image_header& h, const header_facts& f, unsigned type);
edit_result set_vs_hardware(image_header& h, const header_facts& f, unsigned type);

edit_result set_expansion_device(image_header& h, const header_facts& f, unsigned device);

}  // namespace tolvane
