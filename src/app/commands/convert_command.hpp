#pragma once

// tolvane fam and tolvane pasofami: the conversions of F8 and F7 over many images, without
// the screens and the pauses.

#include <optional>
#include <string>
#include <vector>

#include "app/batch/conversions.hpp"

namespace tolvane {

// The exit status: 0 when every image was converted, 1 otherwise. output: -o, the one image's
// output (fam) or the base of its three (pasofami).
int run_convert(conversion_kind kind, const std::vector<std::string>& files,
                const std::optional<std::string>& output = std::nullopt);

// The file a name means, found as the prompt finds a typed name, up to the system's limits: 0, or
// the limit it passes (of the path, or of its last name).
std::size_t image_named(const std::string& name, file_name& image);
// "the name has more than 255 bytes; nothing was written".
std::string name_too_long_text(std::size_t limit);

}  // namespace tolvane
