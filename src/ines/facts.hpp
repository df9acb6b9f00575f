#pragma once

// A header decoded once: every value the screens, the listing, the records, the checks and the
// conversions read, computed from the 16 bytes and the file's size by the rules of the header's
// form (forms.hpp). Decoded again only when the bytes change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "ines/forms.hpp"
#include "ines/header.hpp"
#include "ines/header_encoding.hpp"

namespace tolvane {

// Bytes [offset, offset + length) of the image file.
struct byte_range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const;
    friend bool operator==(const byte_range&, const byte_range&) = default;
};

// What the header and the file's size say about an image worth a second look, in the order the
// listing and the records show them.
enum class verdict {
    truncated,    // shorter than the header claims
    extra_bytes,  // longer than the header claims
    no_prg,       // the header claims no PRG ROM at all
    trainer,
    tag,          // the utility tag is not empty (iNES and iNES 0.7 only)
    nes2,         // the header forms other than plain iNES, each by its name
    ines_07,
    short_nes2,   // the NES 2.0 identifier, in a file shorter than its NES 2.0 sizes
    dirty,
    archaic,
    vs_system,    // the console type
    playchoice,
};

struct header_facts {
    header_form form = header_form::ines;
    // Byte 7 bits 2-3 are the NES 2.0 identifier, whatever the form, and the bits NES 2.0
    // reserves in bytes 12 to 15 are clear: bytes 8 to 15 then hold NES 2.0 fields even where the
    // file is too short for the header to read as NES 2.0.
    bool nes2_identifier = false;
    std::uint64_t file_size = 0;

    // The cartridge the header says, at its form's precision (read_cartridge): the mapper and
    // submapper, sizes, mirroring, battery, trainer, console and Vs. types, and NES 2.0's RAM
    // sizes, timing, misc ROMs and expansion device, each read here only. Below: how the form
    // writes them (sizes as banks or exponents), their names and limits, and the file's layout.
    cartridge cart;

    rom_size prg;  // cart.prg_rom bytes, as the form counts them
    rom_size chr;
    bank_count_fit bank_fit = bank_count_fit::fits;  // whether FAM and Pasofami can count them

    bool has_submapper = false;   // NES 2.0
    unsigned highest_mapper = 0;  // what the form can hold
    unsigned highest_submapper = 0;
    const char* mapper_name = "";  // the description the screens show

    bool tag_empty = true;  // bytes 8 to 15 all zero

    const char* console_text = "";  // the console type's most precise name
    bool vs_system = false;
    bool playchoice = false;

    // Where each part lies in the file, by the header: the trainer, PRG and CHR ROM, a
    // PlayChoice-10 image's INST-ROM, and NES 2.0's miscellaneous ROMs (from the end of CHR, or
    // of the INST-ROM, to the end of the file).
    byte_range trainer_area;
    byte_range prg_area;
    byte_range chr_area;
    byte_range inst_area;
    byte_range misc_area;

    std::uint64_t logical_length = 0;  // header, PRG, CHR and INST-ROM: no trainer
    std::uint64_t claimed_length = 0;  // what the file must hold: the logical length and the trainer
    // With the NES 2.0 identifier but another form: what the NES 2.0 sizes would need.
    std::uint64_t nes2_claimed_length = 0;

    std::vector<verdict> verdicts;

    bool has(verdict v) const;
};

header_facts decode_header(const image_header& h, std::uint64_t file_size);

// The bits NES 2.0 reserves, by byte: byte 12 beyond the timing, byte 14 beyond the misc ROM
// count, byte 15 beyond the expansion device (bit 7).
inline constexpr std::array<std::pair<std::size_t, std::uint8_t>, 3> nes2_reserved_bits = {{
    {12, 0xFC},
    {14, 0xFC},
    {15, static_cast<std::uint8_t>(~highest_expansion_device)},
}};

// The NES 2.0 identifier in a file shorter than its NES 2.0 sizes: the header reads as iNES 0.7,
// or as dirty where bytes 12 to 15 are not zero, yet its bytes 8 to 15 are NES 2.0 fields, never
// a tag or leftovers to clear.
bool is_short_nes2(const header_facts& f);

// The ROM data a database keys on: PRG and CHR as the header sizes them, without header,
// trainer or INST-ROM.
byte_range rom_data_area(const header_facts& f);

// "4" in the iNES forms, "4.1" (mapper.submapper) on NES 2.0.
std::string mapper_text(const header_facts& f);

}  // namespace tolvane
