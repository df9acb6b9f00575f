#pragma once

// The listing of image files: every name in the current directory that ends in .NES in any
// letter case, in name order ignoring case, with its size and date, in the spirit of a DOS
// "dir /o /p *.NES". Built in-process: no shell is run.

#include <cstddef>
#include <cstdint>

namespace tolvane {

// Fills out with more facts about one listed file (a column of its own, under a heading).
using describe_file = void (*)(const char* name, std::uint64_t size, char* out, std::size_t capacity);

void list_image_files(const char* details_heading, describe_file describe);

}  // namespace tolvane
