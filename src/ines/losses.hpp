#pragma once

// What a FAM file or a Pasofami set cannot hold of an image: neither records a mapper (a FAM
// layout implies one), a FAM file no mirroring, the battery and four-screen flags, the console type with its INST-ROM,
// the NES 2.0 fields or the utility tag.

#include <vector>

#include "ines/fam.hpp"
#include "ines/facts.hpp"

namespace tolvane {

enum class output_format { fam, pasofami };

enum class loss {
    mapper,       // the image's mapper, which the output cannot name
    mirroring,    // FAM only: a FAM file has no place for it (four-screen VRAM aside, named below)
    battery,
    four_screen,
    console,      // a Vs. System, PlayChoice-10 or other console type
    inst_rom,     // a PlayChoice-10 image's INST-ROM
    nes2_fields,  // submapper, RAM sizes, timing, misc ROMs, expansion device
    tag,          // the utility tag of an iNES header
};

// What the output of an image (decoded as f) leaves out, in this order; for FAM, of the layout
// it fits.
std::vector<loss> conversion_losses(const header_facts& f, output_format format);

}  // namespace tolvane
