#pragma once

// Lining up text in columns, cutting it to the width of the window, and numbers as text, for
// the screens, the listing and the records.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/render.hpp"

namespace tolvane {

// The program's own printf-style text (see format_text) as a string; no argument is rendered.
template <typename... Args>
std::string formatted(const char* format, const Args&... args) {
    string_sink sink;
    const print_arg list[sizeof...(Args) + 1] = {to_print_arg(args)...};
    format_text(format, list, sizeof...(Args), render_mode::raw, sink);
    return sink.text;
}

// text cut to at most width columns by taking out its middle, where a '~' stands: its start and
// its end stay in view, so that two long names that differ stay apart.
std::string cut_in_the_middle(const std::string& text, std::size_t width);

// The width of output that is no terminal: lines are never cut there.
inline constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// Screen columns of text, as the terminal layer counts them (display width).
std::size_t columns(const std::string& text);

// text padded with blanks to width columns, on the right or (right = true) on the left.
std::string padded(std::string text, std::size_t width, bool right);

// 1234567 as "1,234,567".
std::string with_thousands(std::uint64_t value);

// A size in few columns: 0, 128B, 8K, 2M.
std::string compact_size(std::uint64_t bytes);

// Bytes as two hex digits each, with between between them.
enum class hex_case { upper, lower };
std::string hex_text(std::span<const std::uint8_t> bytes, hex_case letters, std::string_view between = "");

// A CRC32 as eight lower-case hex digits, most significant first.
std::string crc32_text(std::uint32_t crc);

// The columns a line written to standard output may take: one less than the terminal's window
// (a line as wide as the window leaves the cursor waiting to wrap), at least 1; no_limit when
// standard output is no terminal or its size is unknown. Measured anew at every call, so that
// it follows a resize.
std::size_t window_width();

// text cut to width columns where it is wider, with a '~' for what is cut: its end, or its start.
std::string cut_end(const std::string& text, std::size_t width);
std::string cut_start(const std::string& text, std::size_t width);

// Each of names (text as shown: valid UTF-8) cut to width columns where it is wider, in the middle
// with a '~', so that it keeps its start and its end; the cut is moved so that the part in which
// a name differs from every other of names stays in view where it can, and no two of them then
// look alike. Where one cut cannot keep that part (a long start and a long end shared with
// another name), a second one keeps it between the start and the end. No character is split.
// Each is padded to width.
std::vector<std::string> cut_names(const std::vector<std::string>& names, std::size_t width);

// lead, then items separated by ", ", then tail, in lines of at most width columns and at most
// max_lines of them: an item that does not fit a line begins the next, and where the lines run
// out the last ends in "+N more" for the items left out. No item is cut but one wider than a
// line by itself. tail (the least of it, such as a name) goes at the end of the last line where
// it fits, else on a line of its own where one is left, else cut in the middle to the room left,
// or left out where that is less than a few columns. Texts are as shown (valid UTF-8).
std::vector<std::string> fitted_items(const std::string& lead, const std::vector<std::string>& items,
                                      const std::string& tail, std::size_t width, std::size_t max_lines);

// A decimal number from 0 to highest: digits only (leading zeros are fine, signs and other bases
// are not); false for anything else.
bool parse_decimal(std::string_view text, unsigned highest, unsigned& number);

}  // namespace tolvane
