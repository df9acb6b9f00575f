// Every text of the program's own fits an 80-column terminal as it is printed, the last column
// left free: each line of --help, each line the editor shows, and each message on standard error
// with what stands before it ("tolvane: NAME: " for a short NAME) and after it (a usage error's
// hint), its values short ones of the kind it is given. Lines fitted to the window as they are
// written (the listing, the viewer's status line) are not among them.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/batch/refusals.hpp"
#include "app/texts/text_layout.hpp"
#include "ines/forms.hpp"

namespace tolvane {
namespace {

// The last printable column that may be used on an 80-column terminal, so a line of exactly 79
// columns passes and one of 80 fails. Both tables below and the help are held to this one limit
// through expect_lines_fit().
constexpr std::size_t widest_line = 79;

// One row of the tables below: a label to find the text by, and the text with its prefix, values
// and hint already put in. Widths are measured on the joined text because a frame that fits alone
// can still overflow once its values are filled in.
struct printed_text {
    // Only the pointer is kept, so what it points to must outlive the check. The tables pass
    // string literals and the help test passes the name held by the command entry. It serves the
    // failure message and plays no part in the width.
    const char* name;
    // Owned by the row, since most texts are built from temporaries that are gone once the
    // initializer has been evaluated.
    std::string text;  // as printed, one or more lines
};

// Columns as a terminal shows the line: a tab to the next multiple of 8.
std::size_t shown_columns(const std::string& line) {
    // The column reached after the last tab. Between tabs it is 0 or a multiple of 8.
    std::size_t column = 0;
    // Bytes since the last tab, gathered so that columns() sees whole characters. Measuring byte
    // by byte would break a multibyte character apart and give a wrong width.
    std::string run;
    for (const char c : line) {
        // A tab byte cannot occur inside a UTF-8 sequence, whose later bytes are all 0x80 or
        // above, so splitting here never cuts a character.
        if (c != '\t') {
            run += c;
            continue;
        }
        // Integer division drops to the stop at or before the text's end, and the added 8 goes on
        // to the next one. After "ab" the column is 2 / 8 * 8 + 8 = 8; after eight letters it is 8
        // / 8 * 8 + 8 = 16, because a tab moves on even when it starts exactly on a stop.
        column = (column + columns(run)) / 8 * 8 + 8;
        // The text before the tab is already counted in column, so keeping it would count it twice
        // at the next tab or at the end.
        run.clear();
    }
    // Adds what follows the last tab, or the whole line if it has none: "ab\tc" gives 8 + 1 = 9.
    return column + columns(run);
}

// Cuts the text at each newline and measures the pieces one by one, so a message of several lines
// is held to the limit line by line and not by its total length. An empty text counts as one empty
// line, and a newline at the end leaves an empty last piece; both have no width and pass.
void expect_lines_fit(const printed_text& t) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = t.text.find('\n', start);
        // The length end - start leaves the newline out of the measured line; with no newline
        // left, npos takes the rest. For "ab\ncd" the first pass has end 2 and takes "ab", the
        // second starts at 3 and takes "cd". The start is at most the text's size, which substr()
        // accepts and answers with an empty string.
        const std::string line = t.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A non-fatal check, so one run reports each line that is too wide, with the row's name
        // and the line itself, instead of stopping at the first.
        EXPECT_LE(shown_columns(line), widest_line) << t.name << ": " << line;
        // Comes after the check so that the last line, which no newline ends, is measured too.
        if (end == std::string::npos) return;
        start = end + 1;
    }
}

// What stands before a message on standard error: about a file, about the run, a usage error.
std::string on_file(const std::string& message) { return std::string(text::program_name) + ": G.NES: " + message; }
// The prefix is part of the width: with the seven letters of "tolvane", a colon and a space it
// takes 9 columns and leaves 70 for the first line of the message. on_file() adds "G.NES: " for 7
// more, which leaves 63. A message has to go through the helper that matches how it is printed, or
// the check allows it the wrong room.
std::string on_run(const std::string& message) { return std::string(text::program_name) + ": " + message; }
// Wraps the message in the usage_error frame together with the subcommand's name, then puts the
// run's prefix before the whole. Callers pass the bare message, without prefix or hint, or these
// would be counted twice.
std::string usage(const std::string& message, const char* subcommand) {
    // The space before the subcommand travels with the argument, so "set" reaches the frame as "
    // set". The temporary string behind c_str() lives until the end of the full expression, which
    // is long enough for formatted() to build its own string from it.
    return on_run(formatted(text::usage_error, message.c_str(), (std::string(" ") + subcommand).c_str()));
}
// A system's description as the C library gives a common one.
constexpr const char* an_error = "Permission denied";
// For frames that take a system error and no other value. It spends the 17 columns of "Permission
// denied" on the reason, so a row passing here shows that the message fits with a reason of that
// length, not with a longer one.
std::string with_error(const char* frame) { return with_reason(frame, an_error); }

// Takes the help from the same functions that build it, not from copies, so a changed option or
// description is measured without touching this test.
TEST(TextWidth, EveryLineOfTheHelpFits) {
    // The C library reads multibyte text by LC_CTYPE, and a program starts in the "C" locale. The
    // setting belongs to the whole process, so each test here makes it for itself and does not
    // rely on another test having run before it, as when one is run alone through a filter.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The whole help, and each subcommand's own after the label, as the table writes them.
    std::vector<printed_text> help = {{"whole_help", whole_help()}};
    // Walks the command table itself, so a subcommand added there is covered with no new row here.
    for (const command_entry& sub : subcommand_entries()) {
        // The usage label takes the place of the first character of the subcommand's help, so the
        // label's width counts against the first line. help_of() must give at least one character,
        // because substr(1) throws on an empty string.
        help.push_back({sub.name, std::string(text::usage_label) + help_of(sub).substr(1)});
    }
    for (const printed_text& t : help) expect_lines_fit(t);
}

// The editor's texts carry no program name, so they go in bare and have the full 79 columns. The
// refusal reasons pass through sentence() and then refusal_line. Several of them also appear in
// the standard error test inside convert_refused, so a reworded reason has to fit both frames.
TEST(TextWidth, EveryLineTheEditorShowsFits) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string reason = sentence(text::reason_source_too_short);
    // Kept by hand: a text added to the editor is measured only once it has a row here. Bounded
    // values stand at a wide end, such as 4095 for a mapper and 15 for a submapper, so that
    // smaller ones fit too. Pieces are joined where their width counts together, as in the summary
    // row and the three losses of not_kept_line. In the exponent rows 1,099,511,627,776 is 2 to
    // the 40th, which agrees with the 40 and 1 beside it.
    const printed_text screen[] = {
        {"prompt", text::prompt},
        {"name_too_long", text::name_too_long},
        {"aborted", text::aborted},
        {"not_saved", text::not_saved},
        {"saved", text::saved},
        {"pause", text::pause},
        {"tag_holds_nes2_fields", text::tag_holds_nes2_fields},
        {"tag_of_short_nes2", text::tag_of_short_nes2},
        {"leftovers_cleaned", text::leftovers_cleaned},
        {"submapper_taken_as_0", text::submapper_taken_as_0},
        {"nvram_claims_battery", text::nvram_claims_battery},
        {"no_mapper_given", text::no_mapper_given},
        {"mapper_out_of_range", formatted(text::mapper_out_of_range, 4095)},
        {"no_submapper_given", text::no_submapper_given},
        {"submapper_out_of_range", formatted(text::submapper_out_of_range, 15)},
        {"mapper_prompt", formatted(text::mapper_prompt, 4095)},
        {"submapper_prompt", formatted(text::submapper_prompt, 15)},
        {"cannot_open_image", with_error(text::cannot_open_image)},
        {"cannot_read_image", with_error(text::cannot_read_image)},
        {"cannot_write_image", with_reason(text::cannot_write_image, text::changed_since_opened)},
        {"not_an_image", text::not_an_image},
        {"fam_destination", formatted(text::fam_destination, "G.FAM")},
        {"pasofami_destination", formatted(text::pasofami_destination, "G.PRM")},
        {"cannot_open_source", with_error(text::cannot_open_source)},
        {"cannot_read_source", with_error(text::cannot_read_source)},
        {"cannot_open_destination", with_error(text::cannot_open_destination)},
        {"cannot_write_destination", with_error(text::cannot_write_destination)},
        {"cannot_replace_destination", with_error(text::cannot_replace_destination)},
        {"source_ended", text::source_ended},
        {"cannot_convert", text::cannot_convert},
        {"converted", text::converted},
        {"trained", formatted(text::trained, "G.NES")},
        {"reason_output_name_too_long", formatted(text::refusal_line, sentence(text::reason_output_name_too_long).c_str())},
        {"reason_trained", formatted(text::refusal_line, sentence(text::reason_trained).c_str())},
        {"reason_no_prg", formatted(text::refusal_line, sentence(text::reason_no_prg).c_str())},
        {"reason_exponent_form", formatted(text::refusal_line, sentence(text::reason_exponent_form).c_str())},
        {"reason_too_many_banks",
         formatted(text::refusal_line, sentence(formatted(text::reason_too_many_banks, 256, 256)).c_str())},
        {"reason_no_fam_layout", formatted(text::refusal_line, sentence(text::reason_no_fam_layout).c_str())},
        {"reason_output_is_source",
         formatted(text::refusal_line, sentence(formatted(text::reason_output_is_source, "G.FAM")).c_str())},
        {"reason_source_too_short",
         formatted(text::refusal_line,
                   sentence(formatted(text::reason_source_too_short, "1,048,576", "1,064,976")).c_str())},
        {"not_kept_line",
         formatted(text::not_kept_line,
                   (formatted(text::lost_mapper, 4095) + ", " + text::lost_battery + ", " + text::lost_console).c_str())},
        {"summary", formatted(text::summary_source, "G.NES") +
                        formatted(text::summary_prg, "4,096", "4,194,304") + text::summary_chr_label +
                        formatted(text::summary_chr, "2,048", "2,097,152") +
                        formatted(text::summary_mapper, "Nintendo MMC3", "4.1")},
        {"title_line_1", formatted(text::title_line_1, cp437{0x11}, "0.7", cp437{0xFA}, cp437{0xFA}, cp437{0x10})},
        {"title_line_2", formatted(text::title_line_2, cp437{0x11}, cp437{0x10})},
        {"field_length", formatted(text::field_length, "1,064,976")},
        {"field_prg_exponent", formatted(text::field_prg_exponent, "1,099,511,627,776", 40, 1)},
        {"field_chr_exponent", formatted(text::field_chr_exponent, "1,099,511,627,776", 40, 1)},
        {"field_mapper", formatted(text::field_mapper, "4095.15", "unknown")},
        {"field_console_inst", formatted(text::field_console_inst, "PlayChoice-10")},
        {"mapper_not_read_back", text::mapper_not_read_back},
        {"form_ines_07", text::form_ines_07},
        {"form_short_dirty_nes2", text::form_short_dirty_nes2},
        {"form_short_nes2", text::form_short_nes2},
        {"form_dirty", text::form_dirty},
        {"form_archaic", text::form_archaic},
        {"field_leftovers", text::field_leftovers},
        {"form_nes2_inst", formatted(text::form_nes2_inst, "PlayChoice-10")},
        {"field_nes2_ram", formatted(text::field_nes2_ram, "8K", "8K", "8K", "8K", "multi")},
        {"field_file_truncated", formatted(text::field_file_truncated, "1,064,976")},
        {"field_file_extra", formatted(text::field_file_extra, "1,064,976")},
        {"cannot_read_folder", with_error(text::cannot_read_folder)},
        {"listing_pause", text::listing_pause},
        {"tiles_need_terminal", text::tiles_need_terminal},
        {"tiles_no_chr_in_editor", text::tiles_no_chr_in_editor},
        {"tiles_not_an_image", text::tiles_not_an_image},
        {"database_ambiguous", formatted(text::field_database, text::database_ambiguous)},
        {"took_record", text::took_record},
        {"take_no_database", text::take_no_database},
        {"take_not_found", text::take_not_found},
        {"take_ambiguous", text::take_ambiguous},
        {"take_layout", text::take_layout},
        {"take_unreadable", text::take_unreadable},
    };
    // Each row runs even after an earlier one has failed, so one run names the whole set of texts
    // to shorten.
    for (const printed_text& t : screen) expect_lines_fit(t);
}

// Each message is built the way it is printed: on_file() for one file, on_run() for the run,
// usage() for a wrong command line. The undo_leftover_removed row has no prefix because it goes to
// standard output.
TEST(TextWidth, EveryMessageOnStandardErrorFits) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // For messages about a file whose frame needs only the system's reason. Where the frame has a
    // value of its own, such as a file name, the row fills that in with formatted() first, then
    // adds the reason and last the prefix.
    const auto file_error = [&](const char* frame) { return on_file(with_reason(frame, an_error)); };
    // Also kept by hand, so a new message needs a row under the heading that matches its prefix.
    // The tightest rows hold a whole header: 16 bytes in hex take 16 * 3 - 1 = 47 columns, and
    // with the 16 of the file prefix only 16 are left for the words of undo_found and undo_wrote.
    // A count such as 2L is a long and a plain 2 is an int, so keep the suffix when copying a row.
    const printed_text messages[] = {
        // About a file.
        {"changed_since_opened", on_file(text::changed_since_opened)},
        {"batch_cannot_read_folder", file_error(text::batch_cannot_read_folder)},
        {"batch_cannot_open", file_error(text::batch_cannot_open)},
        {"batch_cannot_read", file_error(text::batch_cannot_read)},
        {"sha1_failed", on_file(text::sha1_failed)},
        {"file_longer_than_size", on_file(formatted(text::file_longer_than_size, "40,976"))},
        {"file_shorter_than_size", on_file(formatted(text::file_shorter_than_size, "40,960", "40,976"))},
        {"checksums_unavailable", on_file(text::checksums_unavailable)},
        {"set_left_as_it_is", on_file(formatted(text::set_left_as_it_is, text::not_an_ines_image))},
        {"set_tag_holds_fields", on_file(text::set_tag_holds_fields)},
        {"set_tag_of_short_nes2", on_file(text::set_tag_of_short_nes2)},
        {"set_submapper_needs_nes2", on_file(text::set_submapper_needs_nes2)},
        {"set_mapper_out_of_range", on_file(text::set_mapper_out_of_range)},
        {"set_mapper_not_read_back", on_file(text::set_mapper_not_read_back)},
        {"set_no_nes2", on_file(formatted(text::set_no_nes2, "misc ROMs"))},
        {"set_no_ines", on_file(formatted(text::set_no_ines, "submapper 1"))},
        {"set_nes2_too_short", on_file(text::set_nes2_too_short)},
        {"set_leftovers_cleaned", on_file(text::set_leftovers_cleaned)},
        {"set_nvram_claims_battery", on_file(text::set_nvram_claims_battery)},
        {"set_cannot_open", file_error(text::set_cannot_open)},
        {"set_cannot_write", file_error(text::set_cannot_write)},
        {"set_needs_nes2", on_file(formatted(text::set_needs_nes2, "--vs-hardware", form_name(header_form::ines_07)))},
        {"set_short_nes2", on_file(formatted(text::set_short_nes2, "--vs-hardware"))},
        {"set_not_a_ram_size", on_file(formatted(text::set_not_a_ram_size, "--chr-nvram"))},
        {"set_value_out_of_range", on_file(formatted(text::set_value_out_of_range, "--vs-hardware"))},
        {"set_needs_vs_system", on_file(formatted(text::set_needs_vs_system, "--vs-hardware"))},
        {"set_nvram_without_battery", on_file(text::set_nvram_without_battery)},
        {"journal_not_written",
         on_file(formatted(text::journal_not_written,
                           with_reason(formatted(text::journal_cannot_write, "r.journal").c_str(), an_error).c_str()))},
        {"undo_cannot_open", on_file(with_reason(text::undo_cannot_open, an_error) + "; " + text::left_as_it_is)},
        {"undo_other_file", on_file(text::undo_other_file)},
        {"undo_changed", on_file(text::undo_changed)},
        {"undo_found", on_file(formatted(text::undo_found, "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00"))},
        {"undo_wrote", on_file(formatted(text::undo_wrote, "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00"))},
        {"undo_written_since", on_file(text::undo_written_since)},
        // On standard output, the kept name as the journal holds it.
        {"undo_leftover_removed",
         formatted(text::undo_leftover_removed, "/roms/.G.NES.kept-x7Gq2k", text::undo_dry_run_kept)},
        {"undo_kept_missing",
         on_file(with_reason(formatted(text::undo_kept_missing, "G.kept").c_str(), an_error) + "; " +
                 text::left_as_it_is)},
        {"undo_kept_changed", on_file(formatted(text::undo_kept_changed, "G.kept"))},
        {"undo_cannot_write", file_error(text::undo_cannot_write)},
        {"undo_cut_short", on_file(text::undo_cut_short)},
        {"undo_not_ended", on_file(text::undo_not_ended)},
        {"undo_cannot_read_journal", file_error(text::undo_cannot_read_journal)},
        {"undo_journal_not_regular", on_file(text::undo_journal_not_regular)},
        {"undo_journal_too_large", on_file(text::undo_journal_too_large)},
        {"undo_not_a_journal", on_file(text::undo_not_a_journal)},
        {"undo_other_version", on_file(text::undo_other_version)},
        {"undo_malformed", on_file(formatted(text::undo_malformed, "12"))},
        {"to_nes_not_a_source", on_file(text::to_nes_not_a_source)},
        {"to_nes_output_exists", on_file(formatted(text::to_nes_output_exists, "G.NES"))},
        {"to_nes_cannot_open", on_file(with_reason(formatted(text::to_nes_cannot_open, "G.CHR").c_str(), an_error))},
        {"to_nes_not_regular", on_file(formatted(text::to_nes_not_regular, "G.CHR"))},
        {"to_nes_prm_size", on_file(formatted(text::to_nes_prm_size, "G.PRM", "70"))},
        {"to_nes_bank_size", on_file(formatted(text::to_nes_bank_size, "G.PRG", "16,385", "16"))},
        {"to_nes_too_many_banks", on_file(formatted(text::to_nes_too_many_banks, "G.PRG", "16"))},
        {"to_nes_no_prg", on_file(formatted(text::to_nes_no_prg, "G.PRG"))},
        {"to_nes_no_fam_layout", on_file(text::to_nes_no_fam_layout)},
        {"to_nes_guessed",
         on_file(formatted(text::to_nes_guessed, (formatted(text::guessed_mapper, 0) + ", " + text::guessed_mirroring +
                                                  ", " + text::guessed_battery)
                                                     .c_str()))},
        {"to_nes_from_database", on_file(formatted(text::to_nes_from_database, "G (U).nes"))},
        {"to_nes_not_in_database", on_file(text::to_nes_not_in_database)},
        {"to_nes_database_ambiguous", on_file(formatted(text::to_nes_database_ambiguous, 2L))},
        {"to_nes_database_misfit", on_file(formatted(text::to_nes_database_misfit, "G (U).nes"))},
        {"to_nes_no_checksums", on_file(text::to_nes_no_checksums)},
        {"guessed_single_prg", on_file(formatted(text::to_nes_guessed, text::guessed_single_prg))},
        {"convert_name_too_long", on_file(text::convert_name_too_long)},
        {"convert_refused", on_file(formatted(text::convert_refused, text::reason_exponent_form))},
        {"convert_refused_short",
         on_file(formatted(text::convert_refused, formatted(text::reason_source_too_short, "40,960", "40,976").c_str()))},
        {"convert_refused_banks",
         on_file(formatted(text::convert_refused, formatted(text::reason_too_many_banks, 256, 256).c_str()))},
        {"convert_refused_name", on_file(formatted(text::convert_refused, text::reason_output_name_too_long))},
        {"convert_cannot_create", on_file(with_reason(formatted(text::convert_cannot_create, "G.FAM").c_str(), an_error))},
        {"convert_cannot_write", on_file(with_reason(formatted(text::convert_cannot_write, "G.FAM").c_str(), an_error))},
        {"convert_cannot_replace",
         on_file(with_reason(formatted(text::convert_cannot_replace, "G.PRM, G.PRG and G.CHR").c_str(), an_error))},
        {"convert_source_ended", on_file(text::convert_source_ended)},
        {"tiles_no_terminal", on_file(text::tiles_no_terminal)},
        {"tiles_no_chr", on_file(text::tiles_no_chr)},
        {"tiles_no_prg", on_file(text::tiles_no_prg)},
        {"tiles_no_such_bank", on_file(formatted(text::tiles_no_such_bank, "4", "2", "CHR", "1"))},
        {"tiles_too_tall", on_file(formatted(text::tiles_too_tall, "2,048", "1,000,000"))},
        {"tiles_no_png_library", on_file(text::tiles_no_png_library)},
        {"tiles_output_not_regular", on_file(formatted(text::tiles_output_not_regular, "OUT.png"))},
        {"tiles_output_is_folder", on_file(formatted(text::tiles_output_is_folder, "OUT.png"))},
        {"tiles_output_is_image", on_file(formatted(text::tiles_output_is_image, "G.NES"))},
        {"check_trailing", on_file(formatted(text::check_trailing, "1,024"))},
        {"check_trailing_unproven", on_file(formatted(text::check_trailing_unproven, "1,024"))},
        {"check_ambiguous_note", on_file(formatted(text::check_ambiguous_note, 2L, "mapper 4 -> 118"))},
        {"fix_not_found", on_file(text::fix_not_found)},
        {"fix_ambiguous", on_file(formatted(text::fix_ambiguous, 2L, "mapper 4 -> 118"))},
        {"fix_no_ines", on_file(formatted(text::fix_no_ines, "submapper"))},
        {"fix_no_nes2", on_file(formatted(text::fix_no_nes2, "submapper"))},
        {"fix_layout", on_file(text::fix_layout)},
        {"check_misc_rom_unproven", on_file(text::check_misc_rom_unproven)},
        {"fix_trailing", on_file(formatted(text::fix_trailing, "1,024"))},
        {"fix_trailing_unproven", on_file(formatted(text::fix_trailing_unproven, "1,024"))},
        {"fix_cannot_rewrite", file_error(text::fix_cannot_rewrite)},
        {"fix_cannot_rename", file_error(text::fix_cannot_rename)},
        {"fix_not_on_disk", file_error(text::fix_not_on_disk)},
        {"fix_cannot_create_beside", file_error(text::fix_cannot_create_beside)},
        {"fix_cannot_resolve", file_error(text::fix_cannot_resolve)},
        {"fix_rewritten_over_change", on_file(text::fix_rewritten_over_change)},
        {"fix_kept_changed", on_file(formatted(text::fix_kept_changed, "G.kept"))},
        {"fix_changed_left", on_file(formatted(text::fix_changed_left, "G.kept"))},
        {"fix_left_kept", on_file(formatted(text::fix_left_kept, "G.kept"))},
        // About the run.
        {"cannot_write_output", on_run(with_reason(text::cannot_write_output, "No space left on device"))},
        {"journal_undo_with", on_run(formatted(text::journal_undo_with, "r.journal"))},
        {"journal_no_folder", on_run(text::journal_no_folder)},
        {"journal_cannot_create",
         on_run(with_reason(formatted(text::journal_cannot_create, "r.journal").c_str(), an_error))},
        {"journal_not_regular", on_run(formatted(text::journal_not_regular, "r.journal"))},
        {"journal_not_a_journal", on_run(formatted(text::journal_not_a_journal, "r.journal"))},
        {"journal_cut_short", on_run(formatted(text::journal_cut_short, "r.journal"))},
        {"db_none", on_run(text::db_none)},
        {"db_none_at", on_run(formatted(text::db_none_at, "~/.local/share/tolvane/nes20db.xml"))},
        {"db_cannot_open", on_run(with_reason(formatted(text::db_cannot_open, "db.xml").c_str(), an_error))},
        {"db_not_regular", on_run(formatted(text::db_not_regular, "db.xml"))},
        {"db_cannot_read", on_run(with_reason(formatted(text::db_cannot_read, "db.xml").c_str(), an_error))},
        {"db_malformed", on_run(formatted(text::db_malformed, "db.xml", 12L, 7L, "not well-formed (invalid token)"))},
        {"db_unavailable", on_run(text::db_unavailable)},
        {"db_skipped",
         on_run(formatted(text::db_skipped, "db.xml", 3L,
                          (formatted(text::db_skipped_value, 12L, "prgrom", "size", "x") + text::db_skipped_more).c_str()))},
        {"db_skipped_one",
         on_run(formatted(text::db_skipped_one, "db.xml", formatted(text::db_skipped_missing, 12L, "pcb").c_str()))},
        {"db_skipped_rom_size",
         on_run(formatted(text::db_skipped_one, "db.xml",
                          formatted(text::db_skipped_rom_size, 12L, "40960").c_str()))},
        // Usage errors, with their hint.
        {"unexpected_argument", usage(formatted(text::unexpected_argument, "--frobnicate"), "set")},
        {"needs_value", usage(formatted(text::needs_value, "--vs-hardware"), "set")},
        {"not_a_number", usage(formatted(text::not_a_number, "--expansion", "x", 127), "set")},
        {"not_a_choice", usage(formatted(text::not_a_choice, "--four-screen", "x", "on", "off"), "set")},
        {"needs_paths", usage(text::needs_paths, "check")},
        {"needs_files", usage(text::needs_files, "pasofami")},
        {"not_a_form", usage(formatted(text::not_a_form, "x"), "fix")},
        {"not_a_set_form", usage(formatted(text::not_a_set_form, "x"), "set")},
        {"set_nothing_to_change", usage(text::set_nothing_to_change, "set")},
        {"not_a_ram_size", usage(formatted(text::not_a_ram_size, "--chr-nvram", "x"), "set")},
        {"timing_words", usage(formatted(text::not_a_table_value, "--timing", "x", text::timing_words), "set")},
        {"console_words", usage(formatted(text::not_a_table_value, "--console", "x", text::console_words), "set")},
        {"vs_ppu_words", usage(formatted(text::not_a_table_value, "--vs-ppu", "x", text::vs_ppu_words), "set")},
        {"vs_hardware_words",
         usage(formatted(text::not_a_table_value, "--vs-hardware", "x", text::vs_hardware_words), "set")},
        {"expansion_words", usage(formatted(text::not_a_table_value, "--expansion", "x", text::expansion_words), "set")},
        {"journal_both_choices", usage(text::journal_both_choices, "set")},
        {"needs_one_journal", usage(text::needs_one_journal, "undo")},
        {"to_nes_submapper", usage(formatted(text::to_nes_submapper, "1"), "to-nes")},
        {"not_a_mirroring", usage(formatted(text::not_a_mirroring, "x"), "to-nes")},
        {"tiles_bad_palette", usage(formatted(text::tiles_bad_palette, "pink"), "chr")},
    };
    // A usage error may bring line breaks from its frame or its word list; expect_lines_fit()
    // measures each resulting line alone, so only the first one bears the cost of the prefix.
    for (const printed_text& t : messages) expect_lines_fit(t);
}

}  // namespace
}  // namespace tolvane
