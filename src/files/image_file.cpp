#include "files/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace tolvane {

bool read_header(int fd, image_header& header) {
    std::array<std::uint8_t, header_size> bytes{};
    const ssize_t got = read_at(fd, 0, bytes);
    if (got < 0) return false;
    header = header_from_bytes(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(got)));
    return true;
}

bool lock_header(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = static_cast<off_t>(header_size);
    while (fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        if (errno == EINTR) continue;
        // No locks here (some network and FUSE file systems): the comparison before the write
        // still refuses a header changed by another writer.
        return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    }
    return true;
}

namespace {

// Whether path still names the open file: a save writes into the file that was read or not at
// all.
bool still_named(const char* path, int fd) {
    struct stat named;
    struct stat open;
    if (stat(path, &named) != 0 || fstat(fd, &open) != 0) return false;
    return S_ISREG(named.st_mode) && identity_of(named) == identity_of(open);
}

}  // namespace

bool read_only_at(const char* path, int open_error) {
    struct stat info;
    return (open_error == EACCES || open_error == EPERM) && stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
           is_read_only(info);
}

save_result write_header_if_unchanged(file_descriptor file, const char* path, const image_header& expected,
                                      const image_header& header) {
    const int fd = file.get();
    if (!still_named(path, fd)) return {save_outcome::changed, 0};
    image_header on_disk;
    if (!read_header(fd, on_disk)) return {save_outcome::cannot_write, errno};
    if (!has_magic(on_disk) || on_disk.bytes != expected.bytes) return {save_outcome::changed, 0};
    if (lseek(fd, 0, SEEK_SET) != 0 || !write_all(fd, header.bytes) || fsync(fd) != 0 || !file.close()) {
        return {save_outcome::cannot_write, errno};
    }
    return {};
}

save_result save_image_header(const char* path, const file_identity& loaded, const image_header& loaded_header,
                              const image_header& header) {
    opened_file opened = open_regular_file(path, O_RDWR);
    if (opened.outcome == open_outcome::not_regular) return {save_outcome::changed, 0};
    if (opened.outcome == open_outcome::ok ? is_read_only(opened.info) : read_only_at(path, opened.error)) {
        return {save_outcome::read_only, 0};
    }
    if (opened.outcome != open_outcome::ok) {
        // A folder in the image's place is another file, not a reason to give up on this one.
        if (opened.error == EISDIR) return {save_outcome::changed, 0};
        return {save_outcome::cannot_open, opened.error};
    }
    if (identity_of(opened.info) != loaded) return {save_outcome::changed, 0};
    // Held from the read that compares to the write, so that no other save of this program
    // comes in between.
    if (!lock_header(opened.file.get())) return {save_outcome::cannot_write, errno};
    return write_header_if_unchanged(std::move(opened.file), path, loaded_header, header);
}

}  // namespace tolvane
