#pragma once

// Checksums of a file read once, from its first byte to its last: the CRC32 of the whole file,
// and the CRC32 and SHA-1 of one range of it, such as an image's ROM data, which is what ROM
// databases key on.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ines/facts.hpp"

namespace tolvane {

using sha1_digest = std::array<std::uint8_t, 20>;

struct file_checksums {
    std::uint64_t bytes_read = 0;
    std::uint32_t file_crc32 = 0;
    bool range_complete = false;  // the file held every byte of the range
    std::uint32_t range_crc32 = 0;
    sha1_digest range_sha1{};
};

// unavailable: libcrypto or libdeflate could not be loaded. longer_than_size: the file gave more
// bytes than the size it was said to have (a file of /proc, or one still growing);
// shorter_than_size: it ended before (one cut short meanwhile). Neither has checksums.
enum class checksum_outcome { ok, cannot_read, sha1_failed, unavailable, longer_than_size, shorter_than_size };

struct checksum_result {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;  // the system's error for cannot_read
    file_checksums sums;
};

// The checksums of one range of a file, among several taken in the same read.
struct range_checksums {
    bool complete = false;  // the file held every byte of the range
    std::uint32_t crc32 = 0;
    sha1_digest sha1{};
};

// The CRC32 of two parts one after the other, from the CRC32 of each and the length of the second.
std::uint32_t crc32_combine(std::uint32_t first, std::uint32_t second, std::uint64_t second_length);

// A range that runs to the end of the file, however long it is.
byte_range to_end_of_file(std::uint64_t offset);

struct ranges_result {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;
    std::uint64_t bytes_read = 0;
    std::uint32_t file_crc32 = 0;
    std::vector<range_checksums> ranges;  // one for each range asked, in the same order
};

// The SHA-1 of bytes held in memory, parts one after the other as if one file: for an image made
// again in memory. unavailable or sha1_failed when libcrypto cannot be had or fails.
checksum_outcome sha1_of_parts(std::span<const std::span<const std::uint8_t>> parts, sha1_digest& sha1);

// The SHA-1 of length bytes of fd from offset, read again from the file now (never from a buffer
// kept): what tells a write since an earlier digest where the file's time cannot.
// shorter_than_size when the file ends before offset + length.
checksum_outcome sha1_of_file_now(int fd, std::uint64_t offset, std::uint64_t length, sha1_digest& sha1);

// Holds the read buffer and the digest state, so that a run over many files sets them up once.
class checksummer {
public:
    checksummer();
    checksummer(const checksummer&) = delete;
    checksummer& operator=(const checksummer&) = delete;
    ~checksummer();

    // Reads fd from its current offset (its start, for a file just opened) to its end, which
    // must come after size bytes (what fstat said): never more is read, whatever the file
    // yields.
    checksum_result checksum(int fd, byte_range range, std::uint64_t size);
    // The same for several ranges in one read. Ranges that start at the same offset share one
    // running digest, so that the bytes after a header are hashed once for all of them. Without
    // crc32 no CRC32 is computed, neither the ranges' nor the file's.
    ranges_result checksum(int fd, std::span<const byte_range> ranges, std::uint64_t size, bool crc32 = true);
    // More ranges of the file open as fd (of size bytes), computed from the bytes still held
    // when it was the last read through this checksummer and fitted in the buffer whole (as
    // images do, up to 1 MiB of ROM), else read again.
    ranges_result checksum_again(int fd, std::span<const byte_range> ranges, std::uint64_t size, bool crc32 = true);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace tolvane
