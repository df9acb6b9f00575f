#pragma once

// The FAM format: five fixed layouts, and which images fit each.

#include <cstdint>
#include <span>
#include <vector>

#include "ines/facts.hpp"
#include "ines/header.hpp"
#include "ines/output.hpp"

namespace tolvane {

enum class fam_layout { none = 0, layout_1 = 1, layout_2, layout_3, layout_4, layout_5 };

// The layout an image fits, from its decoded header; none for a trained image, one whose sizes
// are no one-byte bank counts, or any other shape.
fam_layout classify_source(const header_facts& f);

// The size of a layout's output for the given bank counts (0 for none).
std::uint32_t fam_layout_size(fam_layout layout, unsigned prg_count, unsigned chr_count);

// Describes the whole FAM file of an image that fits layout into out, in order. The banks are
// those bytes 4 and 5 count: classify_source has checked that they are the image's sizes.
write_status write_fam(fam_layout layout, const image_header& h, output_sink& out);

// A FAM file read back by the same layouts: the banks it holds, as parts of file.
struct fam_contents {
    fam_layout layout = fam_layout::none;  // none: the file fits no layout, byte for byte
    unsigned mapper = 0;                   // what the layout implies: 0, or 2 for layouts 4 and 5
    // Layout 1 holds 32 KB of PRG; a 16 KB image's bank comes after 16 KB of zeros, so a file
    // whose first 16 KB are zero is read as that one bank.
    bool padded_single_prg = false;
    std::vector<std::span<const std::uint8_t>> prg_banks;  // in order
    std::span<const std::uint8_t> chr;                     // every CHR bank
    unsigned chr_banks = 0;
};
fam_contents read_fam(std::span<const std::uint8_t> file);

// The size of the largest FAM file (layout 5): no longer file is worth reading.
std::uint32_t largest_fam_size();

}  // namespace tolvane
