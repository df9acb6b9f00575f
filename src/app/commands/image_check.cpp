#include "app/commands/image_check.hpp"

#include "app/batch/database_session.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/named_files.hpp"
#include "app/batch/ordered_work.hpp"

#include <future>
#include <memory>

namespace tolvane {

check_verdict verdict_of(const header_record* record, const database_match& match, const header_comparison& c,
                         bool headerless) {
    switch (match.outcome) {
    case match_outcome::not_found: return check_verdict::not_found;
    case match_outcome::ambiguous: return check_verdict::ambiguous;
    case match_outcome::found: break;
    }
    if (record == nullptr) return check_verdict::not_found;
    if (headerless) return check_verdict::headerless;
    if (c.differs()) return check_verdict::differs;
    return c.additions.empty() ? check_verdict::ok : check_verdict::ok_with_additions;
}

header_comparison compare_with_match(const image_header& h, const header_facts& f, const header_record& record,
                                     const database_match& match) {
    header_comparison c = compare_with_record(h, f, record.cart);
    // A misc ROM count the file has no bytes for is nothing to add to its header.
    if (!holds_misc_rom(record, match.proven_length)) {
        std::erase_if(c.differences, [](const field_difference& d) { return d.field == cartridge_field::misc_roms; });
        std::erase_if(c.additions,
                      [](const encoding_refusal& e) { return e.field == cartridge_field::misc_roms; });
    }
    return c;
}

checked_image check_image(const std::string& path, const header_database& db, checksummer& sums) {
    return check_opened_image(open_image(path.c_str()), db, sums);
}

checked_image check_opened_image(opened_image image, const header_database& db, checksummer& sums) {
    return check_opened_image(std::move(image), [&db] { return &db; }, sums);
}

checked_image check_image(const std::string& path, const database_source& db, checksummer& sums) {
    return check_opened_image(open_image(path.c_str()), db, sums);
}

checked_image check_opened_image(opened_image image, const database_source& source, checksummer& sums) {
    checked_image c;
    c.image = std::move(image);
    const bool headerless = c.image.outcome == image_outcome::not_an_image;
    if (c.image.outcome != image_outcome::ok && !headerless) {
        c.problem = image_problem_text(c.image);
        return c;
    }
    const image_lookup found =
        look_up_image(source, sums, c.image.file.get(), c.image.size, headerless ? nullptr : &c.image.facts);
    const header_database* database = source();
    if (database == nullptr) return c;
    const header_database& db = *database;
    if (found.outcome != checksum_outcome::ok) {
        c.problem = checksum_problem_text(found.outcome, found.error, c.image.size, found.bytes_read);
        return c;
    }
    c.keys = found.keys;
    c.match = found.match;
    if (!c.match.records.empty()) c.record = &db.record(c.match.records.front());
    // A PlayChoice-10 image may end with its PROM after the INST-ROM, which the record's ROM
    // leaves out: those bytes are the cartridge's, not trailing ones.
    if (c.record != nullptr && is_playchoice_cartridge(c.record->cart) &&
        c.match.trailing_bytes >= playchoice_prom_size) {
        c.prom_length = playchoice_prom_size;
        c.match.trailing_bytes -= playchoice_prom_size;
    }
    if (c.record != nullptr && !headerless) {
        c.comparison = compare_with_match(c.image.header, c.image.facts, *c.record, c.match);
        c.misc_rom_unproven = !holds_misc_rom(*c.record, c.match.proven_length);
    }
    c.verdict = verdict_of(c.record, c.match, c.comparison, headerless);
    return c;
}

bool record_layout_fits(const header_record& record, const image_header& new_header, std::uint64_t new_size,
                        const database_match& match, const header_facts* old_facts) {
    // No cartridge has no PRG ROM: such a record lays out no image worth writing.
    if (record.cart.prg_rom == 0) return false;
    const header_facts now = decode_header(new_header, new_size);
    if (now.has(verdict::truncated)) return false;
    const std::uint64_t proven_end = saturating_add(header_size, match.proven_length);
    for (const byte_range& area : {now.trainer_area, now.prg_area, now.chr_area, now.inst_area}) {
        if (area.length != 0 && area.end() > proven_end) return false;
    }
    // NES 2.0's misc ROM area runs to the end of the file: for a PlayChoice-10 cartridge it also
    // holds the PROM after the INST-ROM, which is the cartridge's (as check counts it).
    const std::uint64_t misc_end =
        is_playchoice_cartridge(record.cart) ? saturating_add(proven_end, playchoice_prom_size) : proven_end;
    if (now.misc_area.length != 0 && now.misc_area.end() > misc_end) return false;
    if (!holds_misc_rom(record, match.proven_length)) return false;
    if (match.key != match_key::prg_and_chr) return record.rom.size == match.proven_length;
    return old_facts == nullptr || (now.prg_area == old_facts->prg_area && now.chr_area == old_facts->chr_area);
}

bool split_needs_proof(const database_match& match, const header_facts& now, const header_facts* old_facts) {
    if (match.key == match_key::prg_and_chr) return false;
    return old_facts == nullptr || now.prg_area != old_facts->prg_area || now.chr_area != old_facts->chr_area;
}

bool still_as_checked(const checked_image& c, std::uint64_t data_start) {
    sha1_digest now{};
    return still_as_opened(c.image) && data_start <= c.image.size &&
           sha1_of_file_now(c.image.file.get(), data_start, c.image.size - data_start, now) == checksum_outcome::ok &&
           now == c.keys.after_header;
}

std::string record_names(const database_match& match, const header_database& db) {
    std::string names;
    for (const std::size_t i : match.records) {
        if (!names.empty()) names += "; ";
        names += db.record(i).name;
    }
    return names;
}

int run_over_images(const std::optional<std::string>& database, const std::vector<std::string>& paths,
                    bool recursive, const std::optional<run_summary>& summary, unsigned jobs,
                    std::size_t in_flight_per_worker, const image_reader& read_one, const image_action& one_image,
                    const run_end& at_end) {
    const named_files collected = files_named(paths, recursive);
    batch_run run(collected.files.size());
    if (summary) run.summarize(*summary);
    const header_database* db = nullptr;
    bool database_told = false;  // the database's messages are out; the files' may follow
    {
        ordered_work pool(
            threads_for(jobs, collected.files.size()),
            [&](std::size_t done) {
                if (database_told) run.files_done(done);
            },
            in_flight_per_worker);
        // The workers' own, and one more here (the first, when all is done here).
        const std::vector<std::unique_ptr<checksummer>> sums = checksummers(pool.workers() + (pool.is_inline() ? 0 : 1));
        checksummer& here = *sums.back();
        // The database is read first, on a worker, while the others begin on the files: each
        // waits for it only to look its image up. Nothing of the files is told before it is had.
        std::promise<const header_database*> loading;
        const std::shared_future<const header_database*> loaded = loading.get_future().share();
        const database_source source = [&loaded] { return loaded.get(); };
        bool stopped = false;
        pool.add_uncounted([&loading, &database](std::size_t) { loading.set_value(database_for_command(database)); },
                           [&] {
                               db = loaded.get();
                               database_told = true;
                               if (db == nullptr) {
                                   stopped = true;
                                   return;
                               }
                               for (const folder_problem& p : collected.problems) run.problem(p.path, folder_problem_text(p));
                           });
        for (const std::string& path : collected.files) {
            if (stopped) break;
            if (pool.is_inline()) run.next_file();
            const auto read = std::make_shared<image_reading>();
            const bool here_too = pool.is_inline();
            pool.add([read, &path, &read_one, &sums, &source, here_too](std::size_t worker) {
                         *read = read_one(path, source, *sums[worker], here_too);
                     },
                     [read, &path, &one_image, &here, &run, &stopped, &db, here_too] {
                         // Once one has stopped the run, those read meanwhile are left as they are.
                         if (stopped) return;
                         if (!here_too) run.begin_file();
                         stopped = !one_image(path, *read, *db, here, run);
                     });
        }
        pool.finish();
    }
    if (db == nullptr) return status_usage_error;
    if (at_end) at_end(run);
    return run.finish();
}

}  // namespace tolvane
