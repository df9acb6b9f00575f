#include "app/editor/conversion_screen.hpp"

#include <cstddef>
#include <string>

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/refusals.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// What a conversion prints under the header screen, at most as it goes for a converted image: a
// blank line and the destination, the source summary (4), a blank line and what is not kept, the
// result, a blank line and the pause. Refusals and failures print fewer.
constexpr std::size_t conversion_rows = 11;

// The conversion on the screen: the destination, the source summary, and every message in the
// text that ends on the pause.
class screen_presenter final : public conversion_presenter {
public:
    screen_presenter(conversion_kind kind, const file_name& image, bool unsaved_edits)
        : kind_(kind), image_(image), unsaved_edits_(unsaved_edits) {}

    void outputs_named(std::span<const file_name> outputs) override {
        print(kind_ == conversion_kind::fam ? text::fam_destination : text::pasofami_destination,
              outputs[0].shown.data());
    }
    void source_failed(const opened_image& source) override {
        report_image_problem(source, image_role::source, image_.shown.data());
        // A source that cannot be read cannot be converted: the FAM writer says so too.
        if (kind_ == conversion_kind::fam && source.outcome == image_outcome::cannot_read) print(text::cannot_convert);
    }
    void source_read(const opened_image& source) override {
        if (source.facts.cart.trainer) {
            print(text::trained, image_.shown.data());
        } else {
            show_source_summary(source.facts, image_.shown.data());
        }
    }
    void refused(const refusal_details& d) override {
        // The trained-ROM message above is the reason already.
        if (d.why != refusal::trained) print(text::refusal_line, sentence(refusal_reason(d)).c_str());
        print(text::cannot_convert);
    }
    void write_failed(std::span<const file_name>, const write_result& r) override {
        const write_failure_text& failure = write_failure_of(r.outcome);
        if (failure.has_error) {
            report_error(failure.screen, r.error);
        } else {
            print_line(failure.screen);
        }
    }
    void converted(std::span<const file_name>, const opened_image& source, const std::vector<loss>& lost) override {
        const std::string left_out = losses_text(lost, source.facts, unsaved_edits_);
        if (!left_out.empty()) print(text::not_kept_line, left_out.c_str());
        print(text::converted);
    }

private:
    conversion_kind kind_;
    const file_name& image_;
    bool unsaved_edits_;
};

}  // namespace

bool convert_on_screen(conversion_kind kind, const header_view& shown, const file_name& image) {
    show_header_screen(shown, conversion_rows);
    screen_presenter presenter(kind, image, shown.working.bytes != shown.loaded.bytes);
    run_conversion(kind, image, presenter);
    return wait_for_enter();
}

}  // namespace tolvane
