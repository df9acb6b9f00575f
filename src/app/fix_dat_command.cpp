// fix --dat: each image's header made the one its DAT gives (a rom's header attribute), or the
// one built from the database's record where the headered DAT's SHA-1 of the whole file proves
// it; images the DATs say are right are left as they are.

#include <cerrno>
#include <vector>

#include "app/dat_check.hpp"
#include "app/dat_text.hpp"
#include "app/database_session.hpp"
#include "app/dialogue.hpp"
#include "app/fix_writes.hpp"
#include "app/messages.hpp"
#include "app/named_files.hpp"
#include "app/text_layout.hpp"
#include "files/file_descriptor.hpp"
#include "ines/header_encoding.hpp"

namespace tolvane {

namespace {

// Why a header is not what the headered rom proves, or empty when its SHA-1 of the whole file
// (target, then the file's bytes from data_start) is the rom's.
std::string proof_problem(const opened_image& image, std::uint64_t data_start, const image_header& target,
                          const dat_rom& headered) {
    if (!headered.sha1) return formatted(text::fix_dat_no_sha1, headered.game.c_str());
    std::vector<std::uint8_t> rest(image.size - data_start);
    const ssize_t got = read_at(image.file.get(), data_start, rest);
    if (got < 0) return with_reason(text::batch_cannot_read, error_text(errno));
    if (static_cast<std::uint64_t>(got) != rest.size()) return text::convert_source_ended;
    const std::array<std::span<const std::uint8_t>, 2> parts = {std::span<const std::uint8_t>(target.bytes),
                                                                std::span<const std::uint8_t>(rest)};
    sha1_value sha1{};
    if (sha1_of_parts(parts, sha1) != checksum_outcome::ok) return text::sha1_failed;
    if (sha1 == *headered.sha1) return "";
    return formatted(text::fix_dat_unproven, hex_text(sha1, hex_case::lower).c_str(),
                     hex_text(*headered.sha1, hex_case::lower).c_str());
}

// The header the record gives, in the form asked.
encoded_header record_header(const header_record& record, fix_form form) {
    return form == fix_form::ines ? encode_ines(record.cart) : encode_nes2(record.cart);
}

// False when the run must stop: its journal could not record a write.
bool fix_dat_one(const std::string& path, const fix_options& options, const dat_set& dats, const header_database* db,
                 checksummer& sums, run_journal& journal, batch_run& run) {
    int write_error = 0;
    opened_image image = options.dry_run ? open_image(path.c_str()) : open_image_to_change(path.c_str(), write_error);
    const bool headerless = image.outcome == image_outcome::not_an_image;
    if (image.outcome != image_outcome::ok && !headerless) {
        run.problem(path, image_problem_text(image));
        return true;
    }
    std::string problem;
    const dat_checked d = check_against_dats(dats, image, path, sums, false, problem);
    if (!problem.empty()) {
        run.problem(path, problem);
        return true;
    }
    switch (d.verdict) {
    case dat_verdict::not_found: run.problem(path, text::fix_dat_not_found); return true;
    case dat_verdict::bad_dump: run.problem(path, formatted(text::fix_dat_bad_dump, d.rom->game.c_str())); return true;
    case dat_verdict::ok:
        // A file without a header that the DAT knows still wants one.
        if (!headerless) {
            run.outcome(fix_already_right);
            run.line(formatted(text::fix_unchanged, path.c_str()));
            return true;
        }
        break;
    case dat_verdict::header_differs: break;
    }
    image_header target;
    bool proven = false;
    const std::uint64_t data_start = headerless ? 0 : header_size;
    if (d.dat_header) {
        target = *d.dat_header;
    } else if (d.headered_rom == nullptr) {
        run.problem(path, formatted(text::fix_dat_no_header, d.rom->game.c_str()));
        return true;
    } else if (db == nullptr) {
        run.problem(path, formatted(text::fix_dat_needs_database, d.rom->game.c_str()));
        return true;
    } else {
        checked_image c = check_opened_image(std::move(image), *db, sums);
        image = std::move(c.image);
        if (c.record == nullptr || c.match.outcome != match_outcome::found) {
            run.problem(path, formatted(text::fix_dat_no_record, d.rom->game.c_str()));
            return true;
        }
        const encoded_header built = record_header(*c.record, options.form);
        if (!built.header) {
            run.problem(path, text::fix_dat_cannot_build);
            return true;
        }
        target = *built.header;
        const std::string failed = proof_problem(image, data_start, target, *d.headered_rom);
        if (!failed.empty()) {
            run.problem(path, failed);
            return true;
        }
        proven = true;
    }
    const std::uint64_t length = image.size - data_start;
    const std::string changes = headerless ? std::string(text::fix_header_added)
                                           : header_differences_text(&image.header, image.size, target,
                                                                     header_size + length);
    const std::string before = headerless ? std::string("-") : header_bytes_text(image.header);
    const std::string line =
        formatted(text::fix_line, path.c_str(), (changes + (proven ? text::fix_dat_proven : "")).c_str(),
                  before.c_str(), header_bytes_text(target).c_str(), options.dry_run ? text::fix_dry_run : "");
    if (!options.dry_run) {
        if (write_error != 0) {
            run.problem(path, with_reason(text::set_cannot_open, error_text(write_error)));
            return true;
        }
        if (image.read_only) {
            run.problem(path, text::read_only_file);
            return true;
        }
        checked_image c;
        c.image = std::move(image);
        // The digest a whole rewrite holds the file's bytes to before it takes the name: those
        // after the header, here all of them.
        c.keys.after_header = d.keys.rest_sha1;
        c.keys.after_header_size = d.keys.rest_size;
        const file_write done = headerless ? rewrite_whole(path, c, {target, data_start, length}, journal, run)
                                           : write_header(path, c, target, journal, run);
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
    checksummer sums;
    for (const std::string& path : collected.files) {
        run.next_file();
        if (!fix_dat_one(path, options, *dats, db, sums, journal, run)) break;
    }
    journal.finish(run);
    return run.finish();
}

}  // namespace tolvane
