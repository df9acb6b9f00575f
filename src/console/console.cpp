#include "console/console.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/terminal.hpp"

namespace tolvane {

namespace {

constexpr const char* end_of_input_text = "\nProgram aborted!";
constexpr const char* pause_text = "\nPress <Enter> to continue...";
constexpr const char* listing_pause_text = "Press any key to continue . . .";
constexpr const char* unknown_error_text = "Unknown error";
constexpr const char* clear_terminal = "\x1b[H\x1b[2J";
constexpr const char* erase_line = "\r\x1b[2K";
constexpr char form_feed = '\f';

// The bytes after an Esc: a person typing Esc and then a digit gets a second; the rest of a
// sequence a terminal sends arrives at once.
constexpr int after_escape_timeout_ms = 1000;
constexpr int within_sequence_timeout_ms = 100;
constexpr int no_timeout = -1;

struct console_state {
    terminal_facts facts;
    bool line_editing = false;
    render_mode mode = render_mode::raw;
    std::array<char, 65536> output{};
    std::size_t output_used = 0;
    std::array<std::uint8_t, 4096> input{};
    std::size_t input_start = 0;
    std::size_t input_end = 0;
    int pending_scan_code = -1;
    text_sink* capture = nullptr;
    int listing_lines = 0;
    int listing_page = 0;
};

console_state console;

// The answer field of the pause, used for nothing else.
name_field pause_answer{};

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere left to report a failing console
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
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

enum class input_result { data, timeout, end };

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
    if (console.facts.input_is_terminal && timeout_ms != no_timeout) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        int polled;
        while ((polled = poll(&ready, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        if (polled == 0) return input_result::timeout;
    }
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, console.input.data() + console.input_end,
                                   console.input.size() - console.input_end);
        if (got > 0) {
            console.input_end += static_cast<std::size_t>(got);
            return input_result::data;
        }
        if (got < 0 && errno == EINTR) continue;
        return input_result::end;
    }
}

// End of input at any read: the program stops, every file as it is (none is open at a read).
[[noreturn]] void end_of_input() {
    restore_terminal();
    print_line(end_of_input_text);
    flush_output();
    std::exit(0);
}

std::span<const std::uint8_t> pending_input() {
    return {console.input.data() + console.input_start, input_available()};
}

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
        if (input_available() == 0) end_of_input();
        return decode_key(pending_input(), false);
    }
}

}  // namespace

void open_console() {
    console.facts = open_terminal();
    if (!console.facts.output_is_terminal) {
        console.mode = render_mode::raw;
    } else {
        console.mode = console.facts.utf8 ? render_mode::utf8 : render_mode::ascii;
    }
    console.line_editing = line_editing_available();
    std::atexit(flush_output);
}

void capture_console_output(text_sink& sink, render_mode mode) {
    flush_output();
    console.capture = &sink;
    console.mode = mode;
}

void flush_output() {
    if (console.capture != nullptr) {
        console.capture->append(console.output.data(), console.output_used);
    } else {
        write_all(STDOUT_FILENO, console.output.data(), console.output_used);
    }
    console.output_used = 0;
}

void clear_screen() {
    if (console.mode != render_mode::raw) {
        emit(clear_terminal);
    } else {
        output_sink.append(&form_feed, 1);
    }
}

void print_formatted(const char* format, const print_arg* args, std::size_t count) {
    format_text(format, args, count, console.mode, output_sink);
}

void print_line(const char* text) {
    emit(text);
    emit("\n");
}

void put_char(std::uint8_t byte) { render_cp437(byte, console.mode, output_sink); }

void report_error(const char* text) {
    const int error = errno;
    flush_output();
    const char* description = error != 0 ? std::strerror(error) : nullptr;
    if (description == nullptr || *description == '\0') description = unknown_error_text;
    write_all(STDERR_FILENO, text, std::strlen(text));
    write_all(STDERR_FILENO, ": ", 2);
    write_all(STDERR_FILENO, description, std::strlen(description));
    write_all(STDERR_FILENO, "\n", 1);
}

int read_key() {
    if (console.pending_scan_code >= 0) {
        const int code = console.pending_scan_code;
        console.pending_scan_code = -1;
        return code;
    }
    // Key mode first: a key typed as soon as the screen shows must already be read as one.
    enter_key_mode();
    flush_output();
    const key_decoding key = next_key();
    console.input_start += key.used;
    if (!key.extended) return key.code;
    console.pending_scan_code = key.code;
    return 0;
}

line_status read_line(name_field& field) {
    leave_key_mode();
    flush_output();
    // One more than the field holds, so that a CR before the LF still fits.
    std::array<char, name_field_size + 1> line{};
    std::size_t length = 0;
    bool overflow = false;
    bool got_any = false;
    for (;;) {
        if (input_available() == 0) {
            if (read_more_input(no_timeout) != input_result::data) {
                if (!got_any) end_of_input();
                break;  // a last line without its newline still counts
            }
        }
        const char c = static_cast<char>(console.input[console.input_start++]);
        got_any = true;
        if (c == '\n') break;
        if (length < line.size()) {
            line[length++] = c;
        } else {
            overflow = true;
        }
    }
    if (!overflow && length > 0 && line[length - 1] == '\r') --length;
    if (overflow || length >= field.size()) return line_status::too_long;
    std::memcpy(field.data(), line.data(), length);
    field[length] = '\0';
    return line_status::ok;
}

line_status read_name(name_field& field) {
    // Keys typed ahead are already in our buffer, which the line editor would not see.
    if (!console.line_editing || input_available() > 0) return read_line(field);
    leave_key_mode();
    // The editor draws the prompt itself, so that it can redraw the line: take the unfinished
    // last line of the output as the prompt.
    std::array<char, name_field_size> prompt{};
    std::size_t start = console.output_used;
    while (start > 0 && console.output[start - 1] != '\n') --start;
    const std::size_t partial = console.output_used - start;
    if (partial < prompt.size()) {
        std::memcpy(prompt.data(), console.output.data() + start, partial);
        console.output_used = start;
    }
    flush_output();
    switch (edit_line(prompt.data(), field)) {
    case edited_line::ok: return line_status::ok;
    case edited_line::too_long: return line_status::too_long;
    case edited_line::end_of_input: break;
    }
    end_of_input();
}

void wait_for_enter() {
    print(pause_text);
    read_line(pause_answer);
}

void begin_listing() {
    console.listing_lines = 0;
    const bool interactive = console.facts.input_is_terminal && console.facts.output_is_terminal;
    console.listing_page = interactive ? terminal_rows() - 1 : 0;
}

void end_listing_line() {
    if (console.listing_page <= 0) return;
    if (++console.listing_lines < console.listing_page) return;
    console.listing_lines = 0;
    emit(listing_pause_text);
    if (read_key() == 0) read_key();
    emit(erase_line);
}

}  // namespace tolvane
