#include "app/commands/journals_command.hpp"

#include <ctime>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "files/journal.hpp"
#include "files/journal_list.hpp"
#include "files/undo.hpp"

namespace tolvane {

namespace {

std::string user_journal_folder() {
    return default_journal_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

// The folder's journals, or why there are none to give.
struct folder_journals {
    std::string folder;
    journal_listing listing;
    std::string problem;  // the folder could not be had or read
};

folder_journals journals_of_user() {
    folder_journals found;
    found.folder = user_journal_folder();
    if (found.folder.empty()) {
        found.problem = text::journals_no_folder;
        return found;
    }
    found.listing = list_journals(found.folder);
    if (found.listing.error != 0) {
        found.problem = with_reason(formatted(text::journals_cannot_read, found.folder.c_str()).c_str(),
                                    error_text(found.listing.error));
    }
    return found;
}

// The local time of t as "YYYY-MM-DD HH:MM:SS".
std::string local_time(const file_time& t) {
    const auto seconds = static_cast<std::time_t>(t.seconds);
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&seconds, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0) {
        return std::to_string(t.seconds);
    }
    return text;
}

bool would_be_put_back(undo_outcome o) {
    return o == undo_outcome::put_back || o == undo_outcome::put_back_into_empty_name;
}

// Whether the run is undone, from the files as they stand: a file is undone where it holds what
// it held before the run's first write of it, and waits for undo where it holds what the run's
// last write of it left; neither, it changed since.
const char* undo_state(const std::vector<journal_entry>& entries) {
    if (entries.empty()) return text::journals_no_writes;
    std::map<std::string, std::pair<const journal_entry*, const journal_entry*>> by_file;  // first, last
    for (const journal_entry& e : entries) {
        auto [at, added] = by_file.try_emplace(e.path, &e, &e);
        if (!added) at->second.second = &e;
    }
    std::size_t undone = 0;
    std::size_t waiting = 0;
    for (const auto& [path, writes] : by_file) {
        if (undo_entry(*writes.first, true).outcome == undo_outcome::already_as_before) {
            ++undone;
        } else if (would_be_put_back(undo_entry(*writes.second, true).outcome)) {
            ++waiting;
        }
    }
    if (undone == by_file.size()) return text::journals_undone;
    if (waiting == by_file.size()) return text::journals_not_undone;
    if (undone > 0) return text::journals_partly_undone;
    return text::journals_changed_since;
}

// The files the run wrote, each once, in the order it first wrote them.
std::vector<std::string> files_of(const std::vector<journal_entry>& entries) {
    std::vector<std::string> files;
    for (const journal_entry& e : entries) {
        bool seen = false;
        for (const std::string& f : files) seen = seen || f == e.path;
        if (!seen) files.push_back(e.path);
    }
    return files;
}

}  // namespace

bool newest_journal(std::string& path, std::string& problem) {
    const folder_journals found = journals_of_user();
    if (!found.problem.empty()) {
        problem = found.problem;
        return false;
    }
    if (found.listing.journals.empty()) {
        problem = formatted(text::journals_none, found.folder.c_str());
        return false;
    }
    path = found.listing.journals.front().path;
    return true;
}

int run_journals() {
    const folder_journals found = journals_of_user();
    batch_run run(0);
    if (!found.problem.empty()) {
        run.say(found.problem, true);
        return run.finish();
    }
    if (found.listing.journals.empty()) run.say(formatted(text::journals_none, found.folder.c_str()));
    for (const journal_file& j : found.listing.journals) {
        const journal_contents contents = read_journal(j.path.c_str());
        const std::string command = journal_command(j.name);
        const std::string state = contents.outcome == journal_read_outcome::ok
                                      ? std::string(undo_state(contents.entries))
                                      : std::string(text::journals_unreadable);
        run.line(formatted(text::journals_line, local_time(j.modified).c_str(),
                           command.empty() ? text::journals_unknown_command : command.c_str(), state.c_str(),
                           j.path.c_str()));
        for (const std::string& file : files_of(contents.entries)) run.line(formatted(text::journals_file, file.c_str()));
    }
    return run.finish();
}

}  // namespace tolvane
