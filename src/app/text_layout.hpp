#pragma once

// Lining up text in columns, and numbers as text, for the screens, the listing and the records.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Screen columns of text, as the terminal layer counts them (display width).
std::size_t columns(const std::string& text);

// text padded with blanks to width columns, on the right or (right = true) on the left.
std::string padded(std::string text, std::size_t width, bool right);

// 1234567 as "1,234,567".
std::string with_thousands(std::uint64_t value);

// Bytes as two hex digits each, with between between them.
enum class hex_case { upper, lower };
std::string hex_text(std::span<const std::uint8_t> bytes, hex_case letters, std::string_view between = "");

// A decimal number from 0 to highest: digits only (leading zeros are fine, signs and other bases
// are not); false for anything else.
bool parse_decimal(std::string_view text, unsigned highest, unsigned& number);

}  // namespace tolvane
