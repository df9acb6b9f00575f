#include "ines/to_nes.hpp"

#include <gtest/gtest.h>

#include "ines/facts.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;

TEST(RebuiltHeader, IsAnINesHeaderOfTheFields) {
    const struct {
        rebuilt_fields fields;
        const char* header;
    } cases[] = {
        {{2, 1, 0, mirroring_kind::horizontal, false}, "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00"},
        {{1, 1, 0, mirroring_kind::vertical, false}, "4E 45 53 1A 01 01 01 00 00 00 00 00 00 00 00 00"},
        {{8, 0, 2, mirroring_kind::vertical, true}, "4E 45 53 1A 08 00 23 00 00 00 00 00 00 00 00 00"},
        {{16, 0, 0xAB, mirroring_kind::four_screen, false}, "4E 45 53 1A 10 00 B8 A0 00 00 00 00 00 00 00 00"},
        {{255, 255, 255, mirroring_kind::four_screen, true}, "4E 45 53 1A FF FF FA F0 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const image_header h = rebuilt_ines_header(c.fields);
        EXPECT_TRUE(bytes(h.bytes.begin(), h.bytes.end()) == testing::hex(c.header));
        // It reads back as clean iNES with the same fields, in a file as long as it claims.
        const std::uint64_t size = header_size + c.fields.prg_banks * std::uint64_t{prg_bank_size} +
                                   c.fields.chr_banks * std::uint64_t{chr_bank_size};
        const header_facts f = decode_header(h, size);
        EXPECT_EQ(f.form, header_form::ines);
        EXPECT_TRUE(f.verdicts.empty());
        EXPECT_EQ(f.prg.banks, c.fields.prg_banks);
        EXPECT_EQ(f.chr.banks, c.fields.chr_banks);
        EXPECT_EQ(f.cart.mapper, c.fields.mapper);
        EXPECT_EQ(f.cart.vertical_mirroring, c.fields.mirroring == mirroring_kind::vertical);
        EXPECT_EQ(f.cart.four_screen, c.fields.mirroring == mirroring_kind::four_screen);
        EXPECT_EQ(f.cart.battery, c.fields.battery);
    }
}

// Each field as given, else as recorded, else guessed, and the guessed ones named in order.
TEST(RebuiltHeader, FieldsComeFromTheUserThenTheSourceElseAreGuessed) {
    using g = guessed_field;
    const known_fields nothing;
    const known_fields pasofami{std::nullopt, mirroring_kind::vertical, std::nullopt};
    const known_fields layout_4{2u, std::nullopt, std::nullopt};
    const known_fields all_given{4u, mirroring_kind::four_screen, true};
    const struct {
        const char* what;
        known_fields recorded, given;
        rebuilt_fields expected;
        std::vector<guessed_field> guessed;
    } cases[] = {
        {"nothing known", nothing, nothing, {3, 1, 0, mirroring_kind::horizontal, false},
         {g::mapper, g::mirroring, g::battery}},
        {"a PRM's letter", pasofami, nothing, {3, 1, 0, mirroring_kind::vertical, false}, {g::mapper, g::battery}},
        {"a FAM layout's mapper", layout_4, nothing, {3, 1, 2, mirroring_kind::horizontal, false},
         {g::mirroring, g::battery}},
        {"the user's word over the source's", pasofami, {7u, mirroring_kind::horizontal, false},
         {3, 1, 7, mirroring_kind::horizontal, false}, {}},
        {"all given", layout_4, all_given, {3, 1, 4, mirroring_kind::four_screen, true}, {}},
        {"some given", layout_4, {std::nullopt, std::nullopt, true}, {3, 1, 2, mirroring_kind::horizontal, true},
         {g::mirroring}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const chosen_fields chosen = choose_fields(3, 1, c.recorded, c.given);
        EXPECT_EQ(chosen.fields.prg_banks, c.expected.prg_banks);
        EXPECT_EQ(chosen.fields.chr_banks, c.expected.chr_banks);
        EXPECT_EQ(chosen.fields.mapper, c.expected.mapper);
        EXPECT_EQ(chosen.fields.mirroring, c.expected.mirroring);
        EXPECT_EQ(chosen.fields.battery, c.expected.battery);
        EXPECT_EQ(chosen.guessed, c.guessed);
    }
}

}  // namespace
}  // namespace tolvane
