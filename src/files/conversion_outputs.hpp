#pragma once

// The outputs of a conversion: their names beside the image, whether one would be the image
// itself, and each written from the open image into a new file of an output set.

#include <cstdint>
#include <span>

#include "files/names.hpp"
#include "files/open_image.hpp"
#include "files/output_set.hpp"
#include "ines/fam.hpp"
#include "ines/pasofami.hpp"

namespace tolvane {

// The output with extension ext: in the folder where the image was found (image.path), under
// the image's own name with ext for its extension, spelled there as an existing file of that
// name ignoring case is, or in upper case. False when the path or its last name would be longer
// than limits allow.
bool derive_output_name(const file_name& image, const char* ext, file_name& output, const name_limits& limits);

// True when the output exists and is the image itself (device and inode: links and letter case
// included).
bool output_is_source(const file_name& image, const file_name& output);

// Writes the FAM file of the source into a new file of outputs; it takes the output's name at
// outputs.commit(). The banks come through the source's open descriptor, from the file whose
// header decided the layout.
write_result write_fam_file(const opened_image& source, fam_layout layout, const file_name& output,
                            output_set& outputs);

// The same, written straight into fd (standard output), which is not closed.
write_result write_fam_to(const opened_image& source, fam_layout layout, int fd);

// Writes one file of the Pasofami set into a new file of outputs, as write_fam_file does.
write_result write_pasofami_file(const opened_image& source, pasofami_part part, const file_name& output,
                                 output_set& outputs);

// Writes parts, one after the other, into a new file of outputs, as write_fam_file does: an
// image made again from bytes held in memory.
write_result write_bytes_file(std::span<const std::span<const std::uint8_t>> parts, const file_name& output,
                              output_set& outputs);

}  // namespace tolvane
