#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

// The heading of the columns image_details fills.
extern const char* const image_details_heading;

// What the first 16 bytes of a listed file say: bank counts, mapper and marks for anything
// worth a second look. The file is opened read-only; out always gets a text.
void image_details(const char* name, std::uint64_t size, char* out, std::size_t capacity);

}  // namespace tolvane
