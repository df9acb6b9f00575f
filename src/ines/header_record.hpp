#pragma once

// One record of a header database (the community's NES 2.0 XML database): the checksums it
// keys an image on and the cartridge it describes; and how a decoded header compares with it,
// field by field at the precision of the header's form.

#include <array>
#include <cstdint>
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

struct header_comparison {
    // The fields the header's form holds that disagree with the record, in cartridge order.
    std::vector<field_difference> differences;
    // On the iNES forms, what the record says beyond what iNES can say (see beyond_ines).
    std::vector<encoding_refusal> nes2_would_add;
};

// Whether the first proven bytes after a header hold the record's miscellaneous ROM, which ends
// its ROM (trainer, PRG, CHR, misc ROM). True for a record without one.
bool holds_misc_rom(const header_record& r, std::uint64_t proven);

// Every field where a and b disagree, at full precision, in cartridge order.
std::vector<field_difference> cartridge_differences(const cartridge& a, const cartridge& b);

// Compares the header h (decoded as f) with the record's cartridge. NES 2.0 is compared in every
// field. The iNES forms are compared in the fields they hold, the mapper, sizes, mirroring,
// battery, trainer and the console types iNES has bits for; a submapper, RAM sizes and the other
// NES 2.0 fields are not differences there, and the record's are listed as what NES 2.0 would add.
header_comparison compare_with_record(const image_header& h, const header_facts& f, const cartridge& record);

}  // namespace tolvane
