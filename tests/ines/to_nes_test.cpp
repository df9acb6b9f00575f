#include "ines/to_nes.hpp"

#include <gtest/gtest.h>

#include "ines/facts.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;

// The fields a rebuilt image's header is made of: bank counts, mapper, mirroring, battery.
struct rebuilt_fields {
    unsigned prg_banks = 0;
    unsigned chr_banks = 0;
    unsigned mapper = 0;
    mirroring_kind mirroring = mirroring_kind::horizontal;
    bool battery = false;
};

cartridge cartridge_of(const rebuilt_fields& fields) {
    cartridge c = given_cartridge(fields.mapper, fields.mirroring, fields.battery);
    c.prg_rom = fields.prg_banks * std::uint64_t{prg_bank_size};
    c.chr_rom = fields.chr_banks * std::uint64_t{chr_bank_size};
    return c;
}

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
        const encoded_header encoded = encode_ines(cartridge_of(c.fields));
        ASSERT_TRUE(encoded.header.has_value());
        const image_header h = *encoded.header;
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
    using g = cartridge_field;
    prm_descriptor vertical{};
    vertical[0] = 'H';  // byte 6's mirroring bit set
    const cartridge nothing = given_cartridge(std::nullopt, std::nullopt, std::nullopt);
    const cartridge pasofami = pasofami_cartridge(vertical, 3, 1);
    fam_contents layout_4_file;
    layout_4_file.mapper = 2;
    layout_4_file.prg_banks.resize(3);
    layout_4_file.chr_banks = 1;
    const cartridge layout_4 = fam_cartridge(layout_4_file);
    const cartridge all_given = given_cartridge(4u, mirroring_kind::four_screen, true);
    const struct {
        const char* what;
        cartridge recorded, given;
        rebuilt_fields expected;
        std::vector<cartridge_field> guessed;
    } cases[] = {
        {"nothing known", pasofami_cartridge({}, 3, 1), nothing, {3, 1, 0, mirroring_kind::horizontal, false},
         {g::mapper, g::mirroring, g::battery}},
        {"a PRM's letter", pasofami, nothing, {3, 1, 0, mirroring_kind::vertical, false}, {g::mapper, g::battery}},
        {"a FAM layout's mapper", layout_4, nothing, {3, 1, 2, mirroring_kind::horizontal, false},
         {g::mirroring, g::battery}},
        {"the user's word over the source's", pasofami, given_cartridge(7u, mirroring_kind::horizontal, false),
         {3, 1, 7, mirroring_kind::horizontal, false}, {}},
        {"all given", layout_4, all_given, {3, 1, 4, mirroring_kind::four_screen, true}, {}},
        {"some given", layout_4, given_cartridge(std::nullopt, std::nullopt, true),
         {3, 1, 2, mirroring_kind::horizontal, true}, {g::mirroring}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cartridge chosen = chosen_cartridge(c.recorded, c.given);
        const cartridge expected = cartridge_of(c.expected);
        EXPECT_EQ(chosen.prg_rom, expected.prg_rom);
        EXPECT_EQ(chosen.chr_rom, expected.chr_rom);
        EXPECT_EQ(chosen.mapper, expected.mapper);
        EXPECT_EQ(chosen.vertical_mirroring, expected.vertical_mirroring);
        EXPECT_EQ(chosen.four_screen, expected.four_screen);
        EXPECT_EQ(chosen.battery, expected.battery);
        EXPECT_EQ(guessed(chosen), c.guessed);
    }
}

// What each source records, and nothing more: the rest is left unspecified.
TEST(RebuiltHeader, ASourceStatesWhatItsFormatRecords) {
    using cf = cartridge_field;
    const field_set sizes = {cf::prg_rom, cf::chr_rom, cf::trainer};
    prm_descriptor horizontal{};
    horizontal[0] = 'V';  // byte 6's mirroring bit clear
    prm_descriptor vertical{};
    vertical[0] = 'H';
    fam_contents layout_5;
    layout_5.mapper = 2;
    layout_5.prg_banks.resize(8);
    layout_5.chr_banks = 0;
    fam_contents layout_1;
    layout_1.prg_banks.resize(2);
    layout_1.chr_banks = 1;
    const struct {
        const char* what;
        cartridge read;
        field_set stated;
        std::uint64_t prg_rom, chr_rom;
        unsigned mapper;
        bool vertical;
    } cases[] = {
        {"a PRM saying horizontal", pasofami_cartridge(horizontal, 2, 1), sizes.with(cf::mirroring), 32768, 8192, 0,
         false},
        {"a PRM saying vertical", pasofami_cartridge(vertical, 1, 0), sizes.with(cf::mirroring), 16384, 0, 0, true},
        {"a PRM of another letter", pasofami_cartridge({}, 4, 2), sizes, 65536, 16384, 0, false},
        {"a FAM file of layout 5", fam_cartridge(layout_5), sizes.with(cf::mapper), 131072, 0, 2, false},
        {"a FAM file of layout 1", fam_cartridge(layout_1), sizes.with(cf::mapper), 32768, 8192, 0, false},
        {"the user's options", given_cartridge(3u, mirroring_kind::vertical, std::nullopt),
         {cf::mapper, cf::mirroring}, 0, 0, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read.stated, c.stated);
        EXPECT_EQ(c.read.prg_rom, c.prg_rom);
        EXPECT_EQ(c.read.chr_rom, c.chr_rom);
        EXPECT_EQ(c.read.mapper, c.mapper);
        EXPECT_EQ(c.read.vertical_mirroring, c.vertical);
        EXPECT_FALSE(c.read.trainer);
        EXPECT_FALSE(c.read.battery);
    }
}

// A database record's cartridge under the user's options: they win, and a submapper goes with
// the mapper it belongs to.
TEST(RebuiltHeader, TheUserWinsOverARecordAndAnotherMapperDropsItsSubmapper) {
    cartridge record;  // a record states every field
    record.mapper = 4;
    record.submapper = 1;
    record.prg_rom = 128 * 1024;
    record.battery = true;
    record.prg_nvram = 8192;
    const struct {
        const char* what;
        cartridge given;
        unsigned mapper, submapper;
        bool vertical, battery;
    } cases[] = {
        {"nothing given", given_cartridge(std::nullopt, std::nullopt, std::nullopt), 4, 1, false, true},
        {"the same mapper", given_cartridge(4u, std::nullopt, std::nullopt), 4, 1, false, true},
        {"another mapper", given_cartridge(5u, std::nullopt, std::nullopt), 5, 0, false, true},
        {"mirroring and battery", given_cartridge(std::nullopt, mirroring_kind::vertical, false), 4, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cartridge chosen = chosen_cartridge(record, c.given);
        EXPECT_EQ(chosen.mapper, c.mapper);
        EXPECT_EQ(chosen.submapper, c.submapper);
        EXPECT_EQ(chosen.vertical_mirroring, c.vertical);
        EXPECT_EQ(chosen.battery, c.battery);
        EXPECT_EQ(chosen.prg_nvram, 8192u) << "what the options do not touch stays the record's";
        EXPECT_TRUE(guessed(chosen).empty());
    }
}

}  // namespace
}  // namespace tolvane
