// The header database: read from XML written in the test, its records, the values it skips and
// counts, malformed XML named by line and column, the files it refuses, where it is found, and
// how an image's checksums find its record.

#include "files/header_database.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::temp_dir;

// A SHA-1 whose every byte is b, and its text.
sha1_value sha1_of(std::uint8_t b) {
    sha1_value v;
    v.fill(b);
    return v;
}
std::string sha1_text(std::uint8_t b, bool upper = true) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// One <game> in the database's shape: rom, prgrom and chrrom keyed by the bytes given.
std::string game(const std::string& name, std::uint8_t rom, std::uint8_t prg, std::uint8_t chr,
                 const std::string& pcb = R"(mapper="4" submapper="0" mirroring="V" battery="1")",
                 const std::string& more = "") {
    std::string g = "  <game>\n";
    if (!name.empty()) g += "    <!-- " + name + " -->\n";
    g += "    <prgrom size=\"32768\" crc32=\"0A0B0C0D\" sha1=\"" + sha1_text(prg) + "\" sum16=\"1234\"/>\n";
    if (chr != 0) g += "    <chrrom size=\"8192\" crc32=\"0a0b0c0e\" sha1=\"" + sha1_text(chr, false) + "\"/>\n";
    g += "    <rom size=\"" + std::to_string(chr != 0 ? 40960 : 32768) + "\" crc32=\"0A0B0C0F\" sha1=\"" +
         sha1_text(rom) + "\"/>\n";
    g += more;
    g += "    <pcb " + pcb + "/>\n";
    g += "    <console type=\"0\" region=\"0\"/>\n";
    g += "  </game>\n";
    return g;
}

std::string database_text(const std::string& games) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nes20db date=\"2024-01-01\">\n" + games + "</nes20db>\n";
}

database_load load_text(const temp_dir& dir, const std::string& text) {
    const std::string path = dir.file("db.xml");
    testing::write_file(path, testing::bytes(text.begin(), text.end()));
    return load_database(path);
}

TEST(HeaderDatabase, ReadsEachPartOfARecord) {
    temp_dir dir;
    const std::string more =
        "    <trainer size=\"512\" crc32=\"00000001\" sha1=\"" + sha1_text(7) + "\"/>\n"
        "    <miscrom size=\"8192\" crc32=\"00000002\" sha1=\"" + sha1_text(8) + "\" number=\"2\"/>\n"
        "    <prgram size=\"8192\"/>\n    <prgnvram size=\"2048\"/>\n    <chrram size=\"32768\"/>\n"
        "    <chrnvram size=\"128\"/>\n    <expansion type=\"8\"/>\n    <vs hardware=\"5\" ppu=\"3\"/>\n"
        "    <future thing=\"ignored\"/>\n";
    std::string games = game("Licensed\\Game (USA).nes", 1, 2, 3, R"(mapper="356" submapper="2" mirroring="4")", more);
    // Its ROM is the trainer, PRG, CHR and misc ROM together.
    games.replace(games.find("size=\"40960\""), 12, "size=\"49664\"");
    // The console after pcb in this one: a Vs. System in PAL.
    games.replace(games.find("type=\"0\" region=\"0\""), 19, "type=\"1\" region=\"1\"");
    const database_load load = load_text(dir, database_text(games));
    ASSERT_EQ(load.outcome, database_outcome::ok) << load.message;
    EXPECT_EQ(load.skipped, 0u);
    ASSERT_EQ(load.database.records().size(), 1u);
    const header_record& r = load.database.record(0);
    EXPECT_EQ(r.name, "Licensed\\Game (USA).nes");
    EXPECT_EQ(r.rom.sha1, sha1_of(1));
    EXPECT_EQ(r.rom.crc32, 0x0A0B0C0Fu);
    EXPECT_EQ(r.prg.sha1, sha1_of(2));
    EXPECT_EQ(r.chr.sha1, sha1_of(3)) << "hex digits in either case";
    EXPECT_EQ(r.chr.crc32, 0x0A0B0C0Eu);
    EXPECT_TRUE(r.trainer.present);
    const cartridge& c = r.cart;
    EXPECT_EQ(c.mapper, 356u);
    EXPECT_EQ(c.submapper, 2u);
    EXPECT_EQ(c.prg_rom, 32768u);
    EXPECT_EQ(c.chr_rom, 8192u);
    EXPECT_TRUE(c.four_screen);
    EXPECT_FALSE(c.vertical_mirroring);
    EXPECT_FALSE(c.battery);
    EXPECT_TRUE(c.trainer);
    EXPECT_EQ(c.console, console_type::vs_system);
    EXPECT_EQ(c.timing, timing_mode::pal);
    EXPECT_EQ(c.vs_hardware, 5u);
    EXPECT_EQ(c.vs_ppu, 3u);
    EXPECT_EQ(c.prg_ram, 8192u);
    EXPECT_EQ(c.prg_nvram, 2048u);
    EXPECT_EQ(c.chr_ram, 32768u);
    EXPECT_EQ(c.chr_nvram, 128u);
    EXPECT_EQ(c.misc_roms, 2u);
    EXPECT_EQ(c.expansion_device, 8u);
}

TEST(HeaderDatabase, ARecordStatesItsPartsAndTheAttributesItGives) {
    using cf = cartridge_field;
    // Left out, sizes, RAM, a trainer and misc ROMs say "none"; the rest is stated where given.
    const field_set always = {cf::mapper,   cf::prg_rom,  cf::chr_rom,   cf::mirroring, cf::trainer,
                              cf::prg_ram,  cf::prg_nvram, cf::chr_ram,  cf::chr_nvram, cf::misc_roms};
    const std::string console_line = "    <console type=\"0\" region=\"0\"/>\n";
    const struct {
        const char* what;
        const char* pcb;
        const char* more;
        const char* console;  // replaces the console line
        field_set stated;
    } cases[] = {
        {"the least a record gives", R"(mapper="4" mirroring="V")", "", "", always},
        {"submapper and battery", R"(mapper="4" submapper="0" mirroring="V" battery="0")", "", "",
         always.with(cf::submapper).with(cf::battery)},
        {"a console type without a region", R"(mapper="4" mirroring="V")", "", "    <console type=\"1\"/>\n",
         always.with(cf::console)},
        {"a region without a console type", R"(mapper="4" mirroring="V")", "", "    <console region=\"1\"/>\n",
         always.with(cf::timing)},
        {"Vs. types and an expansion device", R"(mapper="4" mirroring="V")",
         "    <vs hardware=\"0\" ppu=\"0\"/>\n    <expansion type=\"0\"/>\n", "",
         always.with(cf::vs_ppu).with(cf::vs_hardware).with(cf::expansion_device)},
        {"a Vs. PPU alone", R"(mapper="4" mirroring="V")", "    <vs ppu=\"2\"/>\n", "", always.with(cf::vs_ppu)},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string g = game("G", 1, 2, 3, c.pcb, c.more);
        g.replace(g.find(console_line), console_line.size(), c.console);
        const database_load load = load_text(dir, database_text(g));
        ASSERT_EQ(load.outcome, database_outcome::ok) << load.message;
        ASSERT_EQ(load.database.records().size(), 1u);
        EXPECT_EQ(load.database.record(0).cart.stated, c.stated);
    }
}

TEST(HeaderDatabase, MirroringLettersFollowTheMapper) {
    const struct {
        unsigned mapper;
        const char* letter;
        bool known;
        bool four_screen;
        bool vertical;
    } cases[] = {
        {0, "H", true, false, false},   {0, "V", true, false, true},   {0, "4", true, true, false},
        {0, "1", false, false, false},  {30, "1", true, true, false},  {30, "4", true, true, true},
        {218, "0", true, true, false},  {218, "1", true, true, true},  {218, "4", false, false, false},
        {4, "h", false, false, false},  {4, "", false, false, false},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mapper) + " " + c.letter);
        const std::string pcb = "mapper=\"" + std::to_string(c.mapper) + "\" mirroring=\"" + c.letter + "\"";
        const database_load load = load_text(dir, database_text(game("G", 1, 2, 3, pcb)));
        ASSERT_EQ(load.outcome, database_outcome::ok);
        EXPECT_EQ(load.skipped, c.known ? 0u : 1u);
        if (!c.known) continue;
        EXPECT_EQ(load.database.record(0).cart.four_screen, c.four_screen);
        EXPECT_EQ(load.database.record(0).cart.vertical_mirroring, c.vertical);
    }
}

TEST(HeaderDatabase, RecordsWithUnknownValuesAreSkippedAndCounted) {
    std::string games = game("first", 1, 2, 3);                                            // lines 3-10
    games += game("bad mapper", 4, 5, 6, R"(mapper="4096" mirroring="H")");               // 11-18
    games += game("second", 7, 8, 9);                                                      // 19-26
    games += "  <game>\n    <prgrom size=\"16384\" sha1=\"" + sha1_text(1) + "\"/>\n    <pcb mapper=\"0\" "
             "mirroring=\"H\"/>\n  </game>\n";                                            // 27-30: no rom
    games += game("bad sha1", 10, 11, 12);                                                 // 31-38
    games.replace(games.find(sha1_text(10)), 40, std::string(39, 'A') + "G");
    games += game("NES 2.0 cannot hold 24 KB + 1 of PRG", 13, 14, 15);                     // 39-46
    games.replace(games.find("size=\"32768\" crc32=\"0A0B0C0D\" sha1=\"" + sha1_text(14)), 12, "size=\"24577\"");
    games.replace(games.find("size=\"40960\" crc32=\"0A0B0C0F\" sha1=\"" + sha1_text(13)), 12, "size=\"32769\"");
    temp_dir dir;
    const database_load load = load_text(dir, database_text(games));
    ASSERT_EQ(load.outcome, database_outcome::ok);
    EXPECT_EQ(load.skipped, 4u);
    ASSERT_EQ(load.database.records().size(), 2u);
    EXPECT_EQ(load.database.record(0).name, "first");
    EXPECT_EQ(load.database.record(1).name, "second");
    ASSERT_EQ(load.first_skipped.size(), skipped_described);
    EXPECT_EQ(load.first_skipped[0].line, 11u);
    EXPECT_EQ(load.first_skipped[0].element, "pcb");
    EXPECT_EQ(load.first_skipped[0].attribute, "mapper");
    EXPECT_EQ(load.first_skipped[0].value, "4096");
    EXPECT_EQ(load.first_skipped[1].line, 27u);
    EXPECT_EQ(load.first_skipped[1].element, "") << "a part the record lacks";
    EXPECT_EQ(load.first_skipped[1].attribute, "rom");
    EXPECT_EQ(load.first_skipped[2].attribute, "sha1");
    EXPECT_EQ(load.first_skipped[2].value, std::string(39, 'A') + "G");
}

// <rom> is the whole image after its header: a record whose parts make another size is wrong
// somewhere, and a size taken from it could cut a file short or write an absurd header.
TEST(HeaderDatabase, ARecordWhoseRomIsNotTheSumOfItsPartsIsSkipped) {
    const std::string trainer = "    <trainer size=\"512\" sha1=\"" + sha1_text(7) + "\"/>\n";
    const std::string misc = "    <miscrom size=\"8192\" sha1=\"" + sha1_text(8) + "\" number=\"1\"/>\n";
    const struct {
        const char* what;
        std::string rom_size;      // in place of 40960
        std::string prg_size;      // in place of 32768
        std::string more;
        std::string skipped_size;  // empty: kept
    } cases[] = {
        {"PRG and CHR", "40960", "32768", "", ""},
        {"with a trainer and a misc ROM", "49664", "32768", trainer + misc, ""},
        {"a rom size of its own", "100", "32768", "", "100"},
        {"a trainer left out of it", "40960", "32768", trainer, "40960"},
        {"a misc ROM left out of it", "40960", "32768", misc, "40960"},
        {"parts whose sum wraps around to it", "0", "18446744073709543424", "", "0"},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string g = game("G", 1, 2, 3, R"(mapper="4" mirroring="V")", c.more);
        g.replace(g.find("size=\"40960\""), 12, "size=\"" + c.rom_size + "\"");
        g.replace(g.find("size=\"32768\""), 12, "size=\"" + c.prg_size + "\"");
        const database_load load = load_text(dir, database_text(g));
        ASSERT_EQ(load.outcome, database_outcome::ok);
        EXPECT_EQ(load.skipped, c.skipped_size.empty() ? 0u : 1u);
        EXPECT_EQ(load.database.records().size(), c.skipped_size.empty() ? 1u : 0u);
        if (c.skipped_size.empty()) continue;
        ASSERT_EQ(load.first_skipped.size(), 1u);
        EXPECT_EQ(load.first_skipped[0].reason, skip_reason::rom_not_its_parts);
        EXPECT_EQ(load.first_skipped[0].line, 3u);
        EXPECT_EQ(load.first_skipped[0].value, c.skipped_size);
    }
}

// Each number, SHA-1 and CRC32 is its digits exactly: one character too many or too few, a digit
// past the field's largest value, a sign or a blank skips the record.
TEST(HeaderDatabase, NumbersAndDigitsAreReadExactly) {
    const struct {
        const char* what;
        std::string from;  // a text of game("G", 1, 2, 3), and what it becomes
        std::string to;
        bool kept;
    } cases[] = {
        {"as written", "", "", true},
        {"a CRC32 in lower case", "crc32=\"0A0B0C0D\"", "crc32=\"0a0b0c0d\"", true},
        {"a CRC32 of seven digits", "crc32=\"0A0B0C0D\"", "crc32=\"0A0B0C0\"", false},
        {"a CRC32 of nine digits", "crc32=\"0A0B0C0D\"", "crc32=\"0A0B0C0D0\"", false},
        {"a CRC32 that is not hex", "crc32=\"0A0B0C0D\"", "crc32=\"0A0B0C0G\"", false},
        {"a SHA-1 of 39 digits", sha1_text(2), sha1_text(2).substr(1), false},
        {"a SHA-1 of 41 digits", sha1_text(2), sha1_text(2) + "0", false},
        {"a battery of 1", "battery=\"1\"", "battery=\"1\"", true},
        {"a battery of 5, past 1", "battery=\"1\"", "battery=\"5\"", false},
        {"a battery of 10", "battery=\"1\"", "battery=\"10\"", false},
        {"a submapper of 15", "submapper=\"0\"", "submapper=\"15\"", true},
        {"a submapper of 16", "submapper=\"0\"", "submapper=\"16\"", false},
        {"a size with a sign", "size=\"8192\"", "size=\"+8192\"", false},
        {"a size with a blank", "size=\"8192\"", "size=\"8192 \"", false},
        {"an empty size", "size=\"8192\"", "size=\"\"", false},
        {"a size past 64 bits", "size=\"40960\"", "size=\"18446744073709551616\"", false},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string g = game("G", 1, 2, 3);
        if (!c.from.empty()) g.replace(g.find(c.from), c.from.size(), c.to);
        const database_load load = load_text(dir, database_text(g));
        ASSERT_EQ(load.outcome, database_outcome::ok);
        EXPECT_EQ(load.database.records().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(load.skipped, c.kept ? 0u : 1u);
    }
}

// Keys that agree in their first bytes (the index sorts by the first eight) are still told apart
// by the rest: each finds its own record, and a key one bit off in its last byte finds none.
TEST(HeaderDatabase, KeysThatShareTheirFirstBytesAreToldApart) {
    const auto key_text = [](std::uint8_t last) { return std::string(38, 'A') + sha1_text(last).substr(0, 2); };
    const auto key = [](std::uint8_t last) {
        sha1_value v;
        v.fill(0xAA);
        v.back() = last;
        return v;
    };
    std::string games;
    for (const std::uint8_t last : {std::uint8_t{0x30}, std::uint8_t{0x10}, std::uint8_t{0x20}}) {
        std::string g = game("rom " + std::to_string(last), 1, 2, 3);
        g.replace(g.find(sha1_text(1)), 40, key_text(last));                       // the ROM's
        g.replace(g.find(sha1_text(2)), 40, key_text(static_cast<std::uint8_t>(last + 1)));  // the PRG's
        g.replace(g.find(sha1_text(3, false)), 40, key_text(last));                 // the CHR's
        games += g;
    }
    temp_dir dir;
    const database_load load = load_text(dir, database_text(games));
    ASSERT_EQ(load.outcome, database_outcome::ok);
    ASSERT_EQ(load.database.records().size(), 3u);
    const header_database& db = load.database;
    const struct {
        std::uint8_t last;
        std::vector<std::size_t> by_rom;
        std::vector<std::size_t> by_prg_and_chr;  // PRG last + 1, CHR last
    } cases[] = {
        {0x30, {0}, {0}}, {0x10, {1}, {1}}, {0x20, {2}, {2}}, {0x21, {}, {}}, {0x00, {}, {}}, {0xFF, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.last));
        EXPECT_EQ(db.with_rom(key(c.last)), c.by_rom);
        EXPECT_EQ(db.with_prg_and_chr(key(static_cast<std::uint8_t>(c.last + 1)), key(c.last)), c.by_prg_and_chr);
        EXPECT_EQ(db.has_prg(key(static_cast<std::uint8_t>(c.last + 1))), !c.by_prg_and_chr.empty());
    }
    // The PRG of one record with the CHR of another is no key.
    EXPECT_TRUE(db.with_prg_and_chr(key(0x31), key(0x10)).empty());
}

TEST(HeaderDatabase, MalformedXmlIsNamedByLineAndColumn) {
    const struct {
        const char* what;
        std::string text;
        unsigned long line;
        unsigned long column;
        std::string message;
    } cases[] = {
        {"a tag closed by another", "<nes20db>\n  <game></gam>\n</nes20db>\n", 2, 11, "mismatched tag"},
        {"cut short", "<nes20db>\n  <game>\n", 3, 1, "no element found"},
        {"an attribute without quotes", "<nes20db>\n<game>\n <pcb mapper=4/>\n", 3, 14,
         "not well-formed (invalid token)"},
        {"empty", "", 1, 1, "no element found"},
        {"another root", "<?xml version=\"1.0\"?>\n<datafile>\n</datafile>\n", 2, 1,
         "the root element is <datafile>, not <nes20db>"},
    };
    temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const database_load load = load_text(dir, c.text);
        EXPECT_EQ(load.outcome, database_outcome::malformed);
        EXPECT_EQ(load.line, c.line);
        EXPECT_EQ(load.column, c.column);
        EXPECT_EQ(load.message, c.message);
        EXPECT_TRUE(load.database.records().empty());
    }
}

TEST(HeaderDatabase, OnlyARegularFileIsRead) {
    temp_dir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.xml").c_str(), 0700), 0);
    // Opening a FIFO would wait for a writer: the test would hang, not fail, were it opened.
    EXPECT_EQ(load_database(dir.file("fifo.xml")).outcome, database_outcome::not_regular);
    const database_load folder = load_database(dir.file("folder.xml"));
    EXPECT_EQ(folder.outcome, database_outcome::cannot_open);
    EXPECT_EQ(folder.error, EISDIR);
    const database_load missing = load_database(dir.file("missing.xml"));
    EXPECT_EQ(missing.outcome, database_outcome::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
}

// The environment for one case, put back as it was afterwards.
class environment {
public:
    explicit environment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    environment(const environment&) = delete;
    environment& operator=(const environment&) = delete;
    ~environment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(HeaderDatabase, IsFoundByOptionThenVariableThenDataHome) {
    temp_dir dir;
    const std::string home = dir.file("home");
    const std::string data = dir.file("data");
    for (const std::string& folder : {home, home + "/.local", home + "/.local/share", home + "/.local/share/tolvane",
                                      data, data + "/tolvane"}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string in_home = home + "/.local/share/tolvane/nes20db.xml";
    const std::string in_data = data + "/tolvane/nes20db.xml";
    testing::write_file(in_home, {'x'});
    testing::write_file(in_data, {'x'});
    using env = std::map<std::string, std::optional<std::string>>;
    const struct {
        const char* what;
        std::optional<std::string> given;
        env variables;
        std::optional<std::string> found;
    } cases[] = {
        {"--db wins", std::string("given.xml"), env{{"TOLVANE_DB", "chosen.xml"}, {"XDG_DATA_HOME", data}},
         std::string("given.xml")},
        {"then TOLVANE_DB", std::nullopt, env{{"TOLVANE_DB", "chosen.xml"}, {"XDG_DATA_HOME", data}},
         std::string("chosen.xml")},
        {"an empty TOLVANE_DB is none", std::nullopt, env{{"TOLVANE_DB", ""}, {"XDG_DATA_HOME", data}}, in_data},
        {"then XDG_DATA_HOME", std::nullopt, env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", data}}, in_data},
        {"XDG's default when unset", std::nullopt,
         env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", home}}, in_home},
        {"XDG's default when empty", std::nullopt,
         env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", ""}, {"HOME", home}}, in_home},
        {"a relative XDG_DATA_HOME is ignored", std::nullopt,
         env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", "data"}, {"HOME", home}}, in_home},
        {"none where nothing is", std::nullopt,
         env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", home}, {"HOME", data}}, std::nullopt},
        {"none without a home", std::nullopt,
         env{{"TOLVANE_DB", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const environment set(c.variables);
        EXPECT_EQ(database_path(c.given), c.found);
    }
}

TEST(HeaderDatabase, AnImageIsFoundByEachKeyInTurn) {
    std::string games = game("by rom", 1, 2, 3);
    games += game("by PRG and CHR", 4, 5, 6);
    games += game("no CHR", 7, 8, 0);
    // The same ROM twice with one header: a duplicate, not ambiguous.
    games += game("twin A", 9, 10, 11);
    games += game("twin B", 9, 10, 11);
    // The same ROM with two headers: ambiguous.
    games += game("rival A", 12, 13, 14);
    games += game("rival B", 12, 13, 14, R"(mapper="1" mirroring="H")");
    temp_dir dir;
    const database_load load = load_text(dir, database_text(games));
    ASSERT_EQ(load.outcome, database_outcome::ok);
    const header_database& db = load.database;
    const auto keys = [](std::uint8_t after, std::optional<std::uint8_t> cut, std::uint8_t prg,
                         std::optional<std::uint8_t> chr) {
        image_keys k;
        k.after_header = sha1_of(after);
        k.after_header_size = 40960 + 100;
        if (cut) {
            k.cut_to_claimed = sha1_of(*cut);
            k.claimed_size = 40960;
        }
        k.prg = sha1_of(prg);
        k.chr = chr ? sha1_of(*chr) : sha1_of_nothing;
        k.chr_end = 16 + 40960;
        return k;
    };
    const struct {
        const char* what;
        image_keys keys;
        match_outcome outcome;
        match_key key;
        std::string name;
    } cases[] = {
        {"everything after the header", keys(1, std::nullopt, 99, 99), match_outcome::found, match_key::rom, "by rom"},
        {"cut to the length claimed", keys(99, 1, 99, 99), match_outcome::found, match_key::rom_cut_to_claimed,
         "by rom"},
        {"PRG and CHR together", keys(99, 98, 5, 6), match_outcome::found, match_key::prg_and_chr, "by PRG and CHR"},
        {"PRG alone is no key", keys(99, 98, 5, 99), match_outcome::not_found, match_key::prg_and_chr, ""},
        {"no CHR: the SHA-1 of nothing", keys(99, 98, 8, std::nullopt), match_outcome::found,
         match_key::prg_and_chr, "no CHR"},
        {"a duplicate", keys(9, std::nullopt, 0, 0), match_outcome::found, match_key::rom, "twin A"},
        {"two headers", keys(12, std::nullopt, 0, 0), match_outcome::ambiguous, match_key::rom, "rival A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const database_match m = match_image(db, c.keys);
        EXPECT_EQ(m.outcome, c.outcome);
        if (c.outcome == match_outcome::not_found) continue;
        EXPECT_EQ(m.key, c.key);
        EXPECT_EQ(db.record(m.records.front()).name, c.name);
    }
    // What the key's SHA-1 covered is the ROM; what follows it is trailing. The sizes the record
    // states decide neither.
    image_keys short_claim = keys(99, 1, 0, 0);
    short_claim.claimed_size = 30000;
    image_keys long_rom = keys(1, std::nullopt, 0, 0);
    long_rom.after_header_size = 50000;
    const struct {
        const char* what;
        image_keys keys;
        std::uint64_t proven;
        std::uint64_t trailing;
    } proofs[] = {
        {"everything after the header", keys(1, std::nullopt, 0, 0), 41060, 0},
        {"everything after the header, longer than the record says", long_rom, 50000, 0},
        {"cut to the length claimed", keys(99, 1, 0, 0), 40960, 100},
        {"cut to a claim shorter than the record", short_claim, 30000, 11060},
        {"PRG and CHR: up to the end of CHR", keys(99, 98, 5, 6), 40960, 100},
    };
    for (const auto& p : proofs) {
        SCOPED_TRACE(p.what);
        const database_match m = match_image(db, p.keys);
        ASSERT_EQ(m.outcome, match_outcome::found);
        EXPECT_EQ(m.proven_length, p.proven);
        EXPECT_EQ(m.trailing_bytes, p.trailing);
    }
    EXPECT_EQ(match_image(db, keys(12, std::nullopt, 0, 0)).records.size(), 2u);
    // A headerless file has no PRG and CHR to go by.
    image_keys headerless = keys(99, std::nullopt, 5, 6);
    headerless.headerless = true;
    EXPECT_EQ(match_image(db, headerless).outcome, match_outcome::not_found);
}

}  // namespace
}  // namespace tolvane
