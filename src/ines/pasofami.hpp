#pragma once

// The Pasofami set: a 71-byte .PRM descriptor, the PRG banks as .PRG and the CHR banks as .CHR.

#include <array>
#include <cstdint>
#include <optional>

#include "ines/header.hpp"
#include "ines/output.hpp"

namespace tolvane {

constexpr std::size_t prm_size = 71;
using prm_descriptor = std::array<std::uint8_t, prm_size>;

prm_descriptor build_prm_descriptor(const image_header& h);

// The three files of a set, in the order they are written.
enum class pasofami_part { prm, prg, chr };

// An image without video banks gets no .CHR file.
bool pasofami_has_part(const image_header& h, pasofami_part part);

// Describes one file of the set into out.
write_status write_pasofami_part(pasofami_part part, const image_header& h, output_sink& out);

// What a descriptor's first letter records: byte 6's vertical mirroring bit set ('H') or clear
// ('V'), as build_prm_descriptor writes it; nullopt for any other letter.
std::optional<bool> prm_vertical_mirroring(const prm_descriptor& d);

}  // namespace tolvane
