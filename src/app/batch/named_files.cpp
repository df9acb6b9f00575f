/*
 * Turns a list of paths into image files, passing each to a callback as it is met or gathering
 * them into vectors. files_named is visit_named_files with callbacks that append, so both keep the
 * same order and neither removes duplicates.
 */
#include "app/batch/named_files.hpp"

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"

namespace tolvane {

void visit_named_files(const std::vector<std::string>& paths, bool recursive,
                       const std::function<void(const std::string& file)>& file,
                       const std::function<void(const folder_problem& problem)>& problem) {
    const folder_visitor visit{[&file](const folder_entry& e) {
                                   if (e.kind != entry_kind::directory) file(e.path);
                               },
                               problem};
    for (const std::string& path : paths) {
        if (is_folder(path)) {
            walk_image_entries(path, recursive, visit);
        } else {
            // Not checked for existence here: a mistyped path is passed on like a file, and
            // whoever opens it has to report it.
            file(path);
        }
    }
}

named_files files_named(const std::vector<std::string>& paths, bool recursive) {
    named_files named;
    visit_named_files(
        paths, recursive, [&named](const std::string& path) { named.files.push_back(path); },
        [&named](const folder_problem& p) { named.problems.push_back(p); });
    return named;
}

std::string folder_problem_text(const folder_problem& problem) {
    return with_reason(text::batch_cannot_read_folder, error_text(problem.error));
}

}  // namespace tolvane
