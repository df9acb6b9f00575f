#include "app/editor/field_screen.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/command_table.hpp"
#include "app/texts/messages.hpp"
#include "app/editor/screens.hpp"
#include "app/commands/set_command.hpp"
#include "app/texts/text_layout.hpp"
#include "ines/cartridge_fields.hpp"
#include "ines/edits.hpp"
#include "ines/facts.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// How Enter edits a field: never (a size the file decides), by a value typed as set's option
// takes it, or by stepping to the option's next word.
enum class field_edit_kind { fixed, typed, choice };

// One row of the screen: the field and its part (whose row of cartridge_fields gives the label
// and the option of tolvane set that edits it: the option's own reading and rules, so that the
// screen and set never disagree), how Enter edits it, whether only NES 2.0 holds it, its value as
// shown, and for a choice the word that comes after the value it has.
struct screen_field {
    cartridge_field field;
    std::size_t part;
    field_edit_kind kind;
    bool nes2_only;
    std::string (*shown)(const image_header&, const header_facts&);
    const char* (*next_word)(const header_facts&) = nullptr;

    constexpr const field_part& words() const { return row_of(field).parts[part]; }
    constexpr const char* label() const { return words().screen_label; }
};

std::string number(std::uint64_t value) { return std::to_string(value); }

std::string numbered(unsigned value, const char* name) {
    return formatted(text::fields_numbered, number(value).c_str(), name != nullptr ? name : text::fields_reserved);
}

std::string rom_bytes(std::uint64_t bytes) { return formatted(text::fields_bytes, number(bytes).c_str()); }

std::string ram_bytes(std::uint32_t bytes) {
    return bytes == 0 ? std::string("0 ") + text::none
                      : formatted(text::fields_ram, number(bytes).c_str(), compact_size(bytes).c_str());
}

const char* in_use_or_none(bool set) { return set ? text::in_use : text::none; }

const char* next_of(bool on) { return on ? switch_values[1] : switch_values[0]; }

constexpr std::array<screen_field, 18> fields = {{
    {cartridge_field::prg_rom, 0, field_edit_kind::fixed, false,
     [](const image_header&, const header_facts& f) { return rom_bytes(f.prg.bytes); }},
    {cartridge_field::chr_rom, 0, field_edit_kind::fixed, false,
     [](const image_header&, const header_facts& f) { return rom_bytes(f.chr.bytes); }},
    {cartridge_field::mapper, 0, field_edit_kind::typed, false,
     [](const image_header&, const header_facts& f) { return numbered(f.cart.mapper, f.mapper_name); }},
    {cartridge_field::submapper, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return number(f.cart.submapper); }},
    {cartridge_field::mirroring, 0, field_edit_kind::choice, false,
     [](const image_header&, const header_facts& f) {
         return std::string(f.cart.vertical_mirroring ? text::vertical : text::horizontal);
     },
     [](const header_facts& f) { return mirroring_values[f.cart.vertical_mirroring ? 0 : 1]; }},
    {cartridge_field::mirroring, 1, field_edit_kind::choice, false,
     [](const image_header&, const header_facts& f) { return std::string(in_use_or_none(f.cart.four_screen)); },
     [](const header_facts& f) { return next_of(f.cart.four_screen); }},
    {cartridge_field::battery, 0, field_edit_kind::choice, false,
     [](const image_header&, const header_facts& f) { return std::string(in_use_or_none(f.cart.battery)); },
     [](const header_facts& f) { return next_of(f.cart.battery); }},
    {cartridge_field::trainer, 0, field_edit_kind::fixed, false,
     [](const image_header&, const header_facts& f) { return std::string(in_use_or_none(f.cart.trainer)); }},
    {cartridge_field::console, 0, field_edit_kind::typed, true,
     [](const image_header& h, const header_facts& f) { return numbered(console_number(h), f.console_text); }},
    {cartridge_field::prg_ram, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return ram_bytes(f.cart.prg_ram); }},
    {cartridge_field::prg_nvram, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return ram_bytes(f.cart.prg_nvram); }},
    {cartridge_field::chr_ram, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return ram_bytes(f.cart.chr_ram); }},
    {cartridge_field::chr_nvram, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return ram_bytes(f.cart.chr_nvram); }},
    {cartridge_field::timing, 0, field_edit_kind::choice, true,
     [](const image_header&, const header_facts& f) { return std::string(timing_name(f.cart.timing)); },
     [](const header_facts& f) {
         return timing_values[(static_cast<std::size_t>(f.cart.timing) + 1) % timing_values.size()];
     }},
    {cartridge_field::vs_ppu, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) {
         const cartridge& c = f.cart;
         return c.console == console_type::vs_system ? numbered(c.vs_ppu, vs_ppu_name(c.vs_ppu))
                                                     : std::string(text::fields_vs_only);
     }},
    {cartridge_field::vs_hardware, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) {
         const cartridge& c = f.cart;
         return c.console == console_type::vs_system ? numbered(c.vs_hardware, vs_hardware_name(c.vs_hardware))
                                                     : std::string(text::fields_vs_only);
     }},
    {cartridge_field::misc_roms, 0, field_edit_kind::fixed, true,
     [](const image_header&, const header_facts& f) { return number(f.cart.misc_roms); }},
    {cartridge_field::expansion_device, 0, field_edit_kind::typed, true,
     [](const image_header&, const header_facts& f) { return number(f.cart.expansion_device); }},
}};

// A row is edited through set exactly where its field's row names an option of set.
constexpr bool edits_follow_the_field_table() {
    for (const screen_field& f : fields) {
        if ((f.kind == field_edit_kind::fixed) != (f.words().set_option == nullptr)) return false;
    }
    return true;
}
static_assert(edits_follow_the_field_table());

// The screen's rows: the heading, a gap, the fields, a gap, the header bytes, the keys and the
// notice (or prompt) line, which has no newline after it. The gaps give way in a short window.
constexpr std::size_t label_width = 18;
constexpr std::size_t fixed_rows = 1 + fields.size() + 3;
constexpr std::size_t gap_rows = 2;
constexpr const char* chosen_mark = "> ";
constexpr const char* other_mark = "  ";

constexpr key enter_key = ordinary_key('\r');
constexpr key newline_key = ordinary_key('\n');
constexpr key escape_key = ordinary_key(escape_byte);
constexpr key redraw_key = ordinary_key(0x0C);  // Ctrl-L
constexpr key down_letter = ordinary_key('j');
constexpr key up_letter = ordinary_key('k');
constexpr key down_key = extended_key(scan::down);
constexpr key up_key = extended_key(scan::up);
constexpr key home_key = extended_key(scan::home);
constexpr key end_key = extended_key(scan::end);
// The header screen's keys that leave the image: the field screen hands them over.
constexpr std::array<key, 4> leaving_keys = {keys::f9, keys::f10, keys::f11, keys::f12};

// A field's value, or why the header's form has none.
std::string value_text(const screen_field& field, const image_header& h, const header_facts& f) {
    if (field.nes2_only && f.form != header_form::nes2) return formatted(text::fields_not_in_form, form_name(f.form));
    return field.shown(h, f);
}

// The name as the heading can hold it: cut in the middle (its start and its end kept) where the
// window is too narrow for all of it.
std::string heading_name(const char* name, const char* form) {
    const std::string shown = displayable(name);
    const std::size_t width = window_width();
    const std::size_t others = columns(formatted(text::fields_heading, "", form)) - 1;  // but the newline
    if (width == no_limit || width <= others + 1) return shown;
    return cut_in_the_middle(shown, width - others);
}

// The whole screen but its last line.
void draw(const field_screen_image& image, std::size_t chosen) {
    const header_facts f = decode_header(image.working, image.file_size);
    const std::size_t window = console_rows();
    const bool gaps = window == 0 || window >= fixed_rows + gap_rows;
    // A window too short for every field shows as many as it has room for, the chosen among them.
    constexpr std::size_t other_rows = fixed_rows - fields.size();
    const std::size_t room =
        window == 0 || window >= fixed_rows ? fields.size() : std::max(window, other_rows + 1) - other_rows;
    const std::size_t first = chosen >= room ? chosen + 1 - room : 0;
    clear_screen();
    print(text::fields_heading, heading_name(image.name, form_name(f.form)).c_str(), form_name(f.form));
    if (gaps) print_line("");
    for (std::size_t i = first; i < first + room; ++i) {
        const screen_field& field = fields[i];
        const std::string row = std::string(i == chosen ? chosen_mark : other_mark) +
                                padded(field.label(), label_width, false) + value_text(field, image.working, f);
        print_line(row.c_str());
    }
    if (gaps) print_line("");
    show_header_bytes(image.working, image.loaded);
    print(text::fields_keys);
}

// The code of the option of set that edits field, by its name in the field's row.
option_code code_of(const screen_field& field) {
    for (const command_entry& sub : subcommand_entries()) {
        if (sub.kind != command_kind::set) continue;
        for (const option_entry& o : sub.options) {
            if (std::string_view(o.name) == field.words().set_option) return o.code;
        }
    }
    return opt_help;
}

// The value given through set's reading and set's edit; empty when applied, else why not.
std::string edit_with(const field_screen_image& image, option_code code, const char* value) {
    set_options options;
    const std::string unread = read_set_value(code, value, options);
    if (!unread.empty()) return unread;
    bool cleaned = false;
    const std::string refused = apply_set_edits(options, image.working, image.file_size, &cleaned);
    // As F6 says it: the mapper's edit also cleaned a dirty header's other bytes.
    return refused.empty() && cleaned ? text::leftovers_cleaned : refused;
}

enum class answer { done, input_ended };

// A line typed after the prompt on the last line; empty when nothing was typed.
answer read_value(const field_screen_image& image, std::size_t chosen, const std::string& prompt, std::string& line,
                  bool& too_long) {
    constexpr std::size_t longest_value = 32;
    print("%s", prompt.c_str());
    const screen_drawing redraw = [&] {
        draw(image, chosen);
        print("%s", prompt.c_str());
    };
    switch (read_line(line, longest_value, redraw)) {
    case line_status::ok: break;
    case line_status::too_long: too_long = true; return answer::done;
    case line_status::end: return answer::input_ended;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    return answer::done;
}

// y or n after the prompt: true for y. Other keys are dropped; a redraw draws it again.
answer read_yes(const field_screen_image& image, std::size_t chosen, const std::string& prompt, bool& yes) {
    print("%s", prompt.c_str());
    for (;;) {
        const key pressed = read_key();
        if (pressed == keys::end_of_input) return answer::input_ended;
        if (pressed == keys::redraw || pressed == redraw_key) {
            draw(image, chosen);
            print("%s", prompt.c_str());
            continue;
        }
        if (pressed.extended) continue;
        if (pressed.code == 'y' || pressed.code == 'Y') {
            yes = true;
            return answer::done;
        }
        if (pressed.code == 'n' || pressed.code == 'N' || pressed == escape_key || pressed == enter_key ||
            pressed == newline_key) {
            yes = false;
            return answer::done;
        }
    }
}

// Enter on the chosen field: what it did, for the notice line.
answer edit_field(const field_screen_image& image, std::size_t chosen, std::string& notice) {
    const screen_field& field = fields[chosen];
    const header_facts f = decode_header(image.working, image.file_size);
    if (field.kind == field_edit_kind::fixed) {
        notice = formatted(text::fields_fixed, field.label());
        return answer::done;
    }
    if (field.nes2_only && f.form != header_form::nes2) {
        bool yes = false;
        if (read_yes(image, chosen, formatted(text::fields_convert, field.label(), form_name(f.form)), yes) ==
            answer::input_ended) {
            return answer::input_ended;
        }
        if (!yes) return answer::done;
        set_options to_nes2;
        to_nes2.form = set_form::nes2;
        notice = apply_set_edits(to_nes2, image.working, image.file_size);
        if (notice.empty()) notice = text::fields_converted;
        return answer::done;
    }
    if (field.kind == field_edit_kind::choice) {
        notice = edit_with(image, code_of(field), field.next_word(f));
        return answer::done;
    }
    const std::string option = std::string("--") + field.words().set_option;
    std::string line;
    bool too_long = false;
    if (read_value(image, chosen, formatted(text::fields_prompt, field.label(), option.c_str()), line, too_long) ==
        answer::input_ended) {
        return answer::input_ended;
    }
    if (too_long) {
        notice = formatted(text::fields_too_long, option.c_str());
    } else if (!line.empty()) {
        notice = edit_with(image, code_of(field), line.c_str());
        // set's note on NVRAM without the battery bit, which the screen's own key sets.
        const header_facts now = decode_header(image.working, image.file_size);
        const bool nvram = field.field == cartridge_field::prg_nvram   ? now.cart.prg_nvram != 0
                           : field.field == cartridge_field::chr_nvram ? now.cart.chr_nvram != 0
                                                           : false;
        if (notice.empty() && nvram && !now.cart.battery) notice = text::set_nvram_without_battery;
    }
    return answer::done;
}

bool is_leaving_key(key pressed) {
    for (const key k : leaving_keys) {
        if (k == pressed) return true;
    }
    return false;
}

}  // namespace

field_screen_result run_field_screen(const field_screen_image& image) {
    std::size_t chosen = 0;
    std::string notice;
    for (;;) {
        draw(image, chosen);
        print("%s", notice.c_str());
        notice.clear();
        const key pressed = read_key();
        if (pressed == keys::end_of_input) return {field_screen_end::input_ended, pressed};
        if (pressed == escape_key || pressed == field_screen_key) return {field_screen_end::back, pressed};
        if (is_leaving_key(pressed)) return {field_screen_end::command_key, pressed};
        if (pressed == down_key || pressed == down_letter) {
            chosen = (chosen + 1) % fields.size();
        } else if (pressed == up_key || pressed == up_letter) {
            chosen = (chosen + fields.size() - 1) % fields.size();
        } else if (pressed == home_key) {
            chosen = 0;
        } else if (pressed == end_key) {
            chosen = fields.size() - 1;
        } else if (pressed == enter_key || pressed == newline_key) {
            if (edit_field(image, chosen, notice) == answer::input_ended) {
                return {field_screen_end::input_ended, keys::end_of_input};
            }
        }
    }
}

}  // namespace tolvane
