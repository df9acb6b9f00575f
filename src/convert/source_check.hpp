#pragma once

// The header of the image as stored on disk, which every conversion decides from, and the
// names of the outputs.

#include "header/byte_file.hpp"
#include "header/file_names.hpp"
#include "header/image_header.hpp"

namespace tolvane {

// Read again from the file at the start of every conversion; never written anywhere.
extern image_header source_header;

// The FAM layout an image fits, 1 to 5, or -1.
using fam_layout = int;
constexpr fam_layout no_fam_layout = -1;

// The verdict alone, from a header.
fam_layout classify_source(const image_header& h);

// Reads the disk header into source_header (bytes a short file lacks read as 0), prints the
// source summary (or the trained-image message) and returns the verdict. A file that cannot be
// opened gives -1 and prints nothing: each writer reports its own failed open.
fam_layout check_source_image(const image_name& image);

// Writes ext over the name from its last dot on (directory parts included), or appends it.
// False, with name unchanged, when the result would not fit the field.
bool replace_extension(name_field& name, const char* ext);

// Opens the image for reading; a directory counts as a failure (errno EISDIR).
bool open_source(const image_name& image, byte_file& source);

// Derives one output name: shown is the upper-case form, path the file it means on disk.
// False (with its message printed) when the name would not fit.
struct output_name {
    name_field shown{};
    name_field path{};
};
bool derive_output_name(const image_name& image, const char* ext, output_name& output);

// The checks that can refuse a conversion once the source is open, run before any output is
// created: no output may be the source itself, and the source must hold every byte its header
// claims. Each refusal prints its message; true when all pass.
bool outputs_may_be_written(const image_name& image, byte_file& source, const output_name* outputs,
                            std::size_t count);

}  // namespace tolvane
