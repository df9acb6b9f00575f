#pragma once

// An image made again from a FAM file or a Pasofami set: the header from the few fields those
// formats record and the ones the user gives, the rest guessed, and the one function that turns
// those fields into header bytes.

#include <optional>
#include <vector>

#include "ines/header.hpp"

namespace tolvane {

enum class mirroring_kind { horizontal, vertical, four_screen };

struct rebuilt_fields {
    unsigned prg_banks = 0;  // of 16 KB
    unsigned chr_banks = 0;  // of 8 KB; 0 for CHR-RAM
    unsigned mapper = 0;
    mirroring_kind mirroring = mirroring_kind::horizontal;
    bool battery = false;
};

// An iNES 1.0 header holds mappers 0 to 255 and bank counts up to 255.
constexpr unsigned highest_rebuilt_mapper = 255;

// The iNES 1.0 header of these fields: the magic, the bank counts, byte 6's flags and the
// mapper's low nibble, byte 7's high nibble, bytes 8 to 15 zero. Four-screen VRAM leaves byte
// 6's mirroring bit clear, as it overrides it.
image_header rebuilt_ines_header(const rebuilt_fields& fields);

// Each field as a format records it, or as the user gives it: known, or not.
struct known_fields {
    std::optional<unsigned> mapper;
    std::optional<mirroring_kind> mirroring;
    std::optional<bool> battery;
};

enum class guessed_field { mapper, mirroring, battery };

struct chosen_fields {
    rebuilt_fields fields;
    std::vector<guessed_field> guessed;  // in the order of guessed_field
};

// The fields of an image of these bank counts: each as given, else as recorded, else guessed
// (mapper 0, horizontal mirroring, no battery: the plainest cartridge).
chosen_fields choose_fields(unsigned prg_banks, unsigned chr_banks, const known_fields& recorded,
                            const known_fields& given);

}  // namespace tolvane
