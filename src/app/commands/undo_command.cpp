/*
 * Puts back what a journal recorded, walking its entries from the last to the first and telling
 * for each what was restored or why it was left. run_undo settles which journal to read, stops if
 * it gives nothing usable, and sets up the one batch_run that the entries report to and that
 * yields the exit status. undo_one leaves the work on the file to undo_entry and only turns its
 * undo_result into lines, notes and problems, passing renames on to undo_rename_one. A dry run
 * takes the same path: the flag goes to undo_entry and changes the wording of the output.
 */
#include "app/commands/undo_command.hpp"

#include "app/batch/batch.hpp"
#include "app/texts/dat_text.hpp"
#include "app/texts/database_text.hpp"
#include "app/texts/dialogue.hpp"
#include "app/commands/journals_command.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "files/undo.hpp"

namespace tolvane {

namespace {

// Why the journal gives nothing to put back; empty when it was read.
std::string journal_problem(const journal_contents& journal) {
    switch (journal.outcome) {
    case journal_read_outcome::ok: break;
    case journal_read_outcome::cannot_open: return with_reason(text::undo_cannot_read_journal, error_text(journal.error));
    case journal_read_outcome::not_regular: return text::undo_journal_not_regular;
    case journal_read_outcome::too_large: return text::undo_journal_too_large;
    case journal_read_outcome::cannot_read: return with_reason(text::undo_cannot_read_journal, error_text(journal.error));
    case journal_read_outcome::not_a_journal: return text::undo_not_a_journal;
    case journal_read_outcome::other_version: return text::undo_other_version;
    case journal_read_outcome::malformed:
        return formatted(text::undo_malformed, std::to_string(journal.bad_line).c_str());
    }
    // The other cases listed return a text, so ok ends here; run_undo goes on to the entries only
    // when the string is empty.
    return "";
}

// A rename put back: "NEW -> OLD".
void undo_rename_one(const journal_entry& entry, const undo_result& r, bool dry_run, batch_run& run) {
    // After a.nes was renamed to b.nes, path is b.nes and entry.from is a.nes.
    const std::string& path = entry.path;
    switch (r.outcome) {
    case undo_outcome::put_back:
        run.line(formatted(text::rename_line, path.c_str(), entry.from.c_str(), dry_run ? text::rename_dry_run : ""));
        return;
    case undo_outcome::already_as_before:
        // 1 is the index of "already as before" in run_undo's words; put_back makes no such call.
        run.outcome(1);
        run.line(formatted(text::rename_line, path.c_str(), entry.from.c_str(), text::rename_already));
        return;
    case undo_outcome::name_taken: run.problem(path, formatted(text::rename_name_taken, entry.from.c_str())); return;
    case undo_outcome::other_file: run.problem(path, text::undo_other_file); return;
    case undo_outcome::cannot_open:
        run.problem(path, with_reason(text::undo_cannot_open, error_text(r.error)) + "; " + text::left_as_it_is);
        return;
    // An outcome without a case above lands here, told as a failed rename with the text of
    // r.error.
    default: run.problem(path, with_reason(text::rename_failed, error_text(r.error))); return;
    }
}

// What putting back old over now changes, as fix says it; a file that had no header gets
// "header removed". The size of the file is not known here: each header is read as it stands.
std::string put_back_text(const image_header& now, const image_header& old) {
    if (!has_magic(old)) return text::undo_header_removed;
    // A strip put back: the file now has no header.
    if (!has_magic(now)) return text::fix_header_added;
    // Both headers have the magic from here on. The largest 64-bit value goes to both decodes, so
    // the size is the same on either side and cannot itself show up as a change.
    constexpr std::uint64_t any_size = ~std::uint64_t{0};
    const std::string fields =
        joined_items(header_change_items(now, decode_header(now, any_size), old, decode_header(old, any_size)));
    // Headers can differ in bytes and still decode to the same fields; the list is then empty and
    // a fixed text fills its place.
    return fields.empty() ? text::fix_same_fields : fields;
}

void undo_one(const journal_entry& entry, bool dry_run, batch_run& run) {
    const undo_result r = undo_entry(entry, dry_run);
    // Must come before the switch, which words its results for headers and prints nothing for
    // name_taken.
    if (entry.change == journal_change::renamed) return undo_rename_one(entry, r, dry_run, run);
    const std::string& path = entry.path;
    const std::string left_as_it_is = std::string("; ") + text::left_as_it_is;
    switch (r.outcome) {
    case undo_outcome::put_back:
        // r.found is the header undo_entry met in the file, entry.old_header the one it goes back
        // to; a side without the magic shows as "-".
        run.line(formatted(text::set_changed_line, path.c_str(), put_back_text(r.found, entry.old_header).c_str(),
                           has_magic(r.found) ? header_bytes_text(r.found).c_str() : "-",
                           has_magic(entry.old_header) ? header_bytes_text(entry.old_header).c_str() : "-",
                           dry_run ? text::set_dry_run : ""));
        return;
    case undo_outcome::put_back_into_empty_name:
        // No header was found at the name, hence the fixed "-". In a dry run its text takes the
        // place of the one about the empty name.
        run.line(formatted(text::set_line, path.c_str(), "-", header_bytes_text(entry.old_header).c_str(),
                           dry_run ? text::set_dry_run : text::undo_into_empty_name));
        return;
    case undo_outcome::already_as_before: {
        run.outcome(1);
        // A file without a header has none to show: its first bytes are ROM.
        const std::string old = has_magic(entry.old_header) ? header_bytes_text(entry.old_header) : "-";
        const std::string found = has_magic(r.found) ? header_bytes_text(r.found) : "-";
        run.line(formatted(text::set_line, path.c_str(), found.c_str(), old.c_str(), text::undo_already));
        if (r.kept_removed) {
            run.line(formatted(text::undo_leftover_removed, entry.kept.c_str(), dry_run ? text::undo_dry_run_kept : ""));
        }
        // A kept file that could not be removed is a note, not a problem: the entry stays counted
        // as already as before.
        if (r.kept_left_error != 0) {
            run.note(path, with_reason(formatted(text::undo_leftover_stays, entry.kept.c_str()).c_str(),
                                       error_text(r.kept_left_error)));
        }
        return;
    }
    case undo_outcome::cannot_open:
        run.problem(path, with_reason(text::undo_cannot_open, error_text(r.error)) + left_as_it_is);
        return;
    case undo_outcome::other_file: run.problem(path, text::undo_other_file); return;
    case undo_outcome::changed:
        // Each header on a line of its own, so that the lines fit the terminal.
        run.problem(path, text::undo_changed);
        run.note(path, formatted(text::undo_found, header_bytes_text(r.found).c_str()));
        run.note(path, formatted(text::undo_wrote, header_bytes_text(entry.new_header).c_str()));
        return;
    case undo_outcome::written_since:
        run.problem(path, text::undo_changed);
        run.note(path, text::undo_written_since);
        return;
    case undo_outcome::kept_missing:
        run.problem(path, with_reason(formatted(text::undo_kept_missing, entry.kept.c_str()).c_str(),
                                      error_text(r.error)) + left_as_it_is);
        return;
    case undo_outcome::kept_changed: run.problem(path, formatted(text::undo_kept_changed, entry.kept.c_str())); return;
    case undo_outcome::cannot_write: run.problem(path, with_reason(text::undo_cannot_write, error_text(r.error))); return;
    case undo_outcome::read_only: run.problem(path, text::read_only_file); return;
    case undo_outcome::name_taken: break;  // only of a rename
    }
}

}  // namespace

int run_undo(const undo_options& given) {
    // A copy, because newest_journal fills in options.journal and given is const.
    undo_options options = given;
    if (options.last) {
        std::string problem;
        if (!newest_journal(options.journal, problem)) {
            batch_run none(0);
            none.say(problem, true);
            return none.finish();
        }
    }
    const journal_contents journal = read_journal(options.journal.c_str());
    batch_run run(journal.entries.size());
    // The order counts in both arrays: outcome(1) picks the middle word, and run_summary is given
    // 0 and 2 for the first and last.
    static constexpr const char* words[] = {"put back", "already as before", "refused"};
    static constexpr const char* dry_run_words[] = {"to put back", "already as before", "refused"};
    run.summarize(run_summary(text::summary_undo, options.dry_run ? dry_run_words : words, 0, 2));
    // Said before the journal is checked, so the user learns which one was picked even when it
    // cannot be read.
    if (options.last) run.say(formatted(text::undo_last_journal, options.journal.c_str()));
    const std::string problem = journal_problem(journal);
    if (!problem.empty()) {
        run.say(options.journal + ": " + problem, true);
        // Called to close the run; its status is dropped for the usage error.
        run.finish();
        return status_usage_error;
    }
    if (journal.cut_short) run.note(options.journal, text::undo_cut_short);
    // A journal cut short gets only the note above. Neither note stops the run: the entries that
    // were read are still put back.
    if (!journal.ended && !journal.cut_short) run.note(options.journal, text::undo_not_ended);
    // The last write first: a file written twice in a run goes back step by step.
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        run.next_file();
        // If a run wrote B over A, then C over B, the later entry turns C into B and the earlier
        // one then finds the B it wrote. In file order the earlier entry would meet C instead.
        undo_one(*entry, options.dry_run, run);
    }
    return run.finish();
}

}  // namespace tolvane
