/*
 * Opens a run's journal when it is first needed, records entries in it and ends the run with its
 * closing messages. record goes through ready, which opens the writer once, and either one reports
 * a failure through refuse and returns false. Throughout, an empty problem string means success.
 * finish comes last, after the final record.
 */
#include "app/batch/run_journal.hpp"

#include <cstdlib>
#include <string_view>

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"

namespace tolvane {

namespace {

// Why the journal could not be begun or written, naming it.
std::string journal_problem(const journal_result& r, const std::string& path) {
    switch (r.outcome) {
    case journal_outcome::ok: break;
    case journal_outcome::cannot_create:
        return with_reason(formatted(text::journal_cannot_create, path.c_str()).c_str(), error_text(r.error));
    case journal_outcome::not_regular: return formatted(text::journal_not_regular, path.c_str());
    case journal_outcome::not_a_journal: return formatted(text::journal_not_a_journal, path.c_str());
    case journal_outcome::cut_short: return formatted(text::journal_cut_short, path.c_str());
    case journal_outcome::cannot_write:
        return with_reason(formatted(text::journal_cannot_write, path.c_str()).c_str(), error_text(r.error));
    }
    return "";
}

// The tilde is not in the list, so a path containing one is quoted and the shell does not expand
// it.
bool is_safe_in_a_shell(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:=@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string journal_problem_text(const journal_result& r, const std::string& path) { return journal_problem(r, path); }

// An empty path becomes '' so that it still counts as an argument. A single quote cannot stand
// inside single quotes, so each one closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& path) {
    bool safe = !path.empty();
    for (const char c : path) safe = safe && is_safe_in_a_shell(c);
    if (safe) return path;
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string run_journal::open() {
    if (choice_.file) {
        const journal_result r = writer_.open_at(*choice_.file);
        return journal_problem(r, *choice_.file);
    }
    const std::string folder = default_journal_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (folder.empty()) return text::journal_no_folder;
    const journal_result r = writer_.create_in(folder, command_);
    // If creation failed before the writer had a path, the message names the folder instead.
    return journal_problem(r, writer_.path().empty() ? folder : writer_.path());
}

// Returns false in every case, so callers can write problem.empty() || refuse(...) and pass the
// result straight on.
bool run_journal::refuse(const std::string& problem, const std::string& name, batch_run& run) {
    // What went wrong with the journal, then what it means for the file: a line for each.
    run.say(problem, true);
    run.problem(name, text::journal_not_written);
    return false;
}

bool run_journal::ready(const std::string& name, batch_run& run) {
    // A skipped journal counts as ready, so callers need no separate check for --no-journal.
    if (choice_.skip || writer_.is_open()) return true;
    const std::string problem = open();
    return problem.empty() || refuse(problem, name, run);
}

bool run_journal::record(const journal_entry& entry, const std::string& name, batch_run& run) {
    if (choice_.skip) return true;
    if (!ready(name, run)) return false;
    const std::string problem = journal_problem(writer_.record(entry), writer_.path());
    return problem.empty() || refuse(problem, name, run);
}

void run_journal::finish(batch_run& run) {
    // Copied before the writer is closed, so the problem and the undo line name the same path
    // whatever closing does to the writer.
    const std::string path = writer_.path();
    if (writer_.is_open()) {
        const std::string problem = journal_problem(writer_.finish(), path);
        if (!problem.empty()) run.say(problem, true);
    }
    // Every entry was on the disk before its write, whether the journal could be finished or not;
    // where it is stays the run's last line.
    run.say_summary();
    // Without entries there is nothing to undo, so no command is offered. The path is quoted so
    // that the line can be pasted into a shell.
    if (writer_.entries() > 0) run.say(formatted(text::journal_undo_with, shell_quoted(path).c_str()));
}

}  // namespace tolvane
