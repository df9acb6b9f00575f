#pragma once

// The journal of a run that writes images: before each header it writes, and each file it
// rewrites whole, a command records what the file held and what it holds afterwards, so that
// `tolvane undo` can put it back. A text file of lines, each ending in '\n', fields separated by
// one blank:
//
//   tolvane journal 1                        the first line: the format and its version
//   header DEVICE INODE OLD NEW PATH         NEW written over the first 16 bytes of PATH
//   whole DEVICE INODE KDEVICE KINODE OLD NEW PATH KEPT SIZE MTIME
//                                            PATH rewritten whole; its old content is at KEPT
//   strip DEVICE INODE KDEVICE KINODE OLD NEW PATH KEPT SIZE MTIME
//                                            PATH rewritten without its header, as a whole
//                                            entry: OLD the header taken off, NEW the first 16
//                                            bytes of the file left, which has no header
//   rename DEVICE INODE SIZE MTIME PATH FROM the file at FROM renamed PATH, in the same folder
//   end                                      the run that wrote the lines before it finished
//
// DEVICE and INODE (decimal) are the identity of the file the run left at PATH, KDEVICE and
// KINODE that of the file at KEPT; SIZE (decimal) and MTIME (SECONDS.NANOSECONDS, nine digits
// after the point) the size and modification time of the file the run left at PATH; OLD and NEW
// the first 16 bytes of PATH before and after, 32 hexadecimal digits each; NEW begins with the
// iNES magic, as every image a run leaves does, but for a strip, whose OLD begins with it and
// whose NEW never does (and whose file left holds 16 bytes or more). PATH and KEPT are absolute; each byte outside
// '!' to '~', and '%' itself, is written as '%' and two hexadecimal digits, so that any name
// comes back byte for byte (a NUL, which no name holds, is refused). KEPT is another name in
// PATH's folder and another file than PATH's, as a run keeps it; FROM another name in PATH's folder
// too. Runs given the same journal add
// their lines at its end.
//
// Each entry reaches the disk before the file it describes is written. A last line without its
// '\n' was cut short by a crash before that write, and is not read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.hpp"
#include "ines/header.hpp"

namespace tolvane {

enum class journal_change { header, whole, renamed, stripped };

struct journal_entry {
    journal_change change = journal_change::header;
    std::string path;        // absolute once recorded
    file_identity identity;  // the file the run left at path (for whole and stripped, the new file)
    image_header old_header;
    image_header new_header;
    std::string kept;  // whole and stripped: where the old content is kept...
    file_identity kept_identity;  // ...in this file
    std::uint64_t size = 0;  // whole, stripped: the new file's size and modification time as the run left it
    file_time modified;
    std::string from;  // renamed: the name it had
};

// A file as a run left it: what a whole entry records of it.
struct written_file {
    file_identity identity;
    std::uint64_t size = 0;
    file_time modified;
};

written_file written_file_of(const struct stat& info);

// The entry of a header written over the start of a file, and of a file rewritten whole whose
// old content is kept at kept.
journal_entry header_written(const std::string& path, const file_identity& identity, const image_header& old_header,
                             const image_header& new_header);
journal_entry file_rewritten(const std::string& path, const written_file& written, const image_header& old_header,
                             const image_header& new_header, const std::string& kept,
                             const file_identity& kept_identity);

// The entry of a file rewritten without its header (old_header), the old file kept at kept:
// new_start is the first 16 bytes of the file left.
journal_entry file_stripped(const std::string& path, const written_file& written, const image_header& old_header,
                            const image_header& new_start, const std::string& kept, const file_identity& kept_identity);

// Whether the entry's file was rewritten whole (whole or stripped), its old content kept.
inline bool keeps_old_file(const journal_entry& entry) {
    return entry.change == journal_change::whole || entry.change == journal_change::stripped;
}

// The entry of a file renamed from from to path, in one folder: the file, its size and its
// modification time, which a rename leaves as they were.
journal_entry file_renamed(const std::string& path, const written_file& file, const std::string& from);

// An entry as its line, '\n' included; and a line (without its '\n') back into an entry, false
// when it is none.
std::string journal_line(const journal_entry& entry);
bool parse_journal_line(std::string_view line, journal_entry& entry);

// Where journals go unless told: $XDG_STATE_HOME/tolvane, or $HOME/.local/state/tolvane when
// XDG_STATE_HOME is unset, empty or not an absolute path (XDG's rule); empty when neither gives
// an absolute folder.
std::string default_journal_folder(const char* xdg_state_home, const char* home);

enum class journal_outcome {
    ok,
    cannot_create,  // the folder or the file; the system's error says why
    not_regular,    // a FIFO, a device or a socket of that name: never opened
    not_a_journal,  // an existing file that does not begin with the version line
    cut_short,      // an existing journal whose last line was cut short
    cannot_write,   // the system's error says why
};

struct journal_result {
    journal_outcome outcome = journal_outcome::ok;
    int error = 0;
};

// A journal being written: opened or created once, an entry recorded before each write, and
// finished at the end of the run.
class journal_writer {
public:
    journal_writer() = default;
    journal_writer(const journal_writer&) = delete;
    journal_writer& operator=(const journal_writer&) = delete;

    // A new journal in folder, which is made (mode 0700, and the folders above it) when missing:
    // "COMMAND-YYYYMMDDTHHMMSSZ-PID.journal", the time in UTC, with "-2", "-3", ... before the
    // extension should that name be taken. Created exclusively, mode 0600.
    journal_result create_in(const std::string& folder, const char* command);
    // The journal at path: a new file, or an existing journal that the entries go on after.
    journal_result open_at(const std::string& path);

    // Writes the entry's line, its paths made absolute first, and forces it to the disk. After a
    // failure the journal is closed as it stands: a line cut short is the last.
    journal_result record(journal_entry entry);
    // Writes "end", forces it to the disk and closes the journal.
    journal_result finish();
    // A journal this writer created that holds no entry (the run's writes all failed before
    // theirs): closed and removed, as if never begun. False, the journal left as it is, for any
    // other, or when it could not be removed.
    bool discard_if_empty();

    bool is_open() const { return file_.is_open(); }
    const std::string& path() const { return path_; }
    std::size_t entries() const { return entries_; }

private:
    // Creates path exclusively and writes the version line; EEXIST when the name is taken.
    journal_result create_new(const std::string& path);
    journal_result write_line(const std::string& line);

    file_descriptor file_;
    std::string path_;
    std::size_t entries_ = 0;
    bool created_ = false;  // by create_new, not an earlier run's
};

enum class journal_read_outcome {
    ok,
    cannot_open,  // the system's error says why
    not_regular,
    too_large,
    cannot_read,
    not_a_journal,  // no version line
    other_version,  // a version this program does not know
    malformed,      // bad_line says which
};

struct journal_contents {
    journal_read_outcome outcome = journal_read_outcome::ok;
    int error = 0;
    std::size_t bad_line = 0;  // malformed: its number, from 1
    std::vector<journal_entry> entries;  // in the order they were written
    bool ended = false;      // its last line is "end"
    bool cut_short = false;  // its last line had no '\n' and was not read
};

// The journal at path, read whole (at most largest_journal bytes).
journal_contents read_journal(const char* path);
constexpr std::uint64_t largest_journal = std::uint64_t{1} << 30;

}  // namespace tolvane
