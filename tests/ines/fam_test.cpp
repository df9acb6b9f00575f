#include "ines/fam.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fam_expected.hpp"
#include "support/fixtures.hpp"
#include "support/memory_sink.hpp"

namespace tolvane {
namespace {

using testing::bytes;
using testing::image_shape;

image_header header_of(std::uint8_t prg, std::uint8_t chr, std::uint8_t flags = 0, std::uint8_t high = 0) {
    image_header h;
    h.bytes = {'N', 'E', 'S', 0x1A, prg, chr, flags, high};
    return h;
}

// The layout of a header in a file exactly as long as its bank counts say.
fam_layout layout_of(const image_header& h) {
    return classify_source(decode_header(h, header_size + std::uint64_t{prg_size(h)} + chr_size(h)));
}

struct verdict_case {
    const char* what;
    std::uint8_t prg, chr, flags, high;
    fam_layout expected;
};

TEST(FamLayout, SortsImagesIntoTheLayouts) {
    const fam_layout none = fam_layout::none;
    const verdict_case cases[] = {
        {"2 PRG, 1 CHR, mapper 1: the mapper is ignored", 2, 1, 0x10, 0, fam_layout::layout_1},
        {"0 PRG, 1 CHR", 0, 1, 0, 0, fam_layout::layout_1},
        {"1 PRG, 1 CHR", 1, 1, 0, 0, fam_layout::layout_1},
        {"1 PRG, 2 CHR", 1, 2, 0xF0, 0x10, fam_layout::layout_2},
        {"2 PRG, 2 CHR", 2, 2, 0, 0, fam_layout::layout_2},
        {"0 PRG, 4 CHR", 0, 4, 0, 0, fam_layout::layout_3},
        {"2 PRG, 4 CHR, mapper 4", 2, 4, 0x40, 0, fam_layout::layout_3},
        {"2 PRG, 3 CHR", 2, 3, 0, 0, none},
        {"2 PRG, no CHR", 2, 0, 0, 0, none},
        {"1 PRG, 8 CHR", 1, 8, 0, 0, none},
        {"8 PRG, no CHR, mapper 2", 8, 0, 0x20, 0, fam_layout::layout_4},
        {"16 PRG, no CHR, mapper 2", 16, 0, 0x20, 0, fam_layout::layout_5},
        {"16 PRG, mapper 2 from byte 7's high nibble", 16, 0, 0x20, 0x00, fam_layout::layout_5},
        {"16 PRG, byte 7 = 0x02 is PlayChoice-10, not mapper 2", 16, 0, 0x00, 0x02, none},
        {"16 PRG, mapper 2 with VS System", 16, 0, 0x20, 0x01, fam_layout::layout_5},
        {"16 PRG, mapper 2 + 32 as iNES", 16, 0, 0x20, 0x20, none},
        {"8 PRG, no CHR, mapper 3", 8, 0, 0x30, 0, none},
        {"8 PRG, no CHR, mapper 1", 8, 0, 0x10, 0, none},
        {"8 PRG, 1 CHR, mapper 2", 8, 1, 0x20, 0, none},
        {"4 PRG, no CHR, mapper 2", 4, 0, 0x20, 0, none},
        {"4 PRG, 1 CHR", 4, 1, 0, 0, none},
        {"32 PRG, mapper 2", 32, 0, 0x20, 0, none},
        {"trained, else layout 1", 2, 1, flag_trainer, 0, none},
        {"trained, else layout 4", 8, 0, 0x20 | flag_trainer, 0, none},
    };
    for (const verdict_case& c : cases) {
        EXPECT_EQ(layout_of(header_of(c.prg, c.chr, c.flags, c.high)), c.expected) << c.what;
    }
}

// The mapper and the sizes are read by the header's form.
TEST(FamLayout, ReadsTheMapperAndSizesByTheForm) {
    image_header diskdude = header_of(16, 0, 0x20, 'D');
    std::copy_n("iskDude!", 8, diskdude.bytes.begin() + tag_offset);
    EXPECT_EQ(layout_of(diskdude), fam_layout::layout_5) << "archaic: byte 7's 'D' is no mapper bits";

    image_header nes2 = header_of(8, 0, 0x20, 0x08);
    EXPECT_EQ(layout_of(nes2), fam_layout::layout_4) << "NES 2.0 mapper 2";
    nes2.bytes[8] = 0x10;
    EXPECT_EQ(layout_of(nes2), fam_layout::layout_4) << "NES 2.0 mapper 2, submapper 1";
    nes2.bytes[8] = 0x01;
    EXPECT_EQ(layout_of(nes2), fam_layout::none) << "NES 2.0 mapper 258";

    image_header big = header_of(1, 1, 0x00, 0x08);
    big.bytes[9] = 0x01;  // 257 PRG banks
    const std::uint64_t enough = std::uint64_t{1} << 32;  // a file long enough to read as NES 2.0
    ASSERT_EQ(decode_header(big, enough).form, header_form::nes2);
    EXPECT_EQ(classify_source(decode_header(big, enough)), fam_layout::none) << "more than 255 banks";
    big.bytes[9] = 0xF0;  // CHR in the exponent form: 2^0 x 3 bytes
    ASSERT_EQ(decode_header(big, enough).form, header_form::nes2);
    EXPECT_EQ(classify_source(decode_header(big, enough)), fam_layout::none) << "the exponent form";
}

// Every layout written in memory, byte for byte against the file built independently from the
// layout's description, and its size against fam_layout_size.
TEST(FamLayout, WritesEveryLayoutInMemory) {
    const struct {
        int layout;
        image_shape shape;
    } cases[] = {
        {1, {0, 1, 0x00, 0, ""}}, {1, {1, 1, 0x10, 0, ""}},  {1, {2, 1, 0x01, 0, ""}},
        {2, {1, 2, 0x00, 0, ""}}, {2, {2, 2, 0x40, 0, ""}},  {3, {0, 4, 0x00, 0, ""}},
        {3, {2, 4, 0x00, 0, ""}}, {4, {8, 0, 0x20, 0, ""}},  {5, {16, 0, 0x20, 0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " with " << c.shape.prg << " PRG");
        const bytes source = testing::make_image(c.shape);
        const image_header h = header_from_bytes(source);
        const auto layout = static_cast<fam_layout>(c.layout);
        ASSERT_EQ(layout_of(h), layout);
        testing::memory_sink sink(source);
        ASSERT_EQ(write_fam(layout, h, sink), write_status::ok);
        EXPECT_TRUE(sink.written == testing::expected_fam(c.layout, c.shape)) << "output differs";
        EXPECT_EQ(sink.written.size(), fam_layout_size(layout, c.shape.prg, c.shape.chr));
    }
    EXPECT_EQ(fam_layout_size(fam_layout::none, 1, 1), 0u);
}

TEST(FamLayout, BanksNextToEachOtherAreCopiedAsOneRun) {
    const bytes source = testing::make_image({2, 4, 0, 0, ""});
    testing::memory_sink sink(source);
    ASSERT_EQ(write_fam(fam_layout::layout_3, header_from_bytes(source), sink), write_status::ok);
    EXPECT_EQ(sink.copies, 2u) << "all of PRG, then all of CHR";
}

TEST(FamLayout, ASourceThatEndsEarlyStopsTheWriter) {
    bytes source = testing::make_image({16, 0, 0x20, 0, ""});
    source.resize(source.size() - 1);
    testing::memory_sink sink(source);
    EXPECT_EQ(write_fam(fam_layout::layout_5, header_from_bytes(source), sink), write_status::source_short);
}

// The banks a FAM file gives back, joined.
bytes prg_of(const fam_contents& c) {
    bytes all;
    for (const auto bank : c.prg_banks) all.insert(all.end(), bank.begin(), bank.end());
    return all;
}

// Each layout read back by the same tables from a file built independently of them: the banks
// come back in order, byte for byte, with the layout's mapper.
TEST(FamReading, GivesBackTheBanksOfEveryLayout) {
    const struct {
        int layout;
        image_shape shape;
        unsigned mapper;
    } cases[] = {
        {1, {1, 1, 0, 0, ""}, 0}, {1, {2, 1, 0, 0, ""}, 0}, {2, {1, 2, 0, 0, ""}, 0}, {2, {2, 2, 0, 0, ""}, 0},
        {3, {1, 4, 0, 0, ""}, 0}, {3, {2, 4, 0, 0, ""}, 0}, {4, {8, 0, 0x20, 0, ""}, 2},
        {5, {16, 0, 0x20, 0, ""}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " with " << c.shape.prg << " PRG");
        const bytes fam = testing::expected_fam(c.layout, c.shape);
        const fam_contents read = read_fam(fam);
        EXPECT_EQ(read.layout, static_cast<fam_layout>(c.layout));
        EXPECT_EQ(read.mapper, c.mapper);
        EXPECT_EQ(read.prg_banks.size(), c.shape.prg);
        EXPECT_TRUE(prg_of(read) == testing::prg_banks(c.shape)) << "PRG differs";
        EXPECT_EQ(read.chr_banks, c.shape.chr);
        EXPECT_TRUE(bytes(read.chr.begin(), read.chr.end()) == testing::chr_banks(c.shape)) << "CHR differs";
        EXPECT_EQ(read.padded_single_prg, c.layout == 1 && c.shape.prg == 1);
    }
    EXPECT_EQ(largest_fam_size(), testing::expected_fam(5, {16, 0, 0x20, 0, ""}).size());
}

// Layout 1 holds 32 KB of PRG whatever the image had: the padding of a 16 KB image is 16 KB of
// zeros, so a 32 KB image whose first bank is all zero comes back as 16 KB, the one case the
// format cannot tell apart.
TEST(FamReading, LayoutOnesZeroFirstBankIsThePaddingOfOneBank) {
    bytes fam = testing::expected_fam(1, {2, 1, 0, 0, ""});
    std::fill_n(fam.begin() + 269, 16384, std::uint8_t{0});
    const fam_contents read = read_fam(fam);
    EXPECT_EQ(read.layout, fam_layout::layout_1);
    EXPECT_TRUE(read.padded_single_prg);
    ASSERT_EQ(read.prg_banks.size(), 1u);
    EXPECT_TRUE(bytes(read.prg_banks[0].begin(), read.prg_banks[0].end()) == testing::prg_bank(1));

    // One byte that is not zero, and the first 16 KB are a bank of their own.
    fam[269 + 100] = 0x01;
    EXPECT_EQ(read_fam(fam).prg_banks.size(), 2u);
    EXPECT_FALSE(read_fam(fam).padded_single_prg);
}

// Layout 2 with two PRG banks and layout 3 with one are both 49,951 bytes: their heads decide.
TEST(FamReading, FilesOfTheSameSizeAreToldApartByTheirBlocks) {
    const bytes two = testing::expected_fam(2, {2, 2, 0, 0, ""});
    const bytes three = testing::expected_fam(3, {1, 4, 0, 0, ""});
    ASSERT_EQ(two.size(), three.size());
    EXPECT_EQ(read_fam(two).layout, fam_layout::layout_2);
    EXPECT_EQ(read_fam(three).layout, fam_layout::layout_3);
}

TEST(FamReading, AFileThatDiffersFromEveryLayoutByOneByteIsNone) {
    const bytes small = testing::expected_fam(2, {2, 2, 0, 0, ""});
    const bytes switched = testing::expected_fam(4, {8, 0, 0x20, 0, ""});
    const struct {
        const char* what;
        const bytes& fam;
        std::size_t at;  // the byte changed
    } cases[] = {
        {"in the head", small, 3},
        {"in the zeros after the head", small, 100},
        {"in the CHR head", small, 269 + 32768 + 5},
        {"in a run of 01 bytes", small, 269 + 32768 + 54 + 220 + 2 + 3},
        {"in a copy of the last bank", switched, 269 + 16384 + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes fam = c.fam;
        ASSERT_NE(read_fam(fam).layout, fam_layout::none);
        fam[c.at] ^= 0x5A;
        const fam_contents read = read_fam(fam);
        EXPECT_EQ(read.layout, fam_layout::none);
        EXPECT_TRUE(read.prg_banks.empty());
    }
    for (const std::size_t size : {std::size_t{0}, std::size_t{269}, small.size() - 1, small.size() + 1}) {
        bytes fam = small;
        fam.resize(size);
        EXPECT_EQ(read_fam(fam).layout, fam_layout::none) << size << " bytes";
    }
}

}  // namespace
}  // namespace tolvane
