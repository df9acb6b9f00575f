#pragma once

// Reading and saving the header of an image file; open_image.hpp opens one.

#include <cstdint>

#include "files/file_descriptor.hpp"
#include "ines/header.hpp"

namespace tolvane {

// Reads the header through an open descriptor; bytes a short file lacks read as 0. False
// (errno set) when the read failed, as reading a directory does.
bool read_header(int fd, image_header& header);

enum class save_outcome { ok, cannot_open, changed, cannot_write };

struct save_result {
    save_outcome outcome = save_outcome::ok;
    int error = 0;  // the system's error for cannot_open and cannot_write
};

// Writes header over bytes 0 to 15 of the file that was loaded and flushes it to the disk
// before it reports ok; never creates a file and never touches a later byte. When path no
// longer names that file (another device or inode, not a regular file, or no magic at its
// start), it writes nothing: changed. With expected, also when its first 16 bytes are no longer
// those: another program's edit since the file was read is not overwritten.
save_result save_image_header(const char* path, const file_identity& loaded, const image_header& header,
                              const image_header* expected = nullptr);

}  // namespace tolvane
