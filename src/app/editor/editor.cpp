#include "app/editor/editor.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "app/commands/chr_command.hpp"
#include "app/editor/conversion_screen.hpp"
#include "app/batch/database_session.hpp"
#include "app/texts/database_text.hpp"
#include "app/commands/image_check.hpp"
#include "app/texts/dialogue.hpp"
#include "app/editor/field_screen.hpp"
#include "app/commands/fix_command.hpp"
#include "app/texts/listing.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/run_journal.hpp"
#include "app/editor/screens.hpp"
#include "app/texts/text_layout.hpp"
#include "files/image_file.hpp"
#include "files/image_lookup.hpp"
#include "files/names.hpp"
#include "files/open_image.hpp"
#include "files/whole_rewrite.hpp"
#include "ines/edits.hpp"
#include "ines/mappers.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

constexpr std::size_t longest_name = name_field_size - 1;


// F6 reads at most this many characters; longer answers are no number in range.
constexpr std::size_t longest_number = 16;

enum class afterwards { redraw, next_image, end_program, input_ended };

// The header database's line on the header screen: whether the working header matches its
// record, what differs (or what the database adds), and the entry's name last, in at most two
// lines of the window: what does not fit ends in "+N more", and only the name is ever cut.
// Lines apart by '\n'; empty without a database.
std::string database_line(const editor& e) {
    if (!e.lookup) return "";
    const database_lookup& l = *e.lookup;
    if (!l.problem.empty()) return formatted(text::database_unreadable, l.problem.c_str());
    switch (l.match.outcome) {
    case match_outcome::not_found: return text::database_not_found;
    case match_outcome::ambiguous: return text::database_ambiguous;
    case match_outcome::found: break;
    }
    const header_comparison c = compare_with_match(e.working, e.facts, *l.record, l.match);
    std::vector<std::string> items;
    const char* lead = text::database_matches;
    if (c.differs()) {
        lead = text::database_differs;
        items = comparison_items(c);
    } else if (!c.additions.empty()) {
        lead = text::database_adds;
        for (const encoding_refusal& a : c.additions) items.push_back(fields_text({&a, 1}));
    }
    for (std::string& item : items) item = displayable(item);
    const std::string name = formatted(text::database_entry, displayable(l.record->name).c_str());
    std::string lines;
    for (const std::string& line : fitted_items(lead, items, name, value_width(), database_rows_most)) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    return lines;
}

header_view view_of(const editor& e) {
    return {e.working, e.facts, e.loaded, e.image.shown.data(), database_line(e)};
}

// Looks the image just opened up in the header database, which is read on the first image.
void look_up_in_database(editor& e) {
    const file_descriptor image = std::move(e.unlooked);
    const session_database& session = database_of_session(e.database);
    if (!session.configured) {
        e.lookup.reset();
        return;
    }
    database_lookup& l = e.lookup.emplace();
    if (session.database == nullptr) {
        l.problem = session.problem;
        return;
    }
    checksummer sums;
    const header_facts as_loaded = decode_header(e.loaded, e.file_size);
    const image_lookup found = look_up_image(*session.database, sums, image.get(), e.file_size, &as_loaded);
    if (found.outcome != checksum_outcome::ok) {
        // On the screen's database line the system's reason alone says a read failed.
        l.problem = found.outcome == checksum_outcome::cannot_read
                        ? error_text(found.error)
                        : checksum_problem_text(found.outcome, found.error, e.file_size, found.bytes_read);
        return;
    }
    l.match = found.match;
    if (!l.match.records.empty()) l.record = &session.database->record(l.match.records.front());
}

// After every edit: the screen and the next edit read the header as it now stands.
void decode_working(editor& e) { e.facts = decode_header(e.working, e.file_size); }

afterwards clear_tag_command(editor& e) {
    switch (clear_utility_tag(e.working, e.facts).refused) {
    case edit_refusal::nes2_fields: e.pending = {text::tag_holds_nes2_fields}; break;
    case edit_refusal::short_nes2_fields: e.pending = {text::tag_of_short_nes2}; break;
    default: break;
    }
    decode_working(e);
    return afterwards::redraw;
}

// Writes a mapper in range by the form's rules, and says when leftovers were cleaned for it, or
// when the header cannot take it.
void write_mapper(editor& e, unsigned mapper, std::optional<unsigned> submapper) {
    const edit_result r = set_mapper(e.working, e.facts, mapper, submapper);
    if (r.refused == edit_refusal::mapper_not_read_back) e.pending = {text::mapper_not_read_back};
    if (r.cleaned_leftovers) e.pending = {text::leftovers_cleaned};
    decode_working(e);
}

afterwards next_mapper_command(editor& e) {
    if (++e.mapper_counter > highest_named_mapper) e.mapper_counter = 0;
    write_mapper(e, e.mapper_counter, std::nullopt);
    return afterwards::redraw;
}

enum class number_answer { given, empty, out_of_range, input_ended };

// A decimal number from 0 to highest, blanks around it allowed; redraw draws the screen and the
// prompt again after Ctrl-Z or a resize.
number_answer read_number(unsigned highest, unsigned& value, const screen_drawing& redraw) {
    std::string line;
    switch (read_line(line, longest_number, redraw)) {
    case line_status::ok: break;
    case line_status::too_long: return number_answer::out_of_range;
    case line_status::end: return number_answer::input_ended;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return number_answer::empty;
    const std::size_t last = line.find_last_not_of(" \t");
    if (!parse_decimal(std::string_view(line).substr(first, last - first + 1), highest, value)) {
        return number_answer::out_of_range;
    }
    return number_answer::given;
}

number_answer ask_number(const editor& e, const char* prompt, unsigned highest, unsigned& value) {
    print(prompt, highest);
    const screen_drawing redraw = [&e, prompt, highest] {
        show_header_screen(view_of(e));
        print(prompt, highest);
    };
    return read_number(highest, value, redraw);
}

afterwards set_mapper_command(editor& e) {
    show_header_screen(view_of(e));
    unsigned mapper = 0;
    switch (ask_number(e, text::mapper_prompt, e.facts.highest_mapper, mapper)) {
    case number_answer::given: break;
    case number_answer::empty: e.pending = {text::no_mapper_given}; return afterwards::redraw;
    case number_answer::out_of_range:
        e.pending = {text::mapper_out_of_range, static_cast<long>(e.facts.highest_mapper)};
        return afterwards::redraw;
    case number_answer::input_ended: return afterwards::input_ended;
    }
    std::optional<unsigned> submapper;
    if (e.facts.has_submapper) {
        unsigned value = 0;
        switch (ask_number(e, text::submapper_prompt, e.facts.highest_submapper, value)) {
        case number_answer::given: submapper = value; break;
        case number_answer::empty:
            // Enter alone: the submapper most mappers have.
            submapper = 0;
            e.pending = {text::submapper_taken_as_0};
            break;
        case number_answer::out_of_range:
            e.pending = {text::submapper_out_of_range, static_cast<long>(e.facts.highest_submapper)};
            return afterwards::redraw;
        case number_answer::input_ended: return afterwards::input_ended;
        }
    }
    write_mapper(e, mapper, submapper);
    return afterwards::redraw;
}

afterwards mirroring_command(editor& e) {
    toggle_mirroring(e.working);
    decode_working(e);
    return afterwards::redraw;
}

afterwards four_page_vram_command(editor& e) {
    toggle_four_page_vram(e.working);
    decode_working(e);
    return afterwards::redraw;
}

afterwards battery_ram_command(editor& e) {
    toggle_battery_ram(e.working);
    decode_working(e);
    // NES 2.0 says battery-backed RAM twice: the flag and a PRG-NVRAM size.
    if (!e.facts.cart.battery && e.facts.cart.prg_nvram != 0) e.pending = {text::nvram_claims_battery};
    return afterwards::redraw;
}

// Ctrl-R: the record's NES 2.0 header into the working header, saved as any edit is.
afterwards take_record_command(editor& e) {
    const char* refused = nullptr;
    if (!e.lookup) {
        refused = text::take_no_database;
    } else if (!e.lookup->problem.empty()) {
        refused = text::take_unreadable;
    } else if (e.lookup->match.outcome == match_outcome::not_found) {
        refused = text::take_not_found;
    } else if (e.lookup->match.outcome == match_outcome::ambiguous) {
        refused = text::take_ambiguous;
    }
    if (refused != nullptr) {
        e.pending = {refused};
        return afterwards::redraw;
    }
    const encoded_header encoded = encode_nes2(e.lookup->record->cart);
    // The file on disk decides where its PRG and CHR lie, whatever the edits did since.
    const header_facts loaded_facts = decode_header(e.loaded, e.file_size);
    if (!encoded.header || !record_layout_fits(*e.lookup->record, *encoded.header, e.file_size, e.lookup->match,
                                               e.headerless ? nullptr : &loaded_facts)) {
        e.pending = {text::take_layout};
        return afterwards::redraw;
    }
    e.working = *encoded.header;
    decode_working(e);
    e.pending = {text::took_record};
    return afterwards::redraw;
}

afterwards after_pause(bool answered, afterwards then) { return answered ? then : afterwards::input_ended; }

afterwards pasofami_command(editor& e) {
    return after_pause(convert_on_screen(conversion_kind::pasofami, view_of(e), e.image), afterwards::redraw);
}

afterwards fam_command(editor& e) {
    return after_pause(convert_on_screen(conversion_kind::fam, view_of(e), e.image), afterwards::redraw);
}

afterwards tiles_command(editor& e) {
    const char* notice = nullptr;
    const bool answered = show_image_tiles(e.image, notice);
    if (notice != nullptr) e.pending = {notice};
    return after_pause(answered, afterwards::redraw);
}

afterwards run_command(editor& e, key pressed);

// Ctrl-N: the field screen, whose edits the header screen then shows; a key that leaves the
// image there (F9 to F12) does here what it does on the header screen.
afterwards fields_command(editor& e) {
    const field_screen_result r = run_field_screen({e.working, e.loaded, e.file_size, e.image.shown.data()});
    decode_working(e);
    switch (r.end) {
    case field_screen_end::back: break;
    case field_screen_end::command_key: return run_command(e, r.pressed);
    case field_screen_end::input_ended: return afterwards::input_ended;
    }
    return afterwards::redraw;
}

// Why a save cannot reach the file; empty when it can: the one loaded, open for writing, and
// still as it was read (a header image: its header; a headerless one: all of it). Asked before
// the journal is begun or written, so that a save refused here leaves no journal and no entry
// behind, which undo would take for a write of the run's.
std::string save_refusal(const editor& e) {
    const opened_file opened = open_regular_file(e.image.path.data(), O_RDWR);
    if (opened.outcome == open_outcome::cannot_open && opened.error != EISDIR) {
        return with_reason(text::set_cannot_open, error_text(opened.error));
    }
    if (opened.outcome != open_outcome::ok || identity_of(opened.info) != e.opened) return text::changed_since_opened;
    if (is_read_only(opened.info)) return text::read_only_file;
    // Its time alone cannot show another program's write: a headerless image's bytes are checked.
    if (e.headerless) return still_as_checked(*e.headerless, 0) ? "" : text::changed_since_opened;
    image_header now;
    return read_header(opened.file.get(), now) && now.bytes == e.loaded.bytes ? "" : text::changed_since_opened;
}

// Before a save that changes the file: its entry in the run's journal, which the run's first
// such save begins in the user's folder of journals. Empty when recorded, or when no folder for
// journals can be had at all (neither XDG_STATE_HOME nor HOME: the save goes on without one);
// else why the save must not go on.
std::string ready_journal(editor& e) {
    if (e.journal.is_open()) return "";
    const std::string folder = default_journal_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (folder.empty()) return "";
    const journal_result r = e.journal.create_in(folder, text::editor_journal_command);
    return journal_problem_text(r, e.journal.path().empty() ? folder : e.journal.path());
}

std::string journal_save(editor& e) {
    if (e.working.bytes == e.loaded.bytes) return "";
    if (const std::string problem = ready_journal(e); !problem.empty()) return problem;
    if (!e.journal.is_open()) return "";
    const std::string path = e.journal.path();
    return journal_problem_text(e.journal.record(header_written(e.image.path.data(), e.opened, e.loaded, e.working)),
                                path);
}

// After a save: the journal it went into.
void name_journal(const editor& e) {
    if (e.journal.entries() == 0) return;
    print("\n");
    print(text::saved_undo_with, shell_quoted(e.journal.path()).c_str());
}

// The save of a headerless image: the file written anew, the working header and then all of the
// file, as fix restores a header (rewrite_whole_file); with a journal the old file is kept and
// journaled, for undo to put it back. No problem when it worked; else why not, and whether the
// problem is the journal's.
struct whole_save {
    std::string problem;
    bool journal_failed = false;
};

whole_save save_whole(editor& e) {
    const checked_image& c = *e.headerless;
    if (c.image.read_only) return {text::read_only_file};
    std::string stopped;
    bool journal_failed = false;
    whole_rewrite_steps steps;
    // Every check that could refuse the rewrite comes before its journal and its new file exist.
    steps.ready = [&] {
        stopped = save_refusal(e);
        if (!stopped.empty()) return rewrite_start::stop;
        stopped = ready_journal(e);
        journal_failed = !stopped.empty();
        if (journal_failed) return rewrite_start::stop;
        return e.journal.is_open() ? rewrite_start::keep_old : rewrite_start::replace_old;
    };
    // Its time alone cannot show another program's write (put back, or in 2-second steps).
    steps.unchanged = [&c] { return still_as_checked(c, 0); };
    steps.record = [&](const journal_entry& entry) {
        stopped = journal_problem_text(e.journal.record(entry), e.journal.path());
        journal_failed = !stopped.empty();
        return !journal_failed;
    };
    const whole_rewrite_result r = rewrite_whole_file(
        {e.image.path.data(), c.image.file.get(), c.image.identity, c.image.header, e.working, 0, c.image.size}, steps);
    if (r.end == rewrite_end::stopped) return {stopped, journal_failed};
    const rewrite_problem said = whole_rewrite_problem(r, false);
    return {said.note.empty() ? said.problem : said.problem + "; " + said.note};
}

// True when saved; a failure is reported.
bool save(editor& e) {
    if (e.headerless) {
        const whole_save saved = save_whole(e);
        if (saved.problem.empty()) return true;
        report_problem(saved.journal_failed ? text::not_saved_no_journal : text::cannot_restore_image, saved.problem);
        return false;
    }
    // A save refused here reports why below, in its own words.
    if (save_refusal(e).empty()) {
        const std::string unjournaled = journal_save(e);
        if (!unjournaled.empty()) {
            report_problem(text::not_saved_no_journal, unjournaled);
            return false;
        }
    }
    const save_result r = save_image_header(e.image.path.data(), e.opened, e.loaded, e.working);
    switch (r.outcome) {
    case save_outcome::ok: return true;
    case save_outcome::cannot_open:
        report_problem(named(text::cannot_open_image, e.image.shown.data()).c_str(), error_text(r.error));
        return false;
    case save_outcome::changed: report_problem(text::cannot_write_image, text::changed_since_opened); return false;
    case save_outcome::cannot_write: report_error(text::cannot_write_image, r.error); return false;
    case save_outcome::read_only: report_problem(text::cannot_write_image, text::read_only_file); return false;
    }
    return false;
}

afterwards discard_and_quit_command(editor&) {
    print_line(text::not_saved);
    return afterwards::end_program;
}

afterwards discard_and_open_command(editor&) {
    print(text::not_saved);
    return after_pause(wait_for_enter(), afterwards::next_image);
}

// A failed save keeps the image and its edits: after the pause the header screen is back, to
// try again, mend the cause, or discard the edits knowingly.
afterwards save_and_quit_command(editor& e) {
    if (!save(e)) return after_pause(wait_for_enter(), afterwards::redraw);
    print(text::saved);
    name_journal(e);
    print_line("");
    return afterwards::end_program;
}

afterwards save_and_open_command(editor& e) {
    const bool saved = save(e);
    if (saved) {
        print(text::saved);
        name_journal(e);
    }
    return after_pause(wait_for_enter(), saved ? afterwards::next_image : afterwards::redraw);
}

// The row under the menu has room for a key between its two columns, two blanks after the left
// one (which comes before it in the table).
enum class menu_column { left, middle, right };

// One key of the command loop: the key, its name and label in the menu and where they stand
// there, and what it does.
struct command {
    key pressed;
    const char* key_name;
    const char* label;
    std::size_t menu_row;
    menu_column column;
    afterwards (*run)(editor&);
};

// The menu's columns: the left one indented, the right one at column 40 with its key names
// right-aligned, reached by tabs as on the console of old.
constexpr std::size_t menu_indent = 4;
constexpr std::size_t right_column = 40;
constexpr std::size_t tab_width = 8;
constexpr std::size_t key_name_width = 3;
constexpr key tab_key = ordinary_key('\t');

// The menu's six rows hold the function keys; the keys on the row under them share the last
// row of the screen with the notices, and show when there is none.
constexpr std::size_t keys_row = 6;
// Ctrl-R: a key that reads the same on every terminal and through a pipe, and that neither
// the terminal (in the editor's key mode) nor the function-key rows use.
constexpr key take_record_key = ordinary_key(0x12);

constexpr std::array<command, 15> command_table = {{
    {keys::f6, "F6", text::menu_f6, 0, menu_column::left, set_mapper_command},
    {keys::f7, "F7", text::menu_f7, 0, menu_column::right, pasofami_command},
    {keys::f1, "F1", text::menu_f1, 1, menu_column::left, clear_tag_command},
    {keys::f8, "F8", text::menu_f8, 1, menu_column::right, fam_command},
    {keys::f2, "F2", text::menu_f2, 2, menu_column::left, next_mapper_command},
    {keys::f9, "F9", text::menu_f9, 2, menu_column::right, discard_and_quit_command},
    {keys::f3, "F3", text::menu_f3, 3, menu_column::left, mirroring_command},
    {keys::f10, "F10", text::menu_f10, 3, menu_column::right, discard_and_open_command},
    {keys::f4, "F4", text::menu_f4, 4, menu_column::left, four_page_vram_command},
    {keys::f11, "F11", text::menu_f11, 4, menu_column::right, save_and_quit_command},
    {keys::f5, "F5", text::menu_f5, 5, menu_column::left, battery_ram_command},
    {keys::f12, "F12", text::menu_f12, 5, menu_column::right, save_and_open_command},
    {tab_key, "Tab", text::menu_tiles, keys_row, menu_column::left, tiles_command},
    {field_screen_key, "Ctrl-N", text::menu_fields, keys_row, menu_column::middle, fields_command},
    {take_record_key, "Ctrl-R", text::menu_take_record, keys_row, menu_column::right, take_record_command},
}};

// One row of the menu: its left and right column.
std::string menu_line(std::size_t row) {
    std::string left;
    std::string right;
    for (const command& c : command_table) {
        if (c.menu_row != row) continue;
        if (c.column == menu_column::left) {
            left = std::string(menu_indent - 1, ' ') + padded(c.key_name, key_name_width, true) + ": " + c.label;
        } else if (c.column == menu_column::middle) {
            left += std::string("  ") + c.key_name + ": " + c.label;
        } else {
            right = padded(c.key_name, key_name_width, true) + ": " + c.label;
        }
    }
    if (right.empty()) return left;
    std::size_t column = left.size();
    do {
        left += '\t';
        column = (column / tab_width + 1) * tab_width;
    } while (column < right_column);
    return left + right;
}

// Keys no command uses redraw the screen.
afterwards run_command(editor& e, key pressed) {
    if (pressed == keys::end_of_input) return afterwards::input_ended;
    for (const command& c : command_table) {
        if (c.pressed == pressed) return c.run(e);
    }
    return afterwards::redraw;
}

constexpr key redraw_key = ordinary_key(0x0C);  // Ctrl-L

bool is_command_key(key pressed) {
    return std::any_of(command_table.begin(), command_table.end(), [pressed](const command& c) { return c.pressed == pressed; });
}

// The next extended key or command key; other ordinary keys are dropped unseen, but for Ctrl-L,
// which draws the screen again.
key read_command_key() {
    for (;;) {
        const key pressed = read_key();
        if (pressed == redraw_key) return keys::redraw;
        if (pressed.extended || is_command_key(pressed)) return pressed;
    }
}

// The notice on the last line, with no newline after it, so that the screen keeps to its rows.
// Without one, that line names the keys of the row under the menu.
void show_notice(editor& e) {
    if (e.pending.text == nullptr) {
        print(menu_line(keys_row).c_str());  // the program's own text, its tabs as they are
        return;
    }
    print(e.pending.text, e.pending.number);
    e.pending = {};
}

// The title and the blank line, above the prompt or above what a name on the command line brings.
void show_prompt_heading() {
    show_title();
    print_line("\n");
}

// The prompt's screen up to the line the name is typed on.
void show_prompt_screen() {
    show_prompt_heading();
    print_line(text::prompt);
}

enum class prompt_answer { name, empty, refused, quit, input_ended };

// What a name means, typed at the prompt or given on the command line.
prompt_answer take_name(editor& e, const std::string& line, line_status status) {
    switch (status) {
    case line_status::ok: break;
    case line_status::too_long:
        print_line(text::name_too_long);
        return wait_for_enter() ? prompt_answer::refused : prompt_answer::input_ended;
    case line_status::end: return prompt_answer::input_ended;
    }
    copy_name(e.typed, line.c_str());
    e.image.shown.fill('\0');
    copy_name(e.image.shown, e.typed.data());
    to_upper_ascii(e.image.shown);
    return line.empty() ? prompt_answer::empty : prompt_answer::name;
}

// Tab's choices for a typed name: the names it can become, ignoring case.
completion complete_image_name(const std::string& typed) {
    completion found;
    found.choices = names_starting_with(typed);
    if (found.choices.empty()) return found;
    found.replacement = common_prefix_ignoring_case(found.choices);
    if (found.choices.size() == 1) found.choices.clear();
    return found;
}

prompt_answer prompt_for_filename(editor& e) {
    show_prompt_screen();
    std::string line;
    const line_status status = read_name(line, longest_name, text::prompt_mark, complete_image_name, show_prompt_screen);
    const prompt_answer answer = take_name(e, line, status);
    if (answer == prompt_answer::name && std::strcmp(e.image.shown.data(), "Q") == 0) return prompt_answer::quit;
    return answer;
}

// The name given on the command line: a file's name, never the quit command.
prompt_answer given_name(editor& e, const std::string& name) {
    show_prompt_heading();
    return take_name(e, name, name.size() > longest_name ? line_status::too_long : line_status::ok);
}

enum class load_answer { loaded, refused, input_ended };

// The header a headerless image is opened with stands against this as the file's: every byte
// differs, so that all sixteen show as not yet saved.
image_header unsaved_against(const image_header& h) {
    image_header none = h;
    for (std::uint8_t& b : none.bytes) b = static_cast<std::uint8_t>(~b);
    return none;
}

// A file without the iNES magic that the header database knows (one record, whose NES 2.0 header
// lays the file out as the match proved it, fix's rules): opened with the record's header as its
// working header, not yet saved. False, image as it was, for any other: the refusal as before.
bool open_headerless(editor& e, opened_image& image) {
    const session_database& session = database_of_session(e.database);
    if (!session.configured || session.database == nullptr) return false;
    checksummer sums;
    checked_image c = check_opened_image(std::move(image), *session.database, sums);
    std::optional<image_header> header;
    if (c.verdict == check_verdict::headerless && !c.misc_rom_unproven) header = encode_nes2(c.record->cart).header;
    const std::uint64_t new_size = saturating_add(header_size, c.image.size);
    if (!header || !record_layout_fits(*c.record, *header, new_size, c.match, nullptr) ||
        !unproven_split(c, *header, new_size, 0, sums).empty()) {
        image = std::move(c.image);
        return false;
    }
    e.working = *header;
    e.loaded = unsaved_against(*header);
    e.file_size = new_size;
    decode_working(e);
    e.opened = c.image.identity;
    e.pending = {text::headerless_opened};
    database_lookup& l = e.lookup.emplace();
    l.match = c.match;
    l.record = c.record;
    e.unlooked = file_descriptor();
    e.headerless = std::move(c);
    return true;
}

load_answer load(editor& e) {
    e.image = image_name_for(e.typed.data());
    opened_image image = open_image(e.image.path.data());
    if (image.outcome == image_outcome::ok) {
        e.working = e.loaded = image.header;
        e.facts = image.facts;
        e.file_size = image.size;
        e.pending = {};
        e.opened = image.identity;
        e.lookup.reset();
        e.unlooked = std::move(image.file);
        e.headerless.reset();
        return load_answer::loaded;
    }
    if (image.outcome == image_outcome::not_an_image && open_headerless(e, image)) return load_answer::loaded;
    report_image_problem(image, image_role::image, e.image.shown.data());
    return wait_for_enter() ? load_answer::refused : load_answer::input_ended;
}

void show_image_screen(editor& e) {
    show_header_screen(view_of(e), command_menu_rows() + 1);
    show_command_menu();
    show_notice(e);
}

// The command loop of one image: what ended it. Reading the database on the first image takes
// a moment: a terminal gets the screen at once, and again with the database's line.
afterwards edit_image(editor& e) {
    if (e.unlooked.is_open()) {
        if (!database_read_yet() && console_facts().output_is_terminal && database_path(e.database)) {
            const notice kept = e.pending;
            show_image_screen(e);
            flush_output();
            e.pending = kept;
        }
        look_up_in_database(e);
    }
    afterwards next = afterwards::redraw;
    while (next == afterwards::redraw) {
        show_image_screen(e);
        next = run_command(e, read_command_key());
    }
    return next;
}

// The name to open next, after the listings asked for; what the prompt ended with.
prompt_answer next_name(editor& e, std::optional<std::string>& first_name) {
    prompt_answer answer;
    if (first_name) {
        answer = given_name(e, *first_name);
        first_name.reset();
    } else {
        answer = prompt_for_filename(e);
    }
    while (answer == prompt_answer::empty) {
        // q at one of the listing's pauses ends it, and the prompt comes back at once.
        switch (show_image_listing()) {
        case listing_end::shown:
            if (!wait_for_enter()) return prompt_answer::input_ended;
            break;
        case listing_end::stopped: break;
        case listing_end::input_ended: return prompt_answer::input_ended;
        }
        answer = prompt_for_filename(e);
    }
    return answer;
}

// At the end of the run: the journal's last line, which says the run finished; a journal whose
// saves all failed after it was begun holds nothing, and goes.
void finish_editor_journal(editor& e) {
    if (!e.journal.is_open() || e.journal.discard_if_empty()) return;
    const std::string path = e.journal.path();
    const std::string problem = journal_problem_text(e.journal.finish(), path);
    if (!problem.empty()) print_error(std::string(text::program_name) + ": " + problem + "\n");
}

}  // namespace

std::size_t command_menu_rows() {
    std::size_t rows = 0;
    for (const command& c : command_table) {
        if (c.menu_row < keys_row) rows = std::max(rows, c.menu_row + 1);
    }
    return rows;
}

void show_command_menu() {
    for (std::size_t row = 0; row < command_menu_rows(); ++row) print_line(menu_line(row).c_str());
}

int run_editor(editor& e, const std::optional<std::string>& first) {
    std::optional<std::string> first_name = first;
    for (;;) {
        const prompt_answer answer = next_name(e, first_name);
        if (answer == prompt_answer::refused) continue;
        // End of input anywhere ends the program as q does, every file as it is.
        if (answer == prompt_answer::quit || answer == prompt_answer::input_ended) break;
        const load_answer loaded = load(e);
        if (loaded == load_answer::refused) continue;
        if (loaded == load_answer::input_ended) break;
        const afterwards next = edit_image(e);
        if (next == afterwards::end_program) {
            finish_editor_journal(e);
            return 0;
        }
        if (next == afterwards::input_ended) break;
    }
    finish_editor_journal(e);
    print_line(text::aborted);
    return 0;
}


}  // namespace tolvane
