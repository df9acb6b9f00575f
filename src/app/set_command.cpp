#include "app/set_command.hpp"

#include <cerrno>
#include <utility>

#include "app/batch.hpp"
#include "app/dialogue.hpp"
#include "app/image_facts.hpp"
#include "app/messages.hpp"
#include "files/collection.hpp"
#include "files/image_file.hpp"

namespace tolvane {

namespace {

std::string bytes_text(const image_header& h) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : h.bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

void set_flag_if_given(image_header& h, std::uint8_t flag, const std::optional<bool>& wanted) {
    if (wanted) set_flag(h, flag, *wanted);
}

const char* refusal_text(edit_outcome outcome) {
    switch (outcome) {
    case edit_outcome::done: break;
    case edit_outcome::tag_holds_fields: return text::set_tag_holds_fields;
    case edit_outcome::submapper_needs_nes2: return text::set_submapper_needs_nes2;
    case edit_outcome::mapper_out_of_range: return text::set_mapper_out_of_range;
    case edit_outcome::mapper_not_read_back: return text::set_mapper_not_read_back;
    }
    return "";
}

// The edits in a fixed order, each by the rules of the header's form as it stands: the tag
// first, since on a dirty header clearing it also cleans byte 7, which --mapper then sets.
edit_outcome apply_edits(const set_options& o, image_header& h, std::uint64_t size) {
    if (o.clear_tag) {
        const edit_outcome cleared = clear_tag_by_form(h, size);
        if (cleared != edit_outcome::done) return cleared;
    }
    if (o.mapper || o.submapper) {
        const edit_outcome mapped = set_mapper_by_form(h, size, o.mapper, o.submapper);
        if (mapped != edit_outcome::done) return mapped;
    }
    set_flag_if_given(h, flag_vertical_mirroring, o.vertical_mirroring);
    set_flag_if_given(h, flag_four_page_vram, o.four_screen);
    set_flag_if_given(h, flag_battery_ram, o.battery);
    return edit_outcome::done;
}

// Denied writing, a file may still be read, to show that it needs no change.
bool writing_denied(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// One open, read-write and locked, from the read to the write: two runs at once take turns,
// and the header is written only while it is still the one read (another program may not lock).
void set_one(const set_options& o, const std::string& path, batch_run& run) {
    inspected_file file;
    int write_error = 0;
    inspect_result opened = open_for_inspection(path, file, o.dry_run ? inspect_access::read : inspect_access::edit);
    if (!o.dry_run && opened.outcome == inspect_outcome::cannot_open && writing_denied(opened.error)) {
        write_error = opened.error;
        file = inspected_file{};
        opened = open_for_inspection(path, file);
    }
    switch (opened.outcome) {
    case inspect_outcome::ok: break;
    case inspect_outcome::not_regular: run.problem(path, text::set_not_regular); return;
    case inspect_outcome::cannot_open:
        run.problem(path, std::string(text::batch_cannot_open) + ": " + error_text(opened.error));
        return;
    case inspect_outcome::cannot_read:
        run.problem(path, std::string(text::batch_cannot_read) + ": " + error_text(opened.error));
        return;
    }
    if (!has_magic(file.header)) {
        run.problem(path, text::set_not_an_image);
        return;
    }
    const image_header before = file.header;
    image_header after = before;
    const edit_outcome edited = apply_edits(o, after, file.size);
    if (edited != edit_outcome::done) {
        run.problem(path, refusal_text(edited));
        return;
    }
    const bool changed = after.bytes != before.bytes;
    if (changed && !o.dry_run) {
        if (write_error != 0) {
            run.problem(path, std::string(text::set_cannot_open) + ": " + error_text(write_error));
            return;
        }
        const save_result saved = write_header_if_unchanged(std::move(file.file), path.c_str(), before, after);
        switch (saved.outcome) {
        case save_outcome::ok: break;
        case save_outcome::cannot_open:
            run.problem(path, std::string(text::set_cannot_open) + ": " + error_text(saved.error));
            return;
        case save_outcome::changed: run.problem(path, text::changed_since_opened); return;
        case save_outcome::cannot_write:
            run.problem(path, std::string(text::set_cannot_write) + ": " + error_text(saved.error));
            return;
        }
    }
    const char* note = !changed ? text::set_unchanged : o.dry_run ? text::set_dry_run : "";
    run.line(formatted(text::set_line, path.c_str(), bytes_text(before).c_str(), bytes_text(after).c_str(), note));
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
