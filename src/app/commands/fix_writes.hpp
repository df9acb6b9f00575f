#pragma once

// fix's two ways of writing a header, shared by fix against the database and against DATs.

#include <cstdint>
#include <string>

#include "app/batch/batch.hpp"
#include "app/commands/fix_command.hpp"
#include "app/commands/image_check.hpp"
#include "app/batch/run_journal.hpp"
#include "files/output_set.hpp"

namespace tolvane {

// What writing one file came to: written (no problem), refused or failed with the problem, and
// where the old file is when it could not take its name back; or the run stops, the journal
// unable to record the write (which it has said).
struct file_write {
    std::string problem;  // empty: written
    std::string note;     // with a problem: where the old file was left, if anywhere but its name
    bool stop = false;
};

// What a whole rewrite writes: the header, then length bytes of the file read from data_start.
struct rewrite_plan {
    image_header target;
    std::uint64_t data_start = 0;
    std::uint64_t length = 0;
    bool strip = false;  // no header: the length bytes alone (target unused), journaled as a strip
};

// The whole file written anew, taking the file's place only when complete (see fix_command.cpp).
file_write rewrite_whole(const std::string& path, const checked_image& c, const rewrite_plan& plan,
                         run_journal& journal, batch_run& run);

// target written over c.image's header, only while it is the one read.
file_write write_header(const std::string& path, checked_image& c, const image_header& target, run_journal& journal,
                        batch_run& run);

// Whether now, the image opened again to be written, is the file that was read as it was then:
// readable, the same file, size, modification time and header.
bool same_as_read(const opened_image& now, const opened_image& was);

// Says done's problem and note for path, if it has one: true when it had, the file then refused.
bool reported_problem(const std::string& path, const file_write& done, batch_run& run);

// The summary's words: what became of each file.
inline constexpr const char* fix_words[] = {"fixed", "refused", "already right"};
inline constexpr const char* fix_dry_run_words[] = {"to fix", "refused", "already right"};
inline constexpr std::size_t fix_fixed = 0;
inline constexpr std::size_t fix_refused = 1;
inline constexpr std::size_t fix_already_right = 2;

// fix with --dat: each image's header made the one the DATs give or prove.
int run_fix_with_dats(const fix_options& options);

}  // namespace tolvane
