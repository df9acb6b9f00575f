#include "app/commands/check_command.hpp"

#include <nlohmann/json.hpp>

#include "app/batch/batch.hpp"
#include "app/texts/database_text.hpp"
#include "app/commands/dat_check.hpp"
#include "app/texts/dat_text.hpp"
#include "app/batch/file_work.hpp"
#include "app/batch/named_files.hpp"
#include "app/commands/image_check.hpp"
#include "app/texts/json_paths.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/text_layout.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* verdict_names[] = {"ok",         "ok_with_additions", "differs", "not_found",
                                         "headerless", "ambiguous",         "error"};
static_assert(std::size(verdict_names) == static_cast<std::size_t>(check_verdict::error) + 1);

constexpr const char* key_names[] = {"rom", "rom_cut_to_claimed", "prg_and_chr"};

// The line of an image; empty for an error, which goes to standard error.
std::string verdict_line(const std::string& path, const checked_image& c) {
    const char* name = path.c_str();
    switch (c.verdict) {
    case check_verdict::ok: return formatted(text::check_ok, name);
    case check_verdict::ok_with_additions:
        return formatted(text::check_ok_adds, name, fields_text(c.comparison.additions).c_str());
    case check_verdict::differs: return formatted(text::check_differs, name, comparison_text(c.comparison).c_str());
    case check_verdict::not_found: return formatted(text::check_not_found, name);
    case check_verdict::headerless: return formatted(text::check_headerless, name, c.record->name.c_str());
    case check_verdict::ambiguous: return formatted(text::check_ambiguous, name);
    case check_verdict::error: return "";
    }
    return "";
}

// The line of an image held against DATs: the DAT's verdict, then the name the DAT gives where it
// differs, then the database's verdict (database_line, its line for no name) where there is one.
std::string dat_line(const std::string& path, const dat_checked& d, const std::string& database_line) {
    std::string verdict = dat_verdict_text(d);
    const std::string named = dat_name_text(d);
    if (!named.empty()) verdict = formatted(text::dat_then, verdict.c_str(), named.c_str());
    verdict = formatted(text::dat_line, path.c_str(), verdict.c_str());
    if (database_line.empty()) return verdict;
    // The database's line for an image of no name: ": ok", ": differs: ...".
    const std::string_view said = std::string_view(database_line).substr(database_line.rfind(": ", 0) == 0 ? 2 : 0);
    return formatted(text::dat_with_database, verdict.c_str(), std::string(said).c_str());
}

json json_of(const std::string& path, const checked_image& c, const header_database& db) {
    json differences = json::array();
    for (const field_difference& d : c.comparison.differences) {
        differences.push_back({{"field", field_json_name(d.field)},
                               {"header", value_text(d.field, d.header)},
                               {"database", value_text(d.field, d.database)}});
    }
    if (c.comparison.leftovers) {
        differences.push_back({{"field", "leftovers"},
                               {"header", leftovers_place(*c.comparison.leftovers)},
                               {"database", "none"}});
    }
    json additions = json::array();
    for (const encoding_refusal& f : c.comparison.additions) {
        additions.push_back({{"field", field_json_name(f.field)}, {"database", value_text(f.field, f.value)}});
    }
    // Kept as it was: what the record says beyond an iNES header.
    const bool ines_form = c.image.outcome == image_outcome::ok && c.image.facts.form != header_form::nes2;
    json candidates = json::array();
    if (c.verdict == check_verdict::ambiguous) {
        for (const std::size_t i : c.match.records) candidates.push_back(db.record(i).name);
    }
    const bool found = c.record != nullptr && c.verdict != check_verdict::ambiguous;
    return json{
        {"path", path},
        {"path_bytes", path_bytes_json(path)},
        {"verdict", verdict_names[static_cast<std::size_t>(c.verdict)]},
        {"name", found ? json(c.record->name) : json(nullptr)},
        {"differences", differences},
        {"additions", additions},
        {"nes2_would_add", ines_form ? additions : json::array()},
        {"matched_by", c.record != nullptr ? json(key_names[static_cast<std::size_t>(c.match.key)]) : json(nullptr)},
        {"trailing_bytes", c.record != nullptr ? json(c.match.trailing_bytes) : json(nullptr)},
        {"crc32", found ? json(crc32_text(c.record->rom.crc32)) : json(nullptr)},
        {"candidates", candidates},
        {"error", c.verdict == check_verdict::error ? json(c.problem) : json(nullptr)},
    };
}

// The summary's words, by the verdict's number.
constexpr const char* summary_words[] = {"ok",       "ok with additions", "differ", "not in the database",
                                         "headerless", "ambiguous",        "not read"};
static_assert(std::size(summary_words) == std::size(verdict_names));

void check_one(const std::string& path, const image_reading& read, const check_options& options,
               const header_database& db, batch_run& run, const dat_set* dats) {
    const checked_image& c = read.checked;
    if (c.verdict != check_verdict::ok && c.verdict != check_verdict::ok_with_additions) run.mark_failed();
    run.outcome(static_cast<std::size_t>(c.verdict));
    if (c.verdict == check_verdict::error) run.problem(path, c.problem);
    const std::optional<dat_checked>& d = read.dat;
    if (dats != nullptr && c.verdict != check_verdict::error) {
        if (!read.dat_problem.empty()) {
            run.problem(path, read.dat_problem);
            return;
        }
        if (d && dat_fails(*d, options.names)) run.mark_failed();
    }
    if (options.json) {
        json line = json_of(path, c, db);
        if (d) line["dat"] = dat_json(*dats, *d);
        run.line(line.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    } else if (d) {
        run.line(dat_line(path, *d, verdict_line("", c)));
    } else if (c.verdict != check_verdict::error) {
        run.line(verdict_line(path, c));
    }
    if (c.verdict == check_verdict::ambiguous) {
        run.note(path, formatted(text::check_ambiguous_note, static_cast<long>(c.match.records.size()),
                                 record_names(c.match, db).c_str()));
    }
    if (c.misc_rom_unproven) run.note(path, text::check_misc_rom_unproven);
    if (c.record != nullptr && c.match.trailing_bytes != 0) {
        // Only bytes after a ROM its SHA-1 proved can be trimmed; after a PRG and CHR match they are unknown.
        const bool proven = c.match.key == match_key::rom_cut_to_claimed;
        run.note(path, formatted(proven ? text::check_trailing : text::check_trailing_unproven,
                                 with_thousands(c.match.trailing_bytes).c_str()));
    }
}

// Files read ahead of the one whose verdict is next, for each thread: their verdicts wait while
// the database is read, a tenth of a second for a large one.
constexpr std::size_t many_in_flight = 64;

// The summary's words for the DATs alone, by the DAT verdict's number, then a file not read.
constexpr const char* dat_summary_words[] = {"ok", "differ from the DAT's header", "bad dumps", "not in the DAT", "not read"};
constexpr std::size_t dat_not_read = static_cast<std::size_t>(dat_verdict::not_found) + 1;
static_assert(std::size(dat_summary_words) == dat_not_read + 1);

// What reading one image against the DATs alone gave: its verdict, or why there is none.
struct dat_reading {
    std::string problem;
    dat_checked d;
};

// Each image against the DATs alone, without the database: read on the pool, said here in order.
int run_dats_only(const check_options& options, const dat_set& dats) {
    const named_files collected = files_named(options.paths, options.recursive);
    batch_run run(collected.files.size());
    if (!options.json) run.summarize(run_summary(text::summary_check, dat_summary_words, 0, dat_not_read));
    for (const folder_problem& p : collected.problems) run.problem(p.path, folder_problem_text(p));
    read_files_in_order<dat_reading>(
        // What is held of each file read is its verdict alone.
        collected.files, options.jobs, many_in_flight, run,
        [&options, &dats](const std::string& path, checksummer& sums, bool) {
            dat_reading read;
            const opened_image image = open_image(path.c_str());
            if (image.outcome != image_outcome::ok && image.outcome != image_outcome::not_an_image) {
                read.problem = image_problem_text(image);
            } else {
                read.d = check_against_dats(dats, image, path, sums, false, read.problem, options.json);
            }
            return read;
        },
        [&options, &dats, &run](const std::string& path, dat_reading& read, checksummer&) {
            if (!read.problem.empty()) {
                run.problem(path, read.problem);
                return true;
            }
            const dat_checked& d = read.d;
            if (dat_fails(d, options.names)) run.mark_failed();
            run.outcome(static_cast<std::size_t>(d.verdict));
            if (options.json) {
                const json line{{"path", path}, {"path_bytes", path_bytes_json(path)},
                                {"verdict", dat_json(dats, d)["verdict"]}, {"dat", dat_json(dats, d)}};
                run.line(line.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
            } else {
                run.line(dat_line(path, d, ""));
            }
            return true;
        });
    return run.finish();
}

}  // namespace

int run_check(const check_options& options) {
    std::optional<dat_set> dats;
    if (!options.dats.empty()) {
        dats = dats_for_command(options.dats);
        if (!dats) return status_usage_error;
        if (!options.database) return run_dats_only(options, *dats);
    }
    const std::optional<run_summary> summary =
        options.json ? std::nullopt
                     : std::optional<run_summary>(run_summary(text::summary_check, summary_words,
                                                              static_cast<std::size_t>(check_verdict::ok),
                                                              static_cast<std::size_t>(check_verdict::error)));
    return run_over_images(
        // What is held of each file read is its verdict alone: many may wait for the database.
        options.database, options.paths, options.recursive, summary, options.jobs, many_in_flight,
        [&options, &dats](const std::string& path, const database_source& db, checksummer& sums, bool) {
            image_reading read;
            read.checked = check_image(path, db, sums);
            if (dats && read.checked.verdict != check_verdict::error) {
                // The database's lookup took the SHA-1 of what follows the header already, and
                // this thread's checksummer still holds the file's bytes.
                read.dat = check_against_dats(*dats, read.checked.image, path, sums, true, read.dat_problem,
                                              options.json, &read.checked.keys.after_header);
                // Where only the headered rom's checksum failed, the record's header that makes
                // it hold names the fields.
                const checked_image& c = read.checked;
                if (read.dat_problem.empty() && c.record != nullptr && c.match.outcome == match_outcome::found) {
                    name_fields_by_record(*read.dat, c.image, *c.record, read.dat_problem);
                }
            }
            read.checked.image.file = file_descriptor();  // nothing more is read of it
            return read;
        },
        [&options, &dats](const std::string& path, image_reading& read, const header_database& db, checksummer&,
                          batch_run& run) {
            check_one(path, read, options, db, run, dats ? &*dats : nullptr);
            return true;
        });
}

}  // namespace tolvane
