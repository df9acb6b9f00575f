#pragma once

// The files a subcommand's PATHs name, in the order given: a folder gives its image files
// (folders and links to them named like images are no files), and with recursive those of every
// folder below. A path that is neither stands for itself, so that it gets its record.

#include <functional>
#include <string>
#include <vector>

#include "files/collection.hpp"

namespace tolvane {

// Each file as the walk meets it, and each folder that could not be read.
void visit_named_files(const std::vector<std::string>& paths, bool recursive,
                       const std::function<void(const std::string& file)>& file,
                       const std::function<void(const folder_problem& problem)>& problem);

struct named_files {
    std::vector<std::string> files;
    std::vector<folder_problem> problems;
};

// All of them at once.
named_files files_named(const std::vector<std::string>& paths, bool recursive);

// Why a folder could not be read, after "tolvane: PATH: ".
std::string folder_problem_text(const folder_problem& problem);

}  // namespace tolvane
