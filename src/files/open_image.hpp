#pragma once

// The one way an image is opened: for the editor, the conversions, the listing and the
// subcommands alike. A regular file only, never blocking, its header read and decoded once.

#include <cstdint>

#include "files/file_descriptor.hpp"
#include "ines/facts.hpp"
#include "ines/header.hpp"

namespace tolvane {

enum class image_outcome {
    ok,
    cannot_open,   // the system's error says why; a folder is EISDIR
    not_regular,   // a FIFO, a device or a socket: never opened, or closed unread
    cannot_read,   // opened, but reading its header failed
    not_an_image,  // no iNES magic in its first four bytes
};

// read: to look at it. edit: open read-write and the header locked (lock_header) before it is
// read, so that it can be written back with write_header_if_unchanged; the lock goes with the
// file.
enum class image_access { read, edit };

struct opened_image {
    image_outcome outcome = image_outcome::cannot_open;
    int error = 0;            // the system's error for cannot_open and cannot_read
    file_descriptor file;     // open for ok and not_an_image
    image_header header;      // bytes a short file lacks read as 0
    std::uint64_t size = 0;   // of the open file
    file_time modified;       // from the same look at it
    file_identity identity;   // the file that was read, which alone a save may write
    bool read_only = false;   // by its mode (is_read_only): never written
    header_facts facts;       // decoded, for ok
};

// Opens path as an image. A folder, a FIFO, a device or a socket is refused before it is opened
// and, in case the name changed in between, again on the open descriptor.
opened_image open_image(const char* path, image_access access = image_access::read);

// Whether the file open as image.file is still as it was opened: the same size, modification
// time and first 16 bytes. What a program that takes no lock wrote since shows in them.
bool still_as_opened(const opened_image& image);

// For a command that may write the image: opened for edit, or, where writing it is denied (a
// read-only file or file system), opened to read, so that it can still be shown to need no
// change; denied is then the system's reason, else 0. A read-only file (is_read_only) is opened
// to read, whoever asks, with read_only set.
opened_image open_image_to_change(const char* path, int& denied);

}  // namespace tolvane
