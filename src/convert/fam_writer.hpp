#pragma once

#include <cstdint>

#include "convert/source_check.hpp"

namespace tolvane {

// F8: converts the image as stored on disk into a .FAM file beside it. 0 when written or
// refused, -1 when the destination could not be created or written.
int write_fam_image(const image_name& image);

// The size of a layout's output for the given bank counts (0 for no layout).
std::uint32_t fam_layout_size(fam_layout layout, unsigned prg_count, unsigned chr_count);

}  // namespace tolvane
