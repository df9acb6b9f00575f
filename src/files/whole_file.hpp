#pragma once

// A small file read whole into memory: a FAM file, a Pasofami part, a journal.

#include <cstdint>
#include <vector>

#include "files/file_descriptor.hpp"

namespace tolvane {

enum class whole_file_outcome {
    ok,
    cannot_open,  // the system's error says why; a folder is EISDIR
    not_regular,  // a FIFO, a device or a socket: never read
    too_large,    // longer than the reader takes; size says how long
    cannot_read,
};

struct whole_file {
    whole_file_outcome outcome = whole_file_outcome::cannot_open;
    int error = 0;           // the system's error for cannot_open and cannot_read
    std::uint64_t size = 0;  // of the open file
    file_identity identity;
    std::vector<std::uint8_t> bytes;  // for ok
};

// Opens path as a regular file, without ever blocking, and reads it whole when it holds at most
// most bytes.
whole_file read_whole_file(const char* path, std::uint64_t most);

}  // namespace tolvane
