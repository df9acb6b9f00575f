#pragma once

#include <array>
#include <cstdint>

#include "convert/source_check.hpp"

namespace tolvane {

constexpr std::size_t prm_size = 71;
using prm_descriptor = std::array<std::uint8_t, prm_size>;

// The .PRM descriptor of a header.
prm_descriptor build_prm_descriptor(const image_header& h);

// F7: splits the image as stored on disk into .PRM, .PRG and (with video banks) .CHR files
// beside it. 0 on success or refusal, -1 when a file could not be opened or written.
int write_pasofami_set(const image_name& image);

}  // namespace tolvane
