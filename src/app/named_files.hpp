#pragma once

// The files a subcommand's PATHs name, in the order given: a folder gives its image files
// (folders and links to them named like images are no files), and with recursive those of every
// folder below. A path that is neither stands for itself, so that it gets its record.

#include <string>
#include <vector>

#include "files/collection.hpp"

namespace tolvane {

struct named_files {
    std::vector<std::string> files;
    std::vector<folder_problem> problems;
};

named_files files_named(const std::vector<std::string>& paths, bool recursive);

}  // namespace tolvane
