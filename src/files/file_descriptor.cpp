#include "files/file_descriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tolvane {

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

file_descriptor::~file_descriptor() {
    if (fd_ >= 0) {
        const int saved = errno;  // keep the error the failed path will report
        ::close(fd_);
        errno = saved;
    }
}

int file_descriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool file_descriptor::close() {
    // Not retried after EINTR: on Linux the descriptor is gone either way.
    return ::close(release()) == 0;
}

file_descriptor open_file(const char* path, int flags, mode_t mode) {
    int fd;
    while ((fd = ::open(path, flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) {
    }
    return file_descriptor(fd);
}

file_identity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

file_time modification_time_of(const struct stat& info) { return {info.st_mtim.tv_sec, info.st_mtim.tv_nsec}; }

bool is_read_only(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

namespace {

// The outcome for a file of this kind: only a regular file may be opened and read.
open_outcome kind_outcome(const struct stat& info, int& error) {
    if (S_ISREG(info.st_mode)) return open_outcome::ok;
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
        return open_outcome::cannot_open;
    }
    return open_outcome::not_regular;
}

}  // namespace

opened_file open_regular_file(const char* path, int flags) {
    opened_file result;
    // Looked at first, so that a FIFO or a device is not even opened: opening one can block, or
    // do something of its own (a tape rewinds).
    struct stat named;
    if (stat(path, &named) != 0) {
        result.outcome = open_outcome::cannot_open;
        result.error = errno;
        return result;
    }
    result.outcome = kind_outcome(named, result.error);
    if (result.outcome != open_outcome::ok) return result;
    // O_NONBLOCK: should the name be a FIFO by now, the open returns at once; a regular file
    // ignores the flag.
    result.file = open_file(path, flags | O_NONBLOCK | O_NOCTTY);
    if (!result.file.is_open() || fstat(result.file.get(), &result.info) != 0) {
        result.outcome = open_outcome::cannot_open;
        result.error = errno;
        result.file = file_descriptor();
        return result;
    }
    result.outcome = kind_outcome(result.info, result.error);
    if (result.outcome != open_outcome::ok) result.file = file_descriptor();
    return result;
}

ssize_t read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::pread(fd, data.data() + done, data.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool write_all(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;  // no progress and no error: give up rather than spin
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to) {
    if (renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat there;
    if (fstatat(to_folder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && renameat(from_folder, from, to_folder, to) == 0;
}

bool sync_folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    // "/GAME.NES" lies in "/", "ROMS/GAME.NES" in "ROMS/", "GAME.NES" in ".".
    const std::string folder = slash == nullptr ? std::string(".") : std::string(path, slash - path + 1);
    file_descriptor dir = open_file(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (!dir.is_open()) return false;
    if (fsync(dir.get()) != 0 && errno != EINVAL) return false;
    return dir.close();
}

}  // namespace tolvane
