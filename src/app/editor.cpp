#include "app/editor.hpp"

#include <array>
#include <cstring>
#include <string>

#include "app/conversions.hpp"
#include "app/dialogue.hpp"
#include "app/listing.hpp"
#include "app/messages.hpp"
#include "app/screens.hpp"
#include "files/image_file.hpp"
#include "ines/forms.hpp"
#include "ines/mappers.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr std::size_t longest_name = name_field_size - 1;

enum class afterwards { redraw, next_image, end_program };

// F6 reads at most this many characters; longer answers are no number in range.
constexpr std::size_t longest_number = 16;

header_form working_form(const editor& e) { return form_of(e.working, e.file_size); }

header_view view_of(const editor& e) { return {e.working, e.loaded, e.file_size, e.image.shown.data()}; }

afterwards clear_tag_command(editor& e) {
    if (clear_utility_tag(e.working, working_form(e)) == tag_clearing::refused_nes2_fields) {
        e.pending = {text::tag_holds_nes2_fields};
    }
    return afterwards::redraw;
}

// Writes a mapper in range by the form's rules; on a dirty header byte 7's share of it is not
// read back, and the user is told why.
void write_mapper(editor& e, unsigned mapper, unsigned submapper) {
    set_mapper(e.working, working_form(e), mapper, submapper);
    if (mapper_number(e.working, working_form(e)) != mapper) e.pending = {text::mapper_bits_not_read};
}

afterwards next_mapper_command(editor& e) {
    if (++e.mapper_counter > highest_named_mapper) e.mapper_counter = 0;
    write_mapper(e, e.mapper_counter, 0);
    return afterwards::redraw;
}

enum class number_answer { given, empty, out_of_range };

// A decimal number from 0 to highest, blanks around it allowed; redraw draws the screen and the
// prompt again after Ctrl-Z or a resize.
number_answer read_number(unsigned highest, unsigned& value, const screen_drawing& redraw) {
    std::string line;
    if (read_line(line, longest_number, redraw) == line_status::too_long) return number_answer::out_of_range;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return number_answer::empty;
    const std::size_t last = line.find_last_not_of(" \t");
    unsigned long parsed = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (line[i] < '0' || line[i] > '9') return number_answer::out_of_range;
        parsed = parsed * 10 + static_cast<unsigned long>(line[i] - '0');
        if (parsed > highest) return number_answer::out_of_range;
    }
    value = static_cast<unsigned>(parsed);
    return number_answer::given;
}

// Asks for one number; false, with the notice set, when none in range was given.
bool ask_number(editor& e, const char* prompt, unsigned highest, const char* if_empty, const char* if_bad,
                unsigned& value) {
    print(prompt, highest);
    const screen_drawing redraw = [&e, prompt, highest] {
        show_header_screen(view_of(e));
        print(prompt, highest);
    };
    switch (read_number(highest, value, redraw)) {
    case number_answer::given: return true;
    case number_answer::empty: e.pending = {if_empty}; return false;
    case number_answer::out_of_range: e.pending = {if_bad, static_cast<long>(highest)}; return false;
    }
    return false;
}

afterwards set_mapper_command(editor& e) {
    const header_form form = working_form(e);
    show_header_screen(view_of(e));
    unsigned mapper = 0;
    unsigned submapper = 0;
    if (!ask_number(e, text::mapper_prompt, highest_mapper(form), text::no_mapper_given, text::mapper_out_of_range,
                    mapper)) {
        return afterwards::redraw;
    }
    if (highest_submapper(form) != 0 &&
        !ask_number(e, text::submapper_prompt, highest_submapper(form), text::no_submapper_given,
                    text::submapper_out_of_range, submapper)) {
        return afterwards::redraw;
    }
    write_mapper(e, mapper, submapper);
    return afterwards::redraw;
}

afterwards mirroring_command(editor& e) {
    toggle_mirroring(e.working);
    return afterwards::redraw;
}

afterwards four_page_vram_command(editor& e) {
    toggle_four_page_vram(e.working);
    return afterwards::redraw;
}

afterwards battery_ram_command(editor& e) {
    toggle_battery_ram(e.working);
    return afterwards::redraw;
}

afterwards pasofami_command(editor& e) {
    convert_to_pasofami(view_of(e), e.image);
    return afterwards::redraw;
}

afterwards fam_command(editor& e) {
    convert_to_fam(view_of(e), e.image);
    return afterwards::redraw;
}

// True when saved; a failure is reported.
bool save(const editor& e) {
    const save_result r = save_image_header(e.image.path.data(), e.opened, e.loaded, e.working);
    switch (r.outcome) {
    case save_outcome::ok: return true;
    case save_outcome::cannot_open: report_error(text::cannot_open_image, r.error); return false;
    case save_outcome::changed: report_problem(text::cannot_write_image, text::changed_since_opened); return false;
    case save_outcome::cannot_write: report_error(text::cannot_write_image, r.error); return false;
    }
    return false;
}

afterwards discard_and_quit_command(editor&) {
    print_line(text::not_saved);
    return afterwards::end_program;
}

afterwards discard_and_open_command(editor&) {
    print(text::not_saved);
    wait_for_enter();
    return afterwards::next_image;
}

// A failed save keeps the image and its edits: after the pause the header screen is back, to
// try again, mend the cause, or discard the edits knowingly.
afterwards save_and_quit_command(editor& e) {
    if (!save(e)) {
        wait_for_enter();
        return afterwards::redraw;
    }
    print_line(text::saved);
    return afterwards::end_program;
}

afterwards save_and_open_command(editor& e) {
    const bool saved = save(e);
    if (saved) print(text::saved);
    wait_for_enter();
    return saved ? afterwards::next_image : afterwards::redraw;
}

struct command {
    key pressed;
    afterwards (*run)(editor&);
};

constexpr std::array<command, 12> command_table = {{
    {keys::f1, clear_tag_command},
    {keys::f2, next_mapper_command},
    {keys::f3, mirroring_command},
    {keys::f4, four_page_vram_command},
    {keys::f5, battery_ram_command},
    {keys::f6, set_mapper_command},
    {keys::f7, pasofami_command},
    {keys::f8, fam_command},
    {keys::f9, discard_and_quit_command},
    {keys::f10, discard_and_open_command},
    {keys::f11, save_and_quit_command},
    {keys::f12, save_and_open_command},
}};

// Keys no command uses redraw the screen.
afterwards run_command(editor& e, key pressed) {
    for (const command& c : command_table) {
        if (c.pressed == pressed) return c.run(e);
    }
    return afterwards::redraw;
}

constexpr key redraw_key = ordinary_key(0x0C);  // Ctrl-L

// The next extended key; ordinary keys are dropped unseen, but for Ctrl-L, which draws the
// screen again.
key read_command_key() {
    for (;;) {
        const key pressed = read_key();
        if (pressed == redraw_key) return keys::redraw;
        if (pressed.extended) return pressed;
    }
}

// The notice on the last line, with no newline after it, so that the screen keeps to its rows.
void show_notice(editor& e) {
    if (e.pending.text == nullptr) return;
    print(e.pending.text, e.pending.number);
    e.pending = {};
}

// The title and the blank line, above the prompt or above what a name on the command line brings.
void show_prompt_heading() {
    show_title();
    print_line("\n");
}

void show_prompt_screen() {
    show_prompt_heading();
    print_line(text::prompt);
    print(text::prompt_mark);
}

enum class prompt_answer { name, empty, refused, quit };

// What a name means, typed at the prompt or given on the command line.
prompt_answer take_name(editor& e, const std::string& line, line_status status) {
    if (status == line_status::too_long) {
        print_line(text::name_too_long);
        wait_for_enter();
        return prompt_answer::refused;
    }
    copy_name(e.typed, line.c_str());
    e.image.shown = e.typed;
    to_upper_ascii(e.image.shown);
    return line.empty() ? prompt_answer::empty : prompt_answer::name;
}

prompt_answer prompt_for_filename(editor& e) {
    show_prompt_screen();
    std::string line;
    const line_status status = read_name(line, longest_name, names_starting_with, show_prompt_screen);
    const prompt_answer answer = take_name(e, line, status);
    if (answer == prompt_answer::name && std::strcmp(e.image.shown.data(), "Q") == 0) return prompt_answer::quit;
    return answer;
}

// The name given on the command line: a file's name, never the quit command.
prompt_answer given_name(editor& e, const std::string& name) {
    show_prompt_heading();
    return take_name(e, name, name.size() > longest_name ? line_status::too_long : line_status::ok);
}

// False when the image could not be opened (reported, after the pause).
bool load(editor& e) {
    e.image = image_name_for(e.typed);
    const load_result r = load_image_header(e.image.path.data());
    switch (r.outcome) {
    case load_outcome::ok:
        e.working = e.loaded = r.header;
        e.file_size = r.size;
        e.pending = {};
        e.opened = r.identity;
        return true;
    case load_outcome::cannot_open: report_error(text::cannot_open_image, r.error); break;
    case load_outcome::not_regular: report_problem(text::cannot_open_image, text::not_regular_file); break;
    case load_outcome::not_an_image: print_line(text::not_an_image); break;
    }
    wait_for_enter();
    return false;
}

}  // namespace

int run_editor(editor& e, const std::optional<std::string>& first_name) {
    bool first = first_name.has_value();
    for (;;) {
        prompt_answer answer;
        if (first) {
            answer = given_name(e, *first_name);
            first = false;
        } else {
            answer = prompt_for_filename(e);
        }
        while (answer == prompt_answer::empty) {
            // q at one of the listing's pauses ends it, and the prompt comes back at once.
            if (show_image_listing()) wait_for_enter();
            answer = prompt_for_filename(e);
        }
        if (answer == prompt_answer::refused) continue;
        if (answer == prompt_answer::quit) {
            print_line(text::aborted);
            return 0;
        }
        if (!load(e)) continue;
        afterwards next = afterwards::redraw;
        while (next == afterwards::redraw) {
            show_header_screen(view_of(e));
            show_command_menu();
            show_notice(e);
            next = run_command(e, read_command_key());
        }
        if (next == afterwards::end_program) return 0;
    }
}

}  // namespace tolvane
