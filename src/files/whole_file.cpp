/*
 * Opens a file, takes its size and identity, checks the size against the limit and only then
 * allocates and reads. Each failing step returns at once with its own outcome, so bytes is filled
 * for ok alone.
 */
#include "files/whole_file.hpp"

#include <fcntl.h>

#include <cerrno>

namespace tolvane {

whole_file read_whole_file(const char* path, std::uint64_t most) {
    whole_file file;
    opened_file opened = open_regular_file(path, O_RDONLY);
    switch (opened.outcome) {
    case open_outcome::ok: break;
    case open_outcome::cannot_open:
        file.error = opened.error;
        return file;
    case open_outcome::not_regular: file.outcome = whole_file_outcome::not_regular; return file;
    }
    // Set before the limit check, so a too_large result carries both. size keeps this value even
    // when fewer bytes are read.
    file.size = static_cast<std::uint64_t>(opened.info.st_size);
    file.identity = identity_of(opened.info);
    if (file.size > most) {
        file.outcome = whole_file_outcome::too_large;
        return file;
    }
    file.bytes.resize(file.size);
    const ssize_t got = read_at(opened.file.get(), 0, file.bytes);
    if (got < 0) {
        file.outcome = whole_file_outcome::cannot_read;
        file.error = errno;
        file.bytes.clear();
        return file;
    }
    // A file cut short meanwhile holds what could be read.
    file.bytes.resize(static_cast<std::size_t>(got));
    file.outcome = whole_file_outcome::ok;
    return file;
}

}  // namespace tolvane
