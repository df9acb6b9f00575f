// The encoders: a description of a cartridge to NES 2.0 and iNES 1.0 headers, and back through
// the decoder, which must give every part of the description back.

#include "ines/header_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

constexpr std::uint64_t k = 1024;
// The largest image described here is 2^62 bytes of PRG plus 14 of CHR and the 16-byte header,
// still under 2^63, so no decode in this suite runs out of file.
constexpr std::uint64_t big_file = std::uint64_t{1} << 63;  // holds any size below

// Two upper-case digits per byte with a single space between, the exact form of the expected
// strings, so headers compare as text and a failure prints readable bytes.
std::string spaced(const image_header& h) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : h.bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Sets only the two ROM sizes, in bytes, and leaves the rest at the defaults of cartridge, so each
// case spells out just what makes it special.
cartridge with(std::uint64_t prg, std::uint64_t chr) {
    cartridge c;
    c.prg_rom = prg;
    c.chr_rom = chr;
    return c;
}

// Descriptions that exercise every part and both size forms, with the bytes each must give.
struct encoding_case {
    const char* what;
    cartridge cart;
    std::string nes2;  // the NES 2.0 header
};

std::vector<encoding_case> nes2_cases() {
    std::vector<encoding_case> cases;
    cases.push_back({"NROM", with(32 * k, 8 * k), "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00"});
    // 256 KB is 16 banks of 16 KB and 128 KB is 16 of 8 KB, hence 10 10. Byte 6 is 43: mapper 4 in
    // the high nibble, battery 2, vertical mirroring 1. RAM sizes are written as a shift of 64, so
    // 8 KB = 64 << 7 puts 7 in the high, non-volatile nibble of byte 10.
    cartridge mmc3 = with(256 * k, 128 * k);
    mmc3.mapper = 4;
    mmc3.vertical_mirroring = true;
    mmc3.battery = true;
    mmc3.prg_nvram = 8 * k;
    cases.push_back({"MMC3 with battery RAM", mmc3, "4E 45 53 1A 10 10 43 08 00 00 70 00 00 00 00 00"});
    // The mapper is spread over three bytes: of 0x123 the 3 goes to the high nibble of byte 6, the
    // 2 to that of byte 7 and the 1 to the low nibble of byte 8, below submapper 5, which gives
    // 51. Four-screen 8 and trainer 4 make the C in byte 6.
    cartridge twelve_bit = with(512 * k, 0);
    twelve_bit.mapper = 0x123;
    twelve_bit.submapper = 5;
    twelve_bit.chr_ram = 32 * k;
    twelve_bit.four_screen = true;
    twelve_bit.trainer = true;
    cases.push_back({"12-bit mapper, submapper, CHR-RAM", twelve_bit,
                     "4E 45 53 1A 20 00 3C 28 51 00 00 09 00 00 00 00"});
    // Mapper 99 is 0x63, so its 6 sits in byte 7 above the NES 2.0 mark 8 and the Vs. bit 1,
    // giving 69. Byte 13 packs the hardware type over the PPU: 5 and 3 give 53.
    cartridge vs = with(32 * k, 16 * k);
    vs.mapper = 99;
    vs.console = console_type::vs_system;
    vs.vs_ppu = 3;
    vs.vs_hardware = 5;
    vs.timing = timing_mode::pal;
    cases.push_back({"Vs. System", vs, "4E 45 53 1A 02 02 30 69 00 00 00 00 01 53 00 00"});
    cartridge pc10 = with(128 * k, 64 * k);
    pc10.console = console_type::playchoice;
    pc10.misc_roms = 1;
    pc10.expansion_device = 0x2A;
    pc10.timing = timing_mode::dendy;
    cases.push_back({"PlayChoice-10 with INST-ROM", pc10, "4E 45 53 1A 08 08 00 0A 00 00 00 00 03 00 01 2A"});
    // The ends of the shift range: 128 bytes = 64 << 1 is the 01 in byte 10, and 2 MB = 64 << 15
    // is the F0 in byte 11. An extended console sets both console bits, so byte 7 is 0B, and byte
    // 13 then carries the extended type 7.
    cartridge famiclone = with(16 * k, 8 * k);
    famiclone.console = console_type::extended;
    famiclone.extended_console = 7;
    famiclone.prg_ram = 128;
    famiclone.chr_nvram = 2 * k * k;
    famiclone.timing = timing_mode::multi_region;
    cases.push_back({"extended console, smallest and largest RAM", famiclone,
                     "4E 45 53 1A 01 01 00 0B 00 00 01 F0 02 07 00 00"});
    // 0xEFF banks is the largest plain count; beyond and for sizes not in banks, the exponent form.
    cases.push_back({"largest plain counts", with(0xEFF * 16 * k, 0xEFF * 8 * k),
                     "4E 45 53 1A FF FF 00 08 00 EE 00 00 00 00 00 00"});
    // An F in a nibble of byte 9 switches that size to the exponent form, whose byte is exponent
    // << 2 | (multiplier - 1) / 2. 40 KB is 2^13 x 5, so 13 << 2 | 2 = 36; 3 bytes is 2^0 x 3, so
    // 01. This is also why a plain count must stop at 0xEFF.
    cases.push_back({"exponent form: 40 KB PRG, 3 bytes CHR", with(40 * k, 3),
                     "4E 45 53 1A 36 01 00 08 00 FF 00 00 00 00 00 00"});
    // 62 << 2 = F8 needs nearly the whole six-bit exponent, and 14 = 2^1 x 7 gives 1 << 2 | 3 =
    // 07, the largest multiplier.
    cases.push_back({"exponent form: 2^62 x 1 and 2 x 7", with(std::uint64_t{1} << 62, 7 * 2),
                     "4E 45 53 1A F8 07 00 08 00 FF 00 00 00 00 00 00"});
    return cases;
}

// Each case is checked twice, against fixed bytes and by decoding. The round trip alone would
// still pass if the encoder and decoder shared the same wrong layout; the bytes alone would not
// exercise the decoder.
TEST(HeaderEncoding, Nes2HeadersGiveTheDescriptionBack) {
    for (const encoding_case& c : nes2_cases()) {
        SCOPED_TRACE(c.what);
        const encoded_header encoded = encode_nes2(c.cart);
        // Must be an ASSERT: the lines below dereference the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(encoded.header.has_value());
        EXPECT_EQ(spaced(*encoded.header), c.nes2);
        const header_facts f = decode_header(*encoded.header, big_file);
        EXPECT_EQ(f.form, header_form::nes2);
        EXPECT_EQ(f.cart, c.cart);
    }
}

TEST(HeaderEncoding, Nes2RefusesWhatItCannotHold) {
    // Each cartridge differs from an encodable one in a single part, so the field reported can
    // only be that part. The refused sizes just miss a form: 9 KB is 2^10 x 9 while the multiplier
    // stops at 7, 3000 is no shift of 64, and 4 MB = 64 << 16 needs a shift beyond the nibble's
    // 15.
    const struct {
        const char* what;
        cartridge cart;
        cartridge_field field;
        // The offending value as it stood in the description, in bytes for a size. For the console
        // it is the type shifted left by 4 with the extended type in the low nibble, hence 4 << 4
        // for Vs. and PlayChoice together.
        std::uint64_t value;
    } cases[] = {
        {"mapper 4096", [] { cartridge c; c.mapper = 4096; return c; }(), cartridge_field::mapper, 4096},
        {"submapper 16", [] { cartridge c; c.submapper = 16; return c; }(), cartridge_field::submapper, 16},
        {"PRG of 9 x 2^k bytes", with(9 * 1024, 0), cartridge_field::prg_rom, 9 * 1024},
        {"CHR of 2^64 - 1", with(0, ~std::uint64_t{0}), cartridge_field::chr_rom, ~std::uint64_t{0}},
        {"PRG-RAM of 3000 bytes", [] { cartridge c; c.prg_ram = 3000; return c; }(), cartridge_field::prg_ram, 3000},
        {"PRG-NVRAM of 64 bytes (shift 0 means none)", [] { cartridge c; c.prg_nvram = 64; return c; }(),
         cartridge_field::prg_nvram, 64},
        {"CHR-RAM of 4 MB", [] { cartridge c; c.chr_ram = 4 << 20; return c; }(), cartridge_field::chr_ram, 4 << 20},
        {"Vs. and PlayChoice at once", [] { cartridge c; c.console = console_type::vs_and_playchoice; return c; }(),
         cartridge_field::console, 4 << 4},
        {"Vs. PPU 16", [] { cartridge c; c.vs_ppu = 16; return c; }(), cartridge_field::vs_ppu, 16},
        {"four misc ROMs", [] { cartridge c; c.misc_roms = 4; return c; }(), cartridge_field::misc_roms, 4},
        {"expansion device 128", [] { cartridge c; c.expansion_device = 128; return c; }(),
         cartridge_field::expansion_device, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const encoded_header encoded = encode_nes2(c.cart);
        EXPECT_FALSE(encoded.header.has_value());
        ASSERT_TRUE(encoded.refused.has_value());
        EXPECT_EQ(encoded.refused->field, c.field);
        EXPECT_EQ(encoded.refused->value, c.value);
    }
}

// The descriptions hold more than the header can spell out, yet must be accepted because the extra
// parts match what iNES takes for granted. Bytes 8 to 15 stay zero in every expected header.
TEST(HeaderEncoding, InesWhereTheDescriptionFitsOne) {
    cartridge mmc1 = with(128 * k, 0);
    mmc1.mapper = 1;
    mmc1.battery = true;
    mmc1.prg_nvram = 8 * k;  // iNES implies 8 KB of PRG-RAM, battery-backed with the bit
    mmc1.chr_ram = 8 * k;    // and 8 KB of CHR-RAM without CHR ROM
    // Device 1, the standard controllers, is taken as implied; the refusal cases below show device
    // 8 being turned down.
    mmc1.expansion_device = 1;
    cartridge vs = with(32 * k, 16 * k);
    // 0xA5 uses both mapper nibbles: 5 joins four-screen 8 in byte 6 as 58, and A joins the Vs.
    // bit in byte 7 as A1.
    vs.mapper = 0xA5;
    vs.console = console_type::vs_system;
    vs.four_screen = true;
    // Accepted without leaving a mark in the header, unlike PAL, which encode_ines refuses.
    vs.timing = timing_mode::multi_region;
    cartridge pc10 = with(32 * k, 8 * k);
    pc10.console = console_type::playchoice;
    pc10.misc_roms = 1;  // its INST-ROM, which iNES implies
    pc10.trainer = true;
    const struct {
        const char* what;
        cartridge cart;
        std::string ines;
    } cases[] = {
        {"MMC1 with what iNES implies", mmc1, "4E 45 53 1A 08 00 12 00 00 00 00 00 00 00 00 00"},
        {"Vs. System, four-screen", vs, "4E 45 53 1A 02 02 58 A1 00 00 00 00 00 00 00 00"},
        {"PlayChoice-10 with a trainer", pc10, "4E 45 53 1A 02 01 04 02 00 00 00 00 00 00 00 00"},
        {"255 banks of each", with(255 * 16 * k, 255 * 8 * k), "4E 45 53 1A FF FF 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const encoded_header encoded = encode_ines(c.cart);
        ASSERT_TRUE(encoded.header.has_value());
        EXPECT_EQ(spaced(*encoded.header), c.ines);
        const header_facts f = decode_header(*encoded.header, big_file);
        EXPECT_EQ(f.form, header_form::ines);
        // Compared part by part, not as a whole: the decoder leaves what iNES only implies at 0,
        // so the 8 KB of PRG-NVRAM given to the MMC1 would not come back here.
        const cartridge back = f.cart;
        EXPECT_EQ(back.mapper, c.cart.mapper);
        EXPECT_EQ(back.prg_rom, c.cart.prg_rom);
        EXPECT_EQ(back.chr_rom, c.cart.chr_rom);
        EXPECT_EQ(back.vertical_mirroring, c.cart.vertical_mirroring);
        EXPECT_EQ(back.four_screen, c.cart.four_screen);
        EXPECT_EQ(back.battery, c.cart.battery);
        EXPECT_EQ(back.trainer, c.cart.trainer);
        EXPECT_EQ(back.console, c.cart.console);
    }
}

// encode_ines refuses what iNES cannot hold; within_ines leaves out what only NES 2.0 says, so
// that iNES then holds the rest, but not what iNES cannot say the cartridge without.
TEST(HeaderEncoding, InesRefusesWithTheFirstPartThatDoesNotFit) {
    // Applies one change to a 32 KB + 8 KB cartridge that encodes as it is, so a refusal can only
    // come from that change.
    const auto one = [](auto change) {
        cartridge c = with(32 * k, 8 * k);
        change(c);
        return c;
    };
    // Bank counts have one byte each, so 255 is the limit and 256 PRG banks fail, as does a size
    // that is not a whole number of banks. 8 KB of PRG-RAM is what iNES implies without a battery,
    // so that case is refused only because NVRAM stands beside it.
    const struct {
        const char* what;
        cartridge cart;
        cartridge_field field;
        std::uint64_t value;
        // False for the mapper, the ROM sizes and an extended console: dropping one of these would
        // describe a different cartridge, so within_ines must leave it in place.
        bool left_out;  // by within_ines
    } cases[] = {
        {"mapper 256", one([](cartridge& c) { c.mapper = 256; }), cartridge_field::mapper, 256, false},
        {"256 PRG banks", with(256 * 16 * k, 0), cartridge_field::prg_rom, 256 * 16 * k, false},
        {"PRG not in banks", with(40 * k, 0), cartridge_field::prg_rom, 40 * k, false},
        {"CHR not in banks", with(32 * k, 3), cartridge_field::chr_rom, 3, false},
        {"a submapper", one([](cartridge& c) { c.submapper = 1; }), cartridge_field::submapper, 1, true},
        {"32 KB PRG-RAM", one([](cartridge& c) { c.prg_ram = 32 * k; }), cartridge_field::prg_ram, 32 * k, true},
        {"PRG-RAM and NVRAM", one([](cartridge& c) { c.prg_ram = 8 * k; c.prg_nvram = 8 * k; }),
         cartridge_field::prg_ram, 8 * k, true},
        {"CHR-RAM beside CHR ROM", one([](cartridge& c) { c.chr_ram = 8 * k; }), cartridge_field::chr_ram, 8 * k,
         true},
        {"CHR-NVRAM", one([](cartridge& c) { c.chr_nvram = 8 * k; }), cartridge_field::chr_nvram, 8 * k, true},
        {"PAL", one([](cartridge& c) { c.timing = timing_mode::pal; }), cartridge_field::timing, 1, true},
        {"an extended console", one([](cartridge& c) { c.console = console_type::extended; c.extended_console = 3; }),
         cartridge_field::console, (3 << 4) | 3, false},
        {"a Vs. PPU", one([](cartridge& c) { c.console = console_type::vs_system; c.vs_ppu = 2; }),
         cartridge_field::vs_ppu, 2, true},
        {"misc ROMs off a PlayChoice", one([](cartridge& c) { c.misc_roms = 1; }), cartridge_field::misc_roms, 1,
         true},
        {"a Zapper", one([](cartridge& c) { c.expansion_device = 8; }), cartridge_field::expansion_device, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const encoded_header encoded = encode_ines(c.cart);
        EXPECT_FALSE(encoded.header.has_value());
        ASSERT_TRUE(encoded.refused.has_value());
        EXPECT_EQ(encoded.refused->field, c.field);
        EXPECT_EQ(encoded.refused->value, c.value);

        const cartridge within = within_ines(c.cart);
        const encoded_header kept = encode_ines(within);
        // Where nothing may be left out, the reduced description has to fail with the same field
        // and value as before, which shows that within_ines did not quietly alter it.
        if (!c.left_out) {
            EXPECT_EQ(kept.refused, encoded.refused) << "iNES cannot say this cartridge at all";
            continue;
        }
        // beyond_ines and encode_ines have to agree: once the list is empty, the cartridge must
        // encode.
        ASSERT_TRUE(kept.header.has_value());
        EXPECT_TRUE(beyond_ines(within).empty());
        // Only what NES 2.0 alone says is gone: the header is the one without it.
        cartridge without = c.cart;
        // Zero is accepted for all of these parts, so this copy encodes. The headers are compared,
        // not the descriptions, because within_ines may keep an implied value where this copy has
        // 0, and the bytes are the same either way.
        without.submapper = 0;
        without.prg_ram = without.prg_nvram = without.chr_ram = without.chr_nvram = 0;
        without.timing = timing_mode::ntsc;
        without.vs_ppu = 0;
        without.misc_roms = 0;
        without.expansion_device = 0;
        EXPECT_EQ(spaced(*kept.header), spaced(encode_ines(without).header.value()));
    }
    // What iNES implies stays: a PlayChoice-10's INST-ROM, the standard controllers, its RAM.
    cartridge implied = with(32 * k, 0);
    implied.console = console_type::playchoice;
    implied.misc_roms = 1;
    implied.expansion_device = 1;
    implied.chr_ram = 8 * k;
    implied.battery = true;
    implied.prg_nvram = 8 * k;
    implied.timing = timing_mode::multi_region;
    EXPECT_EQ(within_ines(implied), implied);
    // beyond_ines lists every part, not only the first.
    cartridge many = with(32 * k, 8 * k);
    many.submapper = 2;
    many.timing = timing_mode::dendy;
    many.expansion_device = 3;
    const std::vector<encoding_refusal> beyond = beyond_ines(many);
    // Asserted before the indexing below, which would read past the end of a shorter list. The
    // entries are expected in a fixed order, submapper before timing before expansion device.
    ASSERT_EQ(beyond.size(), 3u);
    EXPECT_EQ(beyond[0].field, cartridge_field::submapper);
    EXPECT_EQ(beyond[1].field, cartridge_field::timing);
    EXPECT_EQ(beyond[2].field, cartridge_field::expansion_device);
}

// What an iNES header implies, said as NES 2.0 says it: the RAM, and a PlayChoice-10's INST-ROM
// as its one misc ROM where the file holds it.
TEST(HeaderEncoding, WhatInesImpliesIsSaidOutright) {
    const std::uint64_t rom = 16 + 16 * k + 8 * k;  // header, one PRG and one CHR bank
    const struct {
        const char* what;
        std::string header;
        // Decides whether an INST-ROM is there, since the header has no count for it. All 8 KB
        // must follow the CHR: a file of rom + 8 KB = 32784 bytes gives one misc ROM and 32783
        // gives none. The 32 bytes of PROM after it make no difference.
        std::uint64_t file_size;
        // A battery moves the implied 8 KB from prg_ram to prg_nvram; it does not add a second 8
        // KB.
        std::uint32_t prg_ram, prg_nvram, chr_ram;
        unsigned misc_roms;
    } cases[] = {
        {"plain", "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00", rom, 8 * k, 0, 0, 0},
        {"battery", "4E 45 53 1A 01 01 02 00 00 00 00 00 00 00 00 00", rom, 0, 8 * k, 0, 0},
        {"no CHR ROM", "4E 45 53 1A 01 00 00 00 00 00 00 00 00 00 00 00", 16 + 16 * k, 8 * k, 0, 8 * k, 0},
        {"PlayChoice-10 with INST-ROM and PROM", "4E 45 53 1A 01 01 00 02 00 00 00 00 00 00 00 00",
         rom + 8 * k + 32, 8 * k, 0, 0, 1},
        {"PlayChoice-10 with INST-ROM alone", "4E 45 53 1A 01 01 00 02 00 00 00 00 00 00 00 00", rom + 8 * k, 8 * k,
         0, 0, 1},
        {"PlayChoice-10 cut short in its INST-ROM", "4E 45 53 1A 01 01 00 02 00 00 00 00 00 00 00 00",
         rom + 8 * k - 1, 8 * k, 0, 0, 0},
        {"PlayChoice-10 without INST-ROM", "4E 45 53 1A 01 01 00 02 00 00 00 00 00 00 00 00", rom, 8 * k, 0, 0, 0},
        {"Vs. System: no INST-ROM", "4E 45 53 1A 01 01 00 01 00 00 00 00 00 00 00 00", rom + 8 * k, 8 * k, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const image_header h = header_from_bytes(testing::hex(c.header));
        const header_facts f = decode_header(h, c.file_size);
        // Decoding alone leaves the RAM sizes at 0 for iNES; this second step fills them in. It
        // takes the facts along with the cartridge because the answer depends on the form and on
        // what the file holds.
        const cartridge said = with_ines_implications(f.cart, f);
        EXPECT_EQ(said.prg_ram, c.prg_ram);
        EXPECT_EQ(said.prg_nvram, c.prg_nvram);
        EXPECT_EQ(said.chr_ram, c.chr_ram);
        EXPECT_EQ(said.misc_roms, c.misc_roms);
    }
}

TEST(HeaderEncoding, DescribingAnInesHeaderLeavesTheNes2PartsZero) {
    // A dirty header reads its mapper from byte 6 alone and no console: so does its description.
    const image_header dirty = header_from_bytes(testing::hex("4E 45 53 1A 02 01 31 41 00 00 00 00 72 69 70 00"));
    // The text in bytes 12 to 14 is what makes the header dirty. Were byte 7 trusted, its 41 would
    // turn mapper 3 into 0x43 = 67 and the console into a Vs. System.
    const cartridge c = decode_header(dirty, big_file).cart;
    EXPECT_EQ(c.mapper, 3u);
    EXPECT_EQ(c.console, console_type::nes);
    EXPECT_TRUE(c.vertical_mirroring);
    EXPECT_EQ(c.prg_ram, 0u);
    EXPECT_EQ(c.timing, timing_mode::ntsc);
}

TEST(HeaderEncoding, AHeaderStatesTheFieldsItsFormHolds) {
    using cf = cartridge_field;
    const field_set ines = {cf::mapper, cf::prg_rom, cf::chr_rom, cf::mirroring, cf::battery, cf::trainer, cf::console};
    // For the forms whose byte 7 is not read. The mapper is still stated, though only its low
    // nibble from byte 6 is known.
    const field_set without_console = {cf::mapper, cf::prg_rom, cf::chr_rom, cf::mirroring, cf::battery, cf::trainer};
    // Bits 2 and 3 of byte 7 tell most rows apart: 8 in 09 is NES 2.0, 0 in 41 is iNES, C in 4C is
    // iNES 0.7 and 4 in 44 is archaic. The dirty row has the same byte 7 as the iNES row and
    // differs only in its tail.
    const struct {
        const char* what;
        const char* header;
        header_form form;
        field_set stated;
    } cases[] = {
        {"NES 2.0: every field, an expansion device of 0 too", "4E 45 53 1A 02 01 31 09 00 00 00 00 00 00 00 00",
         header_form::nes2, field_set::all()},
        {"iNES", "4E 45 53 1A 02 01 31 41 00 00 00 00 00 00 00 00", header_form::ines, ines},
        {"iNES 0.7", "4E 45 53 1A 02 01 31 4C 00 00 00 00 00 00 00 00", header_form::ines_07, ines},
        {"dirty: byte 7 unread", "4E 45 53 1A 02 01 31 41 00 00 00 00 72 69 70 00", header_form::dirty,
         without_console},
        {"archaic: byte 7 unread", "4E 45 53 1A 02 01 31 44 44 44 44 44 44 44 44 44", header_form::archaic,
         without_console},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const image_header h = header_from_bytes(testing::hex(c.header));
        const header_facts f = decode_header(h, big_file);
        ASSERT_EQ(f.form, c.form);
        EXPECT_EQ(f.cart.stated, c.stated);
        // The set can be had from a decoded header or from the form alone, and the two must not
        // drift apart.
        EXPECT_EQ(stated_by_form(c.form), c.stated);
        // What a form does not state reads as 0.
        for (std::size_t i = 0; i < cartridge_field_count; ++i) {
            const auto field = static_cast<cartridge_field>(i);
            // The console is exempt here; the dirty-header test above checks it as
            // console_type::nes. For NES 2.0 every field is stated, so the loop has nothing to
            // check.
            if (!c.stated.has(field) && field != cf::console) {
                EXPECT_EQ(field_value(f.cart, field), 0u) << i;
            }
        }
    }
}

TEST(HeaderEncoding, AFieldSetHoldsEachFieldApart) {
    field_set s = {cartridge_field::mapper, cartridge_field::expansion_device};
    EXPECT_TRUE(s.has(cartridge_field::mapper));
    EXPECT_TRUE(s.has(cartridge_field::expansion_device));
    EXPECT_FALSE(s.has(cartridge_field::submapper));
    // The result is assigned back, and the check below shows both changes took effect while
    // expansion_device, which neither call names, stayed in the set.
    s = s.without(cartridge_field::mapper).with(cartridge_field::chr_nvram);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(s, (field_set{cartridge_field::chr_nvram, cartridge_field::expansion_device}));
    EXPECT_EQ(field_set::of_bits(s.bits()), s);
    // Bits that belong to no field must be dropped; otherwise a set built from all ones would
    // differ from all() while holding the same fields.
    EXPECT_EQ(field_set::of_bits(~std::uint32_t{0}), field_set::all());
    for (std::size_t i = 0; i < cartridge_field_count; ++i) {
        EXPECT_TRUE(field_set::all().has(static_cast<cartridge_field>(i))) << i;
        EXPECT_FALSE(field_set{}.has(static_cast<cartridge_field>(i))) << i;
    }
}

}  // namespace
}  // namespace tolvane
