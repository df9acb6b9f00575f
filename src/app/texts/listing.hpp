#pragma once

// The listing of image files: every name in the current directory that ends in .NES in any
// letter case, in name order ignoring case, with its size, date and what its header says, in
// the spirit of a DOS "dir /o /p *.NES". Built in-process: no shell is run.

#include "ines/facts.hpp"

namespace tolvane {

// How a listing ended: shown to its end, stopped by the reader at a pause (q), or at the end of
// input.
enum class listing_end { shown, stopped, input_ended };
listing_end show_image_listing();

// The mark the listing shows for a verdict; the info records carry the same.
const char* text_of(verdict v);

}  // namespace tolvane
