#include "app/editor/screens.hpp"

#include <algorithm>
#include <string>

#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "app/version.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr cp437 left_triangle{17};
constexpr cp437 right_triangle{16};
constexpr cp437 middle_dot{250};

constexpr std::uint32_t kilobyte = 1024;

// The title's two lines, the two blank lines under it and the ten fields.
constexpr std::size_t title_rows = 2;
constexpr std::size_t gap_rows = 2;
constexpr std::size_t field_rows = 10;
// Where a field's value starts: a tab, the label, a tab.
constexpr std::size_t value_column = 24;

std::string number(std::uint64_t value) { return std::to_string(value); }

const char* in_use_or_none(bool set) { return set ? text::in_use : text::none; }

// The bytes shown between quotes: the tag, or on a dirty or archaic header the leftovers of
// bytes 7 to 15 as they stand.
void show_quoted_bytes(const image_header& h, std::size_t first) {
    print("\"");
    for (std::size_t i = first; i < header_size; ++i) put_char(h.bytes[i]);
    print_line("\"");
}

void show_utility_tag(const image_header& h, const header_facts& f) {
    print(text::field_tag);
    if (f.form == header_form::nes2 || is_short_nes2(f)) {
        print_line(text::tag_is_nes2_fields);
    } else if (f.form == header_form::dirty || f.form == header_form::archaic) {
        show_quoted_bytes(h, mapper_high_offset);
    } else if (f.tag_empty) {
        print_line(text::none);
    } else {
        show_quoted_bytes(h, tag_offset);
    }
}

void show_rom_size(const rom_size& size, const char* counted, const char* exponent_form) {
    if (size.exponent_form) {
        print(exponent_form, number(size.bytes).c_str(), size.exponent, size.multiplier);
    } else {
        print(counted, number(size.bytes).c_str(), size.banks);
    }
}

// A Vs. System's hardware and PPU, or the console's most precise name.
std::string nes2_console_text(const header_facts& f) {
    if (f.cart.console != console_type::vs_system) return f.console_text;
    const char* hardware = vs_hardware_name(f.cart.vs_hardware);
    const char* ppu = vs_ppu_name(f.cart.vs_ppu);
    return std::string(text::vs_prefix) + (hardware != nullptr ? hardware : text::reserved_vs_hardware) + ", " +
           (ppu != nullptr ? ppu : text::reserved_vs_ppu);
}

// The lines the header's form adds under the ten fields, at most two, and one more when the
// file is shorter or longer than the header claims.
enum class extra_line { form, console, nes2_ram, leftovers, file_size };

struct extra_lines {
    std::array<extra_line, 3> lines{};
    std::size_t count = 0;
    void add(extra_line line) { lines[count++] = line; }
};

extra_lines extra_lines_of(const header_facts& f) {
    extra_lines e;
    switch (f.form) {
    case header_form::ines: break;
    case header_form::ines_07: e.add(extra_line::form); break;
    case header_form::nes2:
        e.add(extra_line::form);
        e.add(extra_line::nes2_ram);
        break;
    case header_form::dirty:
    case header_form::archaic:
        e.add(extra_line::form);
        // A short NES 2.0 header's bytes 7 to 15 are its fields, which the tag's line names.
        if (!is_short_nes2(f)) e.add(extra_line::leftovers);
        break;
    }
    if (f.form != header_form::nes2 && f.cart.console != console_type::nes) e.add(extra_line::console);
    if (f.has(verdict::truncated) || f.has(verdict::extra_bytes)) e.add(extra_line::file_size);
    return e;
}

void show_form_line(const header_facts& f) {
    switch (f.form) {
    case header_form::ines: return;
    case header_form::ines_07: print(is_short_nes2(f) ? text::form_short_nes2 : text::form_ines_07); return;
    case header_form::nes2:
        print(f.inst_area.length != 0 ? text::form_nes2_inst : text::form_nes2, nes2_console_text(f).c_str());
        return;
    case header_form::dirty: print(is_short_nes2(f) ? text::form_short_dirty_nes2 : text::form_dirty); return;
    case header_form::archaic: print(text::form_archaic); return;
    }
}

void show_extra_line(extra_line line, const header_facts& f) {
    switch (line) {
    case extra_line::form: show_form_line(f); return;
    case extra_line::console:
        print(f.inst_area.length != 0 ? text::field_console_inst : text::field_console, console_name(f.cart.console));
        return;
    case extra_line::nes2_ram:
        print(text::field_nes2_ram, compact_size(f.cart.prg_ram).c_str(), compact_size(f.cart.prg_nvram).c_str(),
              compact_size(f.cart.chr_ram).c_str(), compact_size(f.cart.chr_nvram).c_str(), timing_name(f.cart.timing));
        return;
    case extra_line::leftovers: print(text::field_leftovers); return;
    case extra_line::file_size:
        print(f.has(verdict::truncated) ? text::field_file_truncated : text::field_file_extra,
              number(f.file_size).c_str());
        return;
    }
}

// Each byte as two hex digits; one that differs from the file in reverse video on a terminal,
// followed by the mark elsewhere, where the mark takes the place of the space.
void show_raw_bytes(const image_header& working, const image_header& loaded) {
    print(text::field_raw_bytes);
    for (std::size_t i = 0; i < header_size; ++i) {
        const std::string digits = hex_text(std::span(working.bytes).subspan(i, 1), hex_case::upper);
        const bool changed = working.bytes[i] != loaded.bytes[i];
        const bool last = i + 1 == header_size;
        if (changed && shows_highlight()) {
            print_highlighted(digits.c_str());
        } else {
            print("%s", digits.c_str());
        }
        if (changed && !shows_highlight()) {
            print(text::changed_byte_mark);
        } else if (!last) {
            print(" ");
        }
    }
    print_line("");
}

// A value as the Filename line (or the database's line) can hold it on the screen: wider than
// the window, it is cut in the middle, its start and its end kept, so that the title stays in view.
std::string fitted_name(const std::string& name) {
    const std::string shown = displayable(name);
    const std::size_t window = console_columns();
    if (window <= value_column + 1) return shown;
    return cut_in_the_middle(shown, window - 1 - value_column);
}

}  // namespace

std::size_t value_width() {
    const std::size_t window = console_columns();
    if (window == 0) return no_limit;
    return window > value_column + 1 ? window - 1 - value_column : 1;
}

namespace {

// The blank lines under the title that the window has room for.
std::size_t gap_for(std::size_t body_rows, std::size_t rows_below) {
    const std::size_t window = console_rows();
    if (window == 0) return gap_rows;
    const std::size_t needed = title_rows + body_rows + rows_below;
    if (needed >= window) return 0;
    return std::min(gap_rows, window - needed);
}

void show_title_lines(bool licence) {
    clear_screen();
    print(text::title_line_1, left_triangle, program_version, middle_dot, middle_dot, right_triangle);
    if (licence) print(text::title_line_2, left_triangle, right_triangle);
}

}  // namespace

void show_title() { show_title_lines(true); }

void show_header_screen(const header_view& view, std::size_t rows_below) {
    const image_header& h = view.working;
    const header_facts& f = view.facts;
    const extra_lines extras = extra_lines_of(f);
    // And the header bytes, and the database's lines.
    std::vector<std::string> database_rows;
    for (std::size_t start = 0;
         !view.database.empty() && start <= view.database.size() && database_rows.size() < database_rows_most;) {
        const std::size_t end = std::min(view.database.find('\n', start), view.database.size());
        database_rows.push_back(view.database.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t body_rows = field_rows + extras.count + 1 + database_rows.size();
    // After the blank lines, the licence line gives way where the window is short.
    const std::size_t window = console_rows();
    show_title_lines(window == 0 || title_rows + body_rows + rows_below <= window);
    for (std::size_t i = gap_for(body_rows, rows_below); i > 0; --i) print_line("");
    print(text::field_filename, fitted_name(view.name).c_str());
    print(text::field_length, number(f.logical_length).c_str());
    show_utility_tag(h, f);
    show_rom_size(f.prg, text::field_prg, text::field_prg_exponent);
    show_rom_size(f.chr, text::field_chr, text::field_chr_exponent);
    print(text::field_mapper, mapper_text(f).c_str(), f.mapper_name);
    print(text::field_mirroring, f.cart.vertical_mirroring ? text::vertical : text::horizontal);
    print(text::field_four_page, in_use_or_none(f.cart.four_screen));
    print(text::field_trainer, in_use_or_none(f.cart.trainer));
    print(text::field_battery, in_use_or_none(f.cart.battery));
    for (std::size_t i = 0; i < extras.count; ++i) show_extra_line(extras.lines[i], f);
    show_raw_bytes(h, view.loaded);
    for (std::size_t i = 0; i < database_rows.size(); ++i) {
        print(i == 0 ? text::field_database : text::field_database_more, fitted_name(database_rows[i]).c_str());
    }
}

void show_header_bytes(const image_header& working, const image_header& loaded) { show_raw_bytes(working, loaded); }

void show_source_summary(const header_facts& f, const char* name) {
    print(text::summary_source, name);
    print(text::summary_prg, number(f.prg.bytes / kilobyte).c_str(), number(f.prg.bytes).c_str());
    print(text::summary_chr_label);
    if (f.chr.bytes != 0) {
        print(text::summary_chr, number(f.chr.bytes / kilobyte).c_str(), number(f.chr.bytes).c_str());
    } else {
        print(text::none);
    }
    print(text::summary_mapper, f.mapper_name, mapper_text(f).c_str());
}

}  // namespace tolvane
