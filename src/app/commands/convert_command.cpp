#include "app/commands/convert_command.hpp"

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/refusals.hpp"

#include <unistd.h>

#include <span>
#include <string>

namespace tolvane {

namespace {

// The outputs' names as the line shows them, one blank between.
std::string paths_of(std::span<const file_name> outputs, bool named) {
    std::string paths;
    for (const file_name& output : outputs) {
        if (!paths.empty()) paths += ' ';
        // A name the user gave is shown as given, wherever its links lead.
        paths += named ? output.shown.data() : output.path.data();
    }
    return paths;
}

// A conversion told in one line on standard output when it worked, and in one message on
// standard error when it did not.
class line_presenter final : public conversion_presenter {
public:
    line_presenter(const std::string& name, batch_run& run, bool named) : name_(name), run_(run), named_(named) {}

    void outputs_named(std::span<const file_name>) override {}
    void source_read(const opened_image&) override {}
    void source_failed(const opened_image& source) override {
        // A file that holds no image is refused like one that cannot be converted.
        if (source.outcome == image_outcome::not_an_image) {
            problem(formatted(text::convert_refused, image_problem_text(source).c_str()));
        } else {
            problem(image_problem_text(source));
        }
    }
    void refused(const refusal_details& d) override {
        problem(formatted(text::convert_refused, refusal_reason(d).c_str()));
    }
    void write_failed(std::span<const file_name> outputs, const write_result& r) override {
        // Putting the set in place is about every output; anything else, about the one written.
        const std::string named = r.outcome == write_outcome::cannot_replace_destination
                                      ? paths_of(outputs, named_)
                                      : paths_of(outputs.first(1), named_);
        problem(write_failure_message(r, named));
    }
    void converted(std::span<const file_name> written, const opened_image& source,
                   const std::vector<loss>& lost) override {
        const std::string left_out = losses_text(lost, source.facts, false);
        // On standard output the file is all: what it leaves out goes to standard error.
        if (written.size() == 1 && written.front().path[0] == '\0') {
            if (!left_out.empty()) run_.note(name_, formatted(text::convert_not_kept_note, left_out.c_str()));
            return;
        }
        run_.line(name_ + " -> " + paths_of(written, named_) +
                  (left_out.empty() ? "" : formatted(text::convert_not_kept, left_out.c_str())));
    }

private:
    void problem(const std::string& message) { run_.problem(name_, message); }

    const std::string& name_;
    batch_run& run_;
    bool named_;  // -o named the outputs
};

}  // namespace

std::size_t image_named(const std::string& name, file_name& image) {
    if (name.size() > system_name_limits.path) return system_name_limits.path;
    if (name.size() - entry_start(name.c_str()) > system_name_limits.entry) return system_name_limits.entry;
    image = image_name_for(name.c_str());
    return 0;
}

std::string name_too_long_text(std::size_t limit) {
    return formatted(text::convert_name_too_long, std::to_string(limit).c_str());
}

int run_convert(conversion_kind kind, const std::vector<std::string>& files, const std::optional<std::string>& output) {
    batch_run run(files.size());
    static constexpr const char* words[] = {"written", "refused"};
    run.summarize(run_summary(kind == conversion_kind::fam ? text::summary_fam : text::summary_pasofami, words, 0, 1));
    for (const std::string& name : files) {
        run.next_file();
        file_name image;
        if (const std::size_t limit = image_named(name, image); limit != 0) {
            run.problem(name, name_too_long_text(limit));
            continue;
        }
        if (output && *output == "-" && isatty(STDOUT_FILENO)) {
            run.problem(name, formatted(text::output_is_terminal, "-"));
            continue;
        }
        line_presenter presenter(name, run, output.has_value());
        run_conversion(kind, image, presenter, {system_name_limits, output ? &*output : nullptr});
    }
    return run.finish();
}

}  // namespace tolvane
