#include "ines/pasofami.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.hpp"
#include "support/memory_sink.hpp"
#include "support/prm_expected.hpp"

namespace tolvane {
namespace {

using namespace testing::prm;

std::string descriptor_of(std::uint8_t prg, std::uint8_t chr, std::uint8_t flags) {
    image_header h;
    h.bytes = {'N', 'E', 'S', 0x1A, prg, chr, flags, 0};
    const prm_descriptor d = build_prm_descriptor(h);
    return std::string(d.begin(), d.end());
}

TEST(PrmDescriptor, SmallAndLargeImagesWithBothMirroringBits) {
    const struct {
        std::uint8_t prg, chr, flags;
        const std::string& expected;
    } cases[] = {
        {2, 1, 0x00, small_v}, {2, 1, 0x01, small_h}, {0, 0, 0x00, small_v}, {2, 4, 0xFE, small_v},
        {8, 0, 0x01, large_h}, {3, 0, 0x00, large_v}, {1, 5, 0x00, large_v}, {255, 255, 0x01, large_h},
    };
    for (const auto& c : cases) {
        const std::string d = descriptor_of(c.prg, c.chr, c.flags);
        EXPECT_EQ(d.size(), 71u);
        EXPECT_EQ(d, c.expected) << int(c.prg) << " PRG, " << int(c.chr) << " CHR, flags " << int(c.flags);
    }
}

TEST(PasofamiSet, EachPartHoldsItsBanksInOrder) {
    const testing::image_shape shape{3, 7, 0x01, 0, ""};
    const testing::bytes source = testing::make_image(shape);
    const image_header h = header_from_bytes(source);
    const struct {
        pasofami_part part;
        testing::bytes expected;
    } cases[] = {
        {pasofami_part::prm, testing::bytes(large_h.begin(), large_h.end())},  // 3 PRG banks: large
        {pasofami_part::prg, testing::prg_banks(shape)},
        {pasofami_part::chr, testing::chr_banks(shape)},
    };
    for (const auto& c : cases) {
        testing::memory_sink sink(source);
        EXPECT_TRUE(pasofami_has_part(h, c.part));
        ASSERT_EQ(write_pasofami_part(c.part, h, sink), write_status::ok);
        EXPECT_TRUE(sink.written == c.expected) << "part " << int(c.part);
    }
}

TEST(PasofamiSet, AnImageWithoutVideoBanksHasNoChrFile) {
    const image_header h = header_from_bytes(testing::make_image({2, 0, 0, 0, ""}));
    EXPECT_TRUE(pasofami_has_part(h, pasofami_part::prm));
    EXPECT_TRUE(pasofami_has_part(h, pasofami_part::prg));
    EXPECT_FALSE(pasofami_has_part(h, pasofami_part::chr));
}

// The letter a descriptor records is read back as the bit it was written from.
TEST(PrmDescriptor, ItsMirroringLetterReadsBack) {
    for (const std::uint8_t flags : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0xFE}, std::uint8_t{0xFF}}) {
        for (const std::uint8_t prg : {std::uint8_t{1}, std::uint8_t{8}}) {
            image_header h;
            h.bytes = {'N', 'E', 'S', 0x1A, prg, 1, flags, 0};
            EXPECT_EQ(prm_vertical_mirroring(build_prm_descriptor(h)), (flags & 0x01) != 0) << int(flags);
        }
    }
    prm_descriptor other{};
    for (const char letter : {'h', 'v', ' ', 'X', '\0'}) {
        other[0] = static_cast<std::uint8_t>(letter);
        EXPECT_EQ(prm_vertical_mirroring(other), std::nullopt) << int(letter);
    }
}

}  // namespace
}  // namespace tolvane
