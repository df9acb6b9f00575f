#include "files/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tolvane {

bool read_header(int fd, image_header& header) {
    std::array<std::uint8_t, header_size> bytes{};
    const ssize_t got = read_at(fd, 0, bytes);
    if (got < 0) return false;
    header = header_from_bytes(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(got)));
    return true;
}

save_result save_image_header(const char* path, const file_identity& loaded, const image_header& header,
                              const image_header* expected) {
    // Read and write: the magic is checked through the same descriptor the header goes into.
    opened_file opened = open_regular_file(path, O_RDWR);
    if (opened.outcome == open_outcome::not_regular) return {save_outcome::changed, 0};
    if (opened.outcome != open_outcome::ok) {
        // A folder in the image's place is another file, not a reason to give up on this one.
        if (opened.error == EISDIR) return {save_outcome::changed, 0};
        return {save_outcome::cannot_open, opened.error};
    }
    if (identity_of(opened.info) != loaded) return {save_outcome::changed, 0};
    image_header on_disk;
    if (!read_header(opened.file.get(), on_disk)) return {save_outcome::cannot_write, errno};
    if (!has_magic(on_disk)) return {save_outcome::changed, 0};
    if (expected != nullptr && on_disk.bytes != expected->bytes) return {save_outcome::changed, 0};

    const int fd = opened.file.get();
    if (lseek(fd, 0, SEEK_SET) != 0 || !write_all(fd, header.bytes) || fsync(fd) != 0 || !opened.file.close()) {
        return {save_outcome::cannot_write, errno};
    }
    return {};
}

}  // namespace tolvane
