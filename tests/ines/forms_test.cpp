#include "ines/forms.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ines/edits.hpp"
#include "ines/facts.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;

image_header header_hex(const std::string& text) {
    const bytes b = testing::hex(text);
    EXPECT_EQ(b.size(), header_size) << text;
    return header_from_bytes(b);
}

std::string hex_of(const image_header& h) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : h.bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// 2 PRG and 1 CHR bank: the file holds header, PRG and CHR, exactly.
constexpr std::uint64_t small_image = 16 + 32768 + 8192;

struct form_case {
    const char* what;
    const char* header;
    std::uint64_t file_size;
    header_form form;
};

TEST(HeaderForm, IsDecidedFromTheBytesAndTheFileSize) {
    const form_case cases[] = {
        {"clean", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", small_image, header_form::ines},
        {"VS System bit", "4E 45 53 1A 02 01 00 01 00 00 00 00 00 00 00 00", small_image, header_form::ines},
        {"PlayChoice bit", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00", small_image, header_form::ines},
        {"mapper high nibble", "4E 45 53 1A 02 01 F0 F0 00 00 00 00 00 00 00 00", small_image, header_form::ines},
        {"a tag in bytes 8 to 11 only", "4E 45 53 1A 02 01 00 00 52 49 50 21 00 00 00 00", small_image,
         header_form::ines},
        {"byte 12 not zero", "4E 45 53 1A 02 01 00 00 00 00 00 00 01 00 00 00", small_image, header_form::dirty},
        {"byte 15 not zero", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 80", small_image, header_form::dirty},
        {"a ripper's name from byte 7 ('R')", "4E 45 53 1A 02 01 00 52 49 50 50 45 52 20 56 31", small_image,
         header_form::dirty},
        {"NES 2.0, sizes fit exactly", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image,
         header_form::nes2},
        {"NES 2.0, file longer", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image + 9999,
         header_form::nes2},
        {"NES 2.0, bytes 12 to 15 in use", "4E 45 53 1A 02 01 00 08 00 00 00 00 03 02 01 01", small_image,
         header_form::nes2},
        {"NES 2.0 one byte short: iNES 0.7", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image - 1,
         header_form::ines_07},
        {"NES 2.0 one byte short, byte 12 set: dirty", "4E 45 53 1A 02 01 00 08 00 00 00 00 01 00 00 00",
         small_image - 1, header_form::dirty},
        {"NES 2.0 with a trainer that fits", "4E 45 53 1A 02 01 04 08 00 00 00 00 00 00 00 00", small_image + 512,
         header_form::nes2},
        {"NES 2.0 whose trainer does not fit", "4E 45 53 1A 02 01 04 08 00 00 00 00 00 00 00 00", small_image,
         header_form::ines_07},
        {"NES 2.0 whose byte 9 claims 258 PRG banks", "4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00",
         small_image, header_form::ines_07},
        {"NES 2.0 whose 258 PRG banks fit", "4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00",
         16 + 258 * 16384 + 8192, header_form::nes2},
        {"NES 2.0 exponent form beyond 64 bits", "4E 45 53 1A FF 01 00 08 00 0F 00 00 00 00 00 00",
         ~std::uint64_t{0}, header_form::ines_07},
        {"NES 2.0 exponent form that fits (2^15 x 1)", "4E 45 53 1A 3C 01 00 08 00 0F 00 00 00 00 00 00",
         small_image, header_form::nes2},
        {"NES 2.0 in a file shorter than 16 bytes", "4E 45 53 1A 00 00 00 08 00 00 00 00 00 00 00 00", 8,
         header_form::ines_07},
        {"a ripper's name from byte 7 ('H') that looks like NES 2.0",
         "4E 45 53 1A 02 01 00 48 41 43 4B 45 44 20 42 59", small_image, header_form::dirty},
        {"archaic, bytes 8 to 15 zero", "4E 45 53 1A 02 01 00 04 00 00 00 00 00 00 00 00", small_image,
         header_form::archaic},
        {"archaic: DiskDude!", "4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21", small_image,
         header_form::archaic},
        {"byte 7 bits 2-3 = 11", "4E 45 53 1A 02 01 00 0C 00 00 00 00 00 00 00 00", small_image,
         header_form::ines_07},
        {"byte 7 = FF", "4E 45 53 1A 02 01 F0 FF 00 00 00 00 00 00 00 00", small_image, header_form::ines_07},
        {"byte 7 bits 2-3 = 11 and byte 14 set", "4E 45 53 1A 02 01 00 0C 00 00 00 00 00 00 01 00", small_image,
         header_form::dirty},
    };
    for (const form_case& c : cases) {
        EXPECT_EQ(form_of(header_hex(c.header), c.file_size), c.form) << c.what;
    }
}

TEST(HeaderForm, Names) {
    EXPECT_STREQ(form_name(header_form::ines), "iNES");
    EXPECT_STREQ(form_name(header_form::ines_07), "iNES 0.7");
    EXPECT_STREQ(form_name(header_form::nes2), "NES 2.0");
    EXPECT_STREQ(form_name(header_form::dirty), "dirty");
    EXPECT_STREQ(form_name(header_form::archaic), "archaic");
}

struct derived_case {
    const char* what;
    const char* header;
    std::uint64_t file_size;
    header_form form;
    unsigned mapper, submapper;
    const char* mapper_text;
    std::uint64_t prg, chr, logical, claimed;
    console_type console;
};

TEST(HeaderForm, ValuesFollowTheForm) {
    const derived_case cases[] = {
        {"iNES, mapper 65 with VS", "4E 45 53 1A 02 01 10 41 00 00 00 00 00 00 00 00", small_image,
         header_form::ines, 65, 0, "65", 32768, 8192, small_image, small_image, console_type::vs_system},
        {"iNES, mapper 0 on VS System: not 1", "4E 45 53 1A 02 01 00 01 00 00 00 00 00 00 00 00", small_image,
         header_form::ines, 0, 0, "0", 32768, 8192, small_image, small_image, console_type::vs_system},
        {"iNES, an OR of the nibbles", "4E 45 53 1A 01 00 F0 11 00 00 00 00 00 00 00 00", 16400,
         header_form::ines, 31, 0, "31", 16384, 0, 16400, 16400, console_type::vs_system},
        {"iNES with a trainer", "4E 45 53 1A 02 01 04 00 00 00 00 00 00 00 00 00", small_image + 512,
         header_form::ines, 0, 0, "0", 32768, 8192, small_image, small_image + 512, console_type::nes},
        {"iNES, PlayChoice-10: 8 KB INST-ROM after CHR", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00",
         small_image + 8192, header_form::ines, 0, 0, "0", 32768, 8192, small_image + 8192, small_image + 8192,
         console_type::playchoice},
        {"iNES 0.7, byte 7 = FF", "4E 45 53 1A 02 01 F0 FF 00 00 00 00 00 00 00 00", small_image,
         header_form::ines_07, 255, 0, "255", 32768, 8192, small_image + 8192, small_image + 8192,
         console_type::vs_and_playchoice},
        {"NES 2.0 mapper 4: not 12", "4E 45 53 1A 02 01 40 08 00 00 00 00 00 00 00 00", small_image,
         header_form::nes2, 4, 0, "4.0", 32768, 8192, small_image, small_image, console_type::nes},
        {"NES 2.0 mapper 0: not 8", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image,
         header_form::nes2, 0, 0, "0.0", 32768, 8192, small_image, small_image, console_type::nes},
        {"NES 2.0, twelve bits and a submapper", "4E 45 53 1A 02 01 50 A8 3C 00 00 00 00 00 00 00", small_image,
         header_form::nes2, 0xCA5, 3, "3237.3", 32768, 8192, small_image, small_image, console_type::nes},
        {"NES 2.0, byte 9's high nibbles", "4E 45 53 1A 02 03 00 08 00 21 00 00 00 00 00 00",
         16 + 258 * 16384 + 515 * 8192, header_form::nes2, 0, 0, "0.0", 258 * 16384, 515 * 8192,
         16 + 258 * 16384 + 515 * 8192, 16 + 258 * 16384 + 515 * 8192, console_type::nes},
        {"NES 2.0, exponent form: 2^13 x 5 and 2^10 x 1", "4E 45 53 1A 36 28 00 08 00 FF 00 00 00 00 00 00",
         16 + 40960 + 1024, header_form::nes2, 0, 0, "0.0", 40960, 1024, 16 + 40960 + 1024, 16 + 40960 + 1024,
         console_type::nes},
        {"NES 2.0, PlayChoice-10", "4E 45 53 1A 02 01 00 0A 00 00 00 00 00 00 03 00", small_image + 8192 + 32,
         header_form::nes2, 0, 0, "0.0", 32768, 8192, small_image + 8192, small_image + 8192,
         console_type::playchoice},
        {"NES 2.0, extended console type", "4E 45 53 1A 02 01 00 0B 00 00 00 00 00 06 00 00", small_image,
         header_form::nes2, 0, 0, "0.0", 32768, 8192, small_image, small_image, console_type::extended},
        {"NES 2.0 demoted: iNES 0.7 rules", "4E 45 53 1A 02 01 40 08 31 01 00 00 00 00 00 00", small_image,
         header_form::ines_07, 4, 0, "4", 32768, 8192, small_image, small_image, console_type::nes},
        {"dirty: byte 7 not read", "4E 45 53 1A 02 01 20 53 00 00 00 00 01 00 00 00", small_image,
         header_form::dirty, 2, 0, "2", 32768, 8192, small_image, small_image, console_type::nes},
        {"archaic: DiskDude! is mapper 4, not 72", "4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21",
         small_image, header_form::archaic, 4, 0, "4", 32768, 8192, small_image, small_image, console_type::nes},
    };
    for (const derived_case& c : cases) {
        SCOPED_TRACE(c.what);
        const image_header h = header_hex(c.header);
        ASSERT_EQ(form_of(h, c.file_size), c.form);
        EXPECT_EQ(mapper_number(h, c.form), c.mapper);
        EXPECT_EQ(submapper_number(h, c.form), c.submapper);
        EXPECT_EQ(mapper_text(decode_header(h, c.file_size)), c.mapper_text);
        EXPECT_EQ(prg_rom_size(h, c.form), c.prg);
        EXPECT_EQ(chr_rom_size(h, c.form), c.chr);
        EXPECT_EQ(logical_length(h, c.form), c.logical);
        EXPECT_EQ(claimed_length(h, c.form), c.claimed);
        EXPECT_EQ(console_of(h, c.form), c.console);
    }
}

TEST(HeaderForm, SizeFieldsTellThePlainFromTheExponentForm) {
    const image_header h = header_hex("4E 45 53 1A 36 05 00 08 00 2F 00 00 00 00 00 00");
    const rom_size prg = rom_size_of(h, header_form::nes2, rom_area::prg);
    EXPECT_TRUE(prg.exponent_form);
    EXPECT_EQ(prg.exponent, 13u);
    EXPECT_EQ(prg.multiplier, 5u);
    EXPECT_EQ(prg.bytes, 40960u);
    const rom_size chr = rom_size_of(h, header_form::nes2, rom_area::chr);
    EXPECT_FALSE(chr.exponent_form);
    EXPECT_EQ(chr.banks, 0x205u);
    EXPECT_EQ(chr.bytes, 0x205u * 8192);
    // Read as iNES, the same bytes count banks.
    EXPECT_EQ(rom_size_of(h, header_form::ines_07, rom_area::prg).banks, 0x36u);
    EXPECT_EQ(rom_size_of(h, header_form::ines_07, rom_area::chr).bytes, 5u * 8192);
    // The largest: 2^63 x 7 saturates.
    const image_header huge = header_hex("4E 45 53 1A FF FC 00 08 00 FF 00 00 00 00 00 00");
    EXPECT_EQ(prg_rom_size(huge, header_form::nes2), ~std::uint64_t{0});
    EXPECT_EQ(chr_rom_size(huge, header_form::nes2), std::uint64_t{1} << 63);
    EXPECT_EQ(claimed_length(huge, header_form::nes2), ~std::uint64_t{0});
}

TEST(HeaderForm, BankCountsFitOneByteOrTheConversionsRefuse) {
    const struct {
        const char* header;
        header_form form;
        bank_count_fit fit;
    } cases[] = {
        {"4E 45 53 1A FF FF 00 00 00 00 00 00 00 00 00 00", header_form::ines, bank_count_fit::fits},
        {"4E 45 53 1A FF FF 00 08 00 00 00 00 00 00 00 00", header_form::nes2, bank_count_fit::fits},
        {"4E 45 53 1A 00 01 00 08 00 01 00 00 00 00 00 00", header_form::nes2, bank_count_fit::too_many_banks},
        {"4E 45 53 1A 00 01 00 08 00 10 00 00 00 00 00 00", header_form::nes2, bank_count_fit::too_many_banks},
        {"4E 45 53 1A 3C 01 00 08 00 0F 00 00 00 00 00 00", header_form::nes2, bank_count_fit::exponent_form},
        {"4E 45 53 1A 02 3C 00 08 00 F0 00 00 00 00 00 00", header_form::nes2, bank_count_fit::exponent_form},
        {"4E 45 53 1A 02 01 00 0C 00 FF 00 00 00 00 00 00", header_form::ines_07, bank_count_fit::fits},
    };
    for (const auto& c : cases) EXPECT_EQ(bank_counts_fit(header_hex(c.header), c.form), c.fit) << c.header;
}

TEST(HeaderForm, ConsoleTypesAndTheirNames) {
    const image_header vs = header_hex("4E 45 53 1A 02 01 00 09 00 00 00 00 00 52 00 00");
    EXPECT_EQ(console_of(vs, header_form::nes2), console_type::vs_system);
    EXPECT_TRUE(is_vs_system(vs, header_form::nes2));
    EXPECT_FALSE(is_playchoice(vs, header_form::nes2));
    EXPECT_EQ(vs_hardware_type(vs), 5u);
    EXPECT_EQ(vs_ppu_type(vs), 2u);
    EXPECT_STREQ(vs_hardware_name(5), "Dual System");
    EXPECT_STREQ(vs_ppu_name(2), "RP2C04-0001");
    EXPECT_EQ(vs_ppu_name(1), nullptr) << "reserved";
    EXPECT_EQ(vs_hardware_name(7), nullptr) << "reserved";
    EXPECT_STREQ(console_description(vs, header_form::nes2), "Vs. System");
    const header_facts vs_facts = decode_header(vs, small_image);
    EXPECT_EQ(vs_facts.cart.vs_hardware, 5u);
    EXPECT_EQ(vs_facts.cart.vs_ppu, 2u);
    // Read as iNES 0.7 in a file too short for NES 2.0, byte 13 is no field.
    const header_facts vs_short = decode_header(vs, small_image - 1);
    EXPECT_EQ(vs_short.cart.vs_hardware, 0u);
    EXPECT_EQ(vs_short.cart.vs_ppu, 0u);

    const image_header extended = header_hex("4E 45 53 1A 02 01 00 0B 00 00 00 00 00 3C 00 00");
    EXPECT_EQ(console_of(extended, header_form::nes2), console_type::extended);
    EXPECT_EQ(extended_console_type(extended), 0xCu);
    EXPECT_STREQ(console_description(extended, header_form::nes2), "Famicom Network System");
    image_header reserved = extended;
    reserved.bytes[13] = 0x0D;
    EXPECT_EQ(extended_console_name(0xD), nullptr);
    EXPECT_STREQ(console_description(reserved, header_form::nes2), "reserved extended console type");

    // Read as iNES, byte 7's two low bits are two flags; dirty and archaic headers have none.
    const image_header both = header_hex("4E 45 53 1A 02 01 00 03 00 00 00 00 00 00 00 00");
    EXPECT_EQ(console_of(both, header_form::ines), console_type::vs_and_playchoice);
    EXPECT_TRUE(is_vs_system(both, header_form::ines));
    EXPECT_TRUE(is_playchoice(both, header_form::ines));
    EXPECT_EQ(playchoice_inst_size(both, header_form::ines), 8192u);
    for (const header_form form : {header_form::dirty, header_form::archaic}) {
        EXPECT_EQ(console_of(both, form), console_type::nes);
        EXPECT_EQ(playchoice_inst_size(both, form), 0u);
    }
    EXPECT_STREQ(console_name(console_type::playchoice), "PlayChoice-10");
    EXPECT_STREQ(console_name(console_type::nes), "NES/Famicom");
}

TEST(HeaderForm, Nes2FieldsOfBytesTenToFifteen) {
    const image_header h = header_hex("4E 45 53 1A 02 01 02 08 00 00 97 0F 03 00 07 FF");
    const nes2_fields f = nes2_fields_of(h);
    EXPECT_EQ(f.prg_ram, 64u << 7);
    EXPECT_EQ(f.prg_nvram, 64u << 9);
    EXPECT_EQ(f.chr_ram, 64u << 15);
    EXPECT_EQ(f.chr_nvram, 0u) << "a shift of 0 is none";
    EXPECT_EQ(f.timing, timing_mode::dendy);
    EXPECT_EQ(f.misc_rom_count, 3u);
    EXPECT_EQ(f.expansion_device, 0x7Fu);
    EXPECT_STREQ(timing_name(timing_mode::ntsc), "NTSC");
    EXPECT_STREQ(timing_name(timing_mode::pal), "PAL");
    EXPECT_STREQ(timing_name(timing_mode::multi_region), "multi-region");
    EXPECT_STREQ(timing_name(timing_mode::dendy), "Dendy");
}

// One header of each form, its bytes distinct where an edit could stray, in a file as long as
// the header claims.
struct form_sample {
    const char* what;
    const char* header;
    std::uint64_t size;
};
constexpr form_sample ines_sample = {"iNES: mapper 0x43, VS System, a tag in bytes 8 to 11",
                                     "4E 45 53 1A 02 01 31 41 52 49 50 50 00 00 00 00", small_image};
constexpr form_sample ines_07_sample = {"iNES 0.7: byte 7 bits 1-3 set (PlayChoice-10)",
                                        "4E 45 53 1A 02 01 31 4E 52 49 50 50 00 00 00 00", small_image + 8192};
constexpr form_sample short_nes2_sample = {"NES 2.0 4.1 with PRG-RAM in a file shorter than its sizes",
                                           "4E 45 53 1A 10 10 40 08 10 00 07 00 00 00 00 00", 100016};
constexpr form_sample nes2_sample = {"NES 2.0: mapper 0xC43.5, VS System, fields in bytes 10 to 15",
                                     "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01", small_image};
constexpr form_sample dirty_sample = {"dirty: \"RIPPER V1\" from byte 7",
                                      "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31", small_image};
constexpr form_sample archaic_sample = {"archaic: \"DiskDude!\" from byte 7",
                                        "4E 45 53 1A 02 01 31 44 69 73 6B 44 75 64 65 21", small_image};
// The same, with PAL timing: byte 12 is not zero, so the header reads as dirty.
constexpr form_sample short_dirty_nes2_sample = {"NES 2.0 4.1, PAL, in a file shorter than its sizes: read as dirty",
                                                 "4E 45 53 1A 10 10 40 08 10 00 07 07 01 00 00 00", 100016};
constexpr form_sample samples[] = {ines_sample,  ines_07_sample, short_nes2_sample, short_dirty_nes2_sample,
                                   nes2_sample,  dirty_sample,   archaic_sample};

header_facts facts_of(const image_header& h, const form_sample& s) { return decode_header(h, s.size); }

// The samples array holds copies: a sample is known by its description.
bool is(const form_sample& s, const form_sample& which) { return std::string_view(s.what) == which.what; }
bool is_short_nes2_sample(const form_sample& s) { return is(s, short_nes2_sample) || is(s, short_dirty_nes2_sample); }

TEST(HeaderEdits, SamplesHaveTheirForms) {
    const header_form forms[] = {header_form::ines, header_form::ines_07, header_form::ines_07, header_form::dirty,
                                 header_form::nes2, header_form::dirty,   header_form::archaic};
    static_assert(std::size(forms) == std::size(samples));
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const form_sample& s = samples[i];
        const header_facts f = decode_header(header_hex(s.header), s.size);
        EXPECT_EQ(f.form, forms[i]) << s.what;
        // Only the short NES 2.0 images are truncated, by either reading of their sizes.
        EXPECT_EQ(f.has(verdict::truncated), is_short_nes2_sample(s)) << s.what;
        EXPECT_EQ(f.has(verdict::short_nes2), is_short_nes2_sample(s)) << s.what;
        EXPECT_EQ(f.has(verdict::dirty), is(s, dirty_sample)) << s.what;
    }
}

// What the screen reads, but for the mapper: an edit of the mapper or the tag keeps all of it.
struct read_values {
    console_type console;
    bool vertical, four_screen, battery, trainer;
    std::uint64_t prg, chr;
    friend bool operator==(const read_values&, const read_values&) = default;
};
read_values values_of(const header_facts& f) {
    const cartridge& c = f.cart;
    return {c.console, c.vertical_mirroring, c.four_screen, c.battery, c.trainer, f.prg.bytes, f.chr.bytes};
}

struct tag_case {
    const form_sample& sample;
    edit_refusal refused;
    const char* after;
};

TEST(HeaderEdits, ClearingTheTagLeavesCleanINesWithEveryValueItRead) {
    const tag_case cases[] = {
        {ines_sample, edit_refusal::none, "4E 45 53 1A 02 01 31 41 00 00 00 00 00 00 00 00"},
        {ines_07_sample, edit_refusal::none, "4E 45 53 1A 02 01 31 42 00 00 00 00 00 00 00 00"},
        {short_nes2_sample, edit_refusal::short_nes2_fields, "4E 45 53 1A 10 10 40 08 10 00 07 00 00 00 00 00"},
        {nes2_sample, edit_refusal::nes2_fields, "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01"},
        {dirty_sample, edit_refusal::none, "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00"},
        {archaic_sample, edit_refusal::none, "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00"},
    };
    for (const tag_case& c : cases) {
        SCOPED_TRACE(c.sample.what);
        image_header h = header_hex(c.sample.header);
        const header_facts before = facts_of(h, c.sample);
        EXPECT_EQ(clear_utility_tag(h, before).refused, c.refused);
        EXPECT_EQ(hex_of(h), c.after);
        if (c.refused != edit_refusal::none) continue;
        const header_facts after = facts_of(h, c.sample);
        EXPECT_EQ(after.form, header_form::ines);
        EXPECT_EQ(after.cart.mapper, before.cart.mapper);
        EXPECT_EQ(values_of(after), values_of(before));
    }
}

struct mapper_case {
    const form_sample& sample;
    unsigned mapper;
    std::optional<unsigned> submapper;
    edit_refusal refused;
    bool cleaned;
    const char* after;
};

TEST(HeaderEdits, SettingTheMapperWritesOnlyItsBits) {
    const auto none = edit_refusal::none;
    const std::optional<unsigned> no_sub;
    const mapper_case cases[] = {
        // F2's values on each form
        {ines_sample, 17, no_sub, none, false, "4E 45 53 1A 02 01 11 11 52 49 50 50 00 00 00 00"},
        {ines_07_sample, 17, no_sub, none, false, "4E 45 53 1A 02 01 11 1E 52 49 50 50 00 00 00 00"},
        {short_nes2_sample, 17, no_sub, none, false, "4E 45 53 1A 10 10 10 18 10 00 07 00 00 00 00 00"},
        {nes2_sample, 17, no_sub, none, false, "4E 45 53 1A 02 01 11 19 00 00 07 07 01 00 00 01"},
        {dirty_sample, 17, no_sub, none, true, "4E 45 53 1A 02 01 11 10 00 00 00 00 00 00 00 00"},
        {archaic_sample, 17, no_sub, none, true, "4E 45 53 1A 02 01 11 10 00 00 00 00 00 00 00 00"},
        {ines_sample, 0, no_sub, none, false, "4E 45 53 1A 02 01 01 01 52 49 50 50 00 00 00 00"},
        // the mapper the header has: nothing changes, the submapper and the leftovers stay
        {nes2_sample, 0xC43, no_sub, none, false, "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01"},
        {dirty_sample, 3, no_sub, none, false, "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31"},
        {nes2_sample, 0xC43, 2u, none, false, "4E 45 53 1A 02 01 31 49 2C 00 07 07 01 00 00 01"},
        // F6's whole range
        {ines_sample, 255, no_sub, none, false, "4E 45 53 1A 02 01 F1 F1 52 49 50 50 00 00 00 00"},
        {archaic_sample, 200, no_sub, none, true, "4E 45 53 1A 02 01 81 C0 00 00 00 00 00 00 00 00"},
        {nes2_sample, 291, 7u, none, false, "4E 45 53 1A 02 01 31 29 71 00 07 07 01 00 00 01"},
        {nes2_sample, 4095, 15u, none, false, "4E 45 53 1A 02 01 F1 F9 FF 00 07 07 01 00 00 01"},
        // refused: nothing changes
        {ines_sample, 256, no_sub, edit_refusal::mapper_out_of_range, false,
         "4E 45 53 1A 02 01 31 41 52 49 50 50 00 00 00 00"},
        {short_nes2_sample, 256, no_sub, edit_refusal::mapper_out_of_range, false,
         "4E 45 53 1A 10 10 40 08 10 00 07 00 00 00 00 00"},
        {ines_sample, 4, 0u, edit_refusal::submapper_needs_nes2, false,
         "4E 45 53 1A 02 01 31 41 52 49 50 50 00 00 00 00"},
        {dirty_sample, 4, 1u, edit_refusal::submapper_needs_nes2, false,
         "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31"},
        {nes2_sample, 4096, no_sub, edit_refusal::mapper_out_of_range, false,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01"},
        {nes2_sample, 4, 16u, edit_refusal::submapper_out_of_range, false,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01"},
    };
    for (const mapper_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sample.what << ", mapper " << c.mapper << "."
                                          << c.submapper.value_or(99));
        image_header h = header_hex(c.sample.header);
        const edit_result r = set_mapper(h, facts_of(h, c.sample), c.mapper, c.submapper);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.cleaned_leftovers, c.cleaned);
        EXPECT_EQ(hex_of(h), c.after);
    }
}

enum class tag_or_mapper { clear_tag, mapper_5, mapper_200 };

edit_result apply(tag_or_mapper edit, image_header& h, const header_facts& f) {
    switch (edit) {
    case tag_or_mapper::clear_tag: return clear_utility_tag(h, f);
    case tag_or_mapper::mapper_5: return set_mapper(h, f, 5);
    case tag_or_mapper::mapper_200: return set_mapper(h, f, 200);
    }
    return {};
}

struct short_nes2_case {
    const form_sample& sample;
    tag_or_mapper edit;
    edit_refusal refused;
    bool cleaned;
    const char* after;
};

// While byte 7 carries the NES 2.0 identifier, bytes 8 to 15 are NES 2.0 fields, whether the
// short file reads as iNES 0.7 or, with bytes 12 to 15 not zero, as dirty: no edit clears them.
// A genuinely dirty header is cleaned; an NES 2.0 header that fits keeps its fields.
TEST(HeaderEdits, ShortNes2KeepsItsFieldsEvenWhereItReadsAsDirty) {
    using e = tag_or_mapper;
    const auto none = edit_refusal::none;
    const short_nes2_case cases[] = {
        {short_nes2_sample, e::clear_tag, edit_refusal::short_nes2_fields, false, short_nes2_sample.header},
        {short_nes2_sample, e::mapper_5, none, false, "4E 45 53 1A 10 10 50 08 10 00 07 00 00 00 00 00"},
        {short_nes2_sample, e::mapper_200, none, false, "4E 45 53 1A 10 10 80 C8 10 00 07 00 00 00 00 00"},
        {short_dirty_nes2_sample, e::clear_tag, edit_refusal::short_nes2_fields, false,
         short_dirty_nes2_sample.header},
        {short_dirty_nes2_sample, e::mapper_5, none, false, "4E 45 53 1A 10 10 50 08 10 00 07 07 01 00 00 00"},
        // Byte 7's high nibble is not read where the header is dirty: 200 would read back as 8.
        {short_dirty_nes2_sample, e::mapper_200, edit_refusal::mapper_not_read_back, false,
         short_dirty_nes2_sample.header},
        {dirty_sample, e::clear_tag, none, false, "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00"},
        {dirty_sample, e::mapper_5, none, true, "4E 45 53 1A 02 01 51 00 00 00 00 00 00 00 00 00"},
        {dirty_sample, e::mapper_200, none, true, "4E 45 53 1A 02 01 81 C0 00 00 00 00 00 00 00 00"},
        {nes2_sample, e::clear_tag, edit_refusal::nes2_fields, false, nes2_sample.header},
        {nes2_sample, e::mapper_5, none, false, "4E 45 53 1A 02 01 51 09 00 00 07 07 01 00 00 01"},
        {nes2_sample, e::mapper_200, none, false, "4E 45 53 1A 02 01 81 C9 00 00 07 07 01 00 00 01"},
    };
    for (const short_nes2_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sample.what << ", edit " << static_cast<int>(c.edit));
        image_header h = header_hex(c.sample.header);
        const header_facts before = facts_of(h, c.sample);
        const edit_result r = apply(c.edit, h, before);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.cleaned_leftovers, c.cleaned);
        EXPECT_EQ(hex_of(h), c.after);
        const header_facts after = facts_of(h, c.sample);
        EXPECT_EQ(after.has(verdict::short_nes2), before.has(verdict::short_nes2)) << "still what it was";
        if (c.refused == none && c.edit != e::clear_tag) {
            EXPECT_EQ(after.cart.mapper, c.edit == e::mapper_5 ? 5u : 200u) << "the mapper reads back";
        }
    }
}

TEST(HeaderEdits, ASetMapperReadsBackAndKeepsEveryOtherValue) {
    for (const form_sample& s : samples) {
        SCOPED_TRACE(s.what);
        const header_facts before = facts_of(header_hex(s.header), s);
        for (unsigned mapper = 0; mapper <= before.highest_mapper; mapper += 7) {
            image_header h = header_hex(s.header);
            const std::optional<unsigned> submapper =
                before.has_submapper ? std::optional<unsigned>(mapper % 16) : std::nullopt;
            const edit_refusal refused = set_mapper(h, before, mapper, submapper).refused;
            // Read as dirty, a short NES 2.0 header reads byte 6's nibble alone, and keeps byte 7.
            const bool beyond_byte_6 = is(s, short_dirty_nes2_sample) && mapper > 15;
            EXPECT_EQ(refused, beyond_byte_6 ? edit_refusal::mapper_not_read_back : edit_refusal::none) << mapper;
            if (refused != edit_refusal::none) {
                EXPECT_EQ(hex_of(h), s.header);
                continue;
            }
            const header_facts after = facts_of(h, s);
            EXPECT_EQ(after.cart.mapper, mapper);
            EXPECT_EQ(after.cart.submapper, submapper.value_or(0));
            // A dirty or archaic header's console type was never read: NES, before and after.
            EXPECT_EQ(values_of(after), values_of(before)) << mapper;
            EXPECT_EQ(after.nes2_identifier, before.nes2_identifier);
        }
    }
}

TEST(HeaderEdits, FlagEditsTouchOnlyTheirBitInEveryForm) {
    const std::uint8_t flags[] = {flag_vertical_mirroring, flag_battery_ram, flag_four_page_vram};
    void (*const toggles[])(image_header&) = {toggle_mirroring, toggle_battery_ram, toggle_four_page_vram};
    for (const form_sample& s : samples) {
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << s.what << ", flag " << int(flags[i]));
            const image_header before = header_hex(s.header);
            image_header expected = before;
            expected.bytes[flags_offset] ^= flags[i];
            image_header toggled = before;
            toggles[i](toggled);
            EXPECT_EQ(hex_of(toggled), hex_of(expected));
            image_header set = before;
            set_flag(set, flags[i], (before.bytes[flags_offset] & flags[i]) == 0);
            EXPECT_EQ(hex_of(set), hex_of(expected));
            EXPECT_EQ(facts_of(toggled, s).form, facts_of(before, s).form);
        }
    }
}

struct verdict_case {
    const char* what;
    const char* header;
    std::uint64_t size;
    std::vector<verdict> expected;
};

TEST(Verdicts, FollowTheFormsSizesAndName) {
    using v = verdict;
    const verdict_case cases[] = {
        {"clean", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", small_image, {}},
        {"truncated", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", small_image - 1, {v::truncated}},
        {"extra bytes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", small_image + 1, {v::extra_bytes}},
        {"trainer counted", "4E 45 53 1A 02 01 04 00 00 00 00 00 00 00 00 00", small_image + 512, {v::trainer}},
        {"tag", "4E 45 53 1A 02 01 00 00 41 00 00 00 00 00 00 00", small_image, {v::tag}},
        {"VS", "4E 45 53 1A 02 01 00 01 00 00 00 00 00 00 00 00", small_image, {v::vs_system}},
        {"PlayChoice with its INST-ROM", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00", small_image + 8192,
         {v::playchoice}},
        {"PlayChoice with INST-ROM and PROM", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00",
         small_image + 8192 + 32, {v::playchoice}},
        {"PlayChoice without INST-ROM", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00", small_image,
         {v::truncated, v::playchoice}},
        {"PlayChoice, one byte more than the PROM", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00",
         small_image + 8192 + 33, {v::extra_bytes, v::playchoice}},
        {"NES 2.0", "4E 45 53 1A 02 01 00 08 41 00 07 00 00 00 00 00", small_image, {v::nes2}},
        {"NES 2.0 longer, no misc ROM", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image + 100,
         {v::extra_bytes, v::nes2}},
        {"NES 2.0 longer, misc ROMs", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 01 00", small_image + 100,
         {v::nes2}},
        {"NES 2.0 Vs. System", "4E 45 53 1A 02 01 00 09 00 00 00 00 00 00 00 00", small_image,
         {v::nes2, v::vs_system}},
        {"NES 2.0 truncated: read as iNES 0.7", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", small_image - 1,
         {v::truncated, v::short_nes2}},
        {"byte 7 bits 2-3 = 11: iNES 0.7", "4E 45 53 1A 02 01 00 0C 00 00 00 00 00 00 00 00", small_image,
         {v::ines_07}},
        {"no PRG ROM", "4E 45 53 1A 00 01 00 00 00 00 00 00 00 00 00 00", 16 + 8192, {v::no_prg}},
        {"NES 2.0 PlayChoice-10 without misc ROM: no INST-ROM", "4E 45 53 1A 02 01 00 0A 00 00 00 00 00 00 00 00",
         small_image, {v::nes2, v::playchoice}},
        {"NES 2.0 PlayChoice-10 whose misc ROM is short of an INST-ROM",
         "4E 45 53 1A 02 01 00 0A 00 00 00 00 00 00 01 00", small_image + 100, {v::truncated, v::nes2, v::playchoice}},
        {"dirty, console bits not read", "4E 45 53 1A 02 01 00 03 00 00 00 00 41 00 00 00", small_image,
         {v::dirty}},
        {"NES 2.0 truncated, byte 12 set: short NES 2.0, not dirty", "4E 45 53 1A 02 01 00 08 00 00 00 00 01 00 00 00",
         small_image - 1, {v::truncated, v::short_nes2}},
        // Byte 15: bits 0-6 the default expansion device (devices $40 and up set bit 6), bit 7 reserved.
        {"NES 2.0, expansion device $40 (byte 15 bit 6)", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 40",
         small_image, {v::nes2}},
        {"NES 2.0 truncated, expansion device $40: short NES 2.0, not dirty",
         "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 40", small_image - 1, {v::truncated, v::short_nes2}},
        {"NES 2.0 identifier, truncated, byte 15's reserved bit 7 set: dirty",
         "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 80", small_image - 1, {v::truncated, v::dirty}},
        {"\"HACKED BY\" from byte 7: 'H' looks like the NES 2.0 identifier, but 'D' sets byte 12's reserved bits",
         "4E 45 53 1A 02 01 00 48 41 43 4B 45 44 20 42 59", small_image, {v::dirty}},
        {"archaic", "4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21", small_image, {v::archaic}},
    };
    for (const verdict_case& c : cases) {
        EXPECT_EQ(decode_header(header_hex(c.header), c.size).verdicts, c.expected) << c.what;
    }
}

struct area_case {
    const char* what;
    const char* header;
    std::uint64_t size;
    byte_range trainer, prg, chr, inst, misc;
};

TEST(DecodedHeader, PlacesEveryPartOfTheFile) {
    const area_case cases[] = {
        {"plain", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", small_image, {16, 0}, {16, 32768},
         {32784, 8192}, {small_image, 0}, {small_image, 0}},
        {"a trainer before PRG", "4E 45 53 1A 02 01 04 00 00 00 00 00 00 00 00 00", small_image + 512, {16, 512},
         {528, 32768}, {33296, 8192}, {small_image + 512, 0}, {small_image + 512, 0}},
        {"iNES PlayChoice-10: INST-ROM after CHR", "4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00",
         small_image + 8192, {16, 0}, {16, 32768}, {32784, 8192}, {small_image, 8192},
         {small_image + 8192, 0}},
        {"NES 2.0 misc ROMs to the end of the file", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 01 00",
         small_image + 100, {16, 0}, {16, 32768}, {32784, 8192}, {small_image, 0}, {small_image, 100}},
        {"NES 2.0 PlayChoice-10: the INST-ROM is the first misc ROM",
         "4E 45 53 1A 02 01 00 0A 00 00 00 00 00 00 01 00", small_image + 8192 + 32, {16, 0}, {16, 32768},
         {32784, 8192}, {small_image, 8192}, {small_image, 8192 + 32}},
    };
    for (const area_case& c : cases) {
        SCOPED_TRACE(c.what);
        const header_facts f = decode_header(header_hex(c.header), c.size);
        EXPECT_EQ(f.trainer_area, c.trainer);
        EXPECT_EQ(f.prg_area, c.prg);
        EXPECT_EQ(f.chr_area, c.chr);
        EXPECT_EQ(f.inst_area, c.inst);
        EXPECT_EQ(f.misc_area, c.misc);
        EXPECT_EQ(rom_data_area(f), (byte_range{c.prg.offset, c.prg.length + c.chr.length}));
        EXPECT_FALSE(f.has(verdict::truncated));
        EXPECT_FALSE(f.has(verdict::extra_bytes));
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

TEST(Nes2Fields, RamSizesAreZeroOrSixtyFourShiftedByOneToFifteen) {
    const struct {
        std::uint64_t bytes;
        std::optional<unsigned> shift;
    } cases[] = {
        {0, 0u},         {128, 1u},       {256, 2u},         {8192, 7u},        {2097152, 15u},
        {64, std::nullopt}, {100, std::nullopt}, {192, std::nullopt}, {4194304, std::nullopt},
        {std::uint64_t{1} << 40, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ram_shift_for(c.bytes), c.shift) << c.bytes;
        if (c.shift && *c.shift != 0) {
            EXPECT_EQ(std::uint64_t{64} << *c.shift, c.bytes);
        }
    }
}

// An NES 2.0 header whose bytes 12 and 15 also hold bits no field reads, which every edit keeps:
// mapper 0xC43.5, Vs. System, PRG-RAM and CHR-RAM 8 KB, PAL.
constexpr const char* nes2_fields_header = "4E 45 53 1A 02 01 31 49 5C 00 07 07 FD 00 00 81";
// The same as an extended console type (5, V.R. Technology VT01), and as NES/Famicom.
constexpr const char* nes2_extended_header = "4E 45 53 1A 02 01 31 4B 5C 00 07 07 01 05 00 00";
constexpr const char* nes2_plain_header = "4E 45 53 1A 02 01 31 48 5C 00 07 07 01 00 00 00";

struct field_case {
    const char* what;
    const char* before;
    edit_result (*edit)(image_header&, const header_facts&);
    edit_refusal refused;
    const char* after;  // the whole header afterwards
};

TEST(Nes2Fields, EachEditWritesOnlyItsBits) {
    const auto none = edit_refusal::none;
    const field_case cases[] = {
        {"PRG-RAM none", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::prg_ram, 0); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 00 07 FD 00 00 81"},
        {"PRG-NVRAM 8 KB", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::prg_nvram, 8192); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 77 07 FD 00 00 81"},
        {"CHR-RAM 128 bytes", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::chr_ram, 128); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 01 FD 00 00 81"},
        {"CHR-NVRAM 2 MB", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::chr_nvram, 2097152); },
         none, "4E 45 53 1A 02 01 31 49 5C 00 07 F7 FD 00 00 81"},
        {"PRG-RAM 64 bytes is no size", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::prg_ram, 64); },
         edit_refusal::not_a_ram_size, nes2_fields_header},
        {"PRG-RAM 3000 bytes is no size", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::prg_ram, 3000); },
         edit_refusal::not_a_ram_size, nes2_fields_header},
        {"timing Dendy", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_timing(h, f, timing_mode::dendy); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 FF 00 00 81"},
        {"timing NTSC", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_timing(h, f, timing_mode::ntsc); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 FC 00 00 81"},
        {"expansion device 0x2A keeps bit 7", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_expansion_device(h, f, 0x2A); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 FD 00 00 AA"},
        {"expansion device 65 is past the format's list", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_expansion_device(h, f, 65); },
         edit_refusal::value_out_of_range, nes2_fields_header},
        {"expansion device 128 is none", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_expansion_device(h, f, 128); },
         edit_refusal::value_out_of_range, nes2_fields_header},
        {"Vs. PPU RC2C05-01", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_vs_ppu(h, f, 8); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 FD 08 00 81"},
        {"Vs. PPU 1 is reserved", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_vs_ppu(h, f, 1); }, edit_refusal::value_out_of_range,
         nes2_fields_header},
        {"Vs. hardware Dual System", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_vs_hardware(h, f, 5); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 FD 50 00 81"},
        {"Vs. hardware 7 is reserved", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_vs_hardware(h, f, 7); },
         edit_refusal::value_out_of_range, nes2_fields_header},
        {"Vs. fields of a console that is no Vs. System", nes2_plain_header,
         [](image_header& h, const header_facts& f) { return set_vs_ppu(h, f, 2); }, edit_refusal::needs_vs_system,
         nes2_plain_header},
        {"Vs. hardware of an extended console type", nes2_extended_header,
         [](image_header& h, const header_facts& f) { return set_vs_hardware(h, f, 2); },
         edit_refusal::needs_vs_system, nes2_extended_header},
        {"console NES: byte 13 cleared", nes2_extended_header,
         [](image_header& h, const header_facts& f) { return set_console(h, f, 0); }, none, nes2_plain_header},
        {"console PlayChoice-10", nes2_fields_header,
         [](image_header& h, const header_facts& f) { return set_console(h, f, 2); }, none,
         "4E 45 53 1A 02 01 31 4A 5C 00 07 07 FD 00 00 81"},
        {"console extended type 5 into byte 13", nes2_plain_header,
         [](image_header& h, const header_facts& f) { return set_console(h, f, 5); }, none, nes2_extended_header},
        {"console Vs. System from an extended type", nes2_extended_header,
         [](image_header& h, const header_facts& f) { return set_console(h, f, 1); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 00"},
        {"console the header has: its Vs. fields stay", "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 52 00 00",
         [](image_header& h, const header_facts& f) { return set_console(h, f, 1); }, none,
         "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 52 00 00"},
        {"console 13 is reserved", nes2_plain_header,
         [](image_header& h, const header_facts& f) { return set_console(h, f, 13); },
         edit_refusal::value_out_of_range, nes2_plain_header},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(c.what);
        image_header h = header_hex(c.before);
        const header_facts before = decode_header(h, small_image);
        ASSERT_EQ(before.form, header_form::nes2);
        const edit_result r = c.edit(h, before);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_FALSE(r.cleaned_leftovers);
        EXPECT_EQ(hex_of(h), c.after);
        const header_facts after = decode_header(h, small_image);
        EXPECT_EQ(after.form, header_form::nes2);
        EXPECT_EQ(mapper_text(after), mapper_text(before));
        EXPECT_EQ(after.prg.bytes, before.prg.bytes);
        EXPECT_EQ(after.chr.bytes, before.chr.bytes);
    }
}

TEST(Nes2Fields, AnEditReadsBackAsTheValueItWrote) {
    const header_facts none_read = decode_header(header_hex(nes2_plain_header), small_image);
    for (unsigned shift = 0; shift <= 15; ++shift) {
        const std::uint32_t size = shift == 0 ? 0 : std::uint32_t{64} << shift;
        for (const ram_area area : {ram_area::prg_ram, ram_area::prg_nvram, ram_area::chr_ram, ram_area::chr_nvram}) {
            image_header h = header_hex(nes2_plain_header);
            ASSERT_EQ(set_ram_size(h, none_read, area, size).refused, edit_refusal::none);
            const cartridge f = decode_header(h, small_image).cart;
            const std::uint32_t read[] = {f.prg_ram, f.prg_nvram, f.chr_ram, f.chr_nvram};
            EXPECT_EQ(read[static_cast<int>(area)], size) << "area " << static_cast<int>(area);
        }
    }
    for (unsigned type = 0; type < 16; ++type) {
        image_header h = header_hex(nes2_fields_header);
        const header_facts before = decode_header(h, small_image);
        const edit_refusal refused = set_console(h, before, type).refused;
        EXPECT_EQ(refused == edit_refusal::none, extended_console_name(type) != nullptr) << type;
        if (refused != edit_refusal::none) continue;
        // The extended table numbers the three basic types as byte 7 does.
        const header_facts after = decode_header(h, small_image);
        EXPECT_STREQ(after.console_text, type < 3 ? console_name(static_cast<console_type>(type))
                                                  : extended_console_name(type))
            << type;
    }
    for (const timing_mode mode : {timing_mode::ntsc, timing_mode::pal, timing_mode::multi_region, timing_mode::dendy}) {
        image_header h = header_hex(nes2_fields_header);
        ASSERT_EQ(set_timing(h, decode_header(h, small_image), mode).refused, edit_refusal::none);
        EXPECT_EQ(decode_header(h, small_image).cart.timing, mode);
    }
}

// Every other form: the field is no field there, and nothing changes.
TEST(Nes2Fields, EveryOtherFormRefusesThemAll) {
    edit_result (*const edits[])(image_header&, const header_facts&) = {
        [](image_header& h, const header_facts& f) { return set_ram_size(h, f, ram_area::prg_nvram, 8192); },
        [](image_header& h, const header_facts& f) { return set_timing(h, f, timing_mode::pal); },
        [](image_header& h, const header_facts& f) { return set_console(h, f, 1); },
        [](image_header& h, const header_facts& f) { return set_vs_ppu(h, f, 0); },
        [](image_header& h, const header_facts& f) { return set_vs_hardware(h, f, 0); },
        [](image_header& h, const header_facts& f) { return set_expansion_device(h, f, 1); },
    };
    for (const form_sample& s : samples) {
        const header_facts f = facts_of(header_hex(s.header), s);
        if (f.form == header_form::nes2) continue;
        SCOPED_TRACE(s.what);
        // Only the short NES 2.0 samples have the identifier.
        const bool short_nes2 = is_short_nes2_sample(s);
        ASSERT_EQ(f.nes2_identifier, short_nes2);
        for (const auto edit : edits) {
            image_header h = header_hex(s.header);
            const edit_result r = edit(h, f);
            EXPECT_EQ(r.refused, short_nes2 ? edit_refusal::short_nes2 : edit_refusal::needs_nes2);
            EXPECT_EQ(hex_of(h), s.header);
        }
    }
}

}  // namespace
}  // namespace tolvane
