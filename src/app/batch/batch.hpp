#pragma once

// What every subcommand shares: one line per file on standard output, messages that name the
// file on standard error, a progress counter on a terminal, and the exit status.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/texts/text_layout.hpp"

namespace tolvane {

// Exit statuses of the subcommands.
inline constexpr int status_all_handled = 0;
inline constexpr int status_some_failed = 1;
inline constexpr int status_usage_error = 2;

// The outcomes of a run over files, counted: one line on standard error at the end of a run
// given more than one file, "36 images: 14 ok, 3 ok with additions, 12 differ". heading is a
// printf format with one %ld (the files) or none; words name each outcome, in the order shown;
// an outcome no file had is not named. A file's outcome is the one given for it, else done, or
// failed where a problem was said about it.
class run_summary {
public:
    run_summary(const char* heading, std::span<const char* const> words, std::size_t done, std::size_t failed)
        : heading_(heading), words_(words.begin(), words.end()), counts_(words.size(), 0), done_(done),
          failed_(failed) {}
    void count(std::size_t outcome) { ++counts_.at(outcome); }
    std::size_t done() const { return done_; }
    std::size_t failed() const { return failed_; }
    // The line, for a run over this many files.
    std::string text(std::size_t files) const;

private:
    const char* heading_;
    std::vector<const char*> words_;
    std::vector<std::size_t> counts_;
    std::size_t done_;
    std::size_t failed_;
};

// One run of a subcommand over files.
class batch_run {
public:
    // A run whose files are counted as they come (those of a folder walk).
    static constexpr std::size_t total_unknown = static_cast<std::size_t>(-1);

    // total is the number of files, or total_unknown; the counter shows only for more than one,
    // and only when standard error is a terminal that takes escape sequences, while the job is
    // in its foreground.
    explicit batch_run(std::size_t total);
    batch_run(const batch_run&) = delete;
    batch_run& operator=(const batch_run&) = delete;
    ~batch_run();

    // Call before each file.
    void next_file();
    // Or, where files are read at the same time: begin_file as each file's results are given
    // out, in order, and files_done with the number of those finished, for the counter.
    void begin_file();
    void files_done(std::size_t count);
    // One line on standard output; a name in it shows as the interactive program shows it.
    void line(const std::string& text);
    // "tolvane: NAME: message" on standard error; the run then ends with status 1.
    void problem(const std::string& name, const std::string& message);
    // The same for what the user should know of a file that was handled; the status stays.
    void note(const std::string& name, const std::string& message);
    // "tolvane: message" on standard error, about the run rather than a file; with problem the
    // run ends with status 1.
    void say(const std::string& message, bool problem = false);
    // The run ends with status 1, for a file whose line on standard output says why.
    void mark_failed() { failed_ = true; }

    // Counts the files' outcomes for a summary line at the end, when more than one file is
    // handled (call before the first file; not in a JSON mode, whose output is records only).
    void summarize(run_summary summary) { summary_.emplace(std::move(summary)); }
    bool summarizes() const { return summary_.has_value(); }
    // The outcome of the file now handled, by its index among the summary's words.
    void outcome(std::size_t which) { outcome_ = which; }
    // The summary line now, once, after the last file: before what the run says last (where its
    // journal is, which stays the last line); finish says it otherwise.
    void say_summary();

    // Clears the counter and gives the exit status (1 also when standard output failed).
    int finish();

private:
    void close_file();

    void hide_counter();
    void tell(const std::string& name, const std::string& message);
    void show_counter();

    std::size_t total_;
    std::size_t begun_ = 0;    // the files begun, in order
    std::size_t current_ = 0;  // as the counter shows them
    bool counting_ = false;
    bool counter_shown_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point last_drawn_{};
    std::optional<run_summary> summary_;
    std::optional<std::size_t> outcome_;
    bool file_problem_ = false;
    bool summary_said_ = false;
    bool file_closed_ = false;  // the file last begun is counted
};

}  // namespace tolvane
