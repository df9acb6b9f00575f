#pragma once

// An image made again from a FAM file or a Pasofami set: the cartridge those formats record, the
// fields the user gives over it, the rest guessed, and the iNES header that says it.

#include <array>
#include <optional>
#include <vector>

#include "ines/fam.hpp"
#include "ines/header.hpp"
#include "ines/header_encoding.hpp"
#include "ines/pasofami.hpp"

namespace tolvane {

enum class mirroring_kind { horizontal, vertical, four_screen };

// An iNES 1.0 header holds mappers 0 to 255 and bank counts up to 255.
constexpr unsigned highest_rebuilt_mapper = 255;

// The cartridge a FAM file records: its sizes, no trainer, and the mapper its layout implies.
// The rest is unspecified.
cartridge fam_cartridge(const fam_contents& contents);

// The cartridge a Pasofami set records: the sizes of its .PRG and .CHR (in banks of 16 KB and
// 8 KB), no trainer, and the mirroring where the descriptor's letter says it. The rest is
// unspecified.
cartridge pasofami_cartridge(const prm_descriptor& descriptor, unsigned prg_banks, unsigned chr_banks);

// The fields the user gives, each stated where given: the mapper, the mirroring, the battery.
cartridge given_cartridge(std::optional<unsigned> mapper, std::optional<mirroring_kind> mirroring,
                          std::optional<bool> battery);

// The fields a rebuilt image's header guesses where neither the source nor the user says them,
// in the order a note names them.
inline constexpr std::array<cartridge_field, 3> guessed_fields = {
    cartridge_field::mapper, cartridge_field::mirroring, cartridge_field::battery};

// The cartridge of the rebuilt image: each of guessed_fields as given, else as recorded, else
// guessed (mapper 0, horizontal mirroring, no battery: the plainest cartridge); the rest as
// recorded, but the submapper where the user gives another mapper. recorded is a FAM file's, a
// Pasofami set's or a database record's. It states what the source or the user stated: a guessed
// field stays unstated.
cartridge chosen_cartridge(const cartridge& recorded, const cartridge& given);

// The fields of guessed_fields that c does not state, in that order.
std::vector<cartridge_field> guessed(const cartridge& c);

}  // namespace tolvane
