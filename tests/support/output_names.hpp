#pragma once

// An output of the file layer named by one path, shown as it is.

#include <string>

#include "files/names.hpp"

namespace tolvane::testing {

inline file_name output_named(const std::string& path) {
    file_name output;
    copy_name(output.shown, path.c_str());
    copy_name(output.path, path.c_str());
    return output;
}

}  // namespace tolvane::testing
