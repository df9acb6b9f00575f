#include "files/output_set.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/temporary_files.hpp"

namespace tolvane {

namespace {

constexpr mode_t new_file_mode = 0666;  // less the umask, as for any new file
constexpr mode_t permission_bits = 0777;
constexpr int tries_for_a_free_name = 100;
constexpr std::size_t random_letters = 6;
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".NAME.FAM.x7Gq2k": hidden, never a .NES file, and unlikely to be anyone else's.
void make_temporary_name(const char* entry, char* out, std::size_t size) {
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
    char suffix[random_letters + 1] = {};
    for (std::size_t i = 0; i < random_letters; ++i) suffix[i] = letters[noise[i] % (sizeof letters - 1)];
    std::snprintf(out, size, ".%s.%s", entry, suffix);
}

}  // namespace

output_set::~output_set() { remove_temporaries(); }

write_result output_set::open_folder(const file_name& output) {
    const std::size_t start = entry_start(output.path.data());
    name_field folder{};
    if (start == 0) {
        folder[0] = '.';
    } else {
        // "/GAME.FAM" lies in "/", "ROMS/GAME.FAM" in "ROMS/".
        std::memcpy(folder.data(), output.path.data(), start);
    }
    folder_ = open_file(folder.data(), O_RDONLY | O_DIRECTORY);
    if (!folder_.is_open()) return {write_outcome::cannot_open_destination, errno};
    return {};
}

write_result output_set::begin_file(const file_name& output, int& fd) {
    if (!folder_.is_open()) {
        const write_result opened = open_folder(output);
        if (opened.outcome != write_outcome::ok) return opened;
    }
    staged_file staged;
    std::strcpy(staged.entry.data(), output.path.data() + entry_start(output.path.data()));

    struct stat old;
    const bool has_old = fstatat(folder_.get(), staged.entry.data(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (has_old && S_ISDIR(old.st_mode)) return {write_outcome::cannot_open_destination, EISDIR};

    for (int attempt = 0; attempt < tries_for_a_free_name && !staged.file.is_open(); ++attempt) {
        make_temporary_name(staged.entry.data(), staged.temporary.data(), staged.temporary.size());
        const signals_held quiet;  // created and held in one step, for a signal to remove it
        const int created = openat(folder_.get(), staged.temporary.data(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        if (created < 0 && errno == EEXIST) continue;
        if (created < 0) return {write_outcome::cannot_open_destination, errno};
        staged.file = file_descriptor(created);
        if (!hold_temporary(folder_.get(), staged.temporary.data(), staged.slot)) {
            unlinkat(folder_.get(), staged.temporary.data(), 0);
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

write_result output_set::begin_replacement(const file_name& output, const file_identity& replaced, int& fd) {
    // A file the user may not write is not replaced either, though its folder would allow it.
    if (!folder_.is_open()) {
        const write_result opened = open_folder(output);
        if (opened.outcome != write_outcome::ok) return opened;
    }
    if (faccessat(folder_.get(), output.path.data() + entry_start(output.path.data()), W_OK, AT_EACCESS) != 0) {
        return {write_outcome::cannot_open_destination, errno};
    }
    const write_result begun = begin_file(output, fd);
    if (begun.outcome != write_outcome::ok) return begun;
    files_.back().replaces = true;
    files_.back().replaced = replaced;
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
    const char* temporary = file.temporary.data();
    const char* entry = file.entry.data();
    struct stat old;
    if (fstatat(dir, entry, &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode) ||
        identity_of(old) != file.replaced) {
        return placement::changed;
    }
    if (renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0) {
        // The temporary name now holds what the name held: the file read, or it goes back.
        struct stat moved;
        if (fstatat(dir, temporary, &moved, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(moved) == file.replaced) {
            return placement::exchanged;
        }
        return renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0 ? placement::changed
                                                                           : placement::kept_aside;
    }
    if ((errno == EINVAL || errno == ENOSYS) && renameat(dir, temporary, dir, entry) == 0) return placement::replaced;
    error = errno;
    return placement::none;
}

output_set::placement output_set::put_in_place(const staged_file& file, int& error) const {
    if (file.replaces) return replace_only(file, error);
    const int dir = folder_.get();
    const char* temporary = file.temporary.data();
    const char* entry = file.entry.data();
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
    const char* temporary = file.temporary.data();
    const char* entry = file.entry.data();
    switch (file.placed) {
    case placement::exchanged:
        // Should even that fail, the old output stays under the temporary name rather than go.
        file.placed = renameat2(dir, temporary, dir, entry, RENAME_EXCHANGE) == 0 ? placement::none
                                                                                  : placement::replaced;
        return;
    case placement::created:
        if (renameat(dir, entry, dir, temporary) == 0) file.placed = placement::none;
        return;
    case placement::none:
    case placement::changed:
    case placement::kept_aside:
    case placement::replaced: return;
    }
}

write_result output_set::commit() {
    const signals_held quiet;  // all in place or none, whatever signal comes
    for (std::size_t i = 0; i < files_.size(); ++i) {
        int error = 0;
        files_[i].placed = put_in_place(files_[i], error);
        const placement placed = files_[i].placed;
        if (placed == placement::none || placed == placement::changed || placed == placement::kept_aside) {
            const bool changed = placed != placement::none;
            if (placed == placement::changed) files_[i].placed = placement::none;
            for (std::size_t j = i; j-- > 0;) take_back(files_[j]);
            remove_temporaries();
            return {write_outcome::cannot_replace_destination, error, changed};
        }
    }
    // The temporary names now hold the old outputs that were exchanged, or nothing.
    remove_temporaries();
    return {};
}

void output_set::remove_temporaries() {
    const signals_held quiet;
    for (staged_file& file : files_) {
        file.file = file_descriptor();
        if (file.placed == placement::none || file.placed == placement::exchanged) {
            unlinkat(folder_.get(), file.temporary.data(), 0);
        }
        release_temporary(file.slot);
    }
    files_.clear();
}

}  // namespace tolvane
