#pragma once

// The FAM format: five fixed layouts, and which images fit each.

#include <cstdint>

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

}  // namespace tolvane
