#pragma once

// The journal of one run of a command that writes images: chosen on the command line, begun at
// the run's first write, an entry on the disk before each write, and named on standard error
// when the run ends.

#include <optional>
#include <string>

#include "files/journal.hpp"

namespace tolvane {

class batch_run;

struct journal_choice {
    std::optional<std::string> file;  // --journal FILE
    bool skip = false;                // --no-journal
};

class run_journal {
public:
    // command names a new journal's file ("set-...journal").
    run_journal(const journal_choice& choice, const char* command) : choice_(choice), command_(command) {}
    run_journal(const run_journal&) = delete;
    run_journal& operator=(const run_journal&) = delete;

    // Before the write of the file named name: records entry, creating the journal first when
    // this is the run's first write. False when the journal cannot be created or written: the
    // message is given, and the run must stop before this write.
    [[nodiscard]] bool record(const journal_entry& entry, const std::string& name, batch_run& run);
    // The journal created (or opened) now, ahead of a write that makes files before its entry
    // can be recorded, so that a journal that cannot be had refuses it before any file exists.
    // False, the message given, as for record.
    [[nodiscard]] bool ready(const std::string& name, batch_run& run);

    // Whether the run records its writes: false with --no-journal.
    bool records() const { return !choice_.skip; }

    // At the end of the run: closes the journal and names it ("undo with: tolvane undo FILE").
    void finish(batch_run& run);

private:
    // The reason the journal cannot be had, or empty once it is open.
    std::string open();
    // Says problem, and that the file named name is left as it is: false, for the run to stop.
    bool refuse(const std::string& problem, const std::string& name, batch_run& run);

    journal_choice choice_;
    const char* command_;
    journal_writer writer_;
};

// Why the journal at path could not be begun or written; empty for ok.
std::string journal_problem_text(const journal_result& r, const std::string& path);

// path as a shell reads it back: as it is when it holds only safe characters, else in single
// quotes.
std::string shell_quoted(const std::string& path);

}  // namespace tolvane
