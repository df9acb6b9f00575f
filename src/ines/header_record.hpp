#pragma once

// One record of a header database (the community's NES 2.0 XML database): the checksums it
// keys an image on and the cartridge it describes; and how a decoded header compares with it,
// field by field at the precision of the header's form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ines/facts.hpp"
#include "ines/header.hpp"
#include "ines/header_encoding.hpp"

namespace tolvane {

using sha1_value = std::array<std::uint8_t, 20>;

// The size and checksums of one part of an image, as the record gives them.
struct rom_checksums {
    bool present = false;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    sha1_value sha1{};
};

struct header_record {
    std::string name;     // the entry's name: "Category\File name.nes"
    rom_checksums rom;    // everything after the 16-byte header: trainer, PRG, CHR, misc ROM
    rom_checksums prg;
    rom_checksums chr;    // absent without CHR ROM
    rom_checksums trainer;
    rom_checksums misc;
    cartridge cart;
};

// One field where a header and a record disagree: the values as field_value gives them.
struct field_difference {
    cartridge_field field;
    std::uint64_t header;
    std::uint64_t database;
    friend bool operator==(const field_difference&, const field_difference&) = default;
};

// Header bytes that hold no field of the header's form and are not zero: a dirty or archaic
// header's bytes 7 to 15, an iNES utility tag (bytes 8 to 15, and iNES 0.7's byte 7 with it),
// and on NES 2.0 the bits it reserves (bytes 12, 14 and 15, and byte 13 where the console type
// reads none of it). first and last are the byte offsets, bytes the header's own.
struct header_leftovers {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const header_leftovers&, const header_leftovers&) = default;
};
std::optional<header_leftovers> leftovers_of(const image_header& h, const header_facts& f);

struct header_comparison {
    // The fields the header states otherwise than the record, in cartridge order.
    std::vector<field_difference> differences;
    // What the header holds beyond its fields, which the record's header has not.
    std::optional<header_leftovers> leftovers;
    // What the record says that the header leaves unspecified or its form cannot hold (see
    // database_additions), with the record's values.
    std::vector<encoding_refusal> additions;
    bool differs() const { return !differences.empty() || leftovers.has_value(); }
};

// What a header of this form leaves unspecified, or cannot hold, of the record: each field not
// compared_fields where the record's value is not 0 (the submapper even where it is). On the iNES
// forms the submapper and every NES 2.0 field the record gives (RAM sizes, timing other than
// NTSC, the Vs. types, misc ROMs, an expansion device), and an extended console type where the
// header says NES/Famicom; on NES 2.0 the expansion device where the header's is 0 (not
// specified). header describes the header, record the record's cartridge.
std::vector<encoding_refusal> database_additions(const cartridge& header, const cartridge& record, bool nes2);

// The fields a header (a cartridge read from one, nes2 whether its form is NES 2.0) is compared
// in against the record: on NES 2.0 every field it states but an expansion device of 0, which
// says "unspecified"; on the iNES forms ines_stated (a dirty or archaic header too, as the iNES
// header a fix makes of it), without the console where the record's is an extended type and the
// header says NES/Famicom. The rest are database_additions.
field_set compared_fields(const cartridge& header, const cartridge& record, bool nes2);

// The console as a comparison reads it: NES 2.0's extended console types 0 to 2 are the console
// types byte 7 has bits for, the same console however a header encodes it.
cartridge with_console_read_plainly(cartridge c);

// Whether the first proven bytes after a header hold the record's miscellaneous ROM, which ends
// its ROM (trainer, PRG, CHR, misc ROM). True for a record without one.
bool holds_misc_rom(const header_record& r, std::uint64_t proven);

// Every field where a and b disagree, at a precision: of the fields in precision (such as those
// one side states), in cartridge order; at full precision by default.
std::vector<field_difference> cartridge_differences(const cartridge& a, const cartridge& b,
                                                    field_set precision = field_set::all());

// Compares the header h (decoded as f) with the record's cartridge. NES 2.0 is compared in every
// field but an expansion device of 0, which adds the record's. The iNES forms are compared in
// the fields they hold: the mapper, sizes, mirroring, trainer, the battery bit against the kind
// of the record's RAM (ines_battery), and the console where either side is one iNES has bits for
// and the header's is not NES/Famicom; the NES 2.0 fields are additions there. Leftovers always
// differ.
header_comparison compare_with_record(const image_header& h, const header_facts& f, const cartridge& record);

}  // namespace tolvane
