#pragma once

// Reading and saving the header of an image file; open_image.hpp opens one.

#include <cstdint>

#include "files/file_descriptor.hpp"
#include "ines/header.hpp"

namespace tolvane {

// Reads the header through an open descriptor; bytes a short file lacks read as 0. False
// (errno set) when the read failed, as reading a directory does.
bool read_header(int fd, image_header& header);

// read_only: the file is read-only (is_read_only), and is not written.
enum class save_outcome { ok, cannot_open, changed, cannot_write, read_only };

struct save_result {
    save_outcome outcome = save_outcome::ok;
    int error = 0;  // the system's error for cannot_open and cannot_write
};

// Takes the write lock every writer of this program holds over bytes 0 to 15 of the file open as
// fd, waiting while another holds it: an open-file-description lock, let go when the file is
// closed. Where the file system has no such locks it goes on without one; the comparison of
// write_header_if_unchanged still guards the save. False (errno set) when the lock failed.
bool lock_header(int fd);

// Whether opening path to write failed (open_error) because the file is read-only.
bool read_only_at(const char* path, int open_error);

// Writes header over bytes 0 to 15 of the file open read-write (and locked) as file, and flushes
// it to the disk before it reports ok; never touches a later byte. It writes nothing (changed)
// when path no longer names that file (another device or inode, or not a regular file), or when
// its bytes 0 to 15 are no longer expected, the header as it was read: another program wrote
// them meanwhile. The file is closed on every path, which lets go of the lock.
save_result write_header_if_unchanged(file_descriptor file, const char* path, const image_header& expected,
                                      const image_header& header);

// The editor's save: opens path read-write, takes the lock, and writes header as
// write_header_if_unchanged does, into the file that was loaded (identity) only while its
// header is still loaded_header. Never creates a file.
save_result save_image_header(const char* path, const file_identity& loaded, const image_header& loaded_header,
                              const image_header& header);

}  // namespace tolvane
