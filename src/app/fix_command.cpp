#include "app/fix_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/batch.hpp"
#include "app/database_text.hpp"
#include "app/dialogue.hpp"
#include "app/image_check.hpp"
#include "app/messages.hpp"
#include "app/text_layout.hpp"
#include "files/copy_range.hpp"
#include "files/image_file.hpp"
#include "files/output_set.hpp"

namespace tolvane {

namespace {

constexpr std::size_t copy_buffer_size = 1 << 16;

std::string bytes_text(const image_header& h) { return hex_text(h.bytes, hex_case::upper, " "); }

// One write that fix is about to make.
struct planned_write {
    const std::string& path;
    file_identity identity;     // the file that was read, which alone is written
    bool had_header = false;    // false: a headerless file, which gets its header
    image_header before;        // its first 16 bytes as read (headerless: its first bytes)
    image_header after;
    bool rewritten = false;     // the whole file is rewritten (a header added, or bytes trimmed)
};

// JOURNAL: every write of fix passes here first, and only here. The run's journal records w
// (path, identity, old and new 16 bytes, and for a rewritten file where its old content is kept)
// before the write; false would stop the run before its first write. Until the journal is built,
// nothing is recorded and every write goes ahead.
bool record_before_write(const planned_write& w) {
    static_cast<void>(w);
    return true;
}

// What the record gives in the form asked: the header, or why there is none.
encoded_header target_header(const checked_image& c, fix_form form) {
    const bool nes2_file = c.image.outcome == image_outcome::ok && c.image.facts.form == header_form::nes2;
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    const bool ines = form == fix_form::ines || (form == fix_form::keep && !nes2_file && !headerless);
    return ines ? encode_ines(c.record->cart) : encode_nes2(c.record->cart);
}

// "mapper 1 -> 4, iNES -> NES 2.0, 20 trailing bytes removed".
std::string changes_text(const checked_image& c, const image_header& target, std::uint64_t new_size,
                         std::uint64_t trimmed) {
    std::string changes;
    const auto add = [&changes](const std::string& part) {
        if (part.empty()) return;
        if (!changes.empty()) changes += ", ";
        changes += part;
    };
    if (c.image.outcome == image_outcome::not_an_image) {
        add(text::fix_header_added);
    } else {
        const header_facts& old_facts = c.image.facts;
        const header_facts new_facts = decode_header(target, new_size);
        add(differences_text(cartridge_differences(describe_cartridge(c.image.header, old_facts),
                                                   describe_cartridge(target, new_facts))));
        if (old_facts.form != new_facts.form) {
            add(formatted(text::form_change, form_name(old_facts.form), form_name(new_facts.form)));
        }
    }
    if (trimmed != 0) add(formatted(text::fix_trimmed, with_thousands(trimmed).c_str()));
    return changes.empty() ? text::fix_same_fields : changes;
}

// The reason a save failed, after "tolvane: NAME: "; empty when it worked.
std::string save_problem(const save_result& saved) {
    switch (saved.outcome) {
    case save_outcome::ok: return "";
    case save_outcome::cannot_open: return with_reason(text::set_cannot_open, error_text(saved.error));
    case save_outcome::changed: return text::changed_since_opened;
    case save_outcome::cannot_write: return with_reason(text::set_cannot_write, error_text(saved.error));
    }
    return "";
}

std::string write_problem(const write_result& r) {
    if (r.changed) return text::changed_since_opened;
    if (r.outcome == write_outcome::cannot_open_destination) {
        return with_reason(text::set_cannot_open, error_text(r.error));
    }
    if (r.outcome == write_outcome::source_short) return text::convert_source_ended;
    return with_reason(text::fix_cannot_rewrite, error_text(r.error));
}

// The whole file written anew: target, then length bytes of the file read from data_start,
// into a temporary file that takes the file's place only when complete and on the disk, and
// only while the name still holds the file that was read. Empty when it worked.
std::string rewrite_whole(const std::string& path, const checked_image& c, const image_header& target,
                          std::uint64_t data_start, std::uint64_t length) {
    file_name name;
    if (!copy_name(name.path, path.c_str())) return text::fix_path_too_long;
    name.shown = name.path;
    output_set outputs;
    int fd = -1;
    write_result r = outputs.begin_replacement(name, c.image.identity, fd);
    if (r.outcome != write_outcome::ok) return write_problem(r);
    if (!write_all(fd, target.bytes)) return write_problem({write_outcome::destination_failed, errno});
    std::vector<std::uint8_t> buffer(copy_buffer_size);
    const copy_status copied = copy_file_bytes(c.image.file.get(), data_start, fd, length, buffer);
    switch (copied.outcome) {
    case copy_outcome::ok: break;
    case copy_outcome::source_short: return write_problem({write_outcome::source_short, 0});
    case copy_outcome::source_failed: return with_reason(text::batch_cannot_read, error_text(copied.error));
    case copy_outcome::destination_failed: return write_problem({write_outcome::destination_failed, copied.error});
    }
    // The old content goes once the new file takes its name: the new one is on the disk first.
    if (fsync(fd) != 0) return write_problem({write_outcome::destination_failed, errno});
    r = outputs.finish_file();
    if (r.outcome != write_outcome::ok) return write_problem(r);
    r = outputs.commit();
    return r.outcome == write_outcome::ok ? "" : write_problem(r);
}

void fix_one(const std::string& path, const fix_options& options, const header_database& db, checksummer& sums,
             batch_run& run) {
    const checked_image c = check_image(path, db, sums);
    switch (c.verdict) {
    case check_verdict::error: run.problem(path, c.problem); return;
    case check_verdict::not_found: run.problem(path, text::fix_not_found); return;
    case check_verdict::ambiguous:
        run.problem(path, formatted(text::fix_ambiguous, static_cast<long>(c.match.records.size()),
                                    record_names(c.match, db).c_str()));
        return;
    case check_verdict::ok:
    case check_verdict::differs:
    case check_verdict::headerless: break;
    }
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    const encoded_header encoded = target_header(c, options.form);
    if (!encoded.header) {
        const std::vector<encoding_refusal> refusal = {*encoded.refused};
        const bool ines = encoded.refused && options.form != fix_form::nes2;
        run.problem(path, formatted(ines ? text::fix_no_ines : text::fix_no_nes2, fields_text(refusal).c_str()));
        return;
    }
    const image_header target = *encoded.header;
    if (!headerless && !record_layout_fits(c.image.facts, target, c.image.size, c.match)) {
        run.problem(path, text::fix_layout);
        return;
    }

    // Trailing bytes are trimmed only where the ROM before them is the record's, byte for byte.
    const std::uint64_t trailing = c.match.trailing_bytes;
    const bool proven = c.match.key == match_key::rom_cut_to_claimed;
    const bool trimming = options.trim && trailing != 0 && proven;
    const std::uint64_t data_start = headerless ? 0 : header_size;
    const std::uint64_t data_length = trimming ? c.record->rom.size : c.image.size - data_start;
    const std::uint64_t new_size = header_size + data_length;
    const bool rewritten = headerless || trimming;
    const auto tell_trailing = [&] {
        if (trailing == 0 || trimming) return;
        const std::string count = with_thousands(trailing);
        run.note(path, formatted(proven || !options.trim ? text::fix_trailing : text::fix_trailing_unproven,
                                 count.c_str()));
    };
    if (!rewritten && target.bytes == c.image.header.bytes) {
        run.line(formatted(text::fix_unchanged, path.c_str()));
        tell_trailing();
        return;
    }

    const std::string before = headerless ? std::string("-") : bytes_text(c.image.header);
    const std::string line = formatted(text::fix_line, path.c_str(),
                                       changes_text(c, target, new_size, trimming ? trailing : 0).c_str(),
                                       before.c_str(), bytes_text(target).c_str(),
                                       options.dry_run ? text::fix_dry_run : "");
    if (!options.dry_run) {
        const planned_write w{path, c.image.identity, !headerless, c.image.header, target, rewritten};
        if (!record_before_write(w)) return;
        const std::string failed =
            rewritten ? rewrite_whole(path, c, target, data_start, data_length)
                      : save_problem(save_image_header(path.c_str(), c.image.identity, c.image.header, target));
        if (!failed.empty()) {
            run.problem(path, failed);
            return;
        }
    }
    run.line(line);
    tell_trailing();
}

}  // namespace

int run_fix(const fix_options& options) {
    return run_over_images(options.database, options.paths, options.recursive,
                           [&options](const std::string& path, const header_database& db, checksummer& sums,
                                      batch_run& run) { fix_one(path, options, db, sums, run); });
}

}  // namespace tolvane
