#include "files/output_set.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/names.hpp"
#include "files/temporary_files.hpp"

namespace tolvane {

namespace {

constexpr mode_t new_file_mode = 0666;  // less the umask, as for any new file
constexpr mode_t permission_bits = 0777;
constexpr int tries_for_a_free_name = 100;
constexpr std::size_t random_letters = 6;
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* kept_infix = ".kept-";

// entry cut, where needed, so that a name made from it fits the folder: at a character's start,
// so that the name stays as readable as the entry.
std::string entry_cut_to(const std::string& entry, std::size_t room) {
    if (entry.size() <= room) return entry;
    std::size_t length = room;
    while (length > 0 && (static_cast<unsigned char>(entry[length]) & 0xC0) == 0x80) --length;
    return entry.substr(0, length);
}

std::string random_letters_now() {
    std::array<unsigned char, random_letters> noise{};
    if (getrandom(noise.data(), noise.size(), GRND_NONBLOCK) != static_cast<ssize_t>(noise.size())) {
        // No random bytes to be had: the time will do, as O_EXCL settles any clash.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(getpid()) << 32;
        for (unsigned char& byte : noise) {
            byte = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string suffix;
    for (const unsigned char byte : noise) suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

// ".NAME.FAM.x7Gq2k": hidden, never a .NES file, and unlikely to be anyone else's.
std::string temporary_name_for(const std::string& entry) {
    const std::string suffix = random_letters_now();
    std::string name = ".";
    name += entry_cut_to(entry, NAME_MAX - 2 - suffix.size());
    name += ".";
    return name + suffix;
}

// ".NAME.NES.kept-x7Gq2k": where a replaced file stays.
std::string kept_name_for(const std::string& entry) {
    const std::string suffix = std::string(kept_infix) + random_letters_now();
    std::string name = ".";
    name += entry_cut_to(entry, NAME_MAX - 1 - suffix.size());
    return name + suffix;
}

bool name_taken_in(int folder, const std::string& entry) {
    struct stat info;
    return fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

output_set::~output_set() { remove_temporaries(); }

write_result output_set::open_folder(const std::string& path) {
    // "/GAME.FAM" lies in "/", "ROMS/GAME.FAM" in "ROMS/".
    folder_path_ = path.substr(0, entry_start(path.c_str()));
    folder_ = open_file(folder_path_.empty() ? "." : folder_path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (!folder_.is_open()) return {write_outcome::cannot_open_destination, errno};
    return {};
}

write_result output_set::begin_file(const std::string& path, int& fd) {
    staged_file staged;
    staged.entry = path.substr(entry_start(path.c_str()));
    if (staged.entry.empty() || path.find('\0') != std::string::npos) {
        return {write_outcome::cannot_open_destination, path.empty() ? ENOENT : EISDIR};
    }
    if (!folder_.is_open()) {
        const write_result opened = open_folder(path);
        if (opened.outcome != write_outcome::ok) return opened;
    }

    struct stat old;
    const bool has_old = fstatat(folder_.get(), staged.entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (has_old && S_ISDIR(old.st_mode)) return {write_outcome::cannot_open_destination, EISDIR};

    for (int attempt = 0; attempt < tries_for_a_free_name && !staged.file.is_open(); ++attempt) {
        staged.temporary = temporary_name_for(staged.entry);
        const signals_held quiet;  // created and held in one step, for a signal to remove it
        const int created = openat(folder_.get(), staged.temporary.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        if (created < 0 && errno == EEXIST) continue;
        if (created < 0) return {write_outcome::cannot_open_destination, errno};
        staged.file = file_descriptor(created);
        if (!hold_temporary(folder_.get(), staged.temporary.c_str(), staged.slot)) {
            unlinkat(folder_.get(), staged.temporary.c_str(), 0);
            return {write_outcome::cannot_open_destination, EMFILE};
        }
    }
    if (!staged.file.is_open()) return {write_outcome::cannot_open_destination, EEXIST};
    // Best effort: a file system without modes (vfat) refuses, and the file keeps the mode it
    // was created with.
    if (has_old && S_ISREG(old.st_mode)) fchmod(staged.file.get(), old.st_mode & permission_bits);
    fd = staged.file.get();
    files_.push_back(std::move(staged));
    return {};
}

write_result output_set::begin_replacement(const std::string& path, const file_identity& replaced, int& fd,
                                           std::function<bool()> unchanged) {
    // A file the user may not write is not replaced either, though its folder would allow it.
    if (!folder_.is_open()) {
        const write_result opened = open_folder(path);
        if (opened.outcome != write_outcome::ok) return {write_outcome::cannot_create_beside, opened.error};
    }
    if (faccessat(folder_.get(), path.c_str() + entry_start(path.c_str()), W_OK, AT_EACCESS) != 0) {
        return {write_outcome::cannot_open_destination, errno};
    }
    // The file may be written, so what fails now is its folder (read-only, or full).
    const write_result begun = begin_file(path, fd);
    if (begun.outcome == write_outcome::cannot_open_destination) return {write_outcome::cannot_create_beside, begun.error};
    if (begun.outcome != write_outcome::ok) return begun;
    files_.back().replaces = true;
    files_.back().replaced = replaced;
    files_.back().unchanged = std::move(unchanged);
    return keep_owner(files_.back());
}

// A replacement belongs to the old file's owner and group, as the old file did (its mode, set in
// begin_file, has no set-id bits for a change of owner to clear). A user who may not give a file
// away (EPERM) gets a new file of their own, as with any program that replaces a file.
write_result output_set::keep_owner(const staged_file& staged) const {
    struct stat old;
    if (fstatat(folder_.get(), staged.entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) {
        return {};  // gone meanwhile: commit finds it changed
    }
    const int fd = staged.file.get();
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        return errno == EPERM ? write_result{} : write_result{write_outcome::destination_failed, errno};
    }
    return {};
}

write_result output_set::begin_replacement_keeping(const std::string& path, const file_identity& replaced, int& fd,
                                                   std::string& kept, std::function<bool()> unchanged) {
    const write_result begun = begin_replacement(path, replaced, fd, std::move(unchanged));
    if (begun.outcome != write_outcome::ok) return begun;
    staged_file& staged = files_.back();
    for (int attempt = 0; attempt < tries_for_a_free_name && staged.kept.empty(); ++attempt) {
        const std::string name = kept_name_for(staged.entry);
        if (!name_taken_in(folder_.get(), name)) staged.kept = name;
    }
    if (staged.kept.empty()) return {write_outcome::cannot_open_destination, EEXIST};
    kept = folder_path_ + staged.kept;
    return {};
}

// No fsync: an output can be made again, and forcing it to the disk would double the time of a
// conversion. A crash can cost a new output, never an old one: ext4, XFS and Btrfs write a
// file's data before a rename over another file takes effect.
write_result output_set::finish_file() {
    if (!files_.back().file.close()) return {write_outcome::destination_failed, errno};
    return {};
}

output_set::placement output_set::replace_only(const staged_file& file, int& error) const {
    const int dir = folder_.get();
    const char* temporary = file.temporary.c_str();
    const char* entry = file.entry.c_str();
    struct stat old;
    if (fstatat(dir, entry, &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode) ||
        identity_of(old) != file.replaced || !still_unchanged(file)) {
        return placement::changed;
    }
    if (renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0) {
        // The temporary name now holds what the name held: the file read, still as it was read
        // (another program may have written it up to the exchange), or it goes back.
        struct stat moved;
        if (fstatat(dir, temporary, &moved, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(moved) == file.replaced &&
            still_unchanged(file)) {
            return placement::exchanged;
        }
        return renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0 ? placement::changed
                                                                           : placement::kept_aside;
    }
    if ((errno == EINVAL || errno == ENOSYS) && renameat(dir, temporary, dir, entry) == 0) return placement::replaced;
    error = errno;
    return placement::none;
}

// The file read gets a second name, the kept one, before the new file takes its place, so that
// the name never lacks a file. A file system without hard links (FAT, exFAT) moves it there
// instead, and the name is empty for a moment: never lost.
output_set::placement output_set::replace_keeping(const staged_file& file, int& error, bool& link_left) const {
    const int dir = folder_.get();
    const char* entry = file.entry.c_str();
    const char* kept = file.kept.c_str();
    const auto kept_is_the_file_read = [&] {
        struct stat info;
        return fstatat(dir, kept, &info, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(info) == file.replaced;
    };
    struct stat old;
    if (fstatat(dir, entry, &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode) ||
        identity_of(old) != file.replaced) {
        return placement::changed;
    }
    // The second name goes again when the new file cannot take the name; should even that be
    // refused, the caller learns that it stays.
    const auto unlink_kept = [&] { link_left = unlinkat(dir, kept, 0) != 0 && errno != ENOENT; };
    if (linkat(dir, entry, dir, kept, 0) == 0) {
        if (!kept_is_the_file_read()) {
            unlink_kept();
            return placement::changed;
        }
        const placement placed = replace_only(file, error);
        if (placed == placement::exchanged || placed == placement::replaced) return placement::kept;
        if (placed == placement::kept_aside) return kept_after_all(file);
        unlink_kept();
        return placed;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) {
        error = errno;
        return placement::none;
    }
    if (!rename_without_replacing(dir, entry, dir, kept)) {
        error = errno;
        return placement::none;
    }
    // From here the name is empty until the old file comes back or the new one takes it; should
    // the old one not come back, it stays at the kept name, which the journal records.
    const auto put_back = [&](placement done) {
        if (rename_without_replacing(dir, kept, dir, entry)) return done;
        error = errno;
        return placement::left_kept;
    };
    if (!kept_is_the_file_read() || !still_unchanged(file)) return put_back(placement::changed);
    if (rename_without_replacing(dir, file.temporary.c_str(), dir, entry)) return placement::kept;
    error = errno;
    return put_back(placement::none);
}

// The new file holds the name, and the file read, written meanwhile, could not take it back:
// the kept name, which the journal records, stays for undo to put it back. The temporary name
// is a second name of the same file then, and goes; should it hold another file, it stays.
output_set::placement output_set::kept_after_all(const staged_file& file) const {
    const int dir = folder_.get();
    struct stat kept;
    struct stat temporary;
    if (fstatat(dir, file.kept.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstatat(dir, file.temporary.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) == 0 &&
        identity_of(kept) == identity_of(temporary)) {
        unlinkat(dir, file.temporary.c_str(), 0);
    }
    return placement::kept_changed;
}

output_set::placement output_set::put_in_place(const staged_file& file, int& error, bool& link_left) const {
    if (!file.kept.empty()) return replace_keeping(file, error, link_left);
    if (file.replaces) return replace_only(file, error);
    const int dir = folder_.get();
    const char* temporary = file.temporary.c_str();
    const char* entry = file.entry.c_str();
    // An old output is exchanged with the new one, so that it can come back should a later
    // output fail; a missing one is simply created, never over a file that appears meanwhile.
    // A folder that took the name meanwhile stays where it is.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat old;
        if (fstatat(dir, entry, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
            error = EISDIR;
            return placement::none;
        }
        if (renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0) return placement::exchanged;
        if (errno == ENOENT) {
            if (renameat2(dir, temporary, dir, entry, RENAME_NOREPLACE) == 0) return placement::created;
            if (errno == EEXIST) continue;
            if ((errno == EINVAL || errno == ENOSYS) && renameat(dir, temporary, dir, entry) == 0) {
                return placement::created;
            }
        } else if ((errno == EINVAL || errno == ENOSYS) && renameat(dir, temporary, dir, entry) == 0) {
            return placement::replaced;  // no exchange here: the old output is gone for good
        }
        error = errno;
        return placement::none;
    }
    error = EEXIST;
    return placement::none;
}

void output_set::take_back(staged_file& file) const {
    const int dir = folder_.get();
    const char* temporary = file.temporary.c_str();
    const char* entry = file.entry.c_str();
    switch (file.placed) {
    case placement::exchanged:
        // Should even that fail, the old output stays under the temporary name rather than go.
        file.placed = renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0 ? placement::none
                                                                                  : placement::replaced;
        return;
    case placement::created:
        if (renameat(dir, entry, dir, temporary) == 0) file.placed = placement::none;
        return;
    case placement::kept:
        if (renameat(dir, file.kept.c_str(), dir, entry) == 0) file.placed = placement::none;
        return;
    case placement::none:
    case placement::changed:
    case placement::kept_aside:
    case placement::kept_changed:
    case placement::left_kept:
    case placement::replaced: return;
    }
}

write_result output_set::commit() {
    const signals_held quiet;  // all in place or none, whatever signal comes
    for (std::size_t i = 0; i < files_.size(); ++i) {
        int error = 0;
        bool link_left = false;
        files_[i].placed = put_in_place(files_[i], error, link_left);
        const placement placed = files_[i].placed;
        if (placed == placement::none || placed == placement::changed || placed == placement::left_kept) {
            write_result failed{write_outcome::cannot_replace_destination, error};
            failed.changed = placed == placement::changed;
            failed.left_kept = placed == placement::left_kept;
            if (link_left) failed.kept_link_left = folder_path_ + files_[i].kept;
            files_[i].placed = placement::none;
            for (std::size_t j = i; j-- > 0;) take_back(files_[j]);
            remove_temporaries();
            return failed;
        }
    }
    // One that could not be taken back keeps the others in place too: the new files all hold
    // their names, and that old file is named.
    std::string old_file;
    for (const staged_file& file : files_) {
        if (file.placed == placement::kept_changed) old_file = folder_path_ + file.kept;
        if (file.placed == placement::kept_aside) old_file = folder_path_ + file.temporary;
    }
    // The temporary names now hold the old outputs that were exchanged, or nothing. A replaced
    // file (and the kept name that can put the old one back) reaches the disk before the
    // command says it is done; a new output alone can be made again and is not waited for.
    bool replaced = false;
    for (const staged_file& file : files_) replaced = replaced || file.replaces;
    remove_temporaries();
    write_result done;
    if (replaced && fsync(folder_.get()) != 0 && errno != EINVAL) done = {write_outcome::not_on_disk, errno};
    done.old_file = old_file;
    return done;
}

void output_set::remove_temporaries() {
    const signals_held quiet;
    for (staged_file& file : files_) {
        file.file = file_descriptor();
        if (file.placed == placement::none || file.placed == placement::exchanged || file.placed == placement::kept) {
            unlinkat(folder_.get(), file.temporary.c_str(), 0);
        }
        release_temporary(file.slot);
    }
    files_.clear();
}

}  // namespace tolvane
