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

// What open_console found.
const terminal_facts& console_facts();

// What happens when input ends at any read: the program stops, after flushing the output. The
// action must not return; until one is set the process exits with status 0.
using end_of_input_action = void (*)();
void set_end_of_input_action(end_of_input_action action);

// Sends all further output to sink, rendered as for mode, instead of standard output: for
// checks of what a terminal would receive, where there is none. Input is unchanged.
void capture_console_output(text_sink& sink, render_mode mode);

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
void flush_output();
// The system's error of the first write to standard output that failed (such as a full disk),
// 0 while every write has worked.
int output_error();

// Draws the screen a read waits on once more, after a resize or a return from Ctrl-Z.
using screen_drawing = std::function<void()>;

// One key without echo; keys::redraw when the screen must be drawn again (the window was
// resized, or the program came back from Ctrl-Z).
key read_key();

enum class line_status { ok, too_long };
// One line (LF or CR LF) into line; a line of more than longest characters is refused. redraw,
// when given, draws the screen again whenever it changes while the line is read.
line_status read_line(std::string& line, std::size_t longest, const screen_drawing& redraw = {});

// A name at a prompt: on a terminal with line editing, completion from choices and history;
// elsewhere the same as read_line. redraw draws the prompt's screen, the prompt included, as it
// was drawn before the call.
line_status read_name(std::string& line, std::size_t longest, completion_source choices,
                      const screen_drawing& redraw);

}  // namespace tolvane
