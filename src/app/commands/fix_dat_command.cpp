// fix --dat: each image's header made the one its DAT gives (a rom's header attribute), or the
// one built from the database's record where the headered DAT's SHA-1 of the whole file proves
// it; images the DATs say are right are left as they are. With --strip, each image's header is
// taken off where what follows it is a headerless rom's, by its SHA-1.
//
// Each image is read and judged on the pool; its turn comes here, in order, where it is opened
// to be written and judged again only when it is not the file that was read as it was then.

#include <cerrno>
#include <vector>

#include "app/commands/dat_check.hpp"
#include "app/texts/dat_text.hpp"
#include "app/batch/database_session.hpp"
#include "app/texts/dialogue.hpp"
#include "app/batch/file_work.hpp"
#include "app/commands/fix_writes.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/named_files.hpp"
#include "app/batch/ordered_work.hpp"
#include "app/texts/text_layout.hpp"
#include "files/file_descriptor.hpp"
#include "ines/header_encoding.hpp"

namespace tolvane {

namespace {

// What reading one image gave: the file, and what fix is to do with it.
enum class dat_fix_action { refuse, already_right, write_header, rewrite_whole, strip };

struct dat_fix_reading {
    opened_image image;
    int write_denied = 0;   // why writing it was denied, when it was opened to be written
    bool here = true;       // read on the thread that acts on it
    dat_fix_action action = dat_fix_action::refuse;
    std::string problem;    // refuse: why, after "NAME: "
    image_header target;    // write_header, rewrite_whole: the header written
    bool proven = false;    // the target was built from the database and proven by the headered DAT
    dat_keys keys;          // the image's keys as read
};

dat_fix_reading refused(dat_fix_reading r, std::string problem) {
    r.action = dat_fix_action::refuse;
    r.problem = std::move(problem);
    return r;
}

// Why a header is not what the headered rom proves, or empty when its SHA-1 of the whole file
// (target, then the file's bytes from data_start) is the rom's.
std::string proof_problem(const opened_image& image, std::uint64_t data_start, const image_header& target,
                          const dat_rom& headered) {
    if (!headered.sha1) return formatted(text::fix_dat_no_sha1, headered.game.c_str());
    sha1_value sha1{};
    const std::string unread = sha1_with_header(image, data_start, target, sha1);
    if (!unread.empty()) return unread;
    if (sha1 == *headered.sha1) return "";
    return formatted(text::fix_dat_unproven, hex_text(sha1, hex_case::lower).c_str(),
                     hex_text(*headered.sha1, hex_case::lower).c_str());
}

// The header the record gives, in the form asked.
encoded_header record_header(const header_record& record, fix_form form) {
    return form == fix_form::ines ? encode_ines(record.cart) : encode_nes2(record.cart);
}

// --strip: the header taken off only where what follows it is, by its SHA-1, a rom of a DAT that
// holds what follows the header; a file without one is right where its bytes are such a rom.
dat_fix_reading read_to_strip(dat_fix_reading r, const dat_set& dats, checksummer& sums) {
    const bool has_header = r.image.outcome == image_outcome::ok;
    const dat_needs rest_only{false, true, false};
    const dat_keys_read read = take_dat_keys(sums, r.image.file.get(), r.image.size, has_header, false, rest_only);
    if (read.outcome != checksum_outcome::ok) {
        return refused(std::move(r), checksum_problem_text(read.outcome, read.error, r.image.size, read.bytes_read));
    }
    r.keys = read.keys;
    const dat_rom* rom = headerless_rom_of(dats, r.keys);
    if (rom == nullptr) {
        return refused(std::move(r), formatted(has_header ? text::fix_dat_strip_unproven : text::fix_dat_strip_none,
                                               hex_text(r.keys.rest_sha1, hex_case::lower).c_str()));
    }
    if (rom->status == dat_status::baddump || rom->status == dat_status::nodump) {
        return refused(std::move(r), formatted(text::fix_dat_bad_dump, rom->game.c_str()));
    }
    if (!has_header) {
        r.action = dat_fix_action::already_right;
        return r;
    }
    // What is left must hold 16 bytes, none of them begin as a header does: a file that began
    // with the magic would read as another image.
    image_header start;
    if (r.keys.rest_size < header_size) return refused(std::move(r), text::fix_dat_strip_short);
    const ssize_t got = read_at(r.image.file.get(), header_size, start.bytes);
    if (got < 0) return refused(std::move(r), with_reason(text::batch_cannot_read, error_text(errno)));
    if (static_cast<std::size_t>(got) != header_size) return refused(std::move(r), text::convert_source_ended);
    if (has_magic(start)) return refused(std::move(r), text::fix_dat_strip_magic);
    r.action = dat_fix_action::strip;
    return r;
}

// The image judged against the DATs (and the database where it must build the header): what to
// write, or why nothing.
dat_fix_reading read_to_fix(const std::string& path, opened_image image, int write_denied, const fix_options& options,
                            const dat_set& dats, const header_database* db, checksummer& sums) {
    dat_fix_reading r;
    r.image = std::move(image);
    r.write_denied = write_denied;
    const bool headerless = r.image.outcome == image_outcome::not_an_image;
    if (r.image.outcome != image_outcome::ok && !headerless) return refused(std::move(r), image_problem_text(r.image));
    if (options.strip) return read_to_strip(std::move(r), dats, sums);
    std::string problem;
    const dat_checked d = check_against_dats(dats, r.image, path, sums, false, problem);
    if (!problem.empty()) return refused(std::move(r), problem);
    r.keys = d.keys;
    switch (d.verdict) {
    case dat_verdict::not_found: return refused(std::move(r), text::fix_dat_not_found);
    case dat_verdict::bad_dump: return refused(std::move(r), formatted(text::fix_dat_bad_dump, d.rom->game.c_str()));
    case dat_verdict::ok:
        // A file without a header that the DAT knows still wants one.
        if (!headerless) {
            r.action = dat_fix_action::already_right;
            return r;
        }
        break;
    case dat_verdict::header_differs: break;
    }
    const std::uint64_t data_start = headerless ? 0 : header_size;
    if (d.dat_header) {
        r.target = *d.dat_header;
    } else if (d.headered_rom == nullptr) {
        return refused(std::move(r), formatted(text::fix_dat_no_header, d.rom->game.c_str()));
    } else if (db == nullptr) {
        return refused(std::move(r), formatted(text::fix_dat_needs_database, d.rom->game.c_str()));
    } else {
        checked_image c = check_opened_image(std::move(r.image), *db, sums);
        r.image = std::move(c.image);
        if (c.record == nullptr || c.match.outcome != match_outcome::found) {
            return refused(std::move(r), formatted(text::fix_dat_no_record, d.rom->game.c_str()));
        }
        const encoded_header built = record_header(*c.record, options.form);
        if (!built.header) return refused(std::move(r), text::fix_dat_cannot_build);
        r.target = *built.header;
        const std::string failed = proof_problem(r.image, data_start, r.target, *d.headered_rom);
        if (!failed.empty()) return refused(std::move(r), failed);
        r.proven = true;
    }
    r.action = headerless ? dat_fix_action::rewrite_whole : dat_fix_action::write_header;
    return r;
}

// An image read on another thread, without the lock of a write, taken again to be written: opened
// for it here, and read again only where it is not the file that was read as it was then (the run
// wrote it meanwhile, through a name given twice or another link to it, or another program did).
void take_to_write(const std::string& path, dat_fix_reading& read, const fix_options& options, const dat_set& dats,
                   const header_database* db, checksummer& sums) {
    int denied = 0;
    opened_image now = open_image_to_change(path.c_str(), denied);
    const opened_image& was = read.image;
    if (same_as_read(now, was)) {
        read.image = std::move(now);
        read.write_denied = denied;
    } else {
        read = read_to_fix(path, std::move(now), denied, options, dats, db, sums);
    }
    read.here = true;
}

// The line of a file written (or, with --dry-run, to be).
std::string change_line(const std::string& path, const dat_fix_reading& r, const fix_options& options) {
    const char* dry = options.dry_run ? text::fix_dry_run : "";
    if (r.action == dat_fix_action::strip) {
        return formatted(text::fix_line, path.c_str(),
                         (std::string(text::fix_header_removed) + text::fix_dat_strip_proven).c_str(),
                         header_bytes_text(r.image.header).c_str(), "-", dry);
    }
    const bool headerless = r.action == dat_fix_action::rewrite_whole;
    const std::uint64_t length = r.image.size - (headerless ? 0 : header_size);
    const std::string changes = headerless ? std::string(text::fix_header_added)
                                           : header_differences_text(&r.image.header, r.image.size, r.target,
                                                                     header_size + length);
    const std::string before = headerless ? std::string("-") : header_bytes_text(r.image.header);
    return formatted(text::fix_line, path.c_str(), (changes + (r.proven ? text::fix_dat_proven : "")).c_str(),
                     before.c_str(), header_bytes_text(r.target).c_str(), dry);
}

// False when the run must stop: its journal could not record a write.
bool fix_dat_one(const std::string& path, dat_fix_reading& r, const fix_options& options, run_journal& journal,
                 batch_run& run) {
    switch (r.action) {
    case dat_fix_action::refuse: run.problem(path, r.problem); return true;
    case dat_fix_action::already_right:
        run.outcome(fix_already_right);
        run.line(formatted(text::fix_unchanged, path.c_str()));
        return true;
    case dat_fix_action::write_header:
    case dat_fix_action::rewrite_whole:
    case dat_fix_action::strip: break;
    }
    const std::string line = change_line(path, r, options);
    if (!options.dry_run) {
        if (r.write_denied != 0) {
            run.problem(path, with_reason(text::set_cannot_open, error_text(r.write_denied)));
            return true;
        }
        if (r.image.read_only) {
            run.problem(path, text::read_only_file);
            return true;
        }
        checked_image c;
        c.image = std::move(r.image);
        // The digest a whole rewrite holds the file's bytes to before it takes the name: those
        // after the header, all of them for a file without one.
        c.keys.after_header = r.keys.rest_sha1;
        c.keys.after_header_size = r.keys.rest_size;
        const std::uint64_t data_start = r.action == dat_fix_action::rewrite_whole ? 0 : header_size;
        const rewrite_plan plan{r.target, data_start, c.image.size - data_start, r.action == dat_fix_action::strip};
        const file_write done = r.action == dat_fix_action::write_header ? write_header(path, c, r.target, journal, run)
                                                                         : rewrite_whole(path, c, plan, journal, run);
        if (done.stop) return false;
        if (reported_problem(path, done, run)) return true;
    }
    run.line(line);
    return true;
}

}  // namespace

int run_fix_with_dats(const fix_options& options) {
    const std::optional<dat_set> dats = dats_for_command(options.dats);
    if (!dats) return status_usage_error;
    const header_database* db = nullptr;
    if (options.database) {
        db = database_for_command(options.database);
        if (db == nullptr) return status_usage_error;
    }
    const named_files collected = files_named(options.paths, options.recursive);
    batch_run run(collected.files.size());
    run.summarize(options.dry_run ? run_summary(text::summary_fix_dry_run, fix_dry_run_words, fix_fixed, fix_refused)
                                  : run_summary(text::summary_fix, fix_words, fix_fixed, fix_refused));
    for (const folder_problem& p : collected.problems) run.problem(p.path, folder_problem_text(p));
    run_journal journal(options.journal, "fix");
    read_files_in_order<dat_fix_reading>(
        // Each file read stays open until its turn: a few at a time.
        collected.files, options.jobs, ordered_work::few_in_flight, run,
        [&](const std::string& path, checksummer& sums, bool here) {
            // Opened to be written, with its lock, only where it is written: on another thread it
            // is taken again when its turn comes.
            int denied = 0;
            opened_image image = options.dry_run || !here ? open_image(path.c_str())
                                                          : open_image_to_change(path.c_str(), denied);
            dat_fix_reading read = read_to_fix(path, std::move(image), denied, options, *dats, db, sums);
            read.here = here;
            return read;
        },
        [&](const std::string& path, dat_fix_reading& read, checksummer& sums) {
            if (!options.dry_run && !read.here) take_to_write(path, read, options, *dats, db, sums);
            return fix_dat_one(path, read, options, journal, run);
        });
    journal.finish(run);
    return run.finish();
}

}  // namespace tolvane
