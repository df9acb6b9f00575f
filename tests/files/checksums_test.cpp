#include "files/checksums.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "files/file_descriptor.hpp"
#include "support/collection.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;

std::string hex8(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::string hex_digest(const sha1_digest& d) {
    std::string text;
    for (const std::uint8_t b : d) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// The file's checksums, read as far as size (by default the size the file has).
checksum_result checksum_of(checksummer& sums, const std::string& path, byte_range range, long size = -1) {
    const file_descriptor file = open_file(path.c_str(), O_RDONLY);
    EXPECT_TRUE(file.is_open());
    struct stat info {};
    EXPECT_EQ(fstat(file.get(), &info), 0);
    return sums.checksum(file.get(), range, static_cast<std::uint64_t>(size >= 0 ? size : info.st_size));
}

TEST(Checksums, KnownAnswers) {
    // The check values of both algorithms: CRC32 of "123456789" and SHA-1 of "abc".
    testing::temp_dir dir;
    testing::write_file(dir.file("check"), {'x', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    testing::write_file(dir.file("abc"), {'a', 'b', 'c'});
    checksummer sums;
    const checksum_result digits = checksum_of(sums, dir.file("check"), {1, 9});
    ASSERT_EQ(digits.outcome, checksum_outcome::ok);
    EXPECT_EQ(hex8(digits.sums.range_crc32), "cbf43926");
    EXPECT_EQ(digits.sums.bytes_read, 10u);
    EXPECT_TRUE(digits.sums.range_complete);
    const checksum_result abc = checksum_of(sums, dir.file("abc"), {0, 3});
    EXPECT_EQ(hex_digest(abc.sums.range_sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(abc.sums.file_crc32, abc.sums.range_crc32) << "the range is the whole file";
    const checksum_result none = checksum_of(sums, dir.file("abc"), {3, 0});
    EXPECT_EQ(hex_digest(none.sums.range_sha1), "da39a3ee5e6b4b0d3255bfef95601890afd80709") << "SHA-1 of nothing";
    EXPECT_EQ(none.sums.range_crc32, 0u);
}

TEST(Checksums, RangesAcrossReadsAgreeWithPython) {
    // Larger than one read, so that the range starts in one block and ends in another.
    testing::temp_dir dir;
    bytes data;
    for (unsigned bank = 0; bank < 100; ++bank) testing::append(data, testing::prg_bank(bank));
    const std::string path = dir.file("big");
    testing::write_file(path, data);
    checksummer sums;  // one for every case: nothing may carry over from file to file
    const struct {
        byte_range range;
        bool complete;
    } cases[] = {
        {{16, data.size() - 16}, true},
        {{528, 1048576}, true},
        {{1048570, 20}, true},
        {{0, data.size()}, true},
        {{16, data.size()}, false},  // the file ends 16 bytes short of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.range.offset << ", " << c.range.length << " bytes");
        const checksum_result r = checksum_of(sums, path, c.range);
        ASSERT_EQ(r.outcome, checksum_outcome::ok);
        EXPECT_EQ(r.sums.range_complete, c.complete);
        EXPECT_EQ(r.sums.bytes_read, data.size());
        const testing::expected_checksums expected = testing::python_checksums(path, c.range.offset, c.range.length);
        EXPECT_EQ(hex8(r.sums.file_crc32), expected.file_crc32);
        if (c.complete) {
            EXPECT_EQ(hex8(r.sums.range_crc32), expected.rom_crc32);
            EXPECT_EQ(hex_digest(r.sums.range_sha1), expected.rom_sha1);
        }
    }
}

// The size the file was said to have, when it was opened, is as far as it is read: a file that
// yields more (such as one of /proc, whose size is 0) or less is said to, without checksums.
TEST(Checksums, AFileIsReadAsFarAsItsSizeAndNoFurther) {
    testing::temp_dir dir;
    bytes data;
    for (unsigned bank = 0; bank < 70; ++bank) testing::append(data, testing::prg_bank(bank));  // over a read
    testing::write_file(dir.file("file"), data);
    checksummer sums;
    const struct {
        long size;
        checksum_outcome outcome;
    } cases[] = {
        {static_cast<long>(data.size()), checksum_outcome::ok},
        {static_cast<long>(data.size()) - 1, checksum_outcome::longer_than_size},
        {0, checksum_outcome::longer_than_size},
        {static_cast<long>(data.size()) + 1, checksum_outcome::shorter_than_size},
        {static_cast<long>(data.size()) * 2, checksum_outcome::shorter_than_size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(checksum_of(sums, dir.file("file"), {16, 1000}, c.size).outcome, c.outcome);
    }
    const checksum_result proc = checksum_of(sums, "/proc/self/status", {0, 16});
    EXPECT_EQ(proc.outcome, checksum_outcome::longer_than_size) << "its size says 0";
    const checksum_result whole = checksum_of(sums, dir.file("file"), {16, 1000});
    EXPECT_EQ(hex8(whole.sums.file_crc32), testing::python_checksums(dir.file("file"), 16, 1000).file_crc32)
        << "nothing carries over from a file read no further";
}

TEST(Checksums, SeveralRangesInOneReadAgreeWithPython) {
    testing::temp_dir dir;
    bytes data;
    for (unsigned bank = 0; bank < 70; ++bank) testing::append(data, testing::prg_bank(bank));
    const std::string path = dir.file("big");
    testing::write_file(path, data);
    // Ranges that share a start (one running digest), that end across a read, that are empty,
    // that run to the end of the file, and one the file is too short for.
    const std::vector<byte_range> ranges = {
        to_end_of_file(16), {16, 16384}, {16, 1048600}, {16400, 40000}, {5000, 0},
        {16, data.size()}, to_end_of_file(0), {1048576, 100},
    };
    checksummer sums;
    for (int round = 0; round < 2; ++round) {  // nothing carries over from one file to the next
        const file_descriptor file = open_file(path.c_str(), O_RDONLY);
        const ranges_result r = sums.checksum(file.get(), ranges, data.size());
        ASSERT_EQ(r.outcome, checksum_outcome::ok);
        ASSERT_EQ(r.ranges.size(), ranges.size());
        EXPECT_EQ(r.bytes_read, data.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            SCOPED_TRACE(i);
            const std::uint64_t length = std::min<std::uint64_t>(ranges[i].length, data.size() - ranges[i].offset);
            const bool complete = ranges[i].end() <= data.size() || ranges[i].end() == ~std::uint64_t{0};
            EXPECT_EQ(r.ranges[i].complete, complete);
            if (!complete) continue;
            const testing::expected_checksums expected =
                testing::python_checksums(path, ranges[i].offset, static_cast<std::size_t>(length));
            EXPECT_EQ(hex8(r.ranges[i].crc32), expected.rom_crc32);
            EXPECT_EQ(hex_digest(r.ranges[i].sha1), expected.rom_sha1);
        }
    }
}

TEST(Checksums, MoreRangesOfTheLastFileAgreeWithPython) {
    // One file that stays in the buffer whole, and one too long for it, which is read again.
    testing::temp_dir dir;
    for (const unsigned banks : {3u, 300u}) {
        SCOPED_TRACE(banks);
        bytes data;
        for (unsigned bank = 0; bank < banks; ++bank) testing::append(data, testing::prg_bank(bank));
        const std::string path = dir.file("image");
        testing::write_file(path, data);
        checksummer sums;
        const file_descriptor file = open_file(path.c_str(), O_RDONLY);
        const byte_range whole = to_end_of_file(0);
        ASSERT_EQ(sums.checksum(file.get(), std::span(&whole, 1), data.size(), false).outcome, checksum_outcome::ok);
        const std::vector<byte_range> later = {{16, 16384}, {16400, 20000}, {100, data.size()}};
        const ranges_result r = sums.checksum_again(file.get(), later, data.size(), true);
        ASSERT_EQ(r.outcome, checksum_outcome::ok);
        for (std::size_t i = 0; i < 2; ++i) {
            const testing::expected_checksums expected =
                testing::python_checksums(path, later[i].offset, later[i].length);
            EXPECT_TRUE(r.ranges[i].complete);
            EXPECT_EQ(hex8(r.ranges[i].crc32), expected.rom_crc32);
            EXPECT_EQ(hex_digest(r.ranges[i].sha1), expected.rom_sha1);
        }
        EXPECT_FALSE(r.ranges[2].complete) << "the file ends before it";
    }
}

TEST(Checksums, MoreRangesOfAnotherFileAreReadFromIt) {
    // Two files of one size, the first read last and held whole: a later look at the second, as
    // a thread that did not read it takes one, is the second's.
    testing::temp_dir dir;
    bytes first;
    bytes second;
    for (unsigned bank = 0; bank < 2; ++bank) {
        testing::append(first, testing::prg_bank(bank));
        testing::append(second, testing::prg_bank(bank + 7));
    }
    testing::write_file(dir.file("first"), first);
    testing::write_file(dir.file("second"), second);
    checksummer sums;
    const file_descriptor held = open_file(dir.file("first").c_str(), O_RDONLY);
    const byte_range whole = to_end_of_file(0);
    ASSERT_EQ(sums.checksum(held.get(), std::span(&whole, 1), first.size()).outcome, checksum_outcome::ok);
    const file_descriptor other = open_file(dir.file("second").c_str(), O_RDONLY);
    const byte_range part{16, 20000};
    const ranges_result r = sums.checksum_again(other.get(), std::span(&part, 1), second.size());
    ASSERT_EQ(r.outcome, checksum_outcome::ok);
    const testing::expected_checksums expected = testing::python_checksums(dir.file("second"), 16, 20000);
    EXPECT_EQ(hex_digest(r.ranges[0].sha1), expected.rom_sha1);
    EXPECT_EQ(hex8(r.ranges[0].crc32), expected.rom_crc32);
}

// CRC32 bit by bit, as the format defines it.
std::uint32_t plain_crc32(const bytes& data, std::size_t from, std::size_t length) {
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return ~crc;
}

TEST(Checksums, TwoPartsCombineIntoTheCrc32OfBoth) {
    bytes data;
    for (unsigned bank = 0; bank < 70; ++bank) testing::append(data, testing::prg_bank(bank));
    const struct {
        std::size_t first;
        std::size_t second;
    } cases[] = {
        {0, 0}, {0, 9}, {9, 0}, {1, 1}, {16, 24576}, {16, 1048576}, {1000, 65537}, {3, 7}, {131072, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second);
        const std::uint32_t combined =
            crc32_combine(plain_crc32(data, 0, c.first), plain_crc32(data, c.first, c.second), c.second);
        EXPECT_EQ(hex8(combined), hex8(plain_crc32(data, 0, c.first + c.second)));
    }
}

TEST(Checksums, AReadErrorIsReported) {
    testing::temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    checksummer sums;
    const checksum_result r = checksum_of(sums, dir.file("folder"), {0, 16});
    EXPECT_EQ(r.outcome, checksum_outcome::cannot_read);
    EXPECT_EQ(r.error, EISDIR);
}

}  // namespace
}  // namespace tolvane
