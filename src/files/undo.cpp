#include "files/undo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <vector>

#include "files/image_file.hpp"

namespace tolvane {

namespace {

struct looked_at {
    undo_outcome outcome = undo_outcome::put_back;  // put_back: found
    int error = 0;
    file_identity identity;
    image_header header;
    bool whole_header = false;  // the file holds 16 bytes or more (header reads 0 for any it lacks)
};

// The file at path, its identity and first 16 bytes, read without ever blocking.
looked_at look_at(const std::string& path, undo_outcome cannot_open) {
    looked_at file;
    const opened_file opened = open_regular_file(path.c_str(), O_RDONLY);
    if (opened.outcome != open_outcome::ok) {
        // A FIFO or such in the place of a file the run wrote is another file.
        file.outcome = opened.outcome == open_outcome::not_regular ? undo_outcome::other_file : cannot_open;
        file.error = opened.error;
        return file;
    }
    file.identity = identity_of(opened.info);
    file.whole_header = opened.info.st_size >= static_cast<off_t>(header_size);
    if (!read_header(opened.file.get(), file.header)) {
        file.outcome = undo_outcome::cannot_write;
        file.error = errno;
    }
    return file;
}

bool identity_at(const std::string& path, file_identity& identity) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return false;
    identity = identity_of(info);
    return true;
}

constexpr int tries_for_a_steady_name = 10;

struct locked_file {
    undo_outcome outcome = undo_outcome::put_back;  // put_back: open and locked
    int error = 0;
    file_descriptor file;
    struct stat info {};  // of the open file, once locked
    image_header header;
};

locked_file lock_failure(undo_outcome outcome, int error) {
    locked_file failed;
    failed.outcome = outcome;
    failed.error = error;
    return failed;
}

// The file at path, open read-write with its header locked as every writer of this program
// locks it, and its name checked once the lock is held: another undo may have moved the name
// while this one waited, and the file now there is then the one to look at.
locked_file lock_file_at(const std::string& path) {
    for (int attempt = 0; attempt < tries_for_a_steady_name; ++attempt) {
        opened_file opened = open_regular_file(path.c_str(), O_RDWR);
        if (opened.outcome != open_outcome::ok) {
            // A FIFO or such in the place of a file the run wrote is another file.
            return lock_failure(opened.outcome == open_outcome::not_regular ? undo_outcome::other_file
                                                                             : undo_outcome::cannot_open,
                                opened.error);
        }
        locked_file locked;
        if (!lock_header(opened.file.get()) || fstat(opened.file.get(), &locked.info) != 0) {
            return lock_failure(undo_outcome::cannot_write, errno);
        }
        file_identity named{};
        if (!identity_at(path, named) || named != identity_of(locked.info)) continue;
        if (!read_header(opened.file.get(), locked.header)) return lock_failure(undo_outcome::cannot_write, errno);
        locked.file = std::move(opened.file);
        return locked;
    }
    return lock_failure(undo_outcome::other_file, 0);
}

undo_result undo_header(const journal_entry& entry, bool dry_run) {
    const looked_at file = look_at(entry.path, undo_outcome::cannot_open);
    if (file.outcome != undo_outcome::put_back) return {file.outcome, file.error, file.header};
    if (file.identity != entry.identity) return {undo_outcome::other_file, 0, file.header};
    // The run wrote all 16 bytes: a file cut inside them is not as it left it, even where the
    // bytes it lacks would be zeros.
    if (!file.whole_header) return {undo_outcome::written_since, 0, file.header};
    if (file.header.bytes == entry.old_header.bytes) return {undo_outcome::already_as_before, 0, file.header};
    if (file.header.bytes != entry.new_header.bytes) return {undo_outcome::changed, 0, file.header};
    if (dry_run) return {undo_outcome::put_back, 0, file.header};
    const save_result saved = save_image_header(entry.path.c_str(), entry.identity, entry.new_header, entry.old_header);
    switch (saved.outcome) {
    case save_outcome::ok: return {undo_outcome::put_back, 0, file.header};
    case save_outcome::cannot_open: return {undo_outcome::cannot_open, saved.error, file.header};
    case save_outcome::changed: {
        // Another undo of the entry may have put the old bytes back between the look and the
        // lock: what the file holds now tells.
        const looked_at now = look_at(entry.path, undo_outcome::cannot_open);
        if (now.outcome == undo_outcome::put_back && now.identity == entry.identity &&
            now.header.bytes == entry.old_header.bytes) {
            return {undo_outcome::already_as_before, 0, now.header};
        }
        return {undo_outcome::changed, 0, now.outcome == undo_outcome::put_back ? now.header : file.header};
    }
    case save_outcome::cannot_write: return {undo_outcome::cannot_write, saved.error, file.header};
    case save_outcome::read_only: return {undo_outcome::read_only, 0, file.header};
    }
    return {undo_outcome::cannot_write, 0, file.header};
}

// Why the kept file, as locked, cannot go back; put_back when it can: the very file the run
// kept, its first 16 bytes the old ones.
undo_result kept_refusal(const journal_entry& entry, const locked_file& kept, const image_header& found) {
    if (kept.outcome == undo_outcome::other_file) return {undo_outcome::kept_changed, 0, found};
    if (kept.outcome == undo_outcome::cannot_open) return {undo_outcome::kept_missing, kept.error, found};
    if (kept.outcome != undo_outcome::put_back) return {kept.outcome, kept.error, found};
    if (identity_of(kept.info) != entry.kept_identity || kept.header.bytes != entry.old_header.bytes) {
        return {undo_outcome::kept_changed, 0, found};
    }
    // A strip copied all of the kept image after its header: one of any other size was written
    // since, and would not come back as the image the strip took from.
    const auto kept_size = static_cast<std::uint64_t>(kept.info.st_size);
    if (entry.change == journal_change::stripped && (kept_size < header_size || kept_size - header_size != entry.size)) {
        return {undo_outcome::kept_changed, 0, found};
    }
    return {undo_outcome::put_back, 0, found};
}

// A run cut short between its two renames, where the file system has no hard links: the old
// file was moved to the kept name and the name is empty. The kept file goes back to it, under
// its lock, never over a file that appeared meanwhile.
undo_result put_back_into_empty_name(const journal_entry& entry, bool dry_run) {
    const locked_file kept = lock_file_at(entry.kept);
    // Neither name holds a file: the name's is the one to tell of.
    if (kept.outcome == undo_outcome::cannot_open && kept.error == ENOENT) return {undo_outcome::cannot_open, ENOENT, {}};
    const undo_result refused = kept_refusal(entry, kept, {});
    if (refused.outcome != undo_outcome::put_back) return refused;
    if (dry_run) return {undo_outcome::put_back_into_empty_name, 0, {}};
    if (!rename_without_replacing(AT_FDCWD, entry.kept.c_str(), AT_FDCWD, entry.path.c_str())) {
        return {errno == EEXIST ? undo_outcome::other_file : undo_outcome::cannot_write, errno, {}};
    }
    if (!sync_folder_of(entry.path.c_str())) return {undo_outcome::cannot_write, errno, {}};
    return {undo_outcome::put_back_into_empty_name, 0, {}};
}

// Whether info is the file the run left at the name: its identity, size and modification time.
bool is_the_runs_file(const journal_entry& entry, const struct stat& info) {
    return identity_of(info) == entry.identity && static_cast<std::uint64_t>(info.st_size) == entry.size &&
           modification_time_of(info) == entry.modified;
}

constexpr std::size_t compared_chunk = 1 << 16;

enum class comparison { same, different, failed };

// Whether length bytes of first from first_at are those of second from second_at, read in
// chunks through the descriptors given; either file ending early is a difference.
comparison compare_bytes(int first, std::uint64_t first_at, int second, std::uint64_t second_at, std::uint64_t length) {
    std::vector<std::uint8_t> a(compared_chunk), b(compared_chunk);
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(compared_chunk, length - done));
        const ssize_t got_a = read_at(first, first_at + done, std::span(a.data(), chunk));
        const ssize_t got_b = read_at(second, second_at + done, std::span(b.data(), chunk));
        if (got_a < 0 || got_b < 0) return comparison::failed;
        if (static_cast<std::size_t>(got_a) != chunk || static_cast<std::size_t>(got_b) != chunk ||
            !std::equal(a.begin(), a.begin() + got_a, b.begin())) {
            return comparison::different;
        }
        done += chunk;
    }
    return comparison::same;
}

// The bytes a whole rewrite copied from the kept file into the one it left: where they begin in
// each, and how many. A rewrite wrote a header, then the old file's bytes (from its first for a
// headerless old file, after its header for an image); a strip wrote the old image's bytes after
// its header alone.
struct copied_bytes {
    std::uint64_t in_new = 0;
    std::uint64_t in_kept = 0;
    std::uint64_t length = 0;
};

copied_bytes copied_of(const journal_entry& entry) {
    if (entry.change == journal_change::stripped) return {0, header_size, entry.size};
    return {header_size, has_magic(entry.old_header) ? header_size : 0, entry.size - header_size};
}

// Whether the file at the name, whose identity, 16 bytes and size are the run's, still holds
// what the run wrote: the bytes it copied tell (copied_of), compared with those of the kept file
// they were made from, whatever the modification time says. A time put back (touch -r, cp -p, rsync
// -t) or one kept in 2-second steps (FAT) can hide a later write, and a header written and put
// back since moves the time alone.
undo_result as_the_run_left(const journal_entry& entry, const locked_file& file, const locked_file& kept) {
    const copied_bytes copied = copied_of(entry);
    switch (compare_bytes(file.file.get(), copied.in_new, kept.file.get(), copied.in_kept, copied.length)) {
    case comparison::same: return {undo_outcome::put_back, 0, file.header};
    case comparison::different: return {undo_outcome::written_since, 0, file.header};
    case comparison::failed: return {undo_outcome::cannot_write, errno, file.header};
    }
    return {undo_outcome::cannot_write, 0, file.header};
}

// Whether the run's file, found at the kept name with the run's identity, size and time, holds
// what the run wrote, whatever the time says: the run's 16 bytes, and after them the old file's
// bytes, now those of the file at the name (open as old).
bool still_the_runs_bytes(const journal_entry& entry, const locked_file& old) {
    const opened_file run_file = open_regular_file(entry.kept.c_str(), O_RDONLY);
    image_header header;
    if (run_file.outcome != open_outcome::ok || !read_header(run_file.file.get(), header) ||
        header.bytes != entry.new_header.bytes || entry.size < header_size) {
        return false;
    }
    const copied_bytes copied = copied_of(entry);
    return compare_bytes(run_file.file.get(), copied.in_new, old.file.get(), copied.in_kept, copied.length) ==
           comparison::same;
}

// The file at the name is the kept one already. A run killed between its link and its rename
// leaves the kept name as a second link to it, an undo killed before its removal leaves the
// run's file there: either goes now, while the lock is held. Anything else stays, and so does
// the name itself, should the kept name reach it (one link only).
undo_result already_as_before(const journal_entry& entry, const locked_file& file, bool dry_run) {
    undo_result r{undo_outcome::already_as_before, 0, file.header};
    struct stat kept;
    if (lstat(entry.kept.c_str(), &kept) != 0 || !S_ISREG(kept.st_mode)) return r;
    const bool second_link = identity_of(kept) == identity_of(file.info) && kept.st_nlink > 1;
    if (!second_link && (identity_of(kept) == identity_of(file.info) || !is_the_runs_file(entry, kept) ||
                         !still_the_runs_bytes(entry, file))) {
        return r;
    }
    if (!dry_run && unlink(entry.kept.c_str()) != 0) {
        // A second name that may not be removed (a shared folder's, another user's file) is no
        // reason to call the file anything but as before.
        if (second_link && (errno == EPERM || errno == EACCES)) {
            r.kept_left_error = errno;
            return r;
        }
        return {undo_outcome::cannot_write, errno, file.header};
    }
    if (!dry_run && !sync_folder_of(entry.kept.c_str())) return {undo_outcome::cannot_write, errno, file.header};
    r.kept_removed = true;
    return r;
}

// Whether the run's file, as its descriptor sees it now that it has left the name, was written
// since it was locked and looked at: its size or modification time moved say so at once, else
// its bytes, compared with the kept file's again. put_back when not, cannot_write (errno set)
// when that cannot be seen.
undo_outcome written_meanwhile(const journal_entry& entry, const locked_file& file, const locked_file& kept) {
    struct stat now;
    if (fstat(file.file.get(), &now) != 0) return undo_outcome::cannot_write;
    const bool same = now.st_size == file.info.st_size && modification_time_of(now) == modification_time_of(file.info);
    if (!same) return undo_outcome::written_since;
    image_header header;
    if (!read_header(file.file.get(), header)) return undo_outcome::cannot_write;
    if (header.bytes != file.header.bytes) return undo_outcome::written_since;
    return as_the_run_left(entry, file, kept).outcome;
}

undo_result undo_whole_once(const journal_entry& entry, bool dry_run) {
    // Held to the end: a second undo of the entry waits, then finds the old file back.
    const locked_file file = lock_file_at(entry.path);
    if (file.outcome == undo_outcome::cannot_open && file.error == ENOENT) return put_back_into_empty_name(entry, dry_run);
    // A read-only file keeps its name, whoever asks (a rename would take it away from under the
    // protection its mode gives it).
    if (!dry_run && (file.outcome == undo_outcome::put_back ? is_read_only(file.info)
                                                            : file.outcome == undo_outcome::cannot_open &&
                                                                  read_only_at(entry.path.c_str(), file.error))) {
        return {undo_outcome::read_only, 0, file.header};
    }
    if (file.outcome != undo_outcome::put_back) return {file.outcome, file.error, file.header};
    const file_identity at_path = identity_of(file.info);
    // The kept file's inode number alone could be another file's that took it once the kept
    // file was deleted: the old file also begins with the 16 bytes the run found.
    if (at_path == entry.kept_identity) {
        if (file.header.bytes != entry.old_header.bytes) return {undo_outcome::other_file, 0, file.header};
        return already_as_before(entry, file, dry_run);
    }
    if (at_path != entry.identity) return {undo_outcome::other_file, 0, file.header};
    if (file.header.bytes != entry.new_header.bytes) return {undo_outcome::changed, 0, file.header};
    // Bytes added at the end, or written after the header, would go with the run's file.
    if (static_cast<std::uint64_t>(file.info.st_size) != entry.size || entry.size < header_size) {
        return {undo_outcome::written_since, 0, file.header};
    }
    // The kept file's lock too, the run's file's first: an undo that finds it at the name
    // already waits until the run's file has left the kept name.
    const locked_file kept = lock_file_at(entry.kept);
    const undo_result refused = kept_refusal(entry, kept, file.header);
    if (refused.outcome != undo_outcome::put_back) return refused;
    const undo_result unchanged = as_the_run_left(entry, file, kept);
    if (unchanged.outcome != undo_outcome::put_back) return unchanged;
    if (dry_run) return {undo_outcome::put_back, 0, file.header};

    // One exchange, then a look at what left the name: should another file have taken it
    // meanwhile, or another program have written the run's file since it was looked at, the
    // two go back and nothing has changed.
    if (renameat2(AT_FDCWD, entry.kept.c_str(), AT_FDCWD, entry.path.c_str(), RENAME_EXCHANGE) != 0) {
        // A file system that cannot exchange two names gets the plain rename, as outputs do.
        if ((errno != EINVAL && errno != ENOSYS) || std::rename(entry.kept.c_str(), entry.path.c_str()) != 0) {
            return {undo_outcome::cannot_write, errno, file.header};
        }
        if (!sync_folder_of(entry.path.c_str())) return {undo_outcome::cannot_write, errno, file.header};
        return {undo_outcome::put_back, 0, file.header};
    }
    file_identity left{};
    const bool another_left = !identity_at(entry.kept, left) || left != entry.identity;
    const undo_outcome refused_after = another_left ? undo_outcome::other_file : written_meanwhile(entry, file, kept);
    if (refused_after != undo_outcome::put_back) {
        const int error = errno;
        if (renameat2(AT_FDCWD, entry.kept.c_str(), AT_FDCWD, entry.path.c_str(), RENAME_EXCHANGE) != 0) {
            return {undo_outcome::cannot_write, errno, file.header};
        }
        return {refused_after, refused_after == undo_outcome::cannot_write ? error : 0, file.header};
    }
    if (unlink(entry.kept.c_str()) != 0 || !sync_folder_of(entry.path.c_str()) || !sync_folder_of(entry.kept.c_str())) {
        return {undo_outcome::cannot_write, errno, file.header};
    }
    return {undo_outcome::put_back, 0, file.header};
}

undo_result undo_whole(const journal_entry& entry, bool dry_run) {
    const undo_result r = undo_whole_once(entry, dry_run);
    // Neither name held a file: another undo may have put the kept file back in between.
    file_identity now{};
    if (r.outcome == undo_outcome::cannot_open && r.error == ENOENT && identity_at(entry.path, now)) {
        return undo_whole_once(entry, dry_run);
    }
    return r;
}

}  // namespace

namespace {

undo_result undo_rename(const journal_entry& entry, bool dry_run) {
    undo_result r;
    struct stat path_info;
    const bool path_there = lstat(entry.path.c_str(), &path_info) == 0;
    const int path_error = errno;
    file_identity at_from;
    const bool from_there = identity_at(entry.from, at_from);
    if (!path_there) {
        // Put back already, by an earlier undo.
        if (from_there && at_from == entry.identity) {
            r.outcome = undo_outcome::already_as_before;
        } else {
            r.outcome = undo_outcome::cannot_open;
            r.error = path_error;
        }
        return r;
    }
    // The file the run renamed, as it left it: an inode used again by a new file has another size
    // or modification time.
    const written_file now = written_file_of(path_info);
    if (now.identity != entry.identity || now.size != entry.size || now.modified != entry.modified) {
        r.outcome = undo_outcome::other_file;
        return r;
    }
    if (from_there) {
        r.outcome = undo_outcome::name_taken;
        return r;
    }
    if (dry_run) return r;
    // Never over a file that took the old name meanwhile.
    if (!rename_without_replacing(AT_FDCWD, entry.path.c_str(), AT_FDCWD, entry.from.c_str())) {
        r.outcome = errno == EEXIST ? undo_outcome::name_taken : undo_outcome::cannot_write;
        r.error = errno;
        return r;
    }
    if (!sync_folder_of(entry.from.c_str())) {
        r.outcome = undo_outcome::cannot_write;
        r.error = errno;
    }
    return r;
}

}  // namespace

undo_result undo_entry(const journal_entry& entry, bool dry_run) {
    if (entry.change == journal_change::renamed) return undo_rename(entry, dry_run);
    return entry.change == journal_change::header ? undo_header(entry, dry_run) : undo_whole(entry, dry_run);
}

}  // namespace tolvane
