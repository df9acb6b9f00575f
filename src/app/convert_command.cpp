#include "app/convert_command.hpp"

#include "app/batch.hpp"
#include "app/dialogue.hpp"
#include "app/messages.hpp"
#include "app/refusals.hpp"

#include <span>
#include <string>

namespace tolvane {

namespace {

// The outputs' names as the line shows them, one blank between.
std::string paths_of(std::span<const file_name> outputs) {
    std::string paths;
    for (const file_name& output : outputs) {
        if (!paths.empty()) paths += ' ';
        paths += output.path.data();
    }
    return paths;
}

// A conversion told in one line on standard output when it worked, and in one message on
// standard error when it did not.
class line_presenter final : public conversion_presenter {
public:
    line_presenter(const std::string& name, batch_run& run) : name_(name), run_(run) {}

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
                                      ? paths_of(outputs)
                                      : std::string(outputs.front().path.data());
        problem(write_failure_message(r, named));
    }
    void converted(std::span<const file_name> written, const opened_image& source,
                   const std::vector<loss>& lost) override {
        const std::string left_out = losses_text(lost, source.facts, false);
        run_.line(name_ + " -> " + paths_of(written) +
                  (left_out.empty() ? "" : formatted(text::convert_not_kept, left_out.c_str())));
    }

private:
    void problem(const std::string& message) { run_.problem(name_, message); }

    const std::string& name_;
    batch_run& run_;
};

}  // namespace

bool image_named(const std::string& name, file_name& image) {
    name_field typed{};
    if (!copy_name(typed, name.c_str())) return false;
    image = image_name_for(typed);
    return true;
}

int run_convert(conversion_kind kind, const std::vector<std::string>& files) {
    batch_run run(files.size());
    static constexpr const char* words[] = {"written", "refused"};
    run.summarize(run_summary(kind == conversion_kind::fam ? text::summary_fam : text::summary_pasofami, words, 0, 1));
    for (const std::string& name : files) {
        run.next_file();
        file_name image;
        if (!image_named(name, image)) {
            run.problem(name, text::convert_name_too_long);
            continue;
        }
        line_presenter presenter(name, run);
        run_conversion(kind, image, presenter);
    }
    return run.finish();
}

}  // namespace tolvane
