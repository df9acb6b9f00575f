#pragma once

// fix's two ways of writing a header, shared by fix against the database and against DATs.

#include <cstdint>
#include <string>

#include "app/batch.hpp"
#include "app/fix_command.hpp"
#include "app/image_check.hpp"
#include "app/run_journal.hpp"
#include "files/output_set.hpp"

namespace tolvane {

// The message of a write that failed.
std::string write_problem(const write_result& r);

// The whole file written anew: target, then length bytes of c.image from data_start, taking the
// file's place only when complete (see fix_command.cpp). Empty when it worked; stop is set when
// the journal could not record it; left_note says where an old file was left.
std::string rewrite_whole(const std::string& path, const checked_image& c, const image_header& target,
                          std::uint64_t data_start, std::uint64_t length, run_journal& journal, batch_run& run,
                          bool& stop, std::string& left_note);

// target written over c.image's header, only while it is the one read. Empty when it worked.
std::string write_header(const std::string& path, checked_image& c, const image_header& target, run_journal& journal,
                         batch_run& run, bool& stop);

// fix with --dat: each image's header made the one the DATs give or prove.
int run_fix_with_dats(const fix_options& options);

}  // namespace tolvane
