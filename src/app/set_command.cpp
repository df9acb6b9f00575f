#include "app/set_command.hpp"

#include <cerrno>
#include <utility>

#include "app/batch.hpp"
#include "app/dialogue.hpp"
#include "app/text_layout.hpp"
#include "app/messages.hpp"
#include "files/open_image.hpp"
#include "ines/edits.hpp"
#include "files/image_file.hpp"

namespace tolvane {

namespace {

std::string bytes_text(const image_header& h) { return hex_text(h.bytes, hex_case::upper, " "); }

const char* refusal_text(edit_refusal refused) {
    switch (refused) {
    case edit_refusal::none: break;
    case edit_refusal::nes2_fields: return text::set_tag_holds_fields;
    case edit_refusal::short_nes2_fields: return text::set_tag_of_short_nes2;
    case edit_refusal::submapper_needs_nes2: return text::set_submapper_needs_nes2;
    case edit_refusal::mapper_out_of_range:
    case edit_refusal::submapper_out_of_range: return text::set_mapper_out_of_range;
    }
    return "";
}

// What an edit did besides what it was asked, for a note after the file's line.
struct edit_notes {
    bool cleaned_leftovers = false;
};

// The edits in a fixed order, each by the rules of the header's form as it stands after the
// ones before: the tag first, since on a dirty header clearing it also cleans byte 7, which
// --mapper then sets.
edit_refusal apply_edits(const set_options& o, image_header& h, std::uint64_t size, edit_notes& notes) {
    if (o.clear_tag) {
        const edit_result cleared = clear_utility_tag(h, decode_header(h, size));
        if (cleared.refused != edit_refusal::none) return cleared.refused;
    }
    if (o.mapper || o.submapper) {
        const header_facts f = decode_header(h, size);
        const edit_result mapped = set_mapper(h, f, o.mapper.value_or(f.mapper), o.submapper);
        if (mapped.refused != edit_refusal::none) return mapped.refused;
        notes.cleaned_leftovers = mapped.cleaned_leftovers;
    }
    if (o.vertical_mirroring) set_flag(h, flag_vertical_mirroring, *o.vertical_mirroring);
    if (o.four_screen) set_flag(h, flag_four_page_vram, *o.four_screen);
    if (o.battery) set_flag(h, flag_battery_ram, *o.battery);
    return edit_refusal::none;
}

// Denied writing, a file may still be read, to show that it needs no change.
bool writing_denied(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// One open, read-write and locked, from the read to the write: two runs at once take turns,
// and the header is written only while it is still the one read (another program may not lock).
void set_one(const set_options& o, const std::string& path, batch_run& run) {
    int write_error = 0;
    opened_image image = open_image(path.c_str(), o.dry_run ? image_access::read : image_access::edit);
    if (!o.dry_run && image.outcome == image_outcome::cannot_open && writing_denied(image.error)) {
        write_error = image.error;
        image = open_image(path.c_str());
    }
    if (image.outcome != image_outcome::ok) {
        run.problem(path, formatted(text::set_left_as_it_is, image_problem_text(image).c_str()));
        return;
    }
    const image_header before = image.header;
    image_header after = before;
    edit_notes notes;
    const edit_refusal refused = apply_edits(o, after, image.size, notes);
    if (refused != edit_refusal::none) {
        run.problem(path, refusal_text(refused));
        return;
    }
    const bool changed = after.bytes != before.bytes;
    if (changed && !o.dry_run) {
        if (write_error != 0) {
            run.problem(path, with_reason(text::set_cannot_open, error_text(write_error)));
            return;
        }
        const save_result saved = write_header_if_unchanged(std::move(image.file), path.c_str(), before, after);
        switch (saved.outcome) {
        case save_outcome::ok: break;
        case save_outcome::cannot_open:
            run.problem(path, with_reason(text::set_cannot_open, error_text(saved.error)));
            return;
        case save_outcome::changed: run.problem(path, text::changed_since_opened); return;
        case save_outcome::cannot_write:
            run.problem(path, with_reason(text::set_cannot_write, error_text(saved.error)));
            return;
        }
    }
    const char* note = !changed ? text::set_unchanged : o.dry_run ? text::set_dry_run : "";
    run.line(formatted(text::set_line, path.c_str(), bytes_text(before).c_str(), bytes_text(after).c_str(), note));
    if (notes.cleaned_leftovers) run.note(path, text::set_leftovers_cleaned);
    const header_facts now = decode_header(after, image.size);
    if (o.battery && !now.battery && now.nes2.prg_nvram != 0) run.note(path, text::set_nvram_claims_battery);
}

}  // namespace

int run_set(const set_options& options) {
    batch_run run(options.files.size());
    for (const std::string& path : options.files) {
        run.next_file();
        set_one(options, path, run);
    }
    return run.finish();
}

}  // namespace tolvane
