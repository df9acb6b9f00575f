#pragma once

// F7 and F8 as the user sees them, from the header screen to the pause.

#include "app/batch/conversions.hpp"
#include "app/editor/screens.hpp"

namespace tolvane {

// Runs the conversion of the image as stored on disk, under the header screen shown (the
// screen's header as edited: unsaved edits, which the output leaves out, are named). False
// when input ended at the pause.
[[nodiscard]] bool convert_on_screen(conversion_kind kind, const header_view& shown, const file_name& image);

}  // namespace tolvane
