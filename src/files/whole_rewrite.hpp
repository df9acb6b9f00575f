#pragma once

// A file written anew whole: a header, then a run of the file's own bytes, into a temporary file
// beside it that takes its name only when complete and on the disk, and only while the name
// still holds the file that was read; the old file kept under a hidden name when asked, its
// journal entry recorded before the new file takes the name, for undo to put it back.

#include <cstdint>
#include <functional>
#include <string>

#include "files/file_descriptor.hpp"
#include "files/journal.hpp"
#include "files/output_set.hpp"
#include "ines/header.hpp"

namespace tolvane {

// What the new file holds: header (none for a strip), then length bytes of the file read (open as source) from
// data_start on. old_header is what the file read begins with, for the journal.
struct whole_rewrite {
    std::string path;  // as named: through a symbolic link, the link's target is rewritten
    int source = -1;
    file_identity identity;
    image_header old_header;
    image_header header;
    std::uint64_t data_start = 0;
    std::uint64_t length = 0;
    // No header: the new file is the length bytes alone (a strip, journaled so; header unused).
    bool strip = false;
};

// What the caller decides once the file's real path is had, before any file exists.
enum class rewrite_start { stop, keep_old, replace_old };

// The caller's part in a rewrite.
struct whole_rewrite_steps {
    // Every check that could refuse the rewrite, and the journal readied: whether to go on, and
    // whether the old file is kept (it is journaled then).
    std::function<rewrite_start()> ready;
    // Whether the file replaced still holds what was read (output_set's unchanged).
    std::function<bool()> unchanged;
    // The old file kept: its entry, before the new file takes the name; false stops the rewrite.
    std::function<bool(const journal_entry&)> record;
};

enum class rewrite_end {
    tried,           // write says how it went: ok when the new file took the name
    cannot_resolve,  // the real path could not be had (write.error says why): nothing changed
    stopped,         // ready or record said stop: nothing changed
    cannot_read,     // the file read could not be read (write.error says why): nothing changed
};

struct whole_rewrite_result {
    rewrite_end end = rewrite_end::tried;
    // tried: the first failure of the temporary file or of the exchange, else commit's result
    // (old_file, left_kept and kept_link_left as output_set gives them).
    write_result write{};
    std::string kept{};  // where the old file was to be kept; empty when it was not
};

whole_rewrite_result rewrite_whole_file(const whole_rewrite& w, const whole_rewrite_steps& steps);

}  // namespace tolvane
