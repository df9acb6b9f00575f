#include "app/commands/rename_command.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "app/batch/batch.hpp"
#include "app/commands/dat_check.hpp"
#include "app/texts/dat_text.hpp"
#include "app/batch/database_session.hpp"
#include "app/texts/dialogue.hpp"
#include "app/commands/image_check.hpp"
#include "app/batch/file_work.hpp"
#include "app/batch/named_files.hpp"
#include "app/texts/text_layout.hpp"
#include "files/names.hpp"

namespace tolvane {

namespace {

constexpr std::string_view image_ending = ".nes";
constexpr std::size_t longest_name = 255;
constexpr char database_folder_mark = '\\';  // "Category\File name.nes"

enum class plan_state { rename, already, refused, not_found };

struct rename_plan {
    std::string path;
    std::string target;  // path's folder and the new name
    std::string new_name;
    written_file file;  // as read: identity, size and modification time
    written_file named;  // the name itself, not followed (a link named is renamed itself)
    plan_state state = plan_state::not_found;
    std::string why;  // refused or not_found: the message
};

std::string folder_part(const std::string& path) {
    return path.substr(0, entry_start(path.c_str()));
}

std::string name_part(const std::string& path) { return path.substr(folder_part(path).size()); }

// The name the source gives, or the reason there is none: one of plan's states.
void name_from_dats(const dat_set& dats, const opened_image& image, rename_plan& plan, checksummer& sums) {
    std::string problem;
    const dat_checked d = check_against_dats(dats, image, plan.path, sums, false, problem);
    if (!problem.empty()) {
        plan.state = plan_state::refused;
        plan.why = problem;
        return;
    }
    if (d.rom == nullptr) {
        plan.why = text::rename_not_found_dat;
        return;
    }
    if (!d.name_differs) {
        plan.state = plan_state::already;
        return;
    }
    if (d.names.size() > 1) {
        std::string all;
        for (const std::string& n : d.names) all += (all.empty() ? "" : "; ") + n;
        plan.state = plan_state::refused;
        plan.why = formatted(text::rename_names_differ, static_cast<long>(d.names.size()), all.c_str());
        return;
    }
    plan.new_name = d.names.front();
    plan.state = plan_state::rename;
}

void name_from_database(const header_database& db, opened_image image, rename_plan& plan, checksummer& sums) {
    const checked_image c = check_opened_image(std::move(image), db, sums);
    switch (c.verdict) {
    case check_verdict::error:
        plan.state = plan_state::refused;
        plan.why = c.problem;
        return;
    case check_verdict::not_found: plan.why = text::rename_not_found_db; return;
    case check_verdict::ambiguous:
        plan.state = plan_state::refused;
        plan.why = text::rename_ambiguous;
        return;
    default: break;
    }
    const std::string& entry = c.record->name;
    plan.new_name = entry.substr(entry.find_last_of(database_folder_mark) + 1);
    plan.state = plan_state::rename;
}

// The target of a planned rename, and whether it can be taken.
void settle(rename_plan& plan) {
    if (plan.state != plan_state::rename) return;
    const std::string current = name_part(plan.path);
    if (const char* why = unsafe_name_reason(plan.new_name)) {
        plan.state = plan_state::refused;
        plan.why = formatted(text::rename_unsafe, plan.new_name.c_str(), why);
        return;
    }
    plan.new_name = name_to_take(plan.new_name, current);
    if (plan.new_name == current) {
        plan.state = plan_state::already;
        return;
    }
    plan.target = folder_part(plan.path) + plan.new_name;
}

// Files read ahead of the one whose plan is next, for each thread: a plan holds no file open.
constexpr std::size_t many_plans_in_flight = 64;

// What path is to be named, from the DATs or else the database, and whether it can be.
rename_plan plan_for(const std::string& path, const std::optional<dat_set>& dats, const header_database* db,
                     checksummer& sums) {
    rename_plan plan;
    plan.path = path;
    opened_image image = open_image(path.c_str());
    if (image.outcome != image_outcome::ok && image.outcome != image_outcome::not_an_image) {
        plan.state = plan_state::refused;
        plan.why = image_problem_text(image);
    } else {
        plan.file = {image.identity, image.size, image.modified};
        struct stat info;
        if (lstat(path.c_str(), &info) == 0) plan.named = written_file_of(info);
        if (dats) {
            name_from_dats(*dats, image, plan, sums);
        } else {
            name_from_database(*db, std::move(image), plan, sums);
        }
    }
    settle(plan);
    return plan;
}

// Where a plan's target is, whatever the path spells its folder as ("./", "sub/../sub/"): the
// folder's identity and the new name; the target as spelt where the folder cannot be looked at.
std::string target_place(const rename_plan& plan) {
    const std::string folder = folder_part(plan.path);
    struct stat info;
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return "?" + plan.target;
    const file_identity id = identity_of(info);
    return std::to_string(static_cast<std::uint64_t>(id.device)) + ":" +
           std::to_string(static_cast<std::uint64_t>(id.inode)) + "/" + plan.new_name;
}

// Two images given one name: neither is renamed, and each names the other.
void refuse_shared_targets(std::vector<rename_plan>& plans) {
    std::map<std::string, std::vector<std::size_t>> by_target;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].state == plan_state::rename) by_target[target_place(plans[i])].push_back(i);
    }
    for (const auto& [place, indices] : by_target) {
        if (indices.size() < 2) continue;
        for (const std::size_t i : indices) {
            std::string others;
            for (const std::size_t j : indices) {
                if (j != i) others += (others.empty() ? "" : ", ") + plans[j].path;
            }
            plans[i].state = plan_state::refused;
            plans[i].why = formatted(text::rename_same_target, plans[i].target.c_str(), others.c_str());
        }
    }
}

struct rename_counts {
    long renamed = 0;
    long refused = 0;
    long already = 0;
    long not_found = 0;
};

// False when the run must stop: its journal could not record the rename.
bool carry_out(const rename_plan& plan, const rename_options& options, run_journal& journal, batch_run& run,
               rename_counts& counts) {
    switch (plan.state) {
    case plan_state::already: ++counts.already; return true;
    case plan_state::not_found:
        ++counts.not_found;
        run.problem(plan.path, plan.why);
        return true;
    case plan_state::refused:
        ++counts.refused;
        run.problem(plan.path, plan.why);
        return true;
    case plan_state::rename: break;
    }
    struct stat info;
    // Never over a file: one there now is reported, and one that comes meanwhile stops the rename.
    if (lstat(plan.target.c_str(), &info) == 0) {
        ++counts.refused;
        run.problem(plan.path, formatted(text::rename_exists, plan.target.c_str()));
        return true;
    }
    if (lstat(plan.path.c_str(), &info) != 0) {
        ++counts.refused;
        run.problem(plan.path, with_reason(text::rename_failed, error_text(errno)));
        return true;
    }
    // The name still holds what was read, and the file read as it was: another program may have
    // replaced or written it since, and its name is then no longer known to be the source's.
    const auto same = [](const written_file& a, const written_file& b) {
        return a.identity == b.identity && a.size == b.size && a.modified == b.modified;
    };
    struct stat followed;
    if (!same(written_file_of(info), plan.named) || stat(plan.path.c_str(), &followed) != 0 ||
        !same(written_file_of(followed), plan.file)) {
        ++counts.refused;
        run.problem(plan.path, text::rename_changed);
        return true;
    }
    if (options.dry_run) {
        ++counts.renamed;
        run.line(formatted(text::rename_line, plan.path.c_str(), plan.target.c_str(), text::rename_dry_run));
        return true;
    }
    if (!journal.record(file_renamed(plan.target, written_file_of(info), plan.path), plan.path, run)) return false;
    if (!rename_without_replacing(AT_FDCWD, plan.path.c_str(), AT_FDCWD, plan.target.c_str())) {
        ++counts.refused;
        run.problem(plan.path, errno == EEXIST ? formatted(text::rename_exists, plan.target.c_str())
                                               : with_reason(text::rename_failed, error_text(errno)));
        return true;
    }
    if (!sync_folder_of(plan.target.c_str())) {
        run.problem(plan.path, with_reason(text::rename_failed, error_text(errno)));
    }
    ++counts.renamed;
    run.line(formatted(text::rename_line, plan.path.c_str(), plan.target.c_str(), ""));
    return true;
}

}  // namespace

std::string name_to_take(std::string_view given, std::string_view current) {
    const auto ends_as_image = [](std::string_view name) {
        return name.size() > image_ending.size() &&
               equal_ignoring_case(name.substr(name.size() - image_ending.size()), image_ending);
    };
    std::string name(given);
    if (ends_as_image(given) && ends_as_image(current)) {
        name.replace(name.size() - image_ending.size(), image_ending.size(),
                     current.substr(current.size() - image_ending.size()));
    }
    return name;
}

const char* unsafe_name_reason(std::string_view name) {
    if (name.empty()) return text::unsafe_empty;
    if (name == "." || name == "..") return text::unsafe_dots;
    if (name.size() > longest_name) return text::unsafe_long;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '/') return text::unsafe_slash;
        if (c == database_folder_mark) return text::unsafe_backslash;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return text::unsafe_control;
        // The C1 controls, U+0080 to U+009F, as UTF-8 (the XML reader's text) and as bytes.
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
        if ((byte == 0xC2 && next >= 0x80 && next <= 0x9F)) return text::unsafe_control;
    }
    return nullptr;
}

int run_rename(const rename_options& options) {
    std::optional<dat_set> dats;
    const header_database* db = nullptr;
    if (!options.dats.empty()) {
        dats = dats_for_command(options.dats);
        if (!dats) return status_usage_error;
    } else {
        db = database_for_command(options.database);
        if (db == nullptr) return status_usage_error;
    }
    const named_files collected = files_named(options.paths, options.recursive);
    batch_run run(collected.files.size());
    for (const folder_problem& p : collected.problems) run.problem(p.path, folder_problem_text(p));
    std::vector<rename_plan> plans;
    // Each file is read and its name found on the pool; the plans, in order, are carried out
    // here once all are had, as two of them may want one name.
    read_files_in_order<rename_plan>(
        collected.files, options.jobs, many_plans_in_flight, run,
        [&dats, db](const std::string& path, checksummer& sums, bool) { return plan_for(path, dats, db, sums); },
        [&plans](const std::string&, rename_plan& plan, checksummer&) {
            plans.push_back(std::move(plan));
            return true;
        });
    refuse_shared_targets(plans);
    run_journal journal(options.journal, "rename");
    rename_counts counts;
    for (const rename_plan& plan : plans) {
        if (!carry_out(plan, options, journal, run, counts)) break;
    }
    if (plans.size() > 1) {
        run.say(formatted(options.dry_run ? text::rename_summary_dry : text::rename_summary, counts.renamed,
                          counts.refused, counts.already, counts.not_found));
    }
    journal.finish(run);
    return run.finish();
}

}  // namespace tolvane
