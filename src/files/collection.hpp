#pragma once

// The image files of a folder, and of the folders below it: the one walk that the listing and
// the subcommands share.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace tolvane {

enum class entry_kind {
    regular,
    directory,  // a folder, or a link to one
    other,      // a FIFO, a device, a socket: never opened
    unknown,    // stat failed, as for a dangling link
};

struct folder_entry {
    std::string path;  // the folder's path and the name
    std::string name;
    entry_kind kind = entry_kind::unknown;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

// A folder that could not be read, or not to its end.
struct folder_problem {
    std::string path;
    int error = 0;
};

struct folder_visitor {
    std::function<void(const folder_entry&)> entry;
    std::function<void(const folder_problem&)> problem;
};

// Visits every entry of folder whose name ends in .nes in any letter case, in name order
// ignoring case, as it goes. With recursive, every folder below is walked too, in the place of
// its name in that order. Symbolic links to folders are never followed, so a walk cannot loop;
// a link counts as what it leads to. One folder is open at a time.
void walk_image_entries(const std::string& folder, bool recursive, const folder_visitor& visit);

// True when path names a folder (following a symbolic link).
bool is_folder(const std::string& path);

}  // namespace tolvane
