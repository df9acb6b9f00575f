#pragma once

// tolvane undo: puts back what a journal recorded, where each file still holds what the run
// wrote.

#include <string>

namespace tolvane {

struct undo_options {
    bool dry_run = false;
    bool last = false;  // --last: the newest journal of the user's, in place of journal
    std::string journal;
};

// The exit status: 0 when every entry was put back (or was already), 1 when any was refused or
// failed, 2 when the journal cannot be read.
int run_undo(const undo_options& options);

}  // namespace tolvane
