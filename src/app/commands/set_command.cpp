#include "app/commands/set_command.hpp"

#include <cerrno>
#include <functional>
#include <utility>

#include "app/batch/batch.hpp"
#include "app/texts/database_text.hpp"
#include "app/texts/database_text.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/text_layout.hpp"
#include "app/texts/messages.hpp"
#include "files/open_image.hpp"
#include "ines/cartridge_fields.hpp"
#include "ines/edits.hpp"
#include "ines/header_encoding.hpp"
#include "files/image_file.hpp"

namespace tolvane {

namespace {

// Why an edit was refused, naming the option.
std::string refusal_text(edit_refusal refused, const std::string& given, const header_facts& f) {
    const char* option = given.c_str();
    switch (refused) {
    case edit_refusal::none: break;
    case edit_refusal::nes2_fields: return text::set_tag_holds_fields;
    case edit_refusal::short_nes2_fields: return text::set_tag_of_short_nes2;
    case edit_refusal::submapper_needs_nes2: return text::set_submapper_needs_nes2;
    case edit_refusal::mapper_out_of_range:
    case edit_refusal::submapper_out_of_range: return text::set_mapper_out_of_range;
    case edit_refusal::mapper_not_read_back: return text::set_mapper_not_read_back;
    case edit_refusal::needs_nes2: return formatted(text::set_needs_nes2, option, form_name(f.form));
    case edit_refusal::short_nes2: return formatted(text::set_short_nes2, option);
    case edit_refusal::not_a_ram_size: return formatted(text::set_not_a_ram_size, option);
    case edit_refusal::value_out_of_range: return formatted(text::set_value_out_of_range, option);
    case edit_refusal::needs_vs_system: return formatted(text::set_needs_vs_system, option);
    }
    return "";
}

// What an edit did besides what it was asked, for a note after the file's line.
struct edit_notes {
    bool cleaned_leftovers = false;
};

// An edit refused, the option that asked for it, and the header it was refused on; or, for
// --form, the reason in words.
struct refused_edit {
    edit_refusal refused = edit_refusal::none;
    std::string option;
    header_facts facts;
    std::string reason;

    bool any() const { return refused != edit_refusal::none || !reason.empty(); }
};

// The option of a field as a refusal names it: "--prg-nvram".
std::string option_of(cartridge_field field) { return std::string("--") + set_option_of(field); }

// One NES 2.0 field's edit, applied to the header as it stands when its option was given.
struct field_edit {
    std::string option;
    bool given;
    std::function<edit_result(image_header&, const header_facts&)> apply;
};

// The NES 2.0 fields in the order they are applied.
std::vector<field_edit> field_edits(const set_options& o) {
    const auto ram = [](const std::optional<std::uint32_t>& bytes, ram_area area) {
        return [&bytes, area](image_header& h, const header_facts& f) { return set_ram_size(h, f, area, *bytes); };
    };
    return {
        {option_of(cartridge_field::prg_ram), o.prg_ram.has_value(), ram(o.prg_ram, ram_area::prg_ram)},
        {option_of(cartridge_field::prg_nvram), o.prg_nvram.has_value(), ram(o.prg_nvram, ram_area::prg_nvram)},
        {option_of(cartridge_field::chr_ram), o.chr_ram.has_value(), ram(o.chr_ram, ram_area::chr_ram)},
        {option_of(cartridge_field::chr_nvram), o.chr_nvram.has_value(), ram(o.chr_nvram, ram_area::chr_nvram)},
        {option_of(cartridge_field::timing), o.timing.has_value(),
         [&o](image_header& h, const header_facts& f) { return set_timing(h, f, *o.timing); }},
        {option_of(cartridge_field::console), o.console.has_value(),
         [&o](image_header& h, const header_facts& f) { return set_console(h, f, *o.console); }},
        {option_of(cartridge_field::vs_ppu), o.vs_ppu.has_value(),
         [&o](image_header& h, const header_facts& f) { return set_vs_ppu(h, f, *o.vs_ppu); }},
        {option_of(cartridge_field::vs_hardware), o.vs_hardware.has_value(),
         [&o](image_header& h, const header_facts& f) { return set_vs_hardware(h, f, *o.vs_hardware); }},
        {option_of(cartridge_field::expansion_device), o.expansion.has_value(),
         [&o](image_header& h, const header_facts& f) { return set_expansion_device(h, f, *o.expansion); }},
    };
}

// --form: the header said again in the form asked, from what it says; the reason when it cannot
// be. A header already of that form stays as it is. A short NES 2.0 header is refused: its
// fields are not read, and would be lost. So is an NES 2.0 header the file is too short for: it
// would read as another form, whose bytes 8 to 15 no edit then may touch.
std::string change_form(set_form form, image_header& h, std::uint64_t size) {
    const header_facts f = decode_header(h, size);
    if (is_short_nes2(f)) return formatted(text::set_short_nes2, "--form");
    const bool to_nes2 = form == set_form::nes2;
    if (f.form == (to_nes2 ? header_form::nes2 : header_form::ines)) return "";
    const encoded_header encoded = to_nes2 ? encode_nes2(with_ines_implications(f.cart, f)) : encode_ines(f.cart);
    if (!encoded.header) {
        const std::vector<encoding_refusal> refusal = {*encoded.refused};
        return formatted(to_nes2 ? text::set_no_nes2 : text::set_no_ines, fields_text(refusal).c_str());
    }
    if (to_nes2 && decode_header(*encoded.header, size).form != header_form::nes2) return text::set_nes2_too_short;
    h = *encoded.header;
    return "";
}

// The edits in a fixed order, each by the rules of the header's form as it stands after the
// ones before: --form nes2 first, so that the NES 2.0 fields can then be set; the tag next, since on a dirty header clearing it also cleans byte 7, which
// --mapper then sets; the flags of byte 6; then the NES 2.0 fields, the console type before the
// Vs. System's fields that need it; --form ines last, from all of them.
refused_edit apply_edits(const set_options& o, image_header& h, std::uint64_t size, edit_notes& notes) {
    if (o.form == set_form::nes2) {
        const std::string refused = change_form(*o.form, h, size);
        if (!refused.empty()) return {edit_refusal::none, "--form", {}, refused};
    }
    if (o.clear_tag) {
        const header_facts f = decode_header(h, size);
        const edit_result cleared = clear_utility_tag(h, f);
        if (cleared.refused != edit_refusal::none) return {cleared.refused, "--clear-tag", f, ""};
    }
    if (o.mapper || o.submapper) {
        const header_facts f = decode_header(h, size);
        const edit_result mapped = set_mapper(h, f, o.mapper.value_or(f.cart.mapper), o.submapper);
        if (mapped.refused != edit_refusal::none) return {mapped.refused, option_of(cartridge_field::mapper), f, ""};
        notes.cleaned_leftovers = mapped.cleaned_leftovers;
    }
    if (o.vertical_mirroring) set_flag(h, flag_vertical_mirroring, *o.vertical_mirroring);
    if (o.four_screen) set_flag(h, flag_four_page_vram, *o.four_screen);
    if (o.battery) set_flag(h, flag_battery_ram, *o.battery);
    for (const field_edit& edit : field_edits(o)) {
        if (!edit.given) continue;
        const header_facts f = decode_header(h, size);
        const edit_result r = edit.apply(h, f);
        if (r.refused != edit_refusal::none) return {r.refused, edit.option, f, ""};
    }
    if (o.form == set_form::ines) {
        const std::string refused = change_form(*o.form, h, size);
        if (!refused.empty()) return {edit_refusal::none, "--form", {}, refused};
    }
    return {};
}

// The notes a written header deserves.
void note_after(const set_options& o, const std::string& path, const header_facts& now, const edit_notes& notes,
                batch_run& run) {
    if (notes.cleaned_leftovers) run.note(path, text::set_leftovers_cleaned);
    if (o.battery && !now.cart.battery && now.cart.prg_nvram != 0) run.note(path, text::set_nvram_claims_battery);
    const bool nvram_given = (o.prg_nvram && *o.prg_nvram != 0) || (o.chr_nvram && *o.chr_nvram != 0);
    if (nvram_given && !now.cart.battery) run.note(path, text::set_nvram_without_battery);
}

// One open, read-write and locked, from the read to the write: two runs at once take turns,
// and the header is written only while it is still the one read (another program may not lock).
// False when the run must stop: its journal could not record the write.
bool set_one(const set_options& o, const std::string& path, run_journal& journal, batch_run& run) {
    int write_error = 0;
    opened_image image = o.dry_run ? open_image(path.c_str()) : open_image_to_change(path.c_str(), write_error);
    if (image.outcome != image_outcome::ok) {
        run.problem(path, formatted(text::set_left_as_it_is, image_problem_text(image).c_str()));
        return true;
    }
    const image_header before = image.header;
    image_header after = before;
    edit_notes notes;
    const refused_edit refused = apply_edits(o, after, image.size, notes);
    if (refused.any()) {
        run.problem(path, !refused.reason.empty() ? refused.reason
                                                  : refusal_text(refused.refused, refused.option, refused.facts));
        return true;
    }
    const bool changed = after.bytes != before.bytes;
    if (changed && !o.dry_run) {
        if (image.read_only) {
            run.problem(path, text::read_only_file);
            return true;
        }
        if (write_error != 0) {
            run.problem(path, with_reason(text::set_cannot_open, error_text(write_error)));
            return true;
        }
        if (!journal.record(header_written(path, image.identity, before, after), path, run)) return false;
        const std::string problem =
            save_problem_text(write_header_if_unchanged(std::move(image.file), path.c_str(), before, after));
        if (!problem.empty()) {
            run.problem(path, problem);
            return true;
        }
    }
    if (!changed) run.outcome(1);
    const char* note = !changed ? text::set_unchanged : o.dry_run ? text::set_dry_run : "";
    if (changed) {
        const std::string fields = joined_items(
            header_change_items(before, decode_header(before, image.size), after, decode_header(after, image.size)));
        run.line(formatted(text::set_changed_line, path.c_str(), fields.empty() ? text::fix_same_fields : fields.c_str(),
                           header_bytes_text(before).c_str(), header_bytes_text(after).c_str(), note));
    } else {
        run.line(formatted(text::set_line, path.c_str(), header_bytes_text(before).c_str(),
                           header_bytes_text(after).c_str(), note));
    }
    note_after(o, path, decode_header(after, image.size), notes, run);
    return true;
}

}  // namespace

std::string apply_set_edits(const set_options& options, image_header& h, std::uint64_t size,
                            bool* cleaned_leftovers) {
    image_header edited = h;
    edit_notes notes;
    const refused_edit refused = apply_edits(options, edited, size, notes);
    if (refused.any()) return !refused.reason.empty() ? refused.reason : refusal_text(refused.refused, refused.option, refused.facts);
    h = edited;
    if (cleaned_leftovers != nullptr) *cleaned_leftovers = notes.cleaned_leftovers;
    return "";
}

int run_set(const set_options& options) {
    batch_run run(options.files.size());
    static constexpr const char* words[] = {"changed", "unchanged", "refused"};
    static constexpr const char* dry_run_words[] = {"to change", "unchanged", "refused"};
    run.summarize(run_summary(text::summary_set, options.dry_run ? dry_run_words : words, 0, 2));
    run_journal journal(options.journal, "set");
    for (const std::string& path : options.files) {
        run.next_file();
        if (!set_one(options, path, journal, run)) break;
    }
    journal.finish(run);
    return run.finish();
}

}  // namespace tolvane
