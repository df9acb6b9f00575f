#include "terminal/console.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "terminal/line_editor.hpp"

namespace tolvane {

namespace {

constexpr const char* clear_terminal = "\x1b[H\x1b[2J";
constexpr const char* erase_line = "\r\x1b[2K";
constexpr std::string_view erase_to_end = "\x1b[K";
constexpr const char* reverse_video_on = "\x1b[7m";
constexpr const char* reverse_video_off = "\x1b[27m";
constexpr char form_feed = '\f';

// The bytes after an Esc: a person typing Esc and then a digit gets a second; the rest of a
// sequence a terminal sends arrives at once.
constexpr int after_escape_timeout_ms = 1000;
constexpr int within_sequence_timeout_ms = 100;
constexpr int no_timeout = -1;

struct console_state {
    terminal_facts facts;
    bool line_editing = false;
    bool escapes = false;  // clear and erase with escape sequences (not with TERM=dumb)
    render_mode mode = render_mode::raw;
    std::array<char, 65536> output{};
    std::size_t output_used = 0;
    std::array<std::uint8_t, 4096> input{};
    std::size_t input_start = 0;
    std::size_t input_end = 0;
    text_sink* capture = nullptr;
    int capture_rows = 0;  // the window a capture stands for
    int capture_columns = 0;
    int output_error = 0;  // the first failed write to standard output
    bool redraw_due = false;           // the screen changed while a key was under way
    screen_drawing prompt_redraw;  // for the line editor's prompt
};

console_state console;

// False (errno set) when a write failed; what is left is dropped.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_for_output(fd);  // left non-blocking by another program, and full
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

class output_buffer_sink final : public text_sink {
public:
    void append(const char* data, std::size_t size) override {
        while (size > 0) {
            if (console.output_used == console.output.size()) flush_output();
            const std::size_t room = console.output.size() - console.output_used;
            const std::size_t part = size < room ? size : room;
            std::memcpy(console.output.data() + console.output_used, data, part);
            console.output_used += part;
            data += part;
            size -= part;
        }
    }
};

output_buffer_sink output_sink;

void emit(const char* text) { output_sink.append(text, std::strlen(text)); }

std::size_t input_available() { return console.input_end - console.input_start; }

enum class input_result { data, timeout, end, screen_changed };

// Reads more bytes into the input buffer. timeout_ms applies on a terminal only: a stream
// delivers its bytes without any notion of timing.
input_result read_more_input(int timeout_ms) {
    if (console.input_start == console.input_end) console.input_start = console.input_end = 0;
    if (console.input_start > 0 && console.input_end == console.input.size()) {
        std::memmove(console.input.data(), console.input.data() + console.input_start,
                     input_available());
        console.input_end -= console.input_start;
        console.input_start = 0;
    }
    if (console.input_end == console.input.size()) return input_result::timeout;
    const int wait_ms = console.facts.input_is_terminal ? timeout_ms : no_timeout;
    for (;;) {
        switch (wait_for_input(STDIN_FILENO, wait_ms)) {
        case wait_result::ready: break;
        case wait_result::timeout: return input_result::timeout;
        case wait_result::screen_changed: return input_result::screen_changed;
        }
        const ssize_t got = ::read(STDIN_FILENO, console.input.data() + console.input_end,
                                   console.input.size() - console.input_end);
        if (got > 0) {
            console.input_end += static_cast<std::size_t>(got);
            return input_result::data;
        }
        // EAGAIN: input left non-blocking by an earlier program has nothing yet; wait again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return input_result::end;
    }
}

std::span<const std::uint8_t> pending_input() {
    return {console.input.data() + console.input_start, input_available()};
}

// The next key, complete; keys::end_of_input (using nothing) when input ends first.
key_decoding next_key() {
    for (;;) {
        const key_decoding key = decode_key(pending_input(), true);
        if (key.complete) return key;
        const bool after_lone_escape = input_available() == 1;
        const int timeout = input_available() == 0 ? no_timeout
                            : after_lone_escape    ? after_escape_timeout_ms
                                                   : within_sequence_timeout_ms;
        const input_result result = read_more_input(timeout);
        if (result == input_result::data) continue;
        if (result == input_result::screen_changed) {
            if (input_available() == 0) return {true, 0, keys::redraw};
            console.redraw_due = true;  // once the key under way is complete
            continue;
        }
        if (input_available() == 0) return {true, 0, keys::end_of_input};
        return decode_key(pending_input(), false);
    }
}

// The line editor's keys, from the same buffer as every other read: keys typed ahead reach it
// too.
typed_key next_key_for_editor() {
    const key_decoding key = next_key();
    if (key.pressed == keys::end_of_input) return {typed_key::kind::end, key.pressed, ""};
    if (key.pressed == keys::redraw) return {typed_key::kind::screen_changed, key.pressed, ""};
    typed_key typed{typed_key::kind::key, key.pressed,
                    std::string(reinterpret_cast<const char*>(console.input.data() + console.input_start), key.used)};
    console.input_start += key.used;
    return typed;
}

void redraw_for_editor() {
    if (console.prompt_redraw) console.prompt_redraw();
    flush_output();
}

constexpr line_input editor_input = {next_key_for_editor, redraw_for_editor};

}  // namespace

void open_console() {
    console.facts = open_terminal();
    if (!console.facts.output_is_terminal) {
        console.mode = render_mode::raw;
    } else {
        console.mode = console.facts.utf8 ? render_mode::utf8 : render_mode::ascii;
    }
    console.escapes = console.facts.escapes;
    console.line_editing = console.facts.input_is_terminal && console.facts.escapes;
}

const terminal_facts& console_facts() { return console.facts; }

console_session::console_session() { open_console(); }

console_session::~console_session() {
    restore_terminal();
    flush_output();
}

void capture_console_output(text_sink& sink, render_mode mode, int rows, int columns) {
    flush_output();
    console.capture = &sink;
    console.mode = mode;
    console.escapes = mode != render_mode::raw;
    console.capture_rows = rows;
    console.capture_columns = columns;
}

std::size_t console_rows() {
    const int rows = console.capture != nullptr ? console.capture_rows : terminal_rows();
    return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

std::size_t console_columns() {
    const int columns = console.capture != nullptr ? console.capture_columns : terminal_columns();
    return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

void flush_output() {
    if (console.capture != nullptr) {
        console.capture->append(console.output.data(), console.output_used);
    } else if (!write_all(STDOUT_FILENO, console.output.data(), console.output_used) &&
               console.output_error == 0) {
        console.output_error = errno;
    }
    console.output_used = 0;
}

void clear_screen() {
    if (console.escapes) {
        emit(clear_terminal);
    } else {
        output_sink.append(&form_feed, 1);
    }
}

void erase_current_line() {
    if (console.escapes) {
        emit(erase_line);
    } else if (console.facts.output_is_terminal) {
        // No escape sequence: blanks over the line do it on any terminal.
        // As wide as a line may be, the last column left free: never wider than the window.
        const int columns = terminal_columns();
        const std::string blanks(columns > 1 ? static_cast<std::size_t>(columns - 1) : columns == 1 ? 1 : 79, ' ');
        emit("\r");
        emit(blanks.c_str());
        emit("\r");
    }
}

std::string displayable(std::string_view text) { return shown_text(text, console.mode); }

void print_formatted(const char* format, const print_arg* args, std::size_t count) {
    format_text(format, args, count, console.mode, output_sink);
}

void print_line(const char* text) {
    emit(text);
    emit("\n");
}

bool shows_highlight() { return console.mode != render_mode::raw && console.escapes; }

void print_highlighted(const char* text) {
    if (shows_highlight()) emit(reverse_video_on);
    emit(text);
    if (shows_highlight()) emit(reverse_video_off);
}

void print_raw(std::string_view bytes) { output_sink.append(bytes.data(), bytes.size()); }

void put_char(std::uint8_t byte) { render_cp437(byte, console.mode, output_sink); }

void print_error(std::string_view text) {
    flush_output();
    write_all(STDERR_FILENO, text.data(), text.size());  // nowhere left to report a failing stderr
}

int output_error() { return console.output_error; }

bool show_error_status(std::string_view text) {
    if (!console.facts.error_escapes || !error_in_foreground()) return false;
    std::string line = "\r";
    line += text;
    line += erase_to_end;
    print_error(line);
    return true;
}

bool clear_error_status() { return show_error_status(""); }

key read_key() {
    // Key mode first: a key typed as soon as the screen shows must already be read as one.
    enter_key_mode();
    flush_output();
    if (console.redraw_due && input_available() == 0) {
        console.redraw_due = false;
        return keys::redraw;
    }
    const key_decoding key = next_key();
    console.input_start += key.used;
    return key.pressed;
}

bool wait_for_enter_key(const screen_drawing& redraw) {
    for (;;) {
        const key pressed = read_key();
        if (pressed == keys::end_of_input) return false;
        if (pressed == keys::redraw) {
            if (redraw) redraw();
            continue;
        }
        // Enter is a line feed; a terminal set not to turn it into one sends a carriage return.
        if (pressed == ordinary_key('\n')) return true;
        if (pressed == ordinary_key('\r') && console.facts.input_is_terminal) return true;
    }
}

line_status read_line(std::string& line, std::size_t longest, const screen_drawing& redraw) {
    leave_key_mode();
    console.redraw_due = false;
    flush_output();
    line.clear();
    bool overflow = false;
    bool got_any = false;
    for (;;) {
        if (input_available() == 0) {
            const input_result result = read_more_input(no_timeout);
            if (result == input_result::screen_changed) {
                if (redraw) redraw();
                flush_output();
                continue;
            }
            if (result != input_result::data) {
                if (!got_any) return line_status::end;
                break;  // a last line without its newline still counts
            }
        }
        const char c = static_cast<char>(console.input[console.input_start++]);
        got_any = true;
        if (c == '\n') break;
        // One more than fits, so that a CR before the LF still does.
        if (line.size() <= longest) {
            line += c;
        } else {
            overflow = true;
        }
    }
    if (!overflow && !line.empty() && line.back() == '\r') line.pop_back();
    if (overflow || line.size() > longest) {
        line.clear();
        return line_status::too_long;
    }
    return line_status::ok;
}

line_status read_name(std::string& line, std::size_t longest, const char* prompt, completion_source choices,
                      const screen_drawing& redraw) {
    if (!console.line_editing || !line_editor_loaded()) {
        print("%s", prompt);
        const screen_drawing with_prompt = [&redraw, prompt] {
            if (redraw) redraw();
            print("%s", prompt);
        };
        return read_line(line, longest, with_prompt);
    }
    leave_key_mode();
    console.redraw_due = false;
    console.prompt_redraw = redraw;
    flush_output();
    const edited_line edited = edit_line(prompt, line, longest, choices, editor_input, console.mode);
    console.prompt_redraw = {};
    switch (edited) {
    case edited_line::ok: return line_status::ok;
    case edited_line::too_long: return line_status::too_long;
    case edited_line::end_of_input: return line_status::end;
    }
    return line_status::end;
}

}  // namespace tolvane
