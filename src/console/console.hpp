#pragma once

// The console services every other part of the program works through. Output is buffered and
// reaches standard output in one write before each read, so a whole screen arrives at once.

#include <cstddef>
#include <cstdint>

#include "console/render.hpp"
#include "header/file_names.hpp"

namespace tolvane {

// Call once at start, before any other service.
void open_console();

// Sends all further output to sink, rendered as for mode, instead of standard output: for
// checks of what a terminal would receive, where there is none. Input is unchanged.
void capture_console_output(text_sink& sink, render_mode mode);

void clear_screen();

void print_formatted(const char* format, const print_arg* args, std::size_t count);

template <typename... Args>
void print(const char* format, const Args&... args) {
    const print_arg list[sizeof...(Args) + 1] = {to_print_arg(args)...};
    print_formatted(format, list, sizeof...(Args));
}

// The text and one newline.
void print_line(const char* text);
// One code page 437 byte, shown as its glyph on a terminal and sent unchanged elsewhere.
void put_char(std::uint8_t byte);
// text (which begins with a newline), ": ", the system's description of errno, a newline; on
// standard error.
void report_error(const char* text);
void flush_output();

// One key without echo: an ordinary key gives its byte; a function or cursor key gives 0 and
// the next call its scan code.
int read_key();

enum class line_status { ok, too_long };
// One line (LF or CR LF); a line of more than 79 characters leaves field as it was.
line_status read_line(name_field& field);

// A name at a prompt: on a terminal with line editing, completion and history; elsewhere the
// same as read_line.
line_status read_name(name_field& field);

// "Press <Enter> to continue..." and one line read.
void wait_for_enter();

// A listing that pauses at every full terminal window. Call end_listing_line after each line.
void begin_listing();
void end_listing_line();

}  // namespace tolvane
