/*
 * Chooses and fills in the wording for refused conversions, lost header fields, failed writes and
 * unusable outputs. Fixed tables map losses and write outcomes to their texts, while switches
 * handle the cases whose texts need different arguments. The functions keep no state and return
 * strings; apart from asking whether standard output is a terminal, they work only from their
 * arguments.
 */
#include "app/batch/refusals.hpp"

#include <unistd.h>

#include <array>

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"

namespace tolvane {

namespace {

struct loss_text {
    loss what;
    const char* text;
};
// losses_text searches this table by value, so the order of rows is free, but a loss without a row
// would be left out of the text silently.
constexpr std::array<loss_text, 8> loss_texts = {{
    {loss::mapper, text::lost_mapper},
    {loss::mirroring, text::lost_mirroring},
    {loss::battery, text::lost_battery},
    {loss::four_screen, text::lost_four_screen},
    {loss::console, text::lost_console},
    {loss::inst_rom, text::lost_inst_rom},
    {loss::nes2_fields, text::lost_nes2_fields},
    {loss::tag, text::lost_tag},
}};

// Columns follow write_failure_text: outcome, screen text, batch text, has_error. Only
// source_short has false, since a source that ends early is reported without a system error.
constexpr std::array<write_failure_text, 5> write_failures = {{
    {write_outcome::cannot_open_destination, text::cannot_open_destination, text::convert_cannot_create, true},
    {write_outcome::source_short, text::source_ended, text::convert_source_ended, false},
    {write_outcome::source_failed, text::cannot_read_source, text::batch_cannot_read, true},
    {write_outcome::destination_failed, text::cannot_write_destination, text::convert_cannot_write, true},
    {write_outcome::cannot_replace_destination, text::cannot_replace_destination, text::convert_cannot_replace, true},
}};

}  // namespace

// An outcome without a row, success included, gets the last row's text, so call this only once a
// write is known to have failed.
const write_failure_text& write_failure_of(write_outcome outcome) {
    for (const write_failure_text& f : write_failures) {
        if (f.outcome == outcome) return f;
    }
    return write_failures.back();
}

// Each reason reads only its own fields of d, and the pointers are followed unchecked: output must
// be set for output_is_source, output_refused and outputs_one_file, and other for the last of
// these too.
std::string refusal_reason(const refusal_details& d) {
    switch (d.why) {
    case refusal::output_name_too_long:
        return formatted(text::reason_output_name_too_long, std::to_string(d.size).c_str());
    case refusal::trained: return text::reason_trained;
    case refusal::no_prg: return text::reason_no_prg;
    case refusal::sizes_in_exponent_form: return text::reason_exponent_form;
    case refusal::too_many_banks: return formatted(text::reason_too_many_banks, d.prg_banks, d.chr_banks);
    case refusal::no_fam_layout: return text::reason_no_fam_layout;
    case refusal::output_is_source: return formatted(text::reason_output_is_source, d.output->path.data());
    case refusal::output_refused: {
        const char* named = d.output->shown.data();
        switch (d.output_kind) {
        case user_output_kind::folder: return formatted(text::reason_output_folder, named);
        case user_output_kind::not_regular: return formatted(text::reason_output_not_regular, named);
        case user_output_kind::cannot_resolve:
            return formatted(text::reason_output_unresolved, named, error_text(d.output_error).c_str());
        // These two kinds are no obstacle in themselves, so a refusal that carries one of them is
        // worded as outputs that must be kept apart.
        case user_output_kind::file:
        case user_output_kind::standard_output: return formatted(text::reason_outputs_apart, named);
        }
        return "";
    }
    case refusal::outputs_one_file:
        return formatted(text::reason_outputs_one_file, d.other->shown.data(), d.output->shown.data());
    case refusal::source_too_short:
        return formatted(text::reason_source_too_short, std::to_string(d.size).c_str(),
                        std::to_string(d.claimed).c_str());
    }
    return "";
}

// Parts come in the order of lost, joined by commas, with the unsaved edits last. For mapper and
// battery losses on mapper 1, the first part adds no comma because all is still empty, and the
// second puts one before itself.
std::string losses_text(const std::vector<loss>& lost, const header_facts& f, bool unsaved_edits) {
    std::string all;
    const auto add = [&all](const std::string& part) {
        if (!all.empty()) all += ", ";
        all += part;
    };
    for (const loss l : lost) {
        for (const loss_text& t : loss_texts) {
            if (t.what != l) continue;
            // Mirroring is the one text filled with a word; the other rows are all given the
            // mapper number, whether or not their text shows it.
            if (l == loss::mirroring) {
                add(formatted(t.text,
                              f.cart.vertical_mirroring ? text::mirroring_vertical : text::mirroring_horizontal));
            } else {
                add(formatted(t.text, f.cart.mapper));
            }
        }
    }
    if (unsaved_edits) add(text::lost_unsaved_edits);
    return all;
}

std::string write_failure_message(const write_result& r, const std::string& named) {
    const write_failure_text& failure = write_failure_of(r.outcome);
    const std::string message = formatted(failure.batch, named.c_str());
    return failure.has_error ? with_reason(message.c_str(), error_text(r.error)) : message;
}

// Only a to z are changed, by plain arithmetic and without the locale: "the file" becomes "The
// file", while text starting with a digit, a quote or a non-ASCII byte comes back as it was.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string user_output_problem(const user_output& output, const std::string& named) {
    const char* path = named.c_str();
    switch (output.kind) {
    case user_output_kind::file: return "";
    case user_output_kind::standard_output:
        // Asked at the time of the call, so the same command is accepted when its output goes to a
        // pipe or a file.
        return isatty(STDOUT_FILENO) ? formatted(text::output_is_terminal, path) : "";
    case user_output_kind::folder: return formatted(text::tiles_output_is_folder, path);
    case user_output_kind::not_regular: return formatted(text::tiles_output_not_regular, path);
    case user_output_kind::cannot_resolve: return formatted(text::output_cannot_resolve, path, error_text(output.error).c_str());
    }
    return "";
}

}  // namespace tolvane
