#include "app/batch/batch.hpp"

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// Often enough to see it move, seldom enough to cost nothing.
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// A message as standard error shows it: no byte of a name reaches a terminal as a control code,
// by the rule the screens follow; also through a pipe, which a terminal often reads (2>&1 | less).
std::string for_standard_error(const std::string& message) {
    const terminal_facts& facts = console_facts();
    const render_mode mode = !facts.error_is_terminal ? render_mode::raw
                             : facts.utf8             ? render_mode::utf8
                                                      : render_mode::ascii;
    string_sink shown;
    render_text(message, mode, shown);
    return shown.text;
}

}  // namespace

std::string run_summary::text(std::size_t files) const {
    std::string line = formatted(heading_, static_cast<long>(files));
    bool first = true;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (counts_[i] == 0) continue;
        if (!first) line += ", ";
        first = false;
        line += std::to_string(counts_[i]) + " " + words_[i];
    }
    return line;
}

batch_run::batch_run(std::size_t total) : total_(total) {
    const terminal_facts& facts = console_facts();
    counting_ = total > 1 && facts.error_escapes;
}

batch_run::~batch_run() {
    if (!finished_) hide_counter();
}

void batch_run::close_file() {
    if (summary_ && begun_ != 0 && !file_closed_) {
        summary_->count(outcome_.value_or(file_problem_ ? summary_->failed() : summary_->done()));
    }
    file_closed_ = true;
    outcome_.reset();
    file_problem_ = false;
}

void batch_run::begin_file() {
    close_file();
    ++begun_;
    file_closed_ = false;
}

void batch_run::next_file() {
    begin_file();
    files_done(begun_);
}

void batch_run::files_done(std::size_t count) {
    current_ = count;
    if (!counting_) return;
    // Files counted as they come: a counter from the second on, as for a known total.
    if (total_ == total_unknown && current_ == 1) return;
    const auto now = std::chrono::steady_clock::now();
    // The first counted file shows the counter at once; after that it is redrawn now and then.
    if (last_drawn_ != std::chrono::steady_clock::time_point{} && now - last_drawn_ < redraw_interval) return;
    last_drawn_ = now;
    show_counter();
}

void batch_run::show_counter() {
    const bool drawn =
        show_error_status(total_ == total_unknown
                              ? formatted(text::progress_so_far, static_cast<long>(current_))
                              : formatted(text::progress, static_cast<long>(current_), static_cast<long>(total_)));
    counter_shown_ = counter_shown_ || drawn;
}

// A counter drawn in the foreground stays while the job is in the background: it is cleared
// once the job is back, or not at all.
void batch_run::hide_counter() {
    if (counter_shown_ && clear_error_status()) counter_shown_ = false;
}

void batch_run::line(const std::string& text) {
    // The counter stands on the line standard output would write to, when both are the terminal.
    if (console_facts().output_is_terminal) hide_counter();
    print("%s\n", text.c_str());
}

void batch_run::problem(const std::string& name, const std::string& message) {
    tell(name, message);
    failed_ = true;
    file_problem_ = true;
}

void batch_run::note(const std::string& name, const std::string& message) { tell(name, message); }

void batch_run::say(const std::string& message, bool problem) {
    hide_counter();
    print_error(for_standard_error(std::string(text::program_name) + ": " + message) + "\n");
    if (problem) failed_ = true;
}

void batch_run::tell(const std::string& name, const std::string& message) { say(name + ": " + message); }

void batch_run::say_summary() {
    close_file();
    if (summary_said_) return;
    summary_said_ = true;
    if (summary_ && begun_ > 1) {
        hide_counter();
        print_error(for_standard_error(summary_->text(begun_)) + "\n");
    }
}

int batch_run::finish() {
    hide_counter();
    finished_ = true;
    say_summary();
    flush_output();
    if (output_error() != 0) {
        print_error(output_failure_line(output_error()));
        return status_some_failed;
    }
    return failed_ ? status_some_failed : status_all_handled;
}

}  // namespace tolvane
