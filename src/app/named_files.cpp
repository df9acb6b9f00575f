#include "app/named_files.hpp"

namespace tolvane {

named_files files_named(const std::vector<std::string>& paths, bool recursive) {
    named_files named;
    const folder_visitor visit{[&named](const folder_entry& e) {
                                   if (e.kind != entry_kind::directory) named.files.push_back(e.path);
                               },
                               [&named](const folder_problem& p) { named.problems.push_back(p); }};
    for (const std::string& path : paths) {
        if (is_folder(path)) {
            walk_image_entries(path, recursive, visit);
        } else {
            named.files.push_back(path);
        }
    }
    return named;
}

}  // namespace tolvane
