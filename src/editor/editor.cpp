/*
 * Runs the interactive session as two nested loops: the outer one asks for a file name and loads
 * its header, the inner one redraws the screen and carries out one function key at a time. The
 * keys are looked up in command_table, whose entries change working_header, start a conversion or
 * save, and say what happens afterwards. The shared editor state carries the current image and the
 * two flags that end the loops. An image must be loaded before any command runs.
 */
#include "editor/editor.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "console/listing.hpp"
#include "convert/fam_writer.hpp"
#include "convert/pasofami_writer.hpp"
#include "editor/image_details.hpp"
#include "editor/screens.hpp"
#include "header/file_names.hpp"
#include "header/header_file.hpp"

namespace tolvane {

namespace {

constexpr const char* prompt_text =
    "\ntype filename, <Enter> alone to list .NES files, or 'q' to quit.";
constexpr const char* name_too_long_text =
    "\nName too long: a name has at most 79 characters. Nothing was opened.";
constexpr const char* aborted_text = "\nProgram aborted!";
constexpr const char* not_saved_text = "\nChanges NOT saved.";
constexpr const char* saved_text = "\nChanges saved.";

struct editor_state {
    image_name image;
    name_field typed{};  // the name as typed, before upper-casing
    // The last mapper chosen with F2. It starts at 0 for the session, is not taken from the loaded
    // header and carries over from one image to the next.
    int mapper_counter = 0;
    // quit ends the outer loop and done the inner one, so leaving the program takes both.
    bool quit = false;
    bool done = false;
};

editor_state editor;

void clear_tag_command() { clear_utility_tag(working_header); }

void next_mapper_command() {
    // Steps up to highest_named_mapper and then back to 0; the first press in a session selects
    // mapper 1.
    if (++editor.mapper_counter > static_cast<int>(highest_named_mapper)) editor.mapper_counter = 0;
    set_mapper_number(working_header, static_cast<unsigned>(editor.mapper_counter));
}

void mirroring_command() { toggle_mirroring(working_header); }
void four_page_vram_command() { toggle_four_page_vram(working_header); }
void battery_ram_command() { toggle_battery_ram(working_header); }
void pasofami_command() { write_pasofami_set(editor.image); }
void fam_command() { write_fam_image(editor.image); }

// Nothing has to be undone: the edits live in working_header, and leaving without a save drops
// them.
void discard_and_quit_command() { print_line(not_saved_text); }

void discard_and_open_command() {
    // Waits, unlike the quitting variant, because the prompt screen comes next and the message
    // would go by unread.
    print(not_saved_text);
    wait_for_enter();
}

void save_and_quit_command() {
    if (save_image_header(editor.image) == 0) print_line(saved_text);
}

void save_and_open_command() {
    if (save_image_header(editor.image) == 0) print(saved_text);
    wait_for_enter();
}

enum class afterwards { redraw, next_image, end_program };

struct command {
    std::uint8_t scan_code;
    void (*run)();
    afterwards then;
};

constexpr std::array<command, 11> command_table = {{
    {scan::f1, clear_tag_command, afterwards::redraw},
    {scan::f2, next_mapper_command, afterwards::redraw},
    {scan::f3, mirroring_command, afterwards::redraw},
    {scan::f4, four_page_vram_command, afterwards::redraw},
    {scan::f5, battery_ram_command, afterwards::redraw},
    {scan::f7, pasofami_command, afterwards::redraw},
    {scan::f8, fam_command, afterwards::redraw},
    {scan::f9, discard_and_quit_command, afterwards::end_program},
    {scan::f10, discard_and_open_command, afterwards::next_image},
    {scan::f11, save_and_quit_command, afterwards::end_program},
    {scan::f12, save_and_open_command, afterwards::next_image},
}};

// A scan code without an entry, such as F6, changes nothing, and the inner loop simply redraws.
void run_command(int scan_code) {
    for (const command& c : command_table) {
        if (c.scan_code != scan_code) continue;
        c.run();
        if (c.then != afterwards::redraw) editor.done = true;
        if (c.then == afterwards::end_program) editor.quit = true;
        return;
    }
}

void show_prompt_screen() {
    show_title();
    print_line("\n");
}

// Tested on the upper-cased name, so q and Q both quit.
bool is_quit_name() { return std::strcmp(editor.image.shown.data(), "Q") == 0; }

}  // namespace

int prompt_for_filename() {
    print_line(prompt_text);
    print(": ");
    if (read_name(editor.typed) == line_status::too_long) {
        print_line(name_too_long_text);
        wait_for_enter();
        return -1;
    }
    // The typed spelling is kept beside the upper-case form, because resolve_name_case starts from
    // it to find the file on disk.
    editor.image.shown = editor.typed;
    to_upper_ascii(editor.image.shown);
    return static_cast<int>(std::strlen(editor.image.shown.data()));
}

int read_command_key() {
    // An extended key arrives as a 0 followed by its scan code. The loop discards keys up to that
    // 0, and the next read returns the code.
    while (read_key() != 0) {
    }
    return read_key();
}

int run_editor() {
    editor.mapper_counter = 0;
    editor.quit = false;
    while (!editor.quit) {
        show_prompt_screen();
        int length = prompt_for_filename();
        // An empty line lists the image files and asks again; a refused line gives -1, leaves this
        // loop and starts the outer one afresh.
        while (length == 0) {
            list_image_files(image_details_heading, image_details);
            wait_for_enter();
            show_prompt_screen();
            length = prompt_for_filename();
        }
        if (length < 0) continue;
        if (is_quit_name()) {
            print_line(aborted_text);
            return 0;
        }
        resolve_name_case(editor.typed.data(), editor.image.path);
        // On failure no command screen is shown, and the session returns to the prompt.
        if (load_image_header(editor.image) != 0) continue;
        editor.done = false;
        while (!editor.done) {
            show_header_screen(editor.image.shown.data());
            show_command_menu();
            run_command(read_command_key());
        }
    }
    return 0;
}

}  // namespace tolvane
