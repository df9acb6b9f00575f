#include "files/checksums.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <new>
#include <cerrno>
#include <limits>
#include <tuple>
#include <vector>

#include "files/checksum_libraries.hpp"
#include "files/file_descriptor.hpp"

namespace tolvane {

namespace {

// Most images fit in one read, and stay in the buffer for a second look; a larger one takes a
// few reads. One buffer for each thread that reads: 1 MiB and a little, for the header and the
// look past the end, holds an image of 1 MiB of ROM whole.
constexpr std::size_t read_size = (1 << 20) + 8192;
// The buffer starts on a page: read() fills one that does not measurably slower.
constexpr std::size_t page_size = 4096;
// How much of a block every digest takes in turn: little enough to stay in the cache between them.
constexpr std::size_t piece_size = 64 << 10;
// Asked for beyond the size, to see that the file ends there. A multiple of 8, as some files of
// /proc read only so.
constexpr std::size_t past_the_end = 4096;

constexpr std::size_t sha1_size = SHA_DIGEST_LENGTH;
static_assert(sha1_size == std::tuple_size_v<sha1_digest>);

constexpr std::uint64_t end_of_file = std::numeric_limits<std::uint64_t>::max();

// The ranges that start at one offset, taken by one running digest in the order they end.
struct digest_stream {
    std::uint64_t start = 0;
    SHA_CTX context{};
    std::vector<std::size_t> ranges;  // indices into the ranges asked, by end
    std::size_t next = 0;             // the first range not yet finished
};

struct aligned_free {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{page_size}); }
};

// a * b modulo the CRC32 polynomial, both in its reflected form.
std::uint32_t multiply_mod_crc32(std::uint32_t a, std::uint32_t b) {
    constexpr std::uint32_t polynomial = 0xedb88320;
    std::uint32_t product = 0;
    for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) product ^= b;
        b = (b & 1) != 0 ? (b >> 1) ^ polynomial : b >> 1;
    }
    return product;
}

// x to the power 2^k modulo the polynomial, for k from 0.
constexpr std::size_t power_count = 64;
std::array<std::uint32_t, power_count> powers_of_x() {
    std::array<std::uint32_t, power_count> powers{};
    std::uint32_t p = 1u << 30;  // x
    for (std::uint32_t& power : powers) {
        power = p;
        p = multiply_mod_crc32(p, p);
    }
    return powers;
}

}  // namespace

std::uint32_t crc32_combine(std::uint32_t first, std::uint32_t second, std::uint64_t second_length) {
    static const std::array<std::uint32_t, power_count> powers = powers_of_x();
    // first times x to the power of the second part's bits, plus the second.
    std::uint32_t shift = 1u << 31;  // 1
    for (std::size_t k = 3; second_length != 0 && k < power_count; ++k, second_length >>= 1) {
        if ((second_length & 1) != 0) shift = multiply_mod_crc32(powers[k], shift);
    }
    return multiply_mod_crc32(shift, first) ^ second;
}

byte_range to_end_of_file(std::uint64_t offset) { return {offset, end_of_file - offset}; }

checksum_outcome sha1_of_parts(std::span<const std::span<const std::uint8_t>> parts, sha1_digest& sha1) {
    const checksum_api* api = checksum_libraries();
    if (api == nullptr) return checksum_outcome::unavailable;
    SHA_CTX context;
    bool ok = api->sha1_init(&context) == 1;
    for (const std::span<const std::uint8_t> part : parts) {
        ok = ok && api->sha1_update(&context, part.data(), part.size()) == 1;
    }
    ok = ok && api->sha1_final(sha1.data(), &context) == 1;
    return ok ? checksum_outcome::ok : checksum_outcome::sha1_failed;
}

checksum_outcome sha1_of_file_now(int fd, std::uint64_t offset, std::uint64_t length, sha1_digest& sha1) {
    const checksum_api* api = checksum_libraries();
    if (api == nullptr) return checksum_outcome::unavailable;
    std::vector<std::uint8_t> buffer(read_size);
    SHA_CTX context;
    checksum_outcome outcome = api->sha1_init(&context) == 1 ? checksum_outcome::ok : checksum_outcome::sha1_failed;
    for (std::uint64_t done = 0; outcome == checksum_outcome::ok && done < length;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const ssize_t got = read_at(fd, offset + done, std::span(buffer.data(), want));
        if (got < 0) {
            outcome = checksum_outcome::cannot_read;
        } else if (static_cast<std::size_t>(got) < want) {
            outcome = checksum_outcome::shorter_than_size;
        } else if (api->sha1_update(&context, buffer.data(), want) != 1) {
            outcome = checksum_outcome::sha1_failed;
        }
        done += want;
    }
    if (outcome == checksum_outcome::ok && api->sha1_final(sha1.data(), &context) != 1) {
        outcome = checksum_outcome::sha1_failed;
    }
    return outcome;
}

struct checksummer::state {
    const checksum_api* api = checksum_libraries();
    // Never filled with zeros: read() fills what is used of it.
    std::unique_ptr<std::uint8_t[], aligned_free> buffer{
        static_cast<std::uint8_t*>(::operator new[](read_size, std::align_val_t{page_size}))};
    std::uint64_t held = 0;  // the last file's bytes in the buffer, from its start: all of it, or 0
    file_identity held_file;  // which file they are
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
            streams.push_back({ranges[i].offset, {}, {}, 0});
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

// The running digests of one pass over a file, fed block by block. Every CRC32 is taken once:
// over the pieces between the ranges' starts and ends, and a range's or the file's is put
// together from those of its pieces. Each block is fed in pieces small enough to stay in the
// processor's cache while every digest that needs them takes them.
class digest_pass {
public:
    digest_pass(const checksum_api* api, std::span<const byte_range> ranges, bool crc32, ranges_result& result)
        : api_(api), ranges_(ranges), crc32_(crc32), result_(result), streams_(streams_for(ranges)) {
        result_.ranges.resize(ranges.size());
        for (digest_stream& s : streams_) {
            if (api_->sha1_init(&s.context) != 1) failed_ = true;
        }
        for (const byte_range& r : ranges) {
            for (const std::uint64_t at : {r.offset, r.end()}) {
                if (at != 0 && at != end_of_file) boundaries_.push_back(at);
            }
        }
        std::sort(boundaries_.begin(), boundaries_.end());
        boundaries_.erase(std::unique(boundaries_.begin(), boundaries_.end()), boundaries_.end());
    }

    bool failed() const { return failed_; }

    // The next bytes of the file, from where the last block ended.
    void feed(const std::uint8_t* data, std::size_t size) {
        const std::uint64_t block_start = result_.bytes_read;
        const std::uint64_t block_end = block_start + size;
        std::uint64_t at = block_start;
        while (at < block_end && !failed_) {
            while (next_boundary_ < boundaries_.size() && boundaries_[next_boundary_] <= at) ++next_boundary_;
            std::uint64_t piece_end = std::min<std::uint64_t>(block_end, at + piece_size);
            if (next_boundary_ < boundaries_.size()) piece_end = std::min(piece_end, boundaries_[next_boundary_]);
            const std::uint8_t* piece = data + (at - block_start);
            const auto piece_length = static_cast<std::size_t>(piece_end - at);
            if (crc32_) piece_crc32_ = api_->crc32(piece_crc32_, piece, piece_length);
            for (digest_stream& s : streams_) {
                if (s.next < s.ranges.size() && s.start <= at &&
                    api_->sha1_update(&s.context, piece, piece_length) != 1) {
                    failed_ = true;
                }
            }
            at = piece_end;
            if (next_boundary_ < boundaries_.size() && boundaries_[next_boundary_] == at) close_piece(at);
            for (digest_stream& s : streams_) {
                for (; !failed_ && s.next < s.ranges.size() && ranges_[s.ranges[s.next]].end() == at; ++s.next) {
                    finish_range(s, s.ranges[s.next], true);
                }
            }
        }
        result_.bytes_read = block_end;
    }

    // What is left ends with the file: complete where it runs to the end of the file or the
    // file holds it whole.
    void finish() {
        close_piece(result_.bytes_read);
        result_.file_crc32 = crc32_of(0, result_.bytes_read);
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
    // The CRC32 of the bytes from one boundary to another.
    struct piece_crc {
        std::uint64_t start;
        std::uint64_t length;
        std::uint32_t crc32;
    };

    void close_piece(std::uint64_t at) {
        if (!crc32_ || at == piece_start_) return;
        pieces_.push_back({piece_start_, at - piece_start_, piece_crc32_});
        piece_start_ = at;
        piece_crc32_ = 0;
    }

    // The CRC32 of the bytes from start to end, both boundaries (or the end of what was read),
    // from the pieces closed so far.
    std::uint32_t crc32_of(std::uint64_t start, std::uint64_t end) const {
        std::uint32_t crc = 0;
        for (const piece_crc& p : pieces_) {
            if (p.start >= start && p.start + p.length <= end) crc = crc32_combine(crc, p.crc32, p.length);
        }
        return crc;
    }

    // A range ends: its digest is a copy of the stream's, finished, while the stream goes on.
    void finish_range(digest_stream& s, std::size_t index, bool complete) {
        range_checksums& sums = result_.ranges[index];
        sums.complete = complete;
        if (crc32_) sums.crc32 = crc32_of(ranges_[index].offset, ranges_[index].end());
        SHA_CTX finishing = s.context;
        if (api_->sha1_final(sums.sha1.data(), &finishing) != 1) failed_ = true;
    }

    const checksum_api* api_;
    std::span<const byte_range> ranges_;
    bool crc32_;
    ranges_result& result_;
    std::vector<digest_stream> streams_;
    std::vector<std::uint64_t> boundaries_;  // every start and end of a range, in order, once
    std::size_t next_boundary_ = 0;
    std::vector<piece_crc> pieces_;
    std::uint64_t piece_start_ = 0;
    std::uint32_t piece_crc32_ = 0;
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
    digest_pass pass(st.api, ranges, crc32, result);
    // The buffer fills from its start, so that a file that fits stays there whole; a longer one
    // streams through it.
    std::uint8_t* const data = st.buffer.get();
    std::size_t filled = 0;
    bool whole = true;
    while (!pass.failed()) {
        if (filled == read_size) {
            filled = 0;
            whole = false;
        }
        // Never more than the size and a little past it, to see the end: a file of /proc may
        // yield bytes for ever.
        const std::uint64_t wanted = size - result.bytes_read + past_the_end;
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(read_size - filled, wanted));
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
    struct stat info;
    if (whole && fstat(fd, &info) == 0) {
        st.held = result.bytes_read;
        st.held_file = identity_of(info);
    }
    return result;
}

ranges_result checksummer::checksum_again(int fd, std::span<const byte_range> ranges, std::uint64_t size,
                                          bool crc32) {
    state& st = *state_;
    // The bytes held are another file's where the last one read through this checksummer was.
    struct stat info;
    if (st.held != 0 && (fstat(fd, &info) != 0 || identity_of(info) != st.held_file)) st.held = 0;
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
    digest_pass pass(st.api, ranges, crc32, result);
    pass.feed(st.buffer.get(), static_cast<std::size_t>(st.held));
    if (!pass.failed()) pass.finish();
    if (pass.failed()) result.outcome = checksum_outcome::sha1_failed;
    return result;
}

}  // namespace tolvane
