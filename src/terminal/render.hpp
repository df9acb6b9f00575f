#pragma once

// How text and code page 437 bytes reach the screen. Pure functions over buffers, so every
// rendering rule can be checked without a terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

enum class render_mode {
    raw,    // not a terminal: bytes go out as they are, but for the control characters of names
    utf8,   // a UTF-8 terminal: code page 437 glyphs
    ascii,  // any other terminal: printable ASCII stand-ins
};

// Receives rendered output.
class text_sink {
public:
    virtual void append(const char* data, std::size_t size) = 0;
    void append(std::string_view text) { append(text.data(), text.size()); }

protected:
    ~text_sink() = default;
};

// Rendered output kept in a string.
class string_sink final : public text_sink {
public:
    using text_sink::append;
    void append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

// One byte of code page 437 as the mode shows it. On a terminal no byte turns into a control
// code: 0 is a blank, 1 to 31 and 127 are their pictographs. Through a pipe bytes go out as they
// are, but for those a terminal reading the pipe would act on (the controls of C0 but NUL, DEL,
// and of C1, 0x80 to 0x9F), which show as '?'.
void render_cp437(std::uint8_t byte, render_mode mode, text_sink& out);

// Text from outside (a file name) as the mode shows it. Every control character, C1 controls
// included, and every invisible character that changes how the text around it shows (the
// Unicode sets Bidi_Control and Default_Ignorable_Code_Point: zero-width marks, bidirectional
// overrides) becomes '?', so a name cannot drive the terminal, also at the end of a pipe. On a
// terminal so does every byte that is not part of valid UTF-8 and, on a terminal that is not
// UTF-8, every byte outside ASCII; through a pipe such bytes go out as they are, but for the C1
// bytes 0x80 to 0x9F (a raw 0x9B is CSI to a terminal that reads 8-bit controls). Text already
// shown so comes out unchanged.
void render_text(std::string_view text, render_mode mode, text_sink& out);

// The same into a string.
std::string shown_text(std::string_view text, render_mode mode);

// The columns text takes on a terminal: each character as wide as the locale says (wcwidth: two
// for CJK, none for a combining mark), one for a byte that is no character or one it does not
// know.
std::size_t text_columns(std::string_view text);

// The longest start of text, in whole characters, that takes at most columns.
std::string_view leading_columns(std::string_view text, std::size_t columns);

// The longest end of text, in whole characters, that takes at most columns; it never begins with
// a character of no width (a combining mark), which would join whatever stands before it.
std::string_view trailing_columns(std::string_view text, std::size_t columns);

// True when text is valid UTF-8 throughout (shortest forms, no surrogates, up to U+10FFFF).
bool is_utf8(std::string_view text);

// One argument of print: text for %s, a number for %d and %ld, a code page 437 byte for %c.
struct cp437 {
    std::uint8_t code;
};

struct print_arg {
    enum class kind { text, number, glyph } type;
    const char* text = nullptr;
    long number = 0;
    std::uint8_t glyph = 0;
};

inline print_arg to_print_arg(const char* text) { return {print_arg::kind::text, text, 0, 0}; }
inline print_arg to_print_arg(long number) { return {print_arg::kind::number, nullptr, number, 0}; }
inline print_arg to_print_arg(int number) { return to_print_arg(static_cast<long>(number)); }
inline print_arg to_print_arg(unsigned number) { return to_print_arg(static_cast<long>(number)); }
inline print_arg to_print_arg(unsigned long number) { return to_print_arg(static_cast<long>(number)); }
inline print_arg to_print_arg(cp437 byte) { return {print_arg::kind::glyph, nullptr, 0, byte.code}; }

// printf-style formatting with %s, %d, %ld, %c and %%. The format text is the program's own and
// goes out unchanged; a conversion without a matching argument prints nothing.
void format_text(const char* format, const print_arg* args, std::size_t count, render_mode mode,
                 text_sink& out);

}  // namespace tolvane
