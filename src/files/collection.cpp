#include "files/collection.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "files/image_file.hpp"
#include "files/names.hpp"

namespace tolvane {

namespace {

std::string joined(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

struct entry {
    std::string name;
    bool descend = false;  // a folder to walk, not a file
};

// What an entry is, from the directory itself where the file system says, or from lstat.
unsigned char entry_type(const std::string& path, const dirent& e) {
    if (e.d_type != DT_UNKNOWN) return e.d_type;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return DT_UNKNOWN;
    if (S_ISDIR(info.st_mode)) return DT_DIR;
    if (S_ISLNK(info.st_mode)) return DT_LNK;
    return DT_REG;
}

}  // namespace

void walk_image_files(const std::string& folder, bool recursive, const image_walk& walk) {
    std::vector<entry> entries;
    {
        const directory dir(folder.c_str());
        if (dir.get() == nullptr) {
            walk.problem({folder, errno});
            return;
        }
        errno = 0;
        while (const dirent* e = readdir(dir.get())) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            const unsigned char type = entry_type(joined(folder, e->d_name), *e);
            if (type == DT_DIR) {
                if (recursive) entries.push_back({e->d_name, true});
            } else if (has_image_extension(name)) {
                // A link to a folder is neither walked nor a file.
                if (type == DT_LNK && is_folder(joined(folder, e->d_name))) continue;
                entries.push_back({e->d_name, false});
            }
            errno = 0;
        }
        if (errno != 0) walk.problem({folder, errno});
    }  // closed before walking further down, so that deep trees need one descriptor at a time
    std::sort(entries.begin(), entries.end(),
              [](const entry& a, const entry& b) { return before_ignoring_case(a.name, b.name); });
    for (const entry& e : entries) {
        if (e.descend) {
            walk_image_files(joined(folder, e.name.c_str()), recursive, walk);
        } else {
            walk.file(joined(folder, e.name.c_str()));
        }
    }
}

void collect_image_files(const std::string& folder, bool recursive, collected_files& out) {
    walk_image_files(folder, recursive,
                     {[&out](const std::string& path) { out.files.push_back(path); },
                      [&out](const folder_problem& problem) { out.problems.push_back(problem); }});
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inspect_result open_for_inspection(const std::string& path, inspected_file& out, inspect_access access) {
    opened_file opened = open_regular_file(path.c_str(), access == inspect_access::edit ? O_RDWR : O_RDONLY);
    switch (opened.outcome) {
    case open_outcome::ok: break;
    case open_outcome::not_regular: return {inspect_outcome::not_regular, 0};
    case open_outcome::cannot_open:
        // A folder named like an image is one more entry that holds no image.
        if (opened.error == EISDIR) return {inspect_outcome::not_regular, 0};
        return {inspect_outcome::cannot_open, opened.error};
    }
    out.file = std::move(opened.file);
    out.size = static_cast<std::uint64_t>(opened.info.st_size);
    out.identity = identity_of(opened.info);
    if (access == inspect_access::edit && !lock_header(out.file.get())) return {inspect_outcome::cannot_read, errno};
    if (!read_header(out.file.get(), out.header)) return {inspect_outcome::cannot_read, errno};
    return {};
}

}  // namespace tolvane
