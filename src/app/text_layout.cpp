#include "app/text_layout.hpp"

#include "terminal/render.hpp"

namespace tolvane {

namespace {

constexpr std::string_view upper_digits = "0123456789ABCDEF";
constexpr std::string_view lower_digits = "0123456789abcdef";

}  // namespace

std::size_t columns(const std::string& text) { return text_columns(text); }

std::string padded(std::string text, std::size_t width, bool right) {
    const std::size_t shown = columns(text);
    if (shown >= width) return text;
    const std::string fill(width - shown, ' ');
    return right ? fill + text : text + fill;
}

std::string with_thousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string hex_text(std::span<const std::uint8_t> bytes, hex_case letters, std::string_view between) {
    const std::string_view digits = letters == hex_case::upper ? upper_digits : lower_digits;
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) text += between;
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string cut_in_the_middle(const std::string& text, std::size_t width) {
    if (text_columns(text) <= width) return text;
    if (width == 0) return "";
    const std::size_t kept = width - 1;
    const std::size_t head = kept - kept / 2;
    // The end: the shortest tail of whole characters that takes at most kept / 2 columns.
    std::size_t from = text.size();
    while (from > 0) {
        std::size_t start = from - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (text_columns(std::string_view(text).substr(start)) > kept / 2) break;
        from = start;
    }
    return std::string(leading_columns(text, head)) + "~" + text.substr(from);
}

bool parse_decimal(std::string_view text, unsigned highest, unsigned& number) {
    if (text.empty()) return false;
    unsigned long parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + static_cast<unsigned long>(c - '0');
        if (parsed > highest) return false;
    }
    number = static_cast<unsigned>(parsed);
    return true;
}

}  // namespace tolvane
