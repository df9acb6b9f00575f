#include "files/collection.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "files/names.hpp"

namespace tolvane {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

struct listed_name {
    std::string name;
    bool walk_into = false;  // a folder itself, not a link to one
};

// Whether an entry is a folder of its own (never a link), from the directory where the file
// system says, or from lstat.
bool is_real_folder(const std::string& path, const dirent& e) {
    if (e.d_type != DT_UNKNOWN) return e.d_type == DT_DIR;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

folder_entry entry_of(const std::string& folder, const std::string& name) {
    folder_entry entry;
    entry.name = name;
    entry.path = joined(folder, name);
    struct stat info;
    if (stat(entry.path.c_str(), &info) != 0) return entry;
    entry.kind = S_ISREG(info.st_mode) ? entry_kind::regular
                 : S_ISDIR(info.st_mode) ? entry_kind::directory
                                         : entry_kind::other;
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.modified = info.st_mtime;
    return entry;
}

}  // namespace

void walk_image_entries(const std::string& folder, bool recursive, const folder_visitor& visit) {
    std::vector<listed_name> names;
    {
        const directory dir(folder.c_str());
        if (dir.get() == nullptr) {
            if (visit.problem) visit.problem({folder, errno});
            return;
        }
        for (;;) {
            errno = 0;  // readdir tells its end from a failure only by errno
            const dirent* e = readdir(dir.get());
            if (e == nullptr) {
                if (errno != 0 && visit.problem) visit.problem({folder, errno});
                break;
            }
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            const bool walk_into = recursive && is_real_folder(joined(folder, e->d_name), *e);
            if (walk_into || has_image_extension(name)) names.push_back({e->d_name, walk_into});
        }
    }  // closed before walking further down, so that deep trees need one descriptor at a time
    std::sort(names.begin(), names.end(),
              [](const listed_name& a, const listed_name& b) { return before_ignoring_case(a.name, b.name); });
    for (const listed_name& n : names) {
        if (n.walk_into) {
            walk_image_entries(joined(folder, n.name), recursive, visit);
        } else if (visit.entry) {
            visit.entry(entry_of(folder, n.name));
        }
    }
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tolvane
