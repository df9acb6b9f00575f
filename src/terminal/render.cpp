#include "terminal/render.hpp"

#include <array>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace tolvane {

namespace {

// Unicode code points of code page 437, in rows of 16 (the console graphics, not control codes).
constexpr std::array<char16_t, 256> cp437_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x00
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x10
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x20
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x30
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x40
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x50
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x60
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x70
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x80
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF0
};

// ASCII stand-ins for the glyphs that have an obvious one; every other non-ASCII byte shows
// as '?'.
struct stand_in {
    std::uint8_t byte;
    char ascii;
};
constexpr std::array<stand_in, 16> ascii_stand_ins = {{
    {0x00, ' '}, {0x07, '*'}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'},
    {0x1A, '>'}, {0x1B, '<'}, {0x1E, '^'}, {0x1F, 'v'}, {0xB3, '|'}, {0xC4, '-'},
    {0xCD, '='}, {0xF9, '.'}, {0xFA, '.'}, {0xFF, ' '},
}};
constexpr char no_stand_in = '?';
constexpr char control_stand_in = '?';

bool is_printable_ascii(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

// What a terminal at the end of a pipe would take for a control: ESC and the other C0 controls
// but NUL (which terminals ignore), DEL, and the C1 controls 0x80 to 0x9F (a raw 0x9B is CSI to
// a terminal that reads 8-bit controls).
bool acted_on_by_terminals(std::uint8_t b) { return (b >= 0x01 && b < 0x20) || (b >= 0x7F && b <= 0x9F); }

void append_utf8(char16_t code_point, text_sink& out) {
    char bytes[3];
    std::size_t size = 0;
    if (code_point < 0x80) {
        bytes[size++] = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        bytes[size++] = static_cast<char>(0xC0 | (code_point >> 6));
        bytes[size++] = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        bytes[size++] = static_cast<char>(0xE0 | (code_point >> 12));
        bytes[size++] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        bytes[size++] = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    out.append(bytes, size);
}

char ascii_for(std::uint8_t byte) {
    if (is_printable_ascii(byte)) return static_cast<char>(byte);
    for (const stand_in& s : ascii_stand_ins) {
        if (s.byte == byte) return s.ascii;
    }
    return no_stand_in;
}

void append_number(long number, text_sink& out) {
    char digits[24];
    const int size = std::snprintf(digits, sizeof digits, "%ld", number);
    if (size > 0) out.append(digits, static_cast<std::size_t>(size));
}

}  // namespace

void render_cp437(std::uint8_t byte, render_mode mode, text_sink& out) {
    switch (mode) {
    case render_mode::raw: {
        const char c = acted_on_by_terminals(byte) ? control_stand_in : static_cast<char>(byte);
        out.append(&c, 1);
        return;
    }
    case render_mode::utf8: append_utf8(cp437_glyphs[byte], out); return;
    case render_mode::ascii: {
        const char c = ascii_for(byte);
        out.append(&c, 1);
        return;
    }
    }
}

namespace {

struct decoded_character {
    bool valid = false;
    char32_t code = 0;
    std::size_t size = 1;  // bytes used; 1 for a byte that starts no valid character
};

// The UTF-8 character at text[at]: shortest form only, no surrogates, nothing past U+10FFFF.
decoded_character decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return {true, lead, 1};
    std::size_t size = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (at + size > text.size()) return {};
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {true, code, size};
}

struct code_range {
    char32_t first;
    char32_t last;
};

// Invisible characters that change how the text around them shows: the bidirectional marks,
// overrides and isolates, with which a name could make another read backwards, and every
// character that shows as nothing at all (zero-width marks, joiners, variation selectors).
// Generated by scripts/unicode-masks from Unicode 15.0.0: Bidi_Control and
// Default_Ignorable_Code_Point, merged into ranges.
constexpr std::array<code_range, 17> invisible_characters = {{
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
}};

bool is_control(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
    for (const code_range& r : invisible_characters) {
        if (code >= r.first && code <= r.last) return true;
    }
    return false;
}

}  // namespace

void render_text(std::string_view text, render_mode mode, text_sink& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Printable ASCII goes out as it is in every mode: a run of it at once (a JSON line is
        // nothing else).
        std::size_t printable = i;
        while (printable < text.size() && text[printable] >= 0x20 && text[printable] < 0x7F) ++printable;
        if (printable > i) {
            out.append(text.data() + i, printable - i);
            i = printable;
            continue;
        }
        const decoded_character c = mode != render_mode::ascii
                                        ? decode_utf8(text, i)
                                        : decoded_character{static_cast<std::uint8_t>(text[i]) < 0x80,
                                                            static_cast<std::uint8_t>(text[i]), 1};
        // Through a pipe the reader's character set is unknown, so a byte that is no UTF-8 goes
        // out as it is, but for a C1 control; a control character never does, since a terminal
        // often reads the pipe.
        if (mode == render_mode::raw && !c.valid && !acted_on_by_terminals(static_cast<std::uint8_t>(text[i]))) {
            out.append(text.data() + i, c.size);
        } else if (!c.valid || is_control(c.code)) {
            out.append(&control_stand_in, 1);
        } else {
            out.append(text.data() + i, c.size);
        }
        i += c.size;
    }
}

std::string shown_text(std::string_view text, render_mode mode) {
    string_sink out;
    render_text(text, mode, out);
    return std::move(out.text);
}

namespace {

std::size_t character_columns(const decoded_character& c) {
    if (!c.valid || c.code < 0x80) return 1;
    const int width = wcwidth(static_cast<wchar_t>(c.code));
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

}  // namespace

std::size_t text_columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const decoded_character c = decode_utf8(text, i);
        columns += character_columns(c);
        i += c.size;
    }
    return columns;
}

std::string_view leading_columns(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const decoded_character c = decode_utf8(text, i);
        const std::size_t width = character_columns(c);
        if (used + width > columns) break;
        used += width;
        i += c.size;
    }
    return text.substr(0, i);
}

std::string_view trailing_columns(std::string_view text, std::size_t columns) {
    struct character {
        std::size_t start;
        std::size_t width;
    };
    std::vector<character> characters;
    for (std::size_t i = 0; i < text.size();) {
        const decoded_character c = decode_utf8(text, i);
        characters.push_back({i, character_columns(c)});
        i += c.size;
    }
    std::size_t used = 0;
    std::size_t from = characters.size();
    while (from > 0 && used + characters[from - 1].width <= columns) {
        used += characters[from - 1].width;
        --from;
    }
    while (from < characters.size() && characters[from].width == 0) ++from;
    return from < characters.size() ? text.substr(characters[from].start) : std::string_view();
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const decoded_character c = decode_utf8(text, i);
        if (!c.valid) return false;
        i += c.size;
    }
    return true;
}

void format_text(const char* format, const print_arg* args, std::size_t count, render_mode mode,
                 text_sink& out) {
    std::size_t next = 0;
    const char* run = format;
    const char* p = format;
    auto flush_run = [&] {
        if (p > run) out.append(run, static_cast<std::size_t>(p - run));
    };
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        flush_run();
        const char* conversion = p + 1;
        if (*conversion == 'l') ++conversion;
        const char letter = *conversion;
        if (letter == '\0') {
            run = p = conversion;
            break;
        }
        if (letter == '%') {
            out.append("%", 1);
        } else if (next < count) {
            const print_arg& arg = args[next++];
            if (letter == 's' && arg.type == print_arg::kind::text && arg.text != nullptr) {
                render_text(arg.text, mode, out);
            } else if (letter == 'd' && arg.type == print_arg::kind::number) {
                append_number(arg.number, out);
            } else if (letter == 'c' && arg.type == print_arg::kind::glyph) {
                render_cp437(arg.glyph, mode, out);
            }
        }
        run = p = conversion + 1;
    }
    flush_run();
}

}  // namespace tolvane
