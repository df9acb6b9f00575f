#include "files/user_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "files/names.hpp"

namespace tolvane {

namespace {

// As many links as the kernel follows in one name before it says ELOOP.
constexpr int most_links = 40;

user_output refused(user_output_kind kind, int error = 0) { return {kind, error, {}}; }

// What a name holding an existing object (followed through its links) gives.
user_output existing(const struct stat& info, const std::string& path) {
    if (S_ISDIR(info.st_mode)) return refused(user_output_kind::folder);
    if (!S_ISREG(info.st_mode)) return refused(user_output_kind::not_regular);
    return {user_output_kind::file, 0, path};
}

// The text of the link at path, relative to the link's own folder made a path.
bool link_target(const std::string& path, std::string& target) {
    std::vector<char> text(PATH_MAX);
    const ssize_t got = readlink(path.c_str(), text.data(), text.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) >= text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    const std::string read(text.data(), static_cast<std::size_t>(got));
    target = read.starts_with('/') ? read : path.substr(0, entry_start(path.c_str())) + read;
    return true;
}

}  // namespace

user_output resolve_user_output(const std::string& named) {
    if (named == "-") return {user_output_kind::standard_output, 0, {}};
    struct stat info;
    if (lstat(named.c_str(), &info) != 0) {
        // A name the file system cannot hold is refused now, before a temporary is made for it.
        if (errno == ENAMETOOLONG) return refused(user_output_kind::cannot_resolve, errno);
        // Nothing there: the output is created (a missing folder says so when it is).
        return {user_output_kind::file, 0, named};
    }
    if (!S_ISLNK(info.st_mode)) return existing(info, named);
    // Through the links to what they name: where something is, its real path; where the last
    // link names nothing, that name, in the folder of that link.
    struct stat followed;
    if (stat(named.c_str(), &followed) == 0) {
        if (!S_ISREG(followed.st_mode)) return existing(followed, named);
        int error = 0;
        const std::string real = real_path_of(named, error);
        if (real.empty()) return refused(user_output_kind::cannot_resolve, error);
        return {user_output_kind::file, 0, real};
    }
    if (errno != ENOENT) return refused(user_output_kind::cannot_resolve, errno);
    std::string at = named;
    for (int hop = 0; hop < most_links; ++hop) {
        std::string target;
        if (!link_target(at, target)) return refused(user_output_kind::cannot_resolve, errno);
        if (lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT) return refused(user_output_kind::cannot_resolve, errno);
            return {user_output_kind::file, 0, target};
        }
        if (!S_ISLNK(info.st_mode)) return existing(info, target);
        at = target;
    }
    return refused(user_output_kind::cannot_resolve, ELOOP);
}

}  // namespace tolvane
