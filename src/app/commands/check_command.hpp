#pragma once

// tolvane check: each image held against the header database, one verdict per image.

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct check_options {
    std::optional<std::string> database;  // --db
    std::vector<std::string> dats;        // --dat, in order
    bool names = false;                   // a name other than the DAT's is not ok
    bool json = false;
    bool recursive = false;
    unsigned jobs = 0;  // -j: files read at a time; 0 for one per processor online
    std::vector<std::string> paths;
};

// The exit status: 0 when every image is ok, 1 when any is not, 2 when the database cannot be
// had (the usage errors are the command line's).
int run_check(const check_options& options);

}  // namespace tolvane
