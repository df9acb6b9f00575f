#pragma once

// Putting back what a journal entry recorded, only where the file still holds exactly what the
// run wrote.

#include "files/journal.hpp"

namespace tolvane {

enum class undo_outcome {
    put_back,           // the old bytes are back (with dry_run: would be)
    put_back_into_empty_name,  // whole: the name was empty, and the kept file is back in it
    already_as_before,  // the file holds them already (a write that failed, or an earlier undo)
    cannot_open,        // the system's error says why
    other_file,         // the name leads to another file than the one the run wrote
    changed,            // the file's first 16 bytes are not what the run wrote
    written_since,      // whole: its 16 bytes are, but its size or its other bytes are not
    kept_missing,       // whole: the old content cannot be opened; the system's error says why
    kept_changed,       // whole: the file at the kept name is not the one the run kept
    cannot_write,       // the system's error says why
    read_only,          // the file at the name is read-only (is_read_only): never written
    name_taken,         // renamed: a file holds the name it had
};

struct undo_result {
    undo_outcome outcome = undo_outcome::put_back;
    int error = 0;
    image_header found;  // the first 16 bytes the file holds, once it could be read
    // already_as_before of a whole entry: the kept name, left behind by a run or an undo cut
    // short, held the file now at the name (a second link) or the run's file, and is removed
    // (with dry_run: would be).
    bool kept_removed = false;
    // The same, but the kept name is a second name of the file at the name that this user may
    // not remove (a shared folder's): it stays, and this is the system's reason.
    int kept_left_error = 0;
};

// A header entry is put back as the editor's save writes: under its lock, into the same file
// while its 16 bytes are still the new ones, then fsync. A whole entry's kept file takes the
// name back in one exchange of the two names, and the run's file, which then holds the kept
// name, is removed: all under the header locks of the file at the name and of the kept file
// (in that order), each name checked once its lock is held, so that two undos of one entry take
// turns.
// A strip entry is put back as a whole one: the kept image takes the name back only while the
// file there still holds its bytes after the header and nothing else.
// A rename entry gives the file its old name back, in one rename that never replaces a file
// there, and only while the name the run gave still holds the file the run renamed.
undo_result undo_entry(const journal_entry& entry, bool dry_run);

}  // namespace tolvane
