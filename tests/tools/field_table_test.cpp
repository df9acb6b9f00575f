// The field table against the program's readers of it, through the real binary and the built
// manual page: each field's keys are info --json's, its options are set's (in --help and the
// manual's OPTIONS), and the manual's list of the fields says every row's words.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "ines/cartridge_fields.hpp"
#include "support/fixtures.hpp"
#include "support/program.hpp"

namespace tolvane {
namespace {

using testing::run_args;
using testing::run_result;
using testing::temp_dir;

std::string page() {
    const testing::bytes b = testing::read_file(TOLVANE_MANUAL);
    return std::string(b.begin(), b.end());
}

// text as roff takes it from the page: a hyphen as a minus sign.
std::string minus_signs(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(FieldTable, EachPartsKeyIsInInfoJsonOfAnNes2ImageThatSetsItAndNoOtherFieldKeyIs) {
    // NES 2.0: mapper 1, vertical, battery, trainer, a Vs. System (RP2C04-0001, Dual System),
    // 8 KB of PRG-RAM and of PRG-NVRAM, 8 KB of CHR-RAM and CHR-NVRAM, PAL, a misc ROM, the
    // standard controllers; 32 KB of PRG and 8 KB of CHR after the trainer, then the misc ROM.
    temp_dir dir;
    testing::bytes image = testing::hex("4E 45 53 1A 02 01 17 09 00 00 77 77 01 52 01 01");
    testing::append(image, testing::repeat(0x7E, 512));
    testing::append(image, testing::repeat(0x11, 32768));
    testing::append(image, testing::repeat(0x22, 8192));
    testing::append(image, testing::repeat(0x33, 16));
    testing::write_file(dir.file("game.nes"), image);
    const run_result info = run_args({"info", "--json", "game.nes"}, dir.path());
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const nlohmann::json record = nlohmann::json::parse(info.out);
    std::set<std::string> field_keys;
    for (const field_row& row : cartridge_fields) {
        for (std::size_t i = 0; i < part_count(row); ++i) {
            const std::string key = row.parts[i].info_key;
            SCOPED_TRACE(std::string(row.name) + ": " + key);
            field_keys.insert(key);
            ASSERT_TRUE(record.contains(key)) << info.out;
            EXPECT_FALSE(record[key].is_null()) << info.out;
        }
    }
    // The record's keys that are no field's.
    const std::set<std::string> others = {
        "path",     "path_bytes", "size",      "form",          "verdicts",           "rom_crc32",
        "rom_sha1", "file_crc32", "prg_crc32", "prg_sha1",      "chr_crc32",          "chr_sha1",
        "sha1",     "error",      "headerless_sha1", "after_header_crc32", "after_header_sha1",
    };
    for (const auto& [key, value] : record.items()) {
        EXPECT_TRUE(field_keys.contains(key) || others.contains(key)) << key << ": a field's key not in the table";
    }
}

TEST(FieldTable, EachPartsSetOptionIsInSetsHelpAndItsManualEntries) {
    const run_result help = run_args({"set", "--help"}, ".");
    ASSERT_EQ(help.exit_code, 0);
    const std::string text = page();
    const std::size_t options_at = text.find("\n.SH OPTIONS\n");
    const std::size_t set_at = text.find("\n.SS \"tolvane set\"\n", options_at);
    ASSERT_NE(set_at, std::string::npos);
    const std::string set_options = text.substr(set_at, text.find("\n.SS ", set_at + 1) - set_at);
    std::size_t options = 0;
    for (const field_row& row : cartridge_fields) {
        for (std::size_t i = 0; i < part_count(row); ++i) {
            if (row.parts[i].set_option == nullptr) continue;
            const std::string option = std::string("--") + row.parts[i].set_option;
            SCOPED_TRACE(option);
            ++options;
            EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << help.out;
            EXPECT_NE(set_options.find(".TP\n\\fB" + minus_signs(option) + "\\fR "), std::string::npos);
            // set reads it: a value it cannot take is refused by the option's name, not as unknown.
            const run_result wrong = run_args({"set", option, "?", "nothing.nes"}, ".");
            EXPECT_EQ(wrong.exit_code, 2);
            EXPECT_TRUE(wrong.err.starts_with("tolvane: " + option + ": '?'")) << wrong.err;
        }
    }
    EXPECT_GT(options, 0u);
}

TEST(FieldTable, TheManualsListOfTheFieldsSaysEachRowsWords) {
    const std::string text = page();
    for (const field_row& row : cartridge_fields) {
        SCOPED_TRACE(row.name);
        const std::string term =
            ".TP\n\\fB" + minus_signs(row.name) + "\\fR (\\fI" + minus_signs(row.json_name) + "\\fR)\n";
        const std::size_t at = text.find(term);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = text.find('\n', at + term.size());
        const std::string entry = text.substr(at + term.size(), end - at - term.size());
        EXPECT_TRUE(entry.starts_with(std::string(row.manual_words) + ". ")) << entry;
        EXPECT_NE(entry.find("\\fI<" + minus_signs(row.db_element) + " " + row.db_attribute + ">\\fR"),
                  std::string::npos)
            << entry;
        for (std::size_t i = 0; i < part_count(row); ++i) {
            EXPECT_NE(entry.find("\\fB" + minus_signs(row.parts[i].info_key) + "\\fR"), std::string::npos) << entry;
            if (row.parts[i].set_option != nullptr) {
                EXPECT_NE(entry.find("\\fB" + minus_signs(std::string("--") + row.parts[i].set_option) + "\\fR"),
                          std::string::npos)
                    << entry;
            }
        }
    }
    // Where the NES 2.0 and iNES headers hold a field, as the list says it.
    EXPECT_NE(text.find("NES 2.0: byte 10 bits 4\\-7; iNES: none."), std::string::npos);
    EXPECT_NE(text.find("NES 2.0: byte 6 bits 0 and 3; iNES: byte 6 bits 0 and 3."), std::string::npos);
    EXPECT_NE(text.find("NES 2.0: byte 4, byte 9 bits 0\\-3; iNES: byte 4."), std::string::npos);
}

}  // namespace
}  // namespace tolvane
