#pragma once

// A file the build writes (a completion script, the manual page), whole or not at all.

#include <cerrno>
#include <cstdio>
#include <string>

namespace tolvane {

// Writes text whole into a new file beside path and renames it over path, so that an
// interrupted build never leaves half a file; false, with errno, when it cannot.
inline bool write_whole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) errno = saved;
    if (written && closed && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    const int failure = errno;
    std::remove(partial.c_str());
    errno = failure;
    return false;
}

}  // namespace tolvane
