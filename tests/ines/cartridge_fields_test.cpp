// The field table against the decoder: the header bits each row names are the bits the decoder
// reads that field from, in NES 2.0 and in iNES, and no others; each row's value is its own
// field's; and no two rows share a word that names a field.

#include "ines/cartridge_fields.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ines/facts.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

constexpr std::uint64_t big_file = std::uint64_t{1} << 62;  // holds any size a header says

// Whether places name the bit of byte.
bool names_bit(const header_places& places, std::size_t byte, std::uint8_t bit) {
    for (const header_bits& b : places) {
        if (b.byte == byte && (b.mask & bit) != 0) return true;
    }
    return false;
}

struct base_header {
    const char* what;
    const char* bytes;
    bool nes2;
};
// Headers of each console a field reads differently on: NES 2.0 on the NES, a Vs. System and an
// extended console type, and iNES; PRG and CHR ROM of one bank each.
constexpr base_header bases[] = {
    {"NES 2.0", "4E 45 53 1A 01 01 00 08 00 00 00 00 00 00 00 00", true},
    {"NES 2.0 Vs. System", "4E 45 53 1A 01 01 00 09 00 00 00 00 00 00 00 00", true},
    {"NES 2.0 extended console", "4E 45 53 1A 01 01 00 0B 00 00 00 00 03 00 00 00", true},
    {"iNES", "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00", false},
};

cartridge described(const image_header& h) { return decode_header(h, big_file).cart; }

TEST(CartridgeFields, EachRowsBitsAreTheBitsTheDecoderReadsItsFieldFrom) {
    // Each bit of bytes 4 to 15 (iNES: 4 to 7) flipped, but byte 7's form bits: every field whose
    // value changes names that bit among its places for the form.
    std::set<std::string> changed_somewhere;
    for (const base_header& base : bases) {
        SCOPED_TRACE(base.what);
        const image_header h = header_from_bytes(testing::hex(base.bytes));
        ASSERT_EQ(decode_header(h, big_file).form, base.nes2 ? header_form::nes2 : header_form::ines);
        const cartridge before = described(h);
        const std::size_t last = base.nes2 ? 15 : 7;
        for (std::size_t byte = 4; byte <= last; ++byte) {
            for (unsigned shift = 0; shift < 8; ++shift) {
                const auto bit = static_cast<std::uint8_t>(1u << shift);
                if (byte == 7 && (bit & 0x0C) != 0) continue;  // the form's own bits
                image_header flipped = h;
                flipped.bytes[byte] ^= bit;
                const cartridge after = described(flipped);
                for (const field_row& row : cartridge_fields) {
                    if (row.value(before) == row.value(after)) continue;
                    const header_places& places = base.nes2 ? row.nes2_bits : row.ines_bits;
                    EXPECT_TRUE(names_bit(places, byte, bit))
                        << row.name << " changes with byte " << byte << " bit " << shift << ", not among its bits";
                    changed_somewhere.insert(std::string(base.nes2 ? "nes2 " : "ines ") + row.name + " " +
                                             std::to_string(byte) + " " + std::to_string(shift));
                }
            }
        }
    }
    // And each bit a row names changes its field on some base of its form.
    for (const field_row& row : cartridge_fields) {
        for (const bool nes2 : {true, false}) {
            for (const header_bits& b : nes2 ? row.nes2_bits : row.ines_bits) {
                for (unsigned shift = 0; shift < 8; ++shift) {
                    if ((b.mask >> shift & 1) == 0) continue;
                    const std::string key = std::string(nes2 ? "nes2 " : "ines ") + row.name + " " +
                                            std::to_string(b.byte) + " " + std::to_string(shift);
                    EXPECT_TRUE(changed_somewhere.contains(key)) << key << ": the decoder reads the field elsewhere";
                }
            }
        }
    }
}

TEST(CartridgeFields, EachRowsValueIsItsOwnFieldsAndNamesAreNeverShared) {
    // One member changed at a time: only its field's value changes.
    const struct {
        cartridge_field field;
        void (*change)(cartridge& c);
    } changes[] = {
        {cartridge_field::mapper, [](cartridge& c) { c.mapper = 4; }},
        {cartridge_field::submapper, [](cartridge& c) { c.submapper = 1; }},
        {cartridge_field::prg_rom, [](cartridge& c) { c.prg_rom = 16384; }},
        {cartridge_field::chr_rom, [](cartridge& c) { c.chr_rom = 8192; }},
        {cartridge_field::mirroring, [](cartridge& c) { c.vertical_mirroring = true; }},
        {cartridge_field::mirroring, [](cartridge& c) { c.four_screen = true; }},
        {cartridge_field::battery, [](cartridge& c) { c.battery = true; }},
        {cartridge_field::trainer, [](cartridge& c) { c.trainer = true; }},
        {cartridge_field::console, [](cartridge& c) { c.console = console_type::vs_system; }},
        {cartridge_field::vs_ppu, [](cartridge& c) { c.vs_ppu = 2; }},
        {cartridge_field::vs_hardware, [](cartridge& c) { c.vs_hardware = 3; }},
        {cartridge_field::timing, [](cartridge& c) { c.timing = timing_mode::pal; }},
        {cartridge_field::prg_ram, [](cartridge& c) { c.prg_ram = 8192; }},
        {cartridge_field::prg_nvram, [](cartridge& c) { c.prg_nvram = 8192; }},
        {cartridge_field::chr_ram, [](cartridge& c) { c.chr_ram = 8192; }},
        {cartridge_field::chr_nvram, [](cartridge& c) { c.chr_nvram = 8192; }},
        {cartridge_field::misc_roms, [](cartridge& c) { c.misc_roms = 1; }},
        {cartridge_field::expansion_device, [](cartridge& c) { c.expansion_device = 1; }},
    };
    const cartridge plain;
    for (const auto& change : changes) {
        cartridge changed = plain;
        change.change(changed);
        for (const field_row& row : cartridge_fields) {
            EXPECT_EQ(row.value(plain) != row.value(changed), row.field == change.field)
                << row.name << " after a change of " << row_of(change.field).name;
        }
    }
    // An extended console's type is the console's too.
    cartridge extended;
    extended.console = console_type::extended;
    extended.extended_console = 3;
    cartridge other = extended;
    other.extended_console = 4;
    EXPECT_NE(field_value(extended, cartridge_field::console), field_value(other, cartridge_field::console));

    std::set<std::string> names, json_names, keys, options, labels, places;
    for (const field_row& row : cartridge_fields) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(json_names.insert(row.json_name).second) << row.json_name;
        EXPECT_TRUE(places.insert(std::string(row.db_element) + " " + row.db_attribute).second) << row.name;
        ASSERT_GE(part_count(row), 1u) << row.name;
        for (std::size_t i = 0; i < part_count(row); ++i) {
            const field_part& part = row.parts[i];
            EXPECT_TRUE(keys.insert(part.info_key).second) << part.info_key;
            ASSERT_NE(part.screen_label, nullptr) << row.name;
            EXPECT_TRUE(labels.insert(part.screen_label).second) << part.screen_label;
            if (part.set_option != nullptr) {
                EXPECT_TRUE(options.insert(part.set_option).second) << part.set_option;
                const field_part_place found = part_with_set_option(part.set_option);
                EXPECT_EQ(found.row, &row);
                EXPECT_EQ(found.part, i);
            }
        }
    }
    EXPECT_EQ(part_with_set_option("form").row, nullptr) << "set's other options write no field";
}

}  // namespace
}  // namespace tolvane
