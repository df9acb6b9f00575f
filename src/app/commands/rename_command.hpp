#pragma once

// tolvane rename: each image matched in the DATs (or the header database) given the name they
// give it, in its own folder, journaled so that undo puts the names back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch/run_journal.hpp"

namespace tolvane {

struct rename_options {
    std::vector<std::string> dats;        // --dat, in order
    std::optional<std::string> database;  // --db
    bool dry_run = false;
    bool recursive = false;
    unsigned jobs = 0;  // -j: files read at a time; 0 for one per processor online
    journal_choice journal;
    std::vector<std::string> paths;
};

// The exit status: 0 when every image was renamed or named so already, 1 when any was not found,
// refused or failed, 2 when the DAT or the database cannot be had.
int run_rename(const rename_options& options);

// The name an image takes from the name its source gives: the same, but for a ".nes" ending in
// any letter case, which keeps the case of the image's own ".nes" ending where it has one.
std::string name_to_take(std::string_view given, std::string_view current);

// Why a name cannot be taken (an empty, a slash, a backslash, a control byte, "." or "..",
// longer than a name can be), or null when it can.
const char* unsafe_name_reason(std::string_view name);

}  // namespace tolvane
