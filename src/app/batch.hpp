#pragma once

// What every subcommand shares: one line per file on standard output, messages that name the
// file on standard error, a progress counter on a terminal, and the exit status.

#include <chrono>
#include <cstddef>
#include <string>

#include "app/text_layout.hpp"

namespace tolvane {

// Exit statuses of the subcommands.
inline constexpr int status_all_handled = 0;
inline constexpr int status_some_failed = 1;
inline constexpr int status_usage_error = 2;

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
    void next_file() { files_done(current_ + 1); }
    // Or, where files are read at the same time, with the number of those finished.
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

    // Clears the counter and gives the exit status (1 also when standard output failed).
    int finish();

private:
    void hide_counter();
    void tell(const std::string& name, const std::string& message);
    void show_counter();

    std::size_t total_;
    std::size_t current_ = 0;
    bool counting_ = false;
    bool counter_shown_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point last_drawn_{};
};

}  // namespace tolvane
