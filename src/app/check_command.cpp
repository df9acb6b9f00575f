#include "app/check_command.hpp"

#include <nlohmann/json.hpp>

#include "app/batch.hpp"
#include "app/database_text.hpp"
#include "app/image_check.hpp"
#include "app/json_paths.hpp"
#include "app/messages.hpp"
#include "app/dialogue.hpp"
#include "app/text_layout.hpp"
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

void check_one(const std::string& path, const checked_image& c, const check_options& options,
               const header_database& db, batch_run& run) {
    if (c.verdict != check_verdict::ok && c.verdict != check_verdict::ok_with_additions) run.mark_failed();
    run.outcome(static_cast<std::size_t>(c.verdict));
    if (c.verdict == check_verdict::error) run.problem(path, c.problem);
    if (options.json) {
        run.line(json_of(path, c, db).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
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

}  // namespace

// Files read ahead of the one whose verdict is next, for each thread: their verdicts wait while
// the database is read, a tenth of a second for a large one.
constexpr std::size_t many_in_flight = 64;

int run_check(const check_options& options) {
    const std::optional<run_summary> summary =
        options.json ? std::nullopt
                     : std::optional<run_summary>(run_summary(text::summary_check, summary_words,
                                                              static_cast<std::size_t>(check_verdict::ok),
                                                              static_cast<std::size_t>(check_verdict::error)));
    return run_over_images(
        // What is held of each file read is its verdict alone: many may wait for the database.
        options.database, options.paths, options.recursive, summary, options.jobs, many_in_flight,
        [](const std::string& path, const database_source& db, checksummer& sums, bool) {
            image_reading read{check_image(path, db, sums)};
            read.checked.image.file = file_descriptor();  // nothing more is read of it
            return read;
        },
        [&options](const std::string& path, image_reading& read, const header_database& db, checksummer&,
                   batch_run& run) {
            check_one(path, read.checked, options, db, run);
            return true;
        });
}

}  // namespace tolvane
