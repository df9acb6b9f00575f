// The header database's reader against the field table: each field is read from the element and
// attribute its row names (the record then states it), and a record whose value there is unknown, reserved or more than a
// header holds is skipped with the reason naming that element and attribute.

#include "files/header_database.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ines/cartridge_fields.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::temp_dir;

const std::string sha1_a(40, 'A');

// A game's parts: each element's attributes.
using game_parts = std::map<std::string, std::map<std::string, std::string>>;

// The parts of a plain record: 32 KB of PRG ROM, mapper 4, horizontal, the NES in NTSC.
game_parts plain_parts() {
    return {{"prgrom", {{"size", "32768"}, {"sha1", sha1_a}}},
            {"pcb", {{"mapper", "4"}, {"mirroring", "H"}}},
            {"console", {{"type", "0"}, {"region", "0"}}}};
}

// The database of one game of these parts, its <rom> the sum of its ROMs' sizes.
std::string database_of(game_parts parts) {
    std::uint64_t rom = 0;
    for (const char* part : {"prgrom", "chrrom", "trainer", "miscrom"}) {
        const auto found = parts.find(part);
        if (found == parts.end()) continue;
        found->second.emplace("sha1", sha1_a);
        const auto size = found->second.find("size");
        if (size != found->second.end()) rom += std::stoull(size->second);
    }
    parts["rom"] = {{"size", std::to_string(rom)}, {"sha1", std::string(40, 'B')}};
    std::string xml = "<?xml version=\"1.0\"?>\n<nes20db>\n  <game>\n";
    for (const auto& [element, attributes] : parts) {
        xml += "    <" + element;
        for (const auto& [name, value] : attributes) xml += " " + name + "=\"" + value + "\"";
        xml += "/>\n";
    }
    return xml + "  </game>\n</nes20db>\n";
}

database_load load_of(const temp_dir& dir, const game_parts& parts) {
    const std::string path = dir.file("db.xml");
    const std::string text = database_of(parts);
    testing::write_file(path, testing::bytes(text.begin(), text.end()));
    return load_database(path);
}

TEST(FieldPlaces, EachFieldIsReadFromItsRowsElementAndAttributeAndNamedThereWhenUnknown) {
    // For each field: a value the record may have at its row's place, what it makes of the
    // cartridge, and a value that skips the record (unknown, reserved, or more than NES 2.0 holds).
    const struct {
        cartridge_field field;
        const char* value;
        void (*expected)(cartridge& c);
        const char* unknown;
    } cases[] = {
        {cartridge_field::mapper, "7", [](cartridge& c) { c.mapper = 7; }, "4096"},
        {cartridge_field::submapper, "3", [](cartridge& c) { c.submapper = 3; }, "16"},
        {cartridge_field::prg_rom, "16384", [](cartridge& c) { c.prg_rom = 16384; }, "24577"},
        {cartridge_field::chr_rom, "8192", [](cartridge& c) { c.chr_rom = 8192; }, "8193"},
        {cartridge_field::mirroring, "V", [](cartridge& c) { c.vertical_mirroring = true; }, "X"},
        {cartridge_field::battery, "1", [](cartridge& c) { c.battery = true; }, "2"},
        {cartridge_field::trainer, "512", [](cartridge& c) { c.trainer = true; }, "100"},
        {cartridge_field::console, "3",
         [](cartridge& c) {
             c.console = console_type::extended;
             c.extended_console = 3;
         },
         "13"},
        {cartridge_field::vs_ppu, "3", [](cartridge& c) { c.vs_ppu = 3; }, "6"},
        {cartridge_field::vs_hardware, "5", [](cartridge& c) { c.vs_hardware = 5; }, "7"},
        {cartridge_field::timing, "1", [](cartridge& c) { c.timing = timing_mode::pal; }, "4"},
        {cartridge_field::prg_ram, "8192", [](cartridge& c) { c.prg_ram = 8192; }, "100"},
        {cartridge_field::prg_nvram, "2048", [](cartridge& c) { c.prg_nvram = 2048; }, "100"},
        {cartridge_field::chr_ram, "32768", [](cartridge& c) { c.chr_ram = 32768; }, "100"},
        {cartridge_field::chr_nvram, "128", [](cartridge& c) { c.chr_nvram = 128; }, "100"},
        {cartridge_field::misc_roms, "2", [](cartridge& c) { c.misc_roms = 2; }, "4"},
        {cartridge_field::expansion_device, "8", [](cartridge& c) { c.expansion_device = 8; }, "100"},
    };
    temp_dir dir;
    const database_load plain = load_of(dir, plain_parts());
    ASSERT_EQ(plain.outcome, database_outcome::ok);
    ASSERT_EQ(plain.database.records().size(), 1u);
    std::map<cartridge_field, int> seen;
    for (const auto& c : cases) {
        const field_row& row = row_of(c.field);
        SCOPED_TRACE(std::string(row.name) + " at <" + row.db_element + " " + row.db_attribute + ">");
        ++seen[c.field];
        game_parts parts = plain_parts();
        // A misc ROM's number stands with its size.
        if (c.field == cartridge_field::misc_roms) parts["miscrom"]["size"] = "8192";
        parts[row.db_element][row.db_attribute] = c.value;
        const database_load read = load_of(dir, parts);
        ASSERT_EQ(read.outcome, database_outcome::ok);
        ASSERT_EQ(read.skipped, 0u) << (read.first_skipped.empty() ? "" : read.first_skipped[0].attribute);
        cartridge expected = plain.database.record(0).cart;
        c.expected(expected);
        expected.stated = expected.stated.with(c.field);  // given at its place, the record states it
        EXPECT_EQ(read.database.record(0).cart, expected);
        EXPECT_NE(field_value(read.database.record(0).cart, c.field), field_value(plain.database.record(0).cart, c.field));

        parts[row.db_element][row.db_attribute] = c.unknown;
        const database_load skipped = load_of(dir, parts);
        ASSERT_EQ(skipped.skipped, 1u);
        ASSERT_EQ(skipped.first_skipped.size(), 1u);
        EXPECT_EQ(skipped.first_skipped[0].element, row.db_element);
        EXPECT_EQ(skipped.first_skipped[0].attribute, row.db_attribute);
        EXPECT_EQ(skipped.first_skipped[0].value, c.unknown);
    }
    for (const field_row& row : cartridge_fields) EXPECT_EQ(seen[row.field], 1) << row.name << ": a case each";
}

}  // namespace
}  // namespace tolvane
