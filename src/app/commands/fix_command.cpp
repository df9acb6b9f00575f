#include "app/commands/fix_command.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/texts/database_text.hpp"
#include "app/texts/dialogue.hpp"
#include "app/commands/fix_writes.hpp"
#include "app/commands/image_check.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/ordered_work.hpp"
#include "app/batch/run_journal.hpp"
#include "app/texts/text_layout.hpp"
#include "files/image_file.hpp"
#include "files/names.hpp"
#include "files/output_set.hpp"

namespace tolvane {

namespace {

// What the record gives in the form asked: the header, or why there is none. --form ines asks
// for all of the record; keep writes what an iNES file's form holds of it, as check then calls
// ok, and a headerless file, which has no form, gets NES 2.0. An iNES header written takes the
// battery bit the kind of the record's RAM implies. A file of another form than NES 2.0 that is
// ok, or ok with what the database adds, keeps its header under ines and keep.
encoded_header target_header(const checked_image& c, fix_form form) {
    const bool nes2_file = c.image.outcome == image_outcome::ok && c.image.facts.form == header_form::nes2;
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    const bool ok = c.verdict == check_verdict::ok || c.verdict == check_verdict::ok_with_additions;
    cartridge as_ines = c.record->cart;
    as_ines.battery = ines_battery(as_ines);
    if (form != fix_form::nes2 && ok && !nes2_file && !headerless) return {c.image.header, std::nullopt};
    if (form == fix_form::ines) return encode_ines(as_ines);
    if (form == fix_form::keep && !nes2_file && !headerless) return encode_ines(within_ines(as_ines));
    return encode_nes2(c.record->cart);
}

// "mapper 1 -> 4, iNES -> NES 2.0, adds submapper 0, PRG-NVRAM 8K, 20 trailing bytes removed".
std::string changes_text(const checked_image& c, const image_header& target, std::uint64_t new_size,
                         std::uint64_t trimmed) {
    std::vector<std::string> changes;
    if (c.image.outcome == image_outcome::not_an_image) {
        changes.push_back(text::fix_header_added);
    } else {
        changes = header_change_items(c.image.header, c.image.facts, target, decode_header(target, new_size));
    }
    if (trimmed != 0) changes.push_back(formatted(text::fix_trimmed, with_thousands(trimmed).c_str()));
    return changes.empty() ? text::fix_same_fields : joined_items(changes);
}

std::string write_problem(const write_result& r) {
    if (r.changed) return text::changed_since_opened;
    if (r.outcome == write_outcome::cannot_open_destination) {
        return with_reason(text::set_cannot_open, error_text(r.error));
    }
    if (r.outcome == write_outcome::source_short) return text::convert_source_ended;
    if (r.outcome == write_outcome::not_on_disk) return with_reason(text::fix_not_on_disk, error_text(r.error));
    if (r.outcome == write_outcome::cannot_create_beside) {
        return with_reason(text::fix_cannot_create_beside, error_text(r.error));
    }
    return with_reason(text::fix_cannot_rewrite, error_text(r.error));
}

}  // namespace

rewrite_problem whole_rewrite_problem(const whole_rewrite_result& r, bool kept_undoable) {
    const write_result& w = r.write;
    switch (r.end) {
    case rewrite_end::cannot_resolve: return {with_reason(text::fix_cannot_resolve, error_text(w.error)), ""};
    case rewrite_end::cannot_read: return {with_reason(text::batch_cannot_read, error_text(w.error)), ""};
    case rewrite_end::stopped: return {};
    case rewrite_end::tried: break;
    }
    if (!w.kept_link_left.empty()) {
        return {with_reason(text::fix_cannot_rename, error_text(w.error)),
                formatted(text::fix_kept_link_stays, w.kept_link_left.c_str())};
    }
    if (w.left_kept) {
        return {with_reason(text::fix_cannot_rename, error_text(w.error)), formatted(text::fix_left_kept, r.kept.c_str())};
    }
    if (!w.old_file.empty()) {
        return {text::fix_rewritten_over_change,
                formatted(kept_undoable ? text::fix_kept_changed : text::fix_changed_left, w.old_file.c_str())};
    }
    if (w.outcome != write_outcome::ok) return {write_problem(w), ""};
    return {};
}

namespace {

// Written when problem is empty.
file_write with_problem(std::string problem) { return {std::move(problem), "", false}; }
file_write with_problem_leaving(std::string problem, std::string note) { return {std::move(problem), std::move(note), false}; }
file_write run_stops() { return {"", "", true}; }

// Whether the rewrite copies less than the bytes after the header: trailing bytes trimmed.
bool trims_trailing_bytes(const checked_image& c, const rewrite_plan& plan) {
    return plan.data_start + plan.length < c.image.size && c.keys.cut_to_claimed.has_value();
}

}  // namespace

// The whole file written anew (rewrite_whole_file), the old file kept and journaled unless the
// run records no writes.
file_write rewrite_whole(const std::string& path, const checked_image& c, const rewrite_plan& plan,
                         run_journal& journal, batch_run& run) {
    whole_rewrite_steps steps;
    steps.ready = [&] {
        if (!journal.ready(path, run)) return rewrite_start::stop;
        return journal.records() ? rewrite_start::keep_old : rewrite_start::replace_old;
    };
    // Another program may write the file meanwhile: the new file takes its place only while it
    // still holds what was read. Its size, time and header moved say so at once; else its bytes
    // after the header, read again, against the digest the check took while reading them, as a
    // time put back, or kept in 2-second steps (FAT), cannot show a write.
    steps.unchanged = [&c, &plan] { return still_as_checked(c, plan.data_start); };
    steps.record = [&](const journal_entry& entry) { return journal.record(entry, path, run); };
    const image_header& old_start = c.image.header;
    const whole_rewrite_result r = rewrite_whole_file(
        {path, c.image.file.get(), c.image.identity, old_start, plan.target, plan.data_start, plan.length, plan.strip},
        steps);
    if (r.end == rewrite_end::stopped) return run_stops();
    bool undoable = false;
    if (r.end == rewrite_end::tried && !r.write.old_file.empty()) {
        // undo takes back only a kept file that still holds what the new one was made from: it
        // begins as the run recorded it, and its bytes from data_start on are the ones copied.
        image_header now;
        sha1_digest kept_bytes{};
        const sha1_value& made_from = trims_trailing_bytes(c, plan) ? *c.keys.cut_to_claimed : c.keys.after_header;
        undoable =
            !r.kept.empty() && read_header(c.image.file.get(), now) && now.bytes == old_start.bytes &&
            sha1_of_file_now(c.image.file.get(), plan.data_start, plan.length, kept_bytes) == checksum_outcome::ok &&
            kept_bytes == made_from;
    }
    rewrite_problem said = whole_rewrite_problem(r, undoable);
    return with_problem_leaving(std::move(said.problem), std::move(said.note));
}

bool reported_problem(const std::string& path, const file_write& done, batch_run& run) {
    if (done.problem.empty()) return false;
    run.problem(path, done.problem);
    if (!done.note.empty()) run.note(path, done.note);
    return true;
}

// Why the split target lays out cannot be written, where the match did not prove it: empty when
// the record's PRG SHA-1 finds its PRG where target puts it (in the file as it will stand, its
// bytes from data_start on after the header).
std::string unproven_split(const checked_image& c, const image_header& target, std::uint64_t new_size,
                           std::uint64_t data_start, checksummer& sums) {
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    const header_facts now = decode_header(target, new_size);
    if (!split_needs_proof(c.match, now, headerless ? nullptr : &c.image.facts)) return "";
    if (!c.record->prg.present || c.record->prg.size != now.prg_area.length) return text::fix_layout;
    const std::array<byte_range, 1> prg = {byte_range{data_start + now.prg_area.offset - header_size,
                                                      now.prg_area.length}};
    const ranges_result r = sums.checksum_again(c.image.file.get(), prg, c.image.size, false);
    if (r.outcome == checksum_outcome::cannot_read) return with_reason(text::batch_cannot_read, error_text(r.error));
    if (r.outcome != checksum_outcome::ok) return text::sha1_failed;
    return r.ranges[0].complete && r.ranges[0].sha1 == c.record->prg.sha1 ? "" : text::fix_layout;
}

// The header written over the file's own, under the lock taken when it was opened, only while
// it is still the one read.
file_write write_header(const std::string& path, checked_image& c, const image_header& target, run_journal& journal,
                        batch_run& run) {
    if (!journal.record(header_written(path, c.image.identity, c.image.header, target), path, run)) return run_stops();
    return with_problem(
        save_problem_text(write_header_if_unchanged(std::move(c.image.file), path.c_str(), c.image.header, target)));
}

bool same_as_read(const opened_image& now, const opened_image& was) {
    const bool readable = now.outcome == image_outcome::ok || now.outcome == image_outcome::not_an_image;
    return readable && now.outcome == was.outcome && now.identity == was.identity && now.size == was.size &&
           now.modified == was.modified && now.header.bytes == was.header.bytes;
}

namespace {

// An image read on another thread, without the lock of a write, taken again to be written: opened
// for it here, and read again only where it is not the file that was read as it was then (the run
// wrote it meanwhile, through a name given twice or another link to it, or another program did).
void take_to_write(const std::string& path, image_reading& read, const header_database& db, checksummer& sums) {
    opened_image now = open_image_to_change(path.c_str(), read.write_denied);
    const opened_image& was = read.checked.image;
    if (same_as_read(now, was)) {
        read.checked.image = std::move(now);
    } else {
        read.checked = check_opened_image(std::move(now), db, sums);
    }
}


// What became of one file: refused with a problem (and where its old file was left), written or
// already right with the line that says so, the note on trailing bytes it keeps; or the run stops,
// its journal unable to record a write (which the journal has said).
struct fix_result {
    std::string problem;
    std::string problem_note;
    std::string line;
    bool already_right = false;
    std::string note;
    bool stop = false;
};

fix_result refused(std::string problem, std::string problem_note = "") {
    fix_result r;
    r.problem = std::move(problem);
    r.problem_note = std::move(problem_note);
    return r;
}

// Says what became of the file, in the order the lines always came: the problem and its note, or
// the line and then the note on trailing bytes. False when the run must stop.
bool say_fix(const std::string& path, const fix_result& r, batch_run& run) {
    if (r.stop) return false;
    if (!r.problem.empty()) {
        reported_problem(path, {r.problem, r.problem_note, false}, run);
        return true;
    }
    run.line(r.line);
    if (r.already_right) run.outcome(fix_already_right);
    if (!r.note.empty()) run.note(path, r.note);
    return true;
}

fix_result fix_one(const std::string& path, image_reading& read, const fix_options& options, const header_database& db,
                   checksummer& sums, run_journal& journal, batch_run& run) {
    const int write_error = read.write_denied;
    checked_image& c = read.checked;
    switch (c.verdict) {
    case check_verdict::error: return refused(c.problem);
    case check_verdict::not_found: return refused(text::fix_not_found);
    case check_verdict::ambiguous:
        return refused(formatted(text::fix_ambiguous, static_cast<long>(c.match.records.size()),
                                 record_names(c.match, db).c_str()));
    case check_verdict::ok:
    case check_verdict::ok_with_additions:
    case check_verdict::differs:
    case check_verdict::headerless: break;
    }
    // A misc ROM the match did not prove the file holds is a layout no header may claim.
    if (c.misc_rom_unproven) return refused(text::fix_layout);
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    const encoded_header encoded = target_header(c, options.form);
    if (!encoded.header) {
        const std::vector<encoding_refusal> refusal = {*encoded.refused};
        const bool ines = encoded.refused && options.form != fix_form::nes2;
        return refused(formatted(ines ? text::fix_no_ines : text::fix_no_nes2, fields_text(refusal).c_str()));
    }
    const image_header target = *encoded.header;

    // Trailing bytes are trimmed only where the ROM before them is the record's, byte for byte:
    // the file keeps what the SHA-1 covered, whatever size the record states.
    const std::uint64_t trailing = c.match.trailing_bytes;
    const bool proven = c.match.key == match_key::rom_cut_to_claimed;
    const bool trimming = options.trim && trailing != 0 && proven;
    const std::uint64_t data_start = headerless ? 0 : header_size;
    // A PlayChoice-10 image's PROM after the ROM stays.
    const std::uint64_t data_length =
        trimming ? c.match.proven_length + c.prom_length : c.image.size - data_start;
    const std::uint64_t new_size = header_size + data_length;
    const bool rewritten = headerless || trimming;
    if (!record_layout_fits(*c.record, target, new_size, c.match, headerless ? nullptr : &c.image.facts)) {
        return refused(text::fix_layout);
    }
    const std::string split_problem = unproven_split(c, target, new_size, data_start, sums);
    if (!split_problem.empty()) return refused(split_problem);

    fix_result r;
    if (trailing != 0 && !trimming) {
        r.note = formatted(proven ? text::fix_trailing : text::fix_trailing_unproven, with_thousands(trailing).c_str());
    }
    if (!rewritten && target.bytes == c.image.header.bytes) {
        r.line = formatted(text::fix_unchanged, path.c_str());
        r.already_right = true;
        return r;
    }

    const std::string before = headerless ? std::string("-") : header_bytes_text(c.image.header);
    r.line = formatted(text::fix_line, path.c_str(), changes_text(c, target, new_size, trimming ? trailing : 0).c_str(),
                       before.c_str(), header_bytes_text(target).c_str(), options.dry_run ? text::fix_dry_run : "");
    if (options.dry_run) return r;
    if (c.image.read_only) return refused(text::read_only_file);
    if (write_error != 0) return refused(with_reason(text::set_cannot_open, error_text(write_error)));
    const file_write done = rewritten ? rewrite_whole(path, c, {target, data_start, data_length}, journal, run)
                                      : write_header(path, c, target, journal, run);
    if (done.stop) {
        r.stop = true;
        return r;
    }
    if (!done.problem.empty()) return refused(done.problem, done.note);
    return r;
}

}  // namespace

int run_fix(const fix_options& options) {
    if (!options.dats.empty()) return run_fix_with_dats(options);
    run_journal journal(options.journal, "fix");
    const run_summary summary = options.dry_run
                                    ? run_summary(text::summary_fix_dry_run, fix_dry_run_words, fix_fixed, fix_refused)
                                    : run_summary(text::summary_fix, fix_words, fix_fixed, fix_refused);
    return run_over_images(
        // Each file read stays open until its turn: a few at a time.
        options.database, options.paths, options.recursive, summary, options.jobs, ordered_work::few_in_flight,
        [&options](const std::string& path, const database_source& db, checksummer& sums, bool here) {
            // Opened to be written, with its lock, only where it is written: on another thread it
            // is taken again when its turn comes.
            image_reading read;
            read.checked = check_opened_image(options.dry_run || !here ? open_image(path.c_str())
                                                                       : open_image_to_change(path.c_str(), read.write_denied),
                                              db, sums);
            read.here = here;
            return read;
        },
        [&](const std::string& path, image_reading& read, const header_database& db, checksummer& sums,
            batch_run& run) {
            if (!options.dry_run && !read.here) take_to_write(path, read, db, sums);
            return say_fix(path, fix_one(path, read, options, db, sums, journal, run), run);
        },
        [&journal](batch_run& run) { journal.finish(run); });
}

}  // namespace tolvane
