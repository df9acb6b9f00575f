#pragma once

// Loading and saving the header of an image file.

#include "header/file_names.hpp"
#include "header/image_header.hpp"

namespace tolvane {

// What the screen shows and the editing keys change.
extern image_header working_header;

// 0 when the file was read and carries the magic, 1 otherwise (reported, after the pause).
// Bytes a short file does not supply read as 0.
int load_image_header(const image_name& image);

// Writes working_header over bytes 0 to 15 of the existing file; never creates it and never
// touches a later byte. 0 when written, 1 when it failed (reported, no pause).
int save_image_header(const image_name& image);

}  // namespace tolvane
