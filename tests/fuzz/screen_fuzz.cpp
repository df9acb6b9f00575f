// Arbitrary headers through the header screen, the menu and the source summary, rendered for a
// UTF-8 and for an ASCII terminal: no byte of a header may reach the terminal as a control code,
// no line of the screen is wider than 80 columns and the screen with the menu leaves the
// terminal's last row free.
//
// Input: 16 header bytes, a byte that picks the terminal kind (bit 0) and whether a header
// database's line is shown (bit 1, with the rest of the input as its text), then optionally 8
// bytes of file size (little-endian; else the file is as long as the header) and the 16 bytes of
// the header as loaded (else the same as the first).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "app/editor/editor.hpp"
#include "app/editor/screens.hpp"
#include "terminal/console.hpp"

namespace {

using namespace tolvane;

// Only the program's own clear and reverse video sequences, tabs and newlines may stand
// between the glyphs; no line is wider than the terminal's 80 columns.
void check_screen(std::string text) {
    for (const std::string_view own : {"\x1b[H\x1b[2J", "\x1b[7m", "\x1b[27m"}) {
        for (std::size_t at; (at = text.find(own)) != std::string::npos;) text.erase(at, own.size());
    }
    std::size_t column = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) std::abort();
        if (c == '\n') {
            column = 0;
        } else if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else if ((u & 0xC0) != 0x80) {
            ++column;  // a UTF-8 character's first byte
        }
        if (column > 80) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_size + 1) return 0;
    const render_mode mode = (data[header_size] & 1) != 0 ? render_mode::utf8 : render_mode::ascii;
    static string_sink out;  // the console keeps it
    capture_console_output(out, mode, 24, 80);
    out.text.clear();

    const image_header h = header_from_bytes(std::span<const std::uint8_t>(data, header_size));
    std::uint64_t file_size = header_size;
    if (size >= header_size + 1 + 8) {
        file_size = 0;
        for (std::size_t i = 0; i < 8; ++i) file_size |= std::uint64_t{data[header_size + 1 + i]} << (8 * i);
    }
    image_header loaded = h;
    if (size >= header_size + 1 + 8 + header_size) {
        loaded = header_from_bytes(std::span<const std::uint8_t>(data + header_size + 1 + 8, header_size));
    }
    const header_facts facts = decode_header(h, file_size);
    // The database's line: at least as long as any the editor makes, and any bytes at all.
    std::string database;
    if ((data[header_size] & 2) != 0) {
        database = "Licensed\\A Game Whose Name Is Long (USA).nes: differs: mapper 1 -> 4, mirroring horizontal -> "
                   "vertical, battery off -> on";
        database.append(reinterpret_cast<const char*>(data), size);
    }
    show_header_screen({h, facts, loaded, "GAME.NES", database}, command_menu_rows() + 1);
    show_command_menu();
    flush_output();
    // 24 rows: the screen and the menu take at most 23 lines, the last row is left for a notice.
    if (std::count(out.text.begin(), out.text.end(), '\n') > 23) std::abort();
    show_source_summary(facts, "GAME.NES");
    flush_output();
    check_screen(out.text);
    return 0;
}
