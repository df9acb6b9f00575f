#pragma once

// The few ways the program talks to the user besides its screens.

#include <string>
#include <string_view>

#include "files/checksums.hpp"
#include "files/image_file.hpp"
#include "files/open_image.hpp"

namespace tolvane {

// The system's description of error ("Unknown error" when it has none).
std::string error_text(int error);

// frame, ": " and reason: a message and what caused it.
std::string with_reason(const char* frame, const std::string& reason);

// "tolvane: cannot write standard output: " and the system's description of error, a line for
// standard error.
std::string output_failure_line(int error);

// text (which begins with a newline), ": ", the system's description of error, a newline; on
// standard error.
void report_error(const char* text, int error);
// The same with reason in place of the system's description.
void report_problem(const char* text, const std::string& reason);

// Why an image could not be had: the system's description, or the program's own words for a
// file that is not a regular file or not an image. The same cause reads the same everywhere.
std::string describe(image_outcome outcome, int error);

// A failed open of an image on the screen, in the role it had (the image being opened, or the
// source of a conversion), naming it as shown.
enum class image_role { image, source };
void report_image_problem(const opened_image& image, image_role role, std::string_view shown_name);
// One of the screen's frames of a failed open ("\nCan't open image file") and the file's name.
std::string named(const char* frame, std::string_view shown_name);

// The same for a subcommand, after "tolvane: NAME: ".
std::string image_problem_text(const opened_image& image);

// "4E 45 53 1A ...": a header's 16 bytes as the subcommands print them.
std::string header_bytes_text(const image_header& header);

// Why a header save failed, after "tolvane: NAME: "; empty when it worked.
std::string save_problem_text(const save_result& saved);

// Why the checksums of an image of size bytes could not be had, after "tolvane: NAME: ": the
// read that failed (error), or a file that gave more or fewer bytes (bytes_read) than its size.
// Empty for ok.
std::string checksum_problem_text(checksum_outcome outcome, int error, std::uint64_t size, std::uint64_t bytes_read);

// "Press <Enter> to continue..." and Enter; false when input ended first.
[[nodiscard]] bool wait_for_enter();

}  // namespace tolvane
