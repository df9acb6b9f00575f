#include "files/checksums.hpp"

#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <cerrno>
#include <vector>

#include "files/checksum_libraries.hpp"

namespace tolvane {

namespace {

// Most images fit in one read; a larger one takes a few.
constexpr std::size_t read_size = 1 << 20;
// Asked for beyond the size, to see that the file ends there. A multiple of 8, as some files of
// /proc read only so.
constexpr std::size_t past_the_end = 4096;

constexpr std::size_t sha1_size = 20;
static_assert(sha1_size == std::tuple_size_v<sha1_digest>);

}  // namespace

struct checksummer::state {
    const checksum_api* api = checksum_libraries();
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_size);
    EVP_MD_CTX* sha1 = api != nullptr ? api->md_ctx_new() : nullptr;
    state() = default;
    state(const state&) = delete;
    state& operator=(const state&) = delete;
    ~state() {
        if (sha1 != nullptr) api->md_ctx_free(sha1);
    }
};

checksummer::checksummer() : state_(std::make_unique<state>()) {}

checksummer::~checksummer() = default;

checksum_result checksummer::checksum(int fd, byte_range range, std::uint64_t size) {
    checksum_result result;
    const checksum_api* api = state_->api;
    if (api == nullptr) {
        result.outcome = checksum_outcome::unavailable;
        return result;
    }
    EVP_MD_CTX* context = state_->sha1;
    if (context == nullptr || api->digest_init(context, api->sha1(), nullptr) != 1) {
        result.outcome = checksum_outcome::sha1_failed;
        return result;
    }
    file_checksums& sums = result.sums;
    const std::uint64_t range_end = range.offset + range.length;
    std::uint8_t* const data = state_->buffer.data();
    for (;;) {
        const std::uint64_t wanted = size - sums.bytes_read + past_the_end;
        const ssize_t got = ::read(fd, data, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, read_size)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.outcome = checksum_outcome::cannot_read;
            result.error = errno;
            return result;
        }
        if (got == 0) break;
        const auto block = static_cast<std::size_t>(got);
        const std::uint64_t start = sums.bytes_read;
        if (block > size - start) {
            result.outcome = checksum_outcome::longer_than_size;
            return result;
        }
        sums.file_crc32 = api->crc32(sums.file_crc32, data, block);
        // The part of this block that lies inside the range.
        const std::uint64_t from = std::max(start, range.offset);
        const std::uint64_t to = std::min(start + block, range_end);
        if (from < to) {
            const std::uint8_t* part = data + (from - start);
            const auto part_size = static_cast<std::size_t>(to - from);
            sums.range_crc32 = api->crc32(sums.range_crc32, part, part_size);
            if (api->digest_update(context, part, part_size) != 1) {
                result.outcome = checksum_outcome::sha1_failed;
                return result;
            }
        }
        sums.bytes_read += block;
    }
    if (sums.bytes_read < size) {
        result.outcome = checksum_outcome::shorter_than_size;
        return result;
    }
    sums.range_complete = sums.bytes_read >= range_end;
    unsigned int digest_size = 0;
    if (api->digest_final(context, sums.range_sha1.data(), &digest_size) != 1 || digest_size != sha1_size) {
        result.outcome = checksum_outcome::sha1_failed;
    }
    return result;
}

}  // namespace tolvane
