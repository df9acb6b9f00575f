#pragma once

// The words for why a conversion was refused and for what its output leaves out: written once,
// framed by each presenter (a line on the screen, or a message after the file's name).

#include <string>
#include <vector>

#include "app/batch/conversions.hpp"
#include "files/user_output.hpp"

namespace tolvane {

// "the file is shorter than its header claims (100 of 40976 bytes)".
std::string refusal_reason(const refusal_details& d);

// "mapper 1, battery-backed RAM", and "unsaved edits" when there are any; empty
// when the output keeps everything.
std::string losses_text(const std::vector<loss>& lost, const header_facts& f, bool unsaved_edits);

// How a failed write is told: the screen's report (before ": " and the system's words, or a
// line of its own when there are none) and a subcommand's message, which may name the output
// (%s) and is followed by ": " and the system's words when it has them.
struct write_failure_text {
    write_outcome outcome;
    const char* screen;
    const char* batch;
    bool has_error;  // the system's words follow
};
const write_failure_text& write_failure_of(write_outcome outcome);
// A subcommand's message for a failed write, naming the outputs (all of them when putting them
// in place failed, else the one being written).
std::string write_failure_message(const write_result& r, const std::string& named);

// Why the output the user named (as resolve_user_output found it) cannot be written; empty when
// it can. Standard output is refused where it is a terminal.
std::string user_output_problem(const user_output& output, const std::string& named);

// text with its first letter in upper case: a reason as a sentence of its own.
std::string sentence(std::string text);

}  // namespace tolvane
