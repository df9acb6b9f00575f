#pragma once

// Many images at once: the image files a folder holds (and the folders below it), and each
// file opened for reading without ever blocking on something that is not a regular file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/file_descriptor.hpp"
#include "ines/header.hpp"

namespace tolvane {

// A problem with a folder met on the way; its files are left out.
struct folder_problem {
    std::string path;
    int error = 0;
};

struct collected_files {
    std::vector<std::string> files;
    std::vector<folder_problem> problems;
};

// What a walk meets, told as it meets it.
struct image_walk {
    std::function<void(const std::string& path)> file;
    std::function<void(const folder_problem& problem)> problem;
};

// Every entry of folder whose name ends in .nes in any letter case (as the listing shows them),
// in name order ignoring case, each told to walk.file as soon as its folder has been read. With
// recursive, every folder below is walked too, its files in the place of its name in that order.
// Symbolic links to folders are never followed, so a walk cannot loop; a link to a file counts
// as the file.
void walk_image_files(const std::string& folder, bool recursive, const image_walk& walk);

// The same walk, its files and problems appended to out.
void collect_image_files(const std::string& folder, bool recursive, collected_files& out);

// True when path names a folder (following a symbolic link).
bool is_folder(const std::string& path);

enum class inspect_outcome { ok, not_regular, cannot_open, cannot_read };

struct inspected_file {
    file_descriptor file;  // open for reading (and writing, to edit), at offset 0
    std::uint64_t size = 0;
    image_header header;   // bytes a short file lacks read as 0
    file_identity identity;  // the file that was read, which alone a save may write
};

struct inspect_result {
    inspect_outcome outcome = inspect_outcome::ok;
    int error = 0;  // the system's error for cannot_open and cannot_read
};

// read: to look at it. edit: open read-write, and the header locked (lock_header) before it is
// read, so that it can be written back with write_header_if_unchanged.
enum class inspect_access { read, edit };

// Opens path without blocking (a FIFO or a device is refused as not_regular, never read) and
// reads its size and header.
inspect_result open_for_inspection(const std::string& path, inspected_file& out,
                                   inspect_access access = inspect_access::read);

}  // namespace tolvane
