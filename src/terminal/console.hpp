#pragma once

// The terminal layer: termios and signals, key decoding, rendering, buffered output and the
// line editor. It uses POSIX (and libedit) only and knows nothing of images.
//
// Output is buffered and reaches standard output in one write before each read, so a whole
// screen arrives at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/keys.hpp"
#include "terminal/line_editor.hpp"
#include "terminal/render.hpp"
#include "terminal/terminal.hpp"

namespace tolvane {

// Call once at start, before any other service.
void open_console();

// The console for as long as it lives: opened at its start; at its end the terminal's settings
// are put back and what is left of the output is written.
class console_session {
public:
    console_session();
    console_session(const console_session&) = delete;
    console_session& operator=(const console_session&) = delete;
    ~console_session();
};

// What open_console found.
const terminal_facts& console_facts();

// Sends all further output to sink, rendered as for mode, instead of standard output: for
// checks of what a terminal of rows and columns would receive, where there is none. Input is
// unchanged.
void capture_console_output(text_sink& sink, render_mode mode, int rows = 0, int columns = 0);

// The window the output goes to: its rows and columns, 0 when it is no terminal or its size is
// unknown.
std::size_t console_rows();
std::size_t console_columns();

// Clears the screen: with an escape sequence on a terminal that takes them, with a form feed
// elsewhere (a pipe, or TERM=dumb).
void clear_screen();
// Back to the start of the current line and blank it (on a terminal; nothing elsewhere).
void erase_current_line();

// Text from outside (a file name) as the console shows it (see render_text): what its width on
// the screen is measured from.
std::string displayable(std::string_view text);

void print_formatted(const char* format, const print_arg* args, std::size_t count);

template <typename... Args>
void print(const char* format, const Args&... args) {
    const print_arg list[sizeof...(Args) + 1] = {to_print_arg(args)...};
    print_formatted(format, list, sizeof...(Args));
}

// The text and one newline.
void print_line(const char* text);
// Text of the program's own in reverse video on a terminal; plain elsewhere, where
// shows_highlight() is false and the caller marks it some other way.
void print_highlighted(const char* text);
bool shows_highlight();
// Bytes of the program's own, escape sequences included, that go out as they are: a picture.
void print_raw(std::string_view bytes);
// One code page 437 byte, shown as its glyph on a terminal and sent unchanged elsewhere.
void put_char(std::uint8_t byte);
// text on standard error, after everything printed before it.
void print_error(std::string_view text);
// A line of standard error that is written over again and again (a counter), and its removal;
// only where standard error is a terminal that takes escape sequences, and only while the
// program is in its foreground. Each says whether it wrote.
bool show_error_status(std::string_view text);
bool clear_error_status();
void flush_output();
// The system's error of the first write to standard output that failed (such as a full disk),
// 0 while every write has worked.
int output_error();

// Draws the screen a read waits on once more, after a resize or a return from Ctrl-Z.
using screen_drawing = std::function<void()>;

// One key without echo; keys::redraw when the screen must be drawn again (the window was
// resized, or the program came back from Ctrl-Z), keys::end_of_input when input has ended.
key read_key();

// Waits for Enter, showing nothing of what is typed; every other key is dropped. redraw draws
// the screen again when it changes. False when input ended first.
bool wait_for_enter_key(const screen_drawing& redraw);

enum class line_status { ok, too_long, end };
// One line (LF or CR LF) into line; a line of more than longest characters is refused; end when
// input ended before any of it. redraw, when given, draws the screen again whenever it changes
// while the line is read.
line_status read_line(std::string& line, std::size_t longest, const screen_drawing& redraw = {});

// A name typed after prompt, on the current line: on a terminal with line editing, completion
// from choices and history; elsewhere the same as read_line. redraw draws the screen above the
// prompt's line again.
line_status read_name(std::string& line, std::size_t longest, const char* prompt, completion_source choices,
                      const screen_drawing& redraw);

}  // namespace tolvane
