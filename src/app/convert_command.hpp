#pragma once

// tolvane fam and tolvane pasofami: the conversions of F8 and F7 over many images, without
// the screens and the pauses.

#include <string>
#include <vector>

#include "app/conversions.hpp"

namespace tolvane {

// The exit status: 0 when every image was converted, 1 otherwise.
int run_convert(conversion_kind kind, const std::vector<std::string>& files);

// The file a name means, found as the prompt finds a typed name; false when it is too long.
bool image_named(const std::string& name, file_name& image);

}  // namespace tolvane
