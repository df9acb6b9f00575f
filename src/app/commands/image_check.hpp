#pragma once

// One image held against the header database: opened, its checksums taken in one read, looked up
// and compared with the record found, for check, fix and the editor alike.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/commands/dat_check.hpp"
#include "files/checksums.hpp"
#include "files/header_database.hpp"
#include "files/image_lookup.hpp"
#include "files/open_image.hpp"
#include "ines/header_encoding.hpp"
#include "ines/header_record.hpp"

namespace tolvane {

// ok: the header says what the record says, at its form's precision; ok_with_additions: and the
// record says more, which the header leaves unspecified or its form cannot hold; differs: a
// field the header states otherwise, or leftovers in it.
enum class check_verdict { ok, ok_with_additions, differs, not_found, headerless, ambiguous, error };

struct checked_image {
    check_verdict verdict = check_verdict::error;
    opened_image image;      // still open: fix rewrites from it
    image_keys keys;
    database_match match;
    const header_record* record = nullptr;  // found, or the first of an ambiguous match
    header_comparison comparison;           // of the header with the record, for an image with one
    // The record has a misc ROM the match did not prove the file holds: not in the comparison.
    bool misc_rom_unproven = false;
    // A PlayChoice-10 record's 32 bytes of PROM after the ROM: never trailing bytes to remove.
    std::uint64_t prom_length = 0;
    std::string problem;                    // error: why, after "tolvane: NAME: "
};

// Opens path and checks it against db; or checks image, opened already (fix opens it to write).
checked_image check_image(const std::string& path, const header_database& db, checksummer& sums);
checked_image check_opened_image(opened_image image, const header_database& db, checksummer& sums);
// The same with the database asked for only when the image's first keys are taken (see
// look_up_image); without one the image is left unchecked.
checked_image check_image(const std::string& path, const database_source& db, checksummer& sums);
checked_image check_opened_image(opened_image image, const database_source& db, checksummer& sums);

// The header h (decoded as f) compared with the record the match found, as compare_with_record
// does, but for a misc ROM the match did not prove the file holds: its count is not compared.
header_comparison compare_with_match(const image_header& h, const header_facts& f, const header_record& record,
                                     const database_match& match);

// The verdict of an image already open (the editor's), from its header and its checksums.
check_verdict verdict_of(const header_record* record, const database_match& match, const header_comparison& c,
                         bool headerless);

// Whether new_header, from record, lays out the file as it will stand (new_size bytes, this header
// first) as the match proved it: not truncated; its trainer, PRG, CHR, INST-ROM and misc ROM, and
// the record's misc ROM, within the bytes the SHA-1 covered, and all of them for a key on the
// whole ROM; for the PRG and CHR key, PRG and CHR where old_facts (the header replaced, when
// there is one) has them, where their SHA-1s were taken.
bool record_layout_fits(const header_record& record, const image_header& new_header, std::uint64_t new_size,
                        const database_match& match, const header_facts* old_facts);

// Whether the PRG and CHR that now (the header to be written) lays out must first be found where
// it puts them by the record's own PRG SHA-1: a match on the whole ROM proves its bytes but not
// where its PRG ends, so a split other than old_facts' (any split, for a file without a header)
// is the record's word alone. A PRG and CHR match proved the split it was taken at.
bool split_needs_proof(const database_match& match, const header_facts& now, const header_facts* old_facts);

// Whether the file c opened still holds what the check read: its size, time and header as
// still_as_opened sees them, and its bytes from data_start on (after the header, or all of a
// headerless file) read again and held against the SHA-1 the check took of them while reading,
// as a time put back, or kept in 2-second steps (FAT), cannot show a write.
bool still_as_checked(const checked_image& c, std::uint64_t data_start);

// The names of the records a match found, "A; B".
std::string record_names(const database_match& match, const header_database& db);

// What reading one image gave the rest of its handling: its check, and for fix why writing it
// was denied (0 when it was not).
struct image_reading {
    checked_image checked;
    int write_denied = 0;
    bool here = true;  // read on the thread that acts on it
    // check --dat: the image held against the DATs while it was read, or why it could not be.
    std::optional<dat_checked> dat;
    std::string dat_problem;
};

// A subcommand over the images that paths name, each held against the database given (or found):
// read_one for each, on up to jobs threads (0: one per processor online; 1: in turn, here, and
// read_one is told so), then one_image for each, here, in order, until one returns false; then
// at_end. With threads the database is read on one of them while the others begin on the files,
// up to in_flight_per_worker files each: a few where what read_one gives holds the file open.
// The exit status: 2 when the database cannot be had, else the run's.
using image_reader = std::function<image_reading(const std::string& path, const database_source& db,
                                                 checksummer& sums, bool here)>;
using image_action = std::function<bool(const std::string& path, image_reading& read, const header_database& db,
                                        checksummer& sums, batch_run& run)>;
using run_end = std::function<void(batch_run& run)>;
// summary, when given, counts the images' outcomes for the line that ends a run of more than one.
int run_over_images(const std::optional<std::string>& database, const std::vector<std::string>& paths,
                    bool recursive, const std::optional<run_summary>& summary, unsigned jobs,
                    std::size_t in_flight_per_worker, const image_reader& read_one, const image_action& one_image,
                    const run_end& at_end = {});

}  // namespace tolvane
