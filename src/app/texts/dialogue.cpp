/*
 * Turns error numbers and outcome values into the sentences a user reads, on the screen or after a
 * subcommand's file name. The causes come from error_text and describe, and with_reason puts a
 * frame in front of them, so one failure gives the same cause in both places. Open failures also
 * go through a table that picks the frame by outcome and role. Functions that return text leave
 * the printing to their caller; the report functions print at once.
 */
#include "app/texts/dialogue.hpp"

#include <array>
#include <cstring>

#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// How a failed open is told, by what failed: on the screen for the image and for a source, and
// after a subcommand's file name (nullptr: the cause alone).
struct image_problem_frame {
    image_outcome outcome;
    const char* image;
    const char* source;
    const char* batch;
};
// An outcome without a row, such as ok or not_an_image, makes frame_of return nullptr, so both
// callers test for that before they use a frame.
constexpr std::array<image_problem_frame, 3> image_problem_frames = {{
    {image_outcome::cannot_open, text::cannot_open_image, text::cannot_open_source, text::batch_cannot_open},
    {image_outcome::not_regular, text::cannot_open_image, text::cannot_open_source, nullptr},
    {image_outcome::cannot_read, text::cannot_read_image, text::cannot_read_source, text::batch_cannot_read},
}};

const image_problem_frame* frame_of(image_outcome outcome) {
    for (const image_problem_frame& f : image_problem_frames) {
        if (f.outcome == outcome) return &f;
    }
    return nullptr;
}

// What stood above the pause may be gone (Ctrl-Z): the pause at least says what it waits for.
void draw_pause() { print(text::pause); }

}  // namespace

std::string error_text(int error) {
    // Zero means that no system error was recorded, so strerror is not asked: it could answer with
    // a text that speaks of success. Returning a std::string copies the description, which a later
    // strerror call may overwrite.
    const char* description = error != 0 ? std::strerror(error) : nullptr;
    if (description == nullptr || *description == '\0') description = text::unknown_error;
    return description;
}

std::string with_reason(const char* frame, const std::string& reason) { return std::string(frame) + ": " + reason; }

std::string output_failure_line(int error) {
    return std::string(text::program_name) + ": " + with_reason(text::cannot_write_output, error_text(error)) + "\n";
}

void report_error(const char* text, int error) { report_problem(text, error_text(error)); }

void report_problem(const char* text, const std::string& reason) { print_error(with_reason(text, reason) + "\n"); }

// Only the open and read failures use error; for the other outcomes it is ignored.
std::string describe(image_outcome outcome, int error) {
    switch (outcome) {
    case image_outcome::ok: return "";
    case image_outcome::cannot_open:
    case image_outcome::cannot_read: return error_text(error);
    case image_outcome::not_regular: return text::not_regular_file;
    case image_outcome::not_an_image: return text::not_an_ines_image;
    }
    return "";
}

// The frame begins with a newline, which formatted would show as a control character.
std::string named(const char* frame, std::string_view shown_name) {
    return frame + formatted(text::named_file, std::string(shown_name).c_str());
}

// A file that is not an image gets one fixed line, without name or cause; ok prints nothing, as it
// has no frame.
void report_image_problem(const opened_image& image, image_role role, std::string_view shown_name) {
    if (image.outcome == image_outcome::not_an_image) {
        print_line(text::not_an_image);
        return;
    }
    const image_problem_frame* frame = frame_of(image.outcome);
    if (frame == nullptr) return;
    // The string has to stay in a local, because report_problem gets only a pointer into it.
    const std::string framed = named(role == image_role::image ? frame->image : frame->source, shown_name);
    report_problem(framed.c_str(), describe(image.outcome, image.error));
}

std::string image_problem_text(const opened_image& image) {
    const std::string cause = describe(image.outcome, image.error);
    const image_problem_frame* frame = frame_of(image.outcome);
    // A cannot_read gives the batch frame, ": " and the system's description; a not_regular, whose
    // batch frame is nullptr, gives its cause alone.
    return frame != nullptr && frame->batch != nullptr ? with_reason(frame->batch, cause) : cause;
}

std::string checksum_problem_text(checksum_outcome outcome, int error, std::uint64_t size, std::uint64_t bytes_read) {
    switch (outcome) {
    case checksum_outcome::ok: return "";
    case checksum_outcome::cannot_read: return with_reason(text::batch_cannot_read, error_text(error));
    case checksum_outcome::sha1_failed: return text::sha1_failed;
    case checksum_outcome::unavailable: return text::checksums_unavailable;
    case checksum_outcome::longer_than_size: return formatted(text::file_longer_than_size, std::to_string(size).c_str());
    case checksum_outcome::shorter_than_size:
        // The bytes read go first and the size second: with size 100 and bytes_read 60 the
        // arguments are "60", "100".
        return formatted(text::file_shorter_than_size, std::to_string(bytes_read).c_str(), std::to_string(size).c_str());
    }
    return "";
}

std::string header_bytes_text(const image_header& header) { return hex_text(header.bytes, hex_case::upper, " "); }

// Only cannot_open and cannot_write look at saved.error; the other outcomes have fixed texts.
std::string save_problem_text(const save_result& saved) {
    switch (saved.outcome) {
    case save_outcome::ok: return "";
    case save_outcome::cannot_open: return with_reason(text::set_cannot_open, error_text(saved.error));
    case save_outcome::changed: return text::changed_since_opened;
    case save_outcome::cannot_write: return with_reason(text::set_cannot_write, error_text(saved.error));
    case save_outcome::read_only: return text::read_only_file;
    }
    return "";
}

bool wait_for_enter() {
    draw_pause();
    return wait_for_enter_key(draw_pause);
}

}  // namespace tolvane
