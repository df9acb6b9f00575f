#pragma once

// tolvane info: one record per image, as an aligned table or as JSON Lines.

#include <string>
#include <vector>

namespace tolvane {

struct info_options {
    bool json = false;
    bool recursive = false;
    unsigned jobs = 0;  // -j: files read at a time; 0 for one per processor online
    std::vector<std::string> paths;
};

// The exit status: 0 when every file was an image that could be read, 1 otherwise.
int run_info(const info_options& options);

}  // namespace tolvane
