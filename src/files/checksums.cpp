#include "files/checksums.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <tuple>
#include <vector>

#include "files/checksum_libraries.hpp"
#include "files/file_descriptor.hpp"

namespace tolvane {

namespace {

// Most images fit in one read, and stay in the buffer for a second look; a larger one takes a
// few reads.
constexpr std::size_t read_size = 4 << 20;
// Asked for beyond the size, to see that the file ends there. A multiple of 8, as some files of
// /proc read only so.
constexpr std::size_t past_the_end = 4096;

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

checksum_outcome sha1_of_parts(std::span<const std::span<const std::uint8_t>> parts, sha1_digest& sha1) {
    const checksum_api* api = checksum_libraries();
    if (api == nullptr) return checksum_outcome::unavailable;
    EVP_MD_CTX* context = api->md_ctx_new();
    if (context == nullptr) return checksum_outcome::sha1_failed;
    bool ok = api->digest_init(context, api->sha1(), nullptr) == 1;
    for (const std::span<const std::uint8_t> part : parts) {
        ok = ok && api->digest_update(context, part.data(), part.size()) == 1;
    }
    unsigned size = 0;
    ok = ok && api->digest_final(context, sha1.data(), &size) == 1 && size == sha1_size;
    api->md_ctx_free(context);
    return ok ? checksum_outcome::ok : checksum_outcome::sha1_failed;
}

checksum_outcome sha1_of_file_now(int fd, std::uint64_t offset, std::uint64_t length, sha1_digest& sha1) {
    const checksum_api* api = checksum_libraries();
    if (api == nullptr) return checksum_outcome::unavailable;
    EVP_MD_CTX* context = api->md_ctx_new();
    if (context == nullptr) return checksum_outcome::sha1_failed;
    std::vector<std::uint8_t> buffer(read_size);
    checksum_outcome outcome = api->digest_init(context, api->sha1(), nullptr) == 1 ? checksum_outcome::ok
                                                                                     : checksum_outcome::sha1_failed;
    for (std::uint64_t done = 0; outcome == checksum_outcome::ok && done < length;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const ssize_t got = read_at(fd, offset + done, std::span(buffer.data(), want));
        if (got < 0) {
            outcome = checksum_outcome::cannot_read;
        } else if (static_cast<std::size_t>(got) < want) {
            outcome = checksum_outcome::shorter_than_size;
        } else if (api->digest_update(context, buffer.data(), want) != 1) {
            outcome = checksum_outcome::sha1_failed;
        }
        done += want;
    }
    unsigned size = 0;
    if (outcome == checksum_outcome::ok && (api->digest_final(context, sha1.data(), &size) != 1 || size != sha1_size)) {
        outcome = checksum_outcome::sha1_failed;
    }
    api->md_ctx_free(context);
    return outcome;
}

struct checksummer::state {
    const checksum_api* api = checksum_libraries();
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_size);
    std::vector<EVP_MD_CTX*> contexts;  // one per digest stream, kept for the next file
    EVP_MD_CTX* finishing = api != nullptr ? api->md_ctx_new() : nullptr;
    std::uint64_t held = 0;  // the last file's bytes in the buffer, from its start: all of it, or 0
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

checksum_result checksummer::checksum(int fd, byte_range range, std::uint64_t size) {
    const ranges_result all = checksum(fd, std::span<const byte_range>(&range, 1), size);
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

namespace {

// The running digests of one pass over a file, fed block by block.
class digest_pass {
public:
    digest_pass(const checksum_api* api, std::span<const byte_range> ranges, bool crc32, ranges_result& result,
                std::vector<EVP_MD_CTX*> contexts, EVP_MD_CTX* finishing)
        : api_(api), ranges_(ranges), crc32_(crc32), result_(result), finishing_(finishing),
          streams_(streams_for(ranges)) {
        result_.ranges.resize(ranges.size());
        for (std::size_t i = 0; i < streams_.size(); ++i) {
            streams_[i].context = contexts[i];
            if (api_->digest_init(streams_[i].context, api_->sha1(), nullptr) != 1) failed_ = true;
        }
    }

    bool failed() const { return failed_; }

    // The next bytes of the file, from where the last block ended.
    void feed(const std::uint8_t* data, std::size_t size) {
        const std::uint64_t block_start = result_.bytes_read;
        const std::uint64_t block_end = block_start + size;
        if (crc32_) result_.file_crc32 = api_->crc32(result_.file_crc32, data, size);
        for (digest_stream& s : streams_) {
            while (!failed_ && s.next < s.ranges.size() && s.fed_to < block_end) {
                const std::size_t index = s.ranges[s.next];
                const std::uint64_t target = std::min(ranges_[index].end(), block_end);
                if (target > s.fed_to) {
                    const std::uint8_t* part = data + (s.fed_to - block_start);
                    const auto part_size = static_cast<std::size_t>(target - s.fed_to);
                    if (crc32_) s.crc32 = api_->crc32(s.crc32, part, part_size);
                    if (api_->digest_update(s.context, part, part_size) != 1) failed_ = true;
                    s.fed_to = target;
                }
                if (target != ranges_[index].end()) break;  // the range goes on in the next block
                finish_range(s, index, true);
                ++s.next;
            }
        }
        result_.bytes_read = block_end;
    }

    // What is left ends with the file: complete where it runs to the end of the file or the
    // file holds it whole.
    void finish() {
        for (digest_stream& s : streams_) {
            for (; !failed_ && s.next < s.ranges.size(); ++s.next) {
                const byte_range& r = ranges_[s.ranges[s.next]];
                const bool complete =
                    r.end() == end_of_file ? r.offset <= result_.bytes_read : result_.bytes_read >= r.end();
                finish_range(s, s.ranges[s.next], complete);
            }
        }
    }

private:
    // A range ends: its digest is a copy of the stream's, finished, while the stream goes on.
    void finish_range(digest_stream& s, std::size_t index, bool complete) {
        range_checksums& sums = result_.ranges[index];
        sums.complete = complete;
        sums.crc32 = s.crc32;
        unsigned int digest_size = 0;
        if (finishing_ == nullptr || api_->md_ctx_copy(finishing_, s.context) != 1 ||
            api_->digest_final(finishing_, sums.sha1.data(), &digest_size) != 1 || digest_size != sha1_size) {
            failed_ = true;
        }
    }

    const checksum_api* api_;
    std::span<const byte_range> ranges_;
    bool crc32_;
    ranges_result& result_;
    EVP_MD_CTX* finishing_;
    std::vector<digest_stream> streams_;
    bool failed_ = false;
};

}  // namespace

ranges_result checksummer::checksum(int fd, std::span<const byte_range> ranges, std::uint64_t size, bool crc32) {
    ranges_result result;
    state& st = *state_;
    st.held = 0;
    if (st.api == nullptr) {
        result.outcome = checksum_outcome::unavailable;
        return result;
    }
    std::vector<EVP_MD_CTX*> contexts;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EVP_MD_CTX* c = st.context(i);
        if (c == nullptr) {
            result.outcome = checksum_outcome::sha1_failed;
            return result;
        }
        contexts.push_back(c);
    }
    digest_pass pass(st.api, ranges, crc32, result, contexts, st.finishing);
    // The buffer fills from its start, so that a file that fits stays there whole; a longer one
    // streams through it.
    std::uint8_t* const data = st.buffer.data();
    std::size_t filled = 0;
    bool whole = true;
    while (!pass.failed()) {
        if (filled == st.buffer.size()) {
            filled = 0;
            whole = false;
        }
        // Never more than the size and a little past it, to see the end: a file of /proc may
        // yield bytes for ever.
        const std::uint64_t wanted = size - result.bytes_read + past_the_end;
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(st.buffer.size() - filled, wanted));
        const ssize_t got = ::read(fd, data + filled, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.outcome = checksum_outcome::cannot_read;
            result.error = errno;
            return result;
        }
        if (got == 0) break;
        if (static_cast<std::uint64_t>(got) > size - result.bytes_read) {
            result.outcome = checksum_outcome::longer_than_size;
            return result;
        }
        pass.feed(data + filled, static_cast<std::size_t>(got));
        filled += static_cast<std::size_t>(got);
    }
    if (!pass.failed() && result.bytes_read < size) {
        result.outcome = checksum_outcome::shorter_than_size;
        return result;
    }
    if (!pass.failed()) pass.finish();
    if (pass.failed()) {
        result.outcome = checksum_outcome::sha1_failed;
        return result;
    }
    if (whole) st.held = result.bytes_read;
    return result;
}

ranges_result checksummer::checksum_again(int fd, std::span<const byte_range> ranges, std::uint64_t size,
                                          bool crc32) {
    state& st = *state_;
    if (st.held == 0) {
        ranges_result result;
        if (lseek(fd, 0, SEEK_SET) != 0) {
            result.outcome = checksum_outcome::cannot_read;
            result.error = errno;
            return result;
        }
        return checksum(fd, ranges, size, crc32);
    }
    ranges_result result;
    std::vector<EVP_MD_CTX*> contexts;
    for (std::size_t i = 0; i < ranges.size(); ++i) contexts.push_back(st.context(i));
    if (std::find(contexts.begin(), contexts.end(), nullptr) != contexts.end()) {
        result.outcome = checksum_outcome::sha1_failed;
        return result;
    }
    digest_pass pass(st.api, ranges, crc32, result, contexts, st.finishing);
    pass.feed(st.buffer.data(), static_cast<std::size_t>(st.held));
    if (!pass.failed()) pass.finish();
    if (pass.failed()) result.outcome = checksum_outcome::sha1_failed;
    return result;
}

}  // namespace tolvane
