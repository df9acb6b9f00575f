#include "app/commands/tile_viewer.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "files/tile_picture.hpp"
#include "terminal/console.hpp"
#include "terminal/picture.hpp"

namespace tolvane {

namespace {

// Where the window's size is unknown.
constexpr unsigned assumed_rows = 24;
constexpr unsigned assumed_columns = 80;
constexpr unsigned status_lines = 1;

constexpr key redraw_key = ordinary_key(0x0C);  // Ctrl-L
constexpr key space_key = ordinary_key(' ');
constexpr key back_key = ordinary_key('b');
constexpr key quit_key = ordinary_key('q');
constexpr key shifted_quit_key = ordinary_key('Q');  // as at the listing's pause: Caps Lock on
constexpr key bank_key = ordinary_key('g');

std::uint64_t units_of(std::uint64_t count, std::uint64_t unit) { return count / unit + (count % unit != 0); }

std::string number(std::uint64_t value) { return std::to_string(value); }

// What one page shows: banks [first_bank, first_bank + bank_count), and of each the pixel rows
// [first_row, end_row).
struct tile_page {
    std::uint64_t first_bank = 0;
    std::uint64_t bank_count = 1;
    unsigned first_row = 0;
    unsigned end_row = 0;
    unsigned part = 0;  // of a bank taller than a page
};

tile_page page_of(const tile_screen_plan& plan, const tile_view& view, std::uint64_t page) {
    tile_page p;
    if (plan.parts_per_bank == 1) {
        p.first_bank = view.first_bank + page * plan.banks_per_page;
        p.bank_count = std::min(plan.banks_per_page, view.first_bank + view.banks - p.first_bank);
        p.end_row = plan.bank_rows;
        return p;
    }
    p.first_bank = view.first_bank + page / plan.parts_per_bank;
    p.part = static_cast<unsigned>(page % plan.parts_per_bank);
    p.first_row = p.part * plan.page_rows;
    p.end_row = std::min(plan.bank_rows, p.first_row + plan.page_rows);
    return p;
}

// The page of plan that shows the pixel row at fraction (row / of) of bank.
std::uint64_t page_showing(const tile_screen_plan& plan, const tile_view& view, std::uint64_t bank, unsigned row,
                           unsigned of) {
    const std::uint64_t index = bank - view.first_bank;
    if (plan.parts_per_bank == 1) return index / plan.banks_per_page;
    const std::uint64_t row_now = of == 0 ? 0 : std::uint64_t{row} * plan.bank_rows / of;
    const auto part = std::min<std::uint64_t>(plan.parts_per_bank - 1, row_now / plan.page_rows);
    return index * plan.parts_per_bank + part;
}

// How much of the drawn area the file lacked.
struct page_reading {
    bool some_missing = false;
    bool all_missing = true;
    int error = 0;
};

// The bytes of the area the band should hold: fewer in the last band of an area.
std::uint64_t area_bytes_in_band(const tile_layout& layout, std::uint64_t band) {
    const std::uint64_t start = band_offset(layout, band);
    return start >= layout.area_length ? 0 : std::min<std::uint64_t>(band_bytes(layout), layout.area_length - start);
}

// The page's rows of colour indices, each band read from the file once.
std::vector<std::uint8_t> page_pixels(const tile_screen_plan& plan, const tile_view& view, const tile_page& page,
                                      page_reading& reading) {
    const tile_layout& layout = plan.layout;
    const unsigned width = band_width(layout);
    const unsigned height = band_height(layout);
    const unsigned bands = bands_per_bank(layout);
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> present;
    std::vector<std::uint8_t> row(width);
    std::uint64_t band_read = UINT64_MAX;
    for (std::uint64_t bank = page.first_bank; bank < page.first_bank + page.bank_count; ++bank) {
        for (unsigned y = page.first_row; y < page.end_row; ++y) {
            const std::uint64_t band = bank * bands + y / height;
            if (band != band_read) {
                band_read = band;
                if (!read_area_bytes(view.file, view.area, band_offset(layout, band), band_bytes(layout), present)) {
                    reading.error = errno;
                }
                const std::uint64_t expected = area_bytes_in_band(layout, band);
                if (present.size() < expected) reading.some_missing = true;
                if (!present.empty() || expected == 0) reading.all_missing = false;
            }
            band_row(layout, band, present, y % height, row);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    return pixels;
}

std::string status_line(const tile_screen_plan& plan, const tile_view& view, const tile_page& page,
                        const page_reading& reading, unsigned columns, const std::string& notice) {
    const std::string last = number(tile_bank_count(view.area.length) - 1);
    std::string line = page.bank_count == 1
                           ? formatted(text::tiles_status_bank, view.area_name, number(page.first_bank).c_str(),
                                       last.c_str())
                           : formatted(text::tiles_status_banks, view.area_name, number(page.first_bank).c_str(),
                                       number(page.first_bank + page.bank_count - 1).c_str(), last.c_str());
    if (plan.parts_per_bank > 1) {
        line += formatted(text::tiles_status_part, number(page.part + 1).c_str(), number(plan.parts_per_bank).c_str());
    }
    if (plan.layout.tiles_across != 0) line += formatted(text::tiles_status_reflowed, number(plan.layout.tiles_across).c_str());
    if (reading.error != 0) {
        line += formatted(text::tiles_status_unreadable, error_text(reading.error).c_str());
    } else if (reading.some_missing) {
        line += reading.all_missing ? text::tiles_status_missing : text::tiles_status_partly_missing;
    }
    line += notice;
    line += text::tiles_status_keys;
    // The last column stays free: a character there would wrap the line on some terminals.
    if (columns > 1 && line.size() > columns - 1) line.resize(columns - 1);
    return line;
}

std::vector<rgb_colour> terminal_palette(const tile_palette& palette) {
    std::vector<rgb_colour> colours;
    for (const rgb& c : palette) colours.push_back({c.red, c.green, c.blue});
    return colours;
}

class raw_output final : public text_sink {
public:
    void append(const char* data, std::size_t size) override { print_raw(std::string_view(data, size)); }
};

void draw_page(const tile_screen_plan& plan, const tile_view& view, std::uint64_t page_number, unsigned columns,
               const std::string& notice) {
    const tile_page page = page_of(plan, view, page_number);
    page_reading reading;
    const std::vector<std::uint8_t> pixels = page_pixels(plan, view, page, reading);
    const unsigned width = band_width(plan.layout);
    const index_grid grid{pixels, width, static_cast<unsigned>(pixels.size() / width)};
    clear_screen();
    raw_output out;
    draw_picture(grid, terminal_palette(view.palette), terminal_picture_colours(), out);
    print("%s", status_line(plan, view, page, reading, columns, notice).c_str());
}

unsigned window_rows() {
    const int rows = terminal_rows();
    return rows > 0 ? static_cast<unsigned>(rows) : assumed_rows;
}

unsigned window_columns() {
    const int columns = terminal_columns();
    return columns > 0 ? static_cast<unsigned>(columns) : assumed_columns;
}

// The bank typed after g, on the status line: digits, then Enter. Nothing for Esc or any other
// key, for a number too long to be a bank, and when the screen must be drawn again (redraw: the
// window may have another size).
struct typed_bank {
    bool given = false;
    bool input_ended = false;
    std::uint64_t bank = 0;
    bool redraw = false;
};

typed_bank read_bank(const tile_view& view) {
    constexpr std::size_t longest = 19;  // below 2^64
    const std::string first = number(view.first_bank);
    const std::string last = number(view.first_bank + view.banks - 1);
    std::string digits;
    for (;;) {
        // As the status line, it leaves the last column free; narrower than itself, its end shows.
        const std::string question = formatted(text::tiles_go_to_bank, first.c_str(), last.c_str(), digits.c_str());
        const unsigned columns = window_columns();
        erase_current_line();
        print("%s", columns > 1 ? cut_start(question, columns - 1).c_str() : question.c_str());
        const key pressed = read_key();
        if (pressed == keys::end_of_input) return {false, true, 0};
        if (pressed == keys::redraw || pressed == redraw_key) return {false, false, 0, true};
        if (pressed.extended) return {};
        if (pressed.code >= '0' && pressed.code <= '9') {
            if (digits.size() < longest) digits += static_cast<char>(pressed.code);
            continue;
        }
        if ((pressed.code == 0x7F || pressed.code == 0x08) && !digits.empty()) {  // Backspace
            digits.pop_back();
            continue;
        }
        if ((pressed.code == '\r' || pressed.code == '\n') && !digits.empty()) {
            return {true, false, std::stoull(digits)};
        }
        return {};
    }
}

}  // namespace

bool terminal_shows_tiles() {
    const terminal_facts& facts = console_facts();
    return facts.output_is_terminal && facts.escapes;
}

tile_screen_plan plan_tile_screen(std::uint64_t area_length, std::uint64_t banks, unsigned rows, unsigned columns,
                                  unsigned pixel_rows_per_line) {
    tile_screen_plan plan;
    columns = std::max(columns, 1u);
    plan.layout.area_length = area_length;
    plan.layout.across = columns >= tables_per_bank * table_side ? tables_per_bank : 1;
    // Narrower than a table: its tiles again, in rows of as many whole tiles as fit, never a
    // table scaled down (which drops colours); narrower than a tile, scaled down as the last way.
    if (columns < table_side && columns >= tile_side) {
        plan.layout.tiles_across = columns / tile_side;
    } else if (columns < tile_side) {
        plan.layout.scale = static_cast<unsigned>(units_of(table_side, columns));
    }
    plan.bank_rows = bands_per_bank(plan.layout) * band_height(plan.layout);
    const unsigned lines = rows > status_lines ? rows - status_lines : 1;
    const unsigned page_rows = lines * pixel_rows_per_line;
    banks = std::max<std::uint64_t>(banks, 1);
    if (plan.bank_rows <= page_rows) {
        plan.page_rows = page_rows;
        plan.banks_per_page = page_rows / plan.bank_rows;
        plan.pages = units_of(banks, plan.banks_per_page);
        return plan;
    }
    // A bank over several pages: each page ends at the end of a row of tiles, where one fits.
    const unsigned tile_rows = std::max(1u, tile_side / plan.layout.scale);
    plan.page_rows = page_rows >= tile_rows ? page_rows - page_rows % tile_rows : page_rows;
    plan.parts_per_bank = static_cast<unsigned>(units_of(plan.bank_rows, plan.page_rows));
    plan.pages = banks * plan.parts_per_bank;
    return plan;
}

bool view_tiles(const tile_view& view) {
    const unsigned per_line = pixel_rows_per_line(terminal_picture_colours());
    tile_screen_plan plan = plan_tile_screen(view.area.length, view.banks, window_rows(), window_columns(), per_line);
    std::uint64_t page = 0;
    bool draw = true;
    std::string notice;
    for (;;) {
        if (draw) draw_page(plan, view, page, window_columns(), notice);
        draw = true;
        notice.clear();
        key pressed = read_key();
        const std::uint64_t last = plan.pages - 1;
        if (pressed == keys::end_of_input) return false;
        if (pressed == quit_key || pressed == shifted_quit_key) break;
        if (pressed == bank_key) {
            const typed_bank typed = read_bank(view);
            if (typed.input_ended) return false;
            if (typed.given && typed.bank >= view.first_bank && typed.bank - view.first_bank < view.banks) {
                page = page_showing(plan, view, typed.bank, 0, plan.bank_rows);
            } else if (typed.given) {
                notice = formatted(text::tiles_no_bank_here, number(typed.bank).c_str());
            }
            if (!typed.redraw) continue;
            pressed = keys::redraw;
        }
        if (pressed == keys::redraw || pressed == redraw_key) {
            // The window may have another size now: the same place, laid out anew.
            const tile_page shown = page_of(plan, view, page);
            const unsigned of = plan.bank_rows;
            plan = plan_tile_screen(view.area.length, view.banks, window_rows(), window_columns(), per_line);
            page = page_showing(plan, view, shown.first_bank, shown.first_row, of);
        } else if ((pressed == space_key || pressed == extended_key(scan::page_down)) && page < last) {
            ++page;
        } else if ((pressed == back_key || pressed == extended_key(scan::page_up)) && page > 0) {
            --page;
        } else if (pressed == extended_key(scan::home) && page != 0) {
            page = 0;
        } else if (pressed == extended_key(scan::end) && page != last) {
            page = last;
        } else {
            draw = false;
        }
    }
    print_line("");
    return true;
}

}  // namespace tolvane
