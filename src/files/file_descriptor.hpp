#pragma once

// The file layer: POSIX file access for the program. It opens, reads and writes files, resolves
// names against a case-sensitive file system and runs conversions, and returns what happened
// (an outcome and the system's error) without printing anything. It uses ines/ and POSIX.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane {

// An open file descriptor, closed on every path. close() reports whether the data reached the
// file; the destructor only cleans up after paths that already failed, keeping their errno.
class file_descriptor {
public:
    file_descriptor() = default;
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(file_descriptor&& other) noexcept : fd_(other.release()) {}
    file_descriptor& operator=(file_descriptor&& other) noexcept;
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor();

    bool is_open() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release();
    // False (errno set) when the close failed.
    bool close();

private:
    int fd_ = -1;
};

// open(2), retried after a signal. The descriptor is closed on exec.
file_descriptor open_file(const char* path, int flags, mode_t mode = 0);

// What a file is, whatever its name: its device and inode.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

file_identity identity_of(const struct stat& info);

// A file's modification time, to the nanosecond: with its size, what tells a file written since.
struct file_time {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend bool operator==(const file_time&, const file_time&) = default;
};

file_time modification_time_of(const struct stat& info);

// A file no one may write by its mode (no write bit for its owner, its group or others), as rm
// and editors treat a write-protected file: never written, whoever asks, root included.
bool is_read_only(const struct stat& info);

enum class open_outcome { ok, cannot_open, not_regular };

struct opened_file {
    open_outcome outcome = open_outcome::ok;
    int error = 0;  // the system's error for cannot_open
    file_descriptor file;
    struct stat info {};  // of the open descriptor
};

// Opens a regular file without ever blocking. Anything else is refused before it is opened and,
// in case the name changed in between, again on the open descriptor: a folder as cannot_open
// with EISDIR, a FIFO, a device or a socket as not_regular. None of them is ever read.
opened_file open_regular_file(const char* path, int flags);

// Reads up to size bytes at offset; the count read (less only at the end of the file), or -1.
ssize_t read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> data);
// Writes all of data at the file's offset; false (errno set) when any of it failed.
bool write_all(int fd, std::span<const std::uint8_t> data);

// Renames from (in from_folder, a descriptor or AT_FDCWD) to to, never over a file of that
// name: RENAME_NOREPLACE, or where the file system has no such rename, a look at the name and
// then the plain rename. False (errno set; EEXIST for a name taken) when it failed.
bool rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to);

// Forces the entries of the folder that holds path (a name created, renamed or removed) to the
// disk; a file system that cannot sync a folder at all is no failure. False (errno set) else.
bool sync_folder_of(const char* path);

}  // namespace tolvane
