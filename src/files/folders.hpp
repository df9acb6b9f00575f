#pragma once

// The folders the program keeps its own files in (journals, the database's cache).

#include <string>

namespace tolvane {

// Makes folder and each folder above it that is missing, 0700 as XDG asks of the folders it
// makes. False, with errno, when one cannot be made.
bool make_folders(const std::string& folder);

}  // namespace tolvane
