#include "files/checksums.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <tuple>
#include <vector>

#include "files/checksum_libraries.hpp"

namespace tolvane {

namespace {

// Most images fit in one read; a larger one takes a few.
constexpr std::size_t read_size = 1 << 20;

constexpr std::size_t sha1_size = 20;
static_assert(sha1_size == std::tuple_size_v<sha1_digest>);

constexpr std::uint64_t end_of_file = std::numeric_limits<std::uint64_t>::max();

// The ranges that start at one offset, taken by one running digest in the order they end.
struct digest_stream {
    std::uint64_t start = 0;
    std::uint64_t fed_to = 0;  // the offset the digest has reached
    std::uint32_t crc32 = 0;
    EVP_MD_CTX* context = nullptr;
    std::vector<std::size_t> ranges;  // indices into the ranges asked, by end
    std::size_t next = 0;             // the first range not yet finished
};

}  // namespace

byte_range to_end_of_file(std::uint64_t offset) { return {offset, end_of_file - offset}; }

struct checksummer::state {
    const checksum_api* api = checksum_libraries();
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_size);
    std::vector<EVP_MD_CTX*> contexts;  // one per digest stream, kept for the next file
    EVP_MD_CTX* finishing = api != nullptr ? api->md_ctx_new() : nullptr;
    state() = default;
    state(const state&) = delete;
    state& operator=(const state&) = delete;
    ~state() {
        if (api == nullptr) return;
        for (EVP_MD_CTX* c : contexts) api->md_ctx_free(c);
        if (finishing != nullptr) api->md_ctx_free(finishing);
    }
    // The context for stream i, made on first use; null when that fails.
    EVP_MD_CTX* context(std::size_t i) {
        while (contexts.size() <= i) {
            EVP_MD_CTX* made = api->md_ctx_new();
            if (made == nullptr) return nullptr;
            contexts.push_back(made);
        }
        return contexts[i];
    }
};

checksummer::checksummer() : state_(std::make_unique<state>()) {}

checksummer::~checksummer() = default;

checksum_result checksummer::checksum(int fd, byte_range range) {
    const ranges_result all = checksum(fd, std::span<const byte_range>(&range, 1));
    checksum_result result;
    result.outcome = all.outcome;
    result.error = all.error;
    result.sums.bytes_read = all.bytes_read;
    result.sums.file_crc32 = all.file_crc32;
    if (all.outcome == checksum_outcome::ok) {
        result.sums.range_complete = all.ranges[0].complete;
        result.sums.range_crc32 = all.ranges[0].crc32;
        result.sums.range_sha1 = all.ranges[0].sha1;
    }
    return result;
}

namespace {

std::vector<digest_stream> streams_for(std::span<const byte_range> ranges) {
    std::vector<digest_stream> streams;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        auto found = std::find_if(streams.begin(), streams.end(),
                                  [&](const digest_stream& s) { return s.start == ranges[i].offset; });
        if (found == streams.end()) {
            streams.push_back({ranges[i].offset, ranges[i].offset, 0, nullptr, {}, 0});
            found = streams.end() - 1;
        }
        found->ranges.push_back(i);
    }
    for (digest_stream& s : streams) {
        std::stable_sort(s.ranges.begin(), s.ranges.end(),
                         [&](std::size_t a, std::size_t b) { return ranges[a].end() < ranges[b].end(); });
    }
    return streams;
}

}  // namespace

ranges_result checksummer::checksum(int fd, std::span<const byte_range> ranges) {
    ranges_result result;
    const checksum_api* api = state_->api;
    if (api == nullptr) {
        result.outcome = checksum_outcome::unavailable;
        return result;
    }
    result.ranges.resize(ranges.size());
    std::vector<digest_stream> streams = streams_for(ranges);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        streams[i].context = state_->context(i);
        if (streams[i].context == nullptr || api->digest_init(streams[i].context, api->sha1(), nullptr) != 1) {
            result.outcome = checksum_outcome::sha1_failed;
            return result;
        }
    }
    // A range ends: its digest is a copy of the stream's, finished, while the stream goes on.
    const auto finish_range = [&](digest_stream& s, std::size_t index, bool complete) {
        range_checksums& sums = result.ranges[index];
        sums.complete = complete;
        sums.crc32 = s.crc32;
        unsigned int digest_size = 0;
        return state_->finishing != nullptr && api->md_ctx_copy(state_->finishing, s.context) == 1 &&
               api->digest_final(state_->finishing, sums.sha1.data(), &digest_size) == 1 && digest_size == sha1_size;
    };

    std::uint8_t* const data = state_->buffer.data();
    for (;;) {
        const ssize_t got = ::read(fd, data, state_->buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.outcome = checksum_outcome::cannot_read;
            result.error = errno;
            return result;
        }
        if (got == 0) break;
        const auto size = static_cast<std::size_t>(got);
        const std::uint64_t block_start = result.bytes_read;
        const std::uint64_t block_end = block_start + size;
        result.file_crc32 = api->crc32(result.file_crc32, data, size);
        for (digest_stream& s : streams) {
            while (s.next < s.ranges.size() && s.fed_to < block_end) {
                const std::size_t index = s.ranges[s.next];
                const std::uint64_t target = std::min(ranges[index].end(), block_end);
                if (target > s.fed_to) {
                    const std::uint8_t* part = data + (s.fed_to - block_start);
                    const auto part_size = static_cast<std::size_t>(target - s.fed_to);
                    s.crc32 = api->crc32(s.crc32, part, part_size);
                    if (api->digest_update(s.context, part, part_size) != 1) {
                        result.outcome = checksum_outcome::sha1_failed;
                        return result;
                    }
                    s.fed_to = target;
                }
                if (target != ranges[index].end()) break;  // the range goes on in the next block
                if (!finish_range(s, index, true)) {
                    result.outcome = checksum_outcome::sha1_failed;
                    return result;
                }
                ++s.next;
            }
        }
        result.bytes_read = block_end;
    }
    // What is left ends with the file: complete where it runs to the end of the file or the
    // file holds it whole.
    for (digest_stream& s : streams) {
        for (; s.next < s.ranges.size(); ++s.next) {
            const byte_range& r = ranges[s.ranges[s.next]];
            const bool complete = r.end() == end_of_file ? r.offset <= result.bytes_read : result.bytes_read >= r.end();
            if (!finish_range(s, s.ranges[s.next], complete)) {
                result.outcome = checksum_outcome::sha1_failed;
                return result;
            }
        }
    }
    return result;
}

}  // namespace tolvane
