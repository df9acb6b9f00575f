#include "files/folders.hpp"

#include <cerrno>

#include <sys/stat.h>

namespace tolvane {

namespace {

constexpr mode_t folder_mode = 0700;

}  // namespace

bool make_folders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), folder_mode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace tolvane
