#pragma once

// tolvane fix: each header that differs from the header database's record rewritten from it.

#include <optional>
#include <string>
#include <vector>

#include "app/commands/image_check.hpp"
#include "app/batch/run_journal.hpp"
#include "files/whole_rewrite.hpp"

namespace tolvane {

// The form of the header written: the record's full NES 2.0 header, an iNES 1.0 header where the
// record fits one, or the file's own form (NES 2.0 stays NES 2.0, every other form becomes iNES).
enum class fix_form { nes2, ines, keep };

struct fix_options {
    std::optional<std::string> database;  // --db
    std::vector<std::string> dats;        // --dat, in order
    bool dry_run = false;
    fix_form form = fix_form::nes2;
    bool recursive = false;
    unsigned jobs = 0;  // -j: files read at a time; 0 for one per processor online
    bool trim = false;  // also remove bytes after the ROM the record gives
    bool form_given = false;  // --form was given
    bool strip = false;       // --strip: the header taken off where the DAT proves what follows it
    journal_choice journal;
    std::vector<std::string> paths;
};

// The exit status: 0 when every image was fixed or needed nothing, 1 when any was not in the
// database, ambiguous, refused or failed, 2 when the database cannot be had.
int run_fix(const fix_options& options);

// Why the PRG and CHR split target lays out (in the file as it will stand, new_size bytes, the
// image's bytes from data_start on after the header) cannot be written where the match did not
// prove it: empty when the record's PRG SHA-1 finds its PRG there. The editor's restore of a
// headerless image asks it as fix does.
std::string unproven_split(const checked_image& c, const image_header& target, std::uint64_t new_size,
                           std::uint64_t data_start, checksummer& sums);

// Why a whole rewrite (rewrite_whole_file, tried, cannot_resolve or cannot_read) did not write
// the file, in fix's words, and where the old file was left when not under its name; both empty
// when written. kept_undoable: the old file, written meanwhile and left at commit's old_file,
// still holds what the new one was made from, for undo to put back. The editor's restore of a
// headerless image says it as fix does.
struct rewrite_problem {
    std::string problem;
    std::string note;
};
rewrite_problem whole_rewrite_problem(const whole_rewrite_result& r, bool kept_undoable);

}  // namespace tolvane
