// tolvane check through the real binary, against databases the tests build: a verdict for each
// field and each header form, the keys an image is found by, JSON, where the database comes
// from and what makes it unusable, and the exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

using json = nlohmann::json;

// Runs the real binary on images built from known ROM bodies and compares standard output,
// standard error and exit status with fixed text. A test writes its images, and where needed a
// db.xml of its own, before the run, since the program reads both from disk. Three outcomes show
// in the exit status: 0 when the images are ok, with or without additions, 1 when one differs or
// is not in the database, and 2 when the command line or the database cannot be used.
class Check : public database_collection {
protected:
    // The arguments are taken by value because the command and its database are put in front of
    // them here. Options a test passes, such as --json or -r, therefore come after --db db.xml.
    // The database name is fixed, so a test that needs another record overwrites db.xml before it
    // calls this.
    run_result check(std::vector<std::string> args) const {
        args.insert(args.begin(), {"check", "--db", "db.xml"});
        return run(args);
    }
};

TEST_F(Check, AVerdictForEachFieldAndEachForm) {
    // In the header that is ok, byte 6 is 0x43: mapper nibble 4, battery bit 2 and vertical
    // mirroring bit 1. Byte 7 is 0x08, which marks NES 2.0, and the high nibble 7 of byte 10 gives
    // 64 << 7 = 8192 bytes of PRG-NVRAM. The other NES 2.0 rows change one field or several from
    // there. In ines07.nes byte 7 is 0x1C, whose high nibble still counts for the mapper: 0x10 + 4
    // = 20.
    const struct {
        const char* name;
        std::string header;  // empty: no header at all
        std::string line;    // after "NAME: "
    } cases[] = {
        {"nes2_ok.nes", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", "ok"},
        {"nes2_mapper.nes", "4E 45 53 1A 02 01 13 08 00 00 70 00 00 00 00 00", "differs: mapper 1 -> 4"},
        {"nes2_submapper.nes", "4E 45 53 1A 02 01 43 08 20 00 70 00 00 00 00 00", "differs: submapper 2 -> 0"},
        {"nes2_nvram.nes", "4E 45 53 1A 02 01 43 08 00 00 00 00 00 00 00 00", "differs: PRG-NVRAM 0 -> 8K"},
        {"nes2_ram.nes", "4E 45 53 1A 02 01 43 08 00 00 77 07 00 00 00 00",
         "differs: PRG-RAM 8K -> 0, CHR-RAM 8K -> 0"},
        {"nes2_timing.nes", "4E 45 53 1A 02 01 43 08 00 00 70 00 01 00 00 00", "differs: timing PAL -> NTSC"},
        {"nes2_console.nes", "4E 45 53 1A 02 01 43 09 00 00 70 00 00 00 00 00",
         "differs: console Vs. System -> NES/Famicom"},
        {"nes2_many.nes", "4E 45 53 1A 02 01 18 08 00 00 00 00 00 00 02 01",
         "differs: mapper 1 -> 4, mirroring four-screen -> vertical, battery off -> on, PRG-NVRAM 0 -> 8K, "
         "misc ROMs 2 -> 0, expansion device 1 -> 0"},
        // An iNES header states no submapper and only implies its RAM: the database adds them.
        {"ines_ok.nes", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00",
         "ok, the database adds submapper 0, PRG-NVRAM 8K"},
        // Leftovers in a header are never ok: fix would clear them.
        {"ines_tagged.nes", "4E 45 53 1A 02 01 43 00 44 55 4D 50 00 00 00 00",
         "differs: leftovers in bytes 8 to 15 \"DUMP\" -> none"},
        {"ines_many.nes", "4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00",
         "differs: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on"},
        {"ines_vs.nes", "4E 45 53 1A 02 01 43 01 00 00 00 00 00 00 00 00",
         "differs: console Vs. System -> NES/Famicom"},
        {"ines07.nes", "4E 45 53 1A 02 01 43 1C 00 00 00 00 00 00 00 00",
         "differs: mapper 20 -> 4, leftovers in bytes 7 to 15 \"\\x1C\" -> none"},
        // A dirty header's mapper is byte 6's nibble: right here, but bytes 7 to 15 are leftovers.
        {"dirty.nes", "4E 45 53 1A 02 01 43 41 00 00 00 00 72 69 70 00",
         "differs: leftovers in bytes 7 to 15 \"A\\x00\\x00\\x00\\x00rip\" -> none"},
        {"archaic.nes", "4E 45 53 1A 02 01 42 44 69 73 6B 44 75 64 65 21",
         "differs: mirroring horizontal -> vertical, leftovers in bytes 7 to 15 \"DiskDude!\" -> none"},
        {"headerless.nes", "", "headerless (database: Licensed\\A (USA).nes)"},
    };
    std::vector<std::string> names;
    // Built in the order of the table and compared as one string, so the test also fixes that
    // results come in the order of the arguments.
    std::string expected;
    for (const auto& c : cases) {
        // Without a header the file is the bare ROM body, so the program has only the contents to
        // find the record by. The expected line names that record.
        if (c.header.empty()) {
            file(c.name, body_a);
        } else {
            with_header(c.name, c.header, body_a);
        }
        names.push_back(c.name);
        expected += std::string(c.name) + ": " + c.line + "\n";
    }
    // One run over all the images, so that the totals on standard error cover the whole table.
    const run_result r = check(names);
    EXPECT_EQ(r.out, expected);
    // The totals follow the table: 1 + 1 + 13 + 1 = 16. A row added above changes the first number
    // and one of the others.
    EXPECT_EQ(r.err, "16 images: 1 ok, 1 ok with additions, 13 differ, 1 headerless\n");
    // One differing image among ok ones is enough for status 1.
    EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Check, AnInesHeaderIsOkForLackingWhatOnlyNes2HoldsAndTheDatabaseAddsIt) {
    // The header gives mapper 1, horizontal mirroring and no battery, which agrees with the
    // record. What iNES has no field for is reported as an addition, not as a difference.
    with_header("b_ines.nes", "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00", body_b);
    // Here the same facts are stated: the high nibble of byte 8 is submapper 1, and the low nibble
    // 9 of byte 10 is 64 << 9 = 32768 bytes, the 32K of PRG-RAM the iNES image has added.
    with_header("b_nes2.nes", "4E 45 53 1A 01 01 10 08 10 00 09 00 00 00 00 00", body_b);
    const run_result r = check({"b_ines.nes", "b_nes2.nes"});
    EXPECT_EQ(r.out,
              "b_ines.nes: ok, the database adds submapper 1, PRG-RAM 32K\n"
              "b_nes2.nes: ok\n");
    EXPECT_EQ(r.err, "2 images: 1 ok, 1 ok with additions\n");
    // Additions alone leave the status at 0.
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The rules where a header and a record meet: the kind of RAM the battery bit implies, consoles
// by what they are rather than how they are encoded, and what a header leaves unspecified. Each
// image is A's ROM, held against a record of its own.
TEST_F(Check, EachRuleWhereAHeaderMeetsARecord) {
    // The battery attribute here does not settle the battery verdict. The first row below pairs
    // battery="1" with plain PRG-RAM and expects the header's battery bit to be wrong, and the
    // second pairs battery="0" with PRG-NVRAM and expects the bit to be missing. The kind of RAM
    // decides.
    const std::string battery_nvram = R"(mapper="4" mirroring="V" battery="1")";
    const std::string nvram = "    <prgnvram size=\"8192\"/>\n";
    // The two low bits of byte 7 give the console: 1 is Vs. System, 2 is PlayChoice-10, and in NES
    // 2.0 3 means that the low nibble of byte 13 holds an extended type. So 0x0B with byte 13 at 1
    // is the same Vs. System as the plain bits. With byte 13 at 0x47 the low nibble 7 matches the
    // record and the high nibble 4 is left over, which is shown as the whole byte, "G".
    const struct {
        const char* what;
        std::string pcb;
        std::string more;
        std::string console;
        std::string header;
        std::string line;  // after "GAME.NES: "
    } cases[] = {
        {"8 KB of PRG-RAM against the battery bit", battery_nvram, "    <prgram size=\"8192\"/>\n",
         R"(type="0" region="0")", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", "differs: battery on -> off"},
        {"8 KB of PRG-NVRAM without the battery bit", R"(mapper="4" mirroring="V" battery="0")", nvram,
         R"(type="0" region="0")", "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00", "differs: battery off -> on"},
        {"an extended console against the Vs. System bit", battery_nvram, nvram, R"(type="7" region="0")",
         "4E 45 53 1A 02 01 43 01 00 00 00 00 00 00 00 00", "differs: console Vs. System -> V.R. Technology VT03"},
        {"an extended console against the PlayChoice-10 bit", battery_nvram, nvram, R"(type="3" region="0")",
         "4E 45 53 1A 02 01 43 02 00 00 00 00 00 00 00 00",
         "differs: console PlayChoice-10 -> Famiclone with decimal mode CPU"},
        {"an extended console iNES has no bits for", battery_nvram, nvram, R"(type="7" region="0")",
         "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00",
         "ok, the database adds submapper 0, console V.R. Technology VT03, PRG-NVRAM 8K"},
        {"a Vs. System through extended console type 1", battery_nvram, nvram, R"(type="1" region="0")",
         "4E 45 53 1A 02 01 43 0B 00 00 70 00 00 01 00 00", "ok"},
        {"a PlayChoice-10 through extended console type 2", battery_nvram, nvram, R"(type="2" region="0")",
         "4E 45 53 1A 02 01 43 0B 00 00 70 00 00 02 00 00", "ok"},
        {"NES 2.0's expansion device 0 is not specified", battery_nvram, nvram + "    <expansion type=\"1\"/>\n",
         R"(type="0" region="0")", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00",
         "ok, the database adds expansion device 1"},
        {"an expansion device stated otherwise", battery_nvram, nvram + "    <expansion type=\"1\"/>\n",
         R"(type="0" region="0")", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 02",
         "differs: expansion device 2 -> 1"},
        {"reserved bits set in an NES 2.0 header", battery_nvram, nvram, R"(type="0" region="0")",
         "4E 45 53 1A 02 01 43 08 00 00 70 00 04 00 00 80",
         "differs: leftovers in bytes 12 to 15 \"\\x04\\x00\\x00\\x80\" -> none"},
        {"byte 13 of an NES 2.0 header for the NES", battery_nvram, nvram, R"(type="0" region="0")",
         "4E 45 53 1A 02 01 43 08 00 00 70 00 00 21 00 00", "differs: leftovers in byte 13 \"!\" -> none"},
        // An extended console type is byte 13's low nibble; its high nibble is reserved.
        {"byte 13's high nibble beside an extended console type", battery_nvram, nvram, R"(type="7" region="0")",
         "4E 45 53 1A 02 01 43 0B 00 00 70 00 00 47 00 00", "differs: leftovers in byte 13 \"G\" -> none"},
        {"byte 13 of an extended console type", battery_nvram, nvram, R"(type="7" region="0")",
         "4E 45 53 1A 02 01 43 0B 00 00 70 00 00 07 00 00", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The database is replaced for each row, so a row is held against its own record alone.
        // The sizes, 2 * 16384 of PRG and 8192 of CHR, agree with bytes 4 and 5 of the headers, 02
        // and 01, and the ROM is found in every row. Only the rule under test can change the
        // verdict.
        write_text("db.xml", database_xml(game_record({dir.file("a.bin"), 0, 2 * 16384, 8192}, "Licensed\\A.nes",
                                                      c.pcb, c.more, c.console)));
        with_header("GAME.NES", c.header, body_a);
        const run_result r = check({"GAME.NES"});
        EXPECT_EQ(r.out, "GAME.NES: " + c.line + "\n");
        // A run over a single image prints no totals, so standard error must be empty.
        EXPECT_EQ(r.err, "");
        // The status is derived from the expected line: a row that begins with "differs" needs 1,
        // and both "ok" and "ok, the database adds" need 0.
        EXPECT_EQ(r.exit_code, c.line.starts_with("differs") ? 1 : 0);
    }
}

// A record with a value NES 2.0 reserves, or past its lists, or without PRG ROM, is skipped and
// counted as a value the reader does not know, as set refuses the same numbers.
TEST_F(Check, ARecordOfAValueTheFormatDoesNotDefineIsSkipped) {
    // The PRG and CHR sizes of body_a, shared by the rows but for the last. That one gives all 2 *
    // 16384 + 8192 = 40960 bytes to CHR, so its PRG size is 0 while the total stays the same.
    const rom_place a{dir.file("a.bin"), 0, 2 * 16384, 8192};
    const std::string pcb = R"(mapper="4" mirroring="V" battery="1")";
    const struct {
        const char* what;
        std::string record;
        std::string skipped;  // after "line N: "
    } cases[] = {
        {"console type 13", game_record(a, "A.nes", pcb, "", R"(type="13" region="0")"), "console type=\"13\" unknown"},
        {"console type 15", game_record(a, "A.nes", pcb, "", R"(type="15" region="0")"), "console type=\"15\" unknown"},
        {"a reserved Vs. PPU", game_record(a, "A.nes", pcb, "    <vs hardware=\"0\" ppu=\"1\"/>\n", R"(type="1")"),
         "vs ppu=\"1\" unknown"},
        {"a reserved Vs. hardware", game_record(a, "A.nes", pcb, "    <vs hardware=\"7\" ppu=\"0\"/>\n", R"(type="1")"),
         "vs hardware=\"7\" unknown"},
        {"an expansion device past the list", game_record(a, "A.nes", pcb, "    <expansion type=\"65\"/>\n"),
         "expansion type=\"65\" unknown"},
        {"no PRG ROM, the whole ROM as CHR", game_record({dir.file("a.bin"), 0, 0, 2 * 16384 + 8192}, "A.nes", pcb),
         "prgrom size=\"0\" unknown"},
    };
    // Written once, because only the database changes between rows. Its header is the one that is
    // ok against the usual record of this ROM, so a "not in the database" below comes from the
    // skipped record and not from the image.
    with_header("GAME.NES", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", body_a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_text("db.xml", database_xml(c.record));
        const run_result r = check({"GAME.NES"});
        // The skipped record was the only one, so nothing is left to match. A database whose
        // records are all skipped still counts as readable: the status is 1, not 2.
        EXPECT_EQ(r.out, "GAME.NES: not in the database\n");
        EXPECT_EQ(r.err, "tolvane: db.xml: 1 record skipped: line 3: " + c.skipped + "\n");
        EXPECT_EQ(r.exit_code, 1);
    }
}

TEST_F(Check, EachKeyFindsTheRecordAndTrailingBytesAreNoted) {
    const std::string ines = "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00";
    // The file holds 100 bytes more than its header claims. Cut to the claimed 2 * 16384 + 8192
    // bytes, it is the record's ROM again, which is what rom_cut_to_claimed reports below.
    bytes trailing = body_a;
    append(trailing, repeat(0xEE, 100));
    with_header("trailing.nes", ines, trailing);
    // A trainer the record has not: PRG and CHR where this header says still find it.
    bytes trained = repeat(0x77, 512);
    // The file is now header, 512 bytes of trainer, PRG and CHR, then 10 stray bytes. Byte 6 is
    // 0x47, the usual 0x43 with the trainer bit 4 set, which tells the program to look for PRG 512
    // bytes further on.
    append(trained, body_a);
    append(trained, repeat(0xDD, 10));
    with_header("trainer.nes", "4E 45 53 1A 02 01 47 00 00 00 00 00 00 00 00 00", trained);
    // Two records share this ROM and disagree with each other, so no single one can be held
    // against the header.
    with_header("ambiguous.nes", "4E 45 53 1A 04 00 21 00 00 00 00 00 00 00 00 00", body_c);
    // A well-formed image whose ROM is in no record, beside a file that is no image at all. Both
    // must end as not_found, and neither may stop the run before the last path.
    image("unknown.nes", {1, 0, 0, 0, ""});
    file("text.nes", {'h', 'e', 'l', 'l', 'o'});
    const run_result r = check({"--json", "trailing.nes", "trainer.nes", "ambiguous.nes", "unknown.nes", "text.nes",
                                "missing.nes"});
    EXPECT_EQ(r.exit_code, 1);
    // With --json the totals are not printed, though there are six images. Only notes and errors
    // reach standard error. The first note can offer fix --trim because the whole ROM matched once
    // cut; the second says instead that only PRG and CHR did.
    EXPECT_EQ(r.err,
              "tolvane: trailing.nes: note: 100 bytes after the ROM (fix --trim removes them)\n"
              "tolvane: trainer.nes: note: 10 bytes after the ROM (only PRG and CHR matched)\n"
              "tolvane: ambiguous.nes: note: 2 records of this ROM differ: Unlicensed\\C.nes; "
              "Unlicensed\\C (alt).nes\n"
              "tolvane: missing.nes: cannot open: No such file or directory\n");
    const std::vector<std::string> lines = lines_of(r.out);
    // Stops the test here when a record is missing, since the indexes 0 to 5 below would otherwise
    // reach past the end. The missing file must have a record too.
    ASSERT_EQ(lines.size(), 6u) << r.out;
    std::vector<json> records;
    // Each line is parsed by itself, so the output has to be one complete JSON object per line and
    // not one array.
    for (const std::string& line : lines) records.push_back(json::parse(line));

    EXPECT_EQ(records[0]["verdict"], "ok_with_additions");
    EXPECT_EQ(records[0]["additions"], json::parse(R"([{"field":"submapper","database":"0"},
        {"field":"prg_nvram","database":"8K"}])"));
    EXPECT_EQ(records[0]["matched_by"], "rom_cut_to_claimed");
    EXPECT_EQ(records[0]["trailing_bytes"], 100);
    EXPECT_EQ(records[0]["name"], "Licensed\\A (USA).nes");
    // The expected value is computed apart from the program, over the ROM body without the 100
    // trailing bytes. A checksum taken over everything after the header would not equal it.
    EXPECT_EQ(records[0]["crc32"], python_checksums(dir.file("a.bin"), 0, body_a.size()).rom_crc32)
        << "the record's CRC32 is shown";

    EXPECT_EQ(records[1]["verdict"], "differs");
    EXPECT_EQ(records[1]["matched_by"], "prg_and_chr");
    EXPECT_EQ(records[1]["trailing_bytes"], 10) << "the bytes after CHR are not the record's";
    // The trainer is the only difference. As the header does have a difference, the verdict is
    // "differs" even though PRG and CHR were matched.
    EXPECT_EQ(records[1]["differences"], json::parse(R"([{"field":"trainer","header":"on","database":"off"}])"));

    EXPECT_EQ(records[2]["verdict"], "ambiguous");
    // The name is null rather than the first of the two, so that a reader of the JSON cannot take
    // one candidate for the answer. Both stand in candidates.
    EXPECT_TRUE(records[2]["name"].is_null()) << "no one record is the image's";
    EXPECT_EQ(records[2]["candidates"], json::parse(R"(["Unlicensed\\C.nes","Unlicensed\\C (alt).nes"])"));

    EXPECT_EQ(records[3]["verdict"], "not_found");
    EXPECT_TRUE(records[3]["matched_by"].is_null());
    EXPECT_EQ(records[4]["verdict"], "not_found") << "a file without the magic that matches nothing";
    EXPECT_EQ(records[5]["verdict"], "error");
    EXPECT_EQ(records[5]["error"], "cannot open: No such file or directory");
    // The twelve keys are the ones read by the tests here, and those that do not apply are null or
    // empty instead of left out. The record of the missing file is held to the same count. A new
    // field in the output means a new number here.
    for (const json& record : records) EXPECT_EQ(record.size(), 12u) << "every record has every field";
}

// A record with a misc ROM: a file found by everything after its header holds it, and NES 2.0
// would say so; one found by its PRG and CHR alone has it unproven, whether it lacks those bytes
// or holds them with more after them, and nothing is offered for bytes not proven.
TEST_F(Check, AMiscRomTheMatchDoesNotProveIsNotedNotOffered) {
    // The files below are made from two bodies: m.rom has PRG and CHR alone, and m.whole has the
    // misc ROM after them.
    const misc_rom_game m = write_misc_rom_database(R"(mapper="4" mirroring="V")");
    const std::string ines = "4E 45 53 1A 01 02 41 00 00 00 00 00 00 00 00 00";
    // The two NES 2.0 headers differ in byte 14 alone, the number of misc ROMs: 1 here and 0 in
    // the next.
    const std::string nes2_misc = "4E 45 53 1A 01 02 41 08 00 00 00 00 00 00 01 00";
    const std::string nes2_none = "4E 45 53 1A 01 02 41 08 00 00 00 00 00 00 00 00";
    with_header("held.nes", ines, m.whole);
    with_header("held_nes2.nes", nes2_misc, m.whole);
    with_header("lacks.nes", ines, m.rom);
    // This header says 0 misc ROMs where the record has one. Since the match does not prove the
    // misc ROM, that is no difference: the image is expected to be ok, with a note.
    with_header("lacks_nes2.nes", nes2_none, m.rom);
    with_header("lacks_differs.nes", "4E 45 53 1A 01 02 10 00 00 00 00 00 00 00 00 00", m.rom);
    // With 100 more bytes at the end, neither the whole contents nor the contents cut to the
    // header's PRG and CHR equal the record's full ROM, so PRG and CHR are left to match by.
    bytes then_more = m.whole;
    append(then_more, repeat(0xEE, 100));
    with_header("unproven.nes", ines, then_more);
    const run_result r = check(
        {"held.nes", "held_nes2.nes", "lacks.nes", "lacks_nes2.nes", "lacks_differs.nes", "unproven.nes"});
    EXPECT_EQ(r.out,
              "held.nes: ok, the database adds submapper 0, misc ROMs 1\n"
              "held_nes2.nes: ok\n"
              "lacks.nes: ok, the database adds submapper 0\n"
              "lacks_nes2.nes: ok\n"
              "lacks_differs.nes: differs: mapper 1 -> 4, mirroring horizontal -> vertical\n"
              "unproven.nes: ok, the database adds submapper 0\n");
    const std::string note = ": note: the record's misc ROM is not among the bytes matched\n";
    // The 8,292 trailing bytes are the misc ROM's 8192 and the 100 appended. The misc ROM is
    // counted with the rest because nothing has shown that those bytes are it. The totals count
    // the two plain ok images, the three with additions and the one that differs.
    EXPECT_EQ(r.err, "tolvane: lacks.nes" + note + "tolvane: lacks_nes2.nes" + note + "tolvane: lacks_differs.nes" +
                         note + "tolvane: unproven.nes" + note +
                         "tolvane: unproven.nes: note: 8,292 bytes after the ROM (only PRG and CHR matched)\n"
                         "6 images: 2 ok, 3 ok with additions, 1 differ\n");
    EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Check, JsonNamesEachDifference) {
    // 0x10 in byte 6 is mapper 1 with every flag clear, so mapper, mirroring and battery all
    // differ at once and the order of the three in the array is fixed too.
    with_header("GAME.NES", "4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00", body_a);
    const run_result r = check({"--json", "GAME.NES"});
    EXPECT_EQ(r.exit_code, 1);
    const json record = json::parse(r.out);
    EXPECT_EQ(record["path"], "GAME.NES");
    EXPECT_TRUE(record["path_bytes"].is_null()) << "a UTF-8 name is its path";
    EXPECT_EQ(record["verdict"], "differs");
    EXPECT_EQ(record["name"], "Licensed\\A (USA).nes");
    EXPECT_EQ(record["matched_by"], "rom");
    // Values are strings in the same wording as the text output, numbers included: the mapper is
    // "1", not 1.
    EXPECT_EQ(record["differences"], json::parse(R"([
        {"field":"mapper","header":"1","database":"4"},
        {"field":"mirroring","header":"horizontal","database":"vertical"},
        {"field":"battery","header":"off","database":"on"}])"));
    // What the iNES header leaves to the database, under both names.
    const json added = json::parse(R"([{"field":"submapper","database":"0"},{"field":"prg_nvram","database":"8K"}])");
    // The text output of a differing image leaves additions out, but JSON gives them beside the
    // differences.
    EXPECT_EQ(record["additions"], added);
    EXPECT_EQ(record["nes2_would_add"], added);
    EXPECT_TRUE(record["error"].is_null());
}

// Leftovers are one more difference in JSON, named by their place and bytes.
TEST_F(Check, JsonNamesLeftoversAndWhatTheDatabaseAdds) {
    // Byte 6 is right, so the nine bytes from 7 to 15 are the only difference. Byte 7 is 0x44, and
    // were its high nibble read as part of the mapper, that would be 0x44 = 68 and a second
    // difference would appear.
    with_header("DUDE.NES", "4E 45 53 1A 02 01 43 44 69 73 6B 44 75 64 65 21", body_a);
    const run_result r = check({"--json", "DUDE.NES"});
    EXPECT_EQ(r.exit_code, 1);
    const json record = json::parse(r.out);
    EXPECT_EQ(record["verdict"], "differs");
    EXPECT_EQ(record["differences"],
              json::parse(R"([{"field":"leftovers","header":"bytes 7 to 15 \"DiskDude!\"","database":"none"}])"));
    // The header still counts as one that cannot state a submapper or RAM size, so the additions
    // are the same as for a clean iNES header.
    EXPECT_EQ(record["additions"],
              json::parse(R"([{"field":"submapper","database":"0"},{"field":"prg_nvram","database":"8K"}])"));
}

// A name that is not UTF-8 leads back to its file through path_bytes, as info's records do.
TEST_F(Check, JsonGivesTheBytesOfANameThatIsNotUtf8) {
    with_header("bad\xFF\xFE.nes", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", body_a);
    const run_result r = check({"--json", "bad\xFF\xFE.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const json record = json::parse(r.out);
    // Each of the two bytes that are not UTF-8 becomes one U+FFFD, so another bad name could give
    // the same path. JSON text cannot hold the raw bytes.
    EXPECT_EQ(record["path"], "bad\uFFFD\uFFFD.nes");
    // Base64 of the nine bytes of the name, from which the exact file name can be recovered.
    EXPECT_EQ(record["path_bytes"], "YmFk//4ubmVz");
    EXPECT_EQ(record["verdict"], "ok");
}

TEST_F(Check, AllOkIsStatusZeroAndFoldersAreWalked) {
    // An assertion that ends the test, because the images cannot be written into a folder that was
    // not made.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    with_header("sub/one.nes", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", body_a);
    // The upper-case extension must be picked up by the walk as well.
    with_header("sub/two.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
    const run_result r = check({"-r", "sub"});
    // A directory is read in no guaranteed order, so this fixed order holds only if the walk puts
    // the names in order itself. The paths are shown with the folder as it was given.
    EXPECT_EQ(r.out, "sub/one.nes: ok\nsub/two.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n");
    EXPECT_EQ(r.err, "2 images: 1 ok, 1 ok with additions\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Check, TheDatabaseComesFromTheOptionTheVariableOrTheDataHome) {
    with_header("GAME.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
    ASSERT_EQ(mkdir(dir.file("share").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("share/tolvane").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("home").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("home/.local").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("home/.local/share").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("home/.local/share/tolvane").c_str(), 0700), 0);
    write_text("share/tolvane/nes20db.xml", database);
    write_text("home/.local/share/tolvane/nes20db.xml", database);
    // A valid database without records serves as the decoy. If the program chooses it, the image
    // is "not in the database", so the output alone tells which of two sources was used.
    write_text("empty.xml", database_xml(""));
    // In the first row the decoy is in TOLVANE_DB and must lose to --db. In the third it is in
    // TOLVANE_DB again and must win over the good database in the data home. The remaining rows
    // have one source each.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string out;
    } cases[] = {
        {"--db", {"check", "--db", "db.xml", "GAME.NES"}, {{"TOLVANE_DB", "empty.xml"}}, "GAME.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n"},
        {"TOLVANE_DB", {"check", "GAME.NES"}, {{"TOLVANE_DB", "db.xml"}}, "GAME.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n"},
        {"TOLVANE_DB over the data home", {"check", "GAME.NES"},
         {{"TOLVANE_DB", "empty.xml"}, {"XDG_DATA_HOME", dir.file("share")}}, "GAME.NES: not in the database\n"},
        {"XDG_DATA_HOME", {"check", "GAME.NES"}, {{"XDG_DATA_HOME", dir.file("share")}}, "GAME.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n"},
        {"the default data home", {"check", "GAME.NES"}, {{"HOME", dir.file("home")}}, "GAME.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The options are filled in here, not through check(), which would add --db and hide the
        // other sources.
        run_options options;
        options.cwd = dir.path();
        options.args = c.args;
        options.env = c.env;
        const run_result r = run_program("", options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Check, ADatabaseThatCannotBeReadIsStatusTwoAndTouchesNoImage) {
    with_header("GAME.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
    // The error is expected at 2:11: two spaces, the six characters of <game> and the two of </
    // come before the name that does not match, so it starts in column 11.
    write_text("malformed.xml", "<nes20db>\n  <game></gam>\n</nes20db>\n");
    write_text("other.xml", "<?xml version=\"1.0\"?>\n<datafile/>\n");
    // Opening a FIFO for reading waits until something opens it for writing, and nothing here
    // does. The program has to refuse it without waiting, or the test would hang.
    ASSERT_EQ(mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.xml").c_str(), 0700), 0);
    // Taken after the last file of the set-up is in place, so a later difference can only come
    // from the runs.
    const std::map<std::string, bytes> before = contents();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"check", "GAME.NES"},
         "tolvane: no header database: give --db FILE or set TOLVANE_DB (see --help)\n"},
        {{"check", "--db", "missing.xml", "GAME.NES"},
         "tolvane: missing.xml: cannot open the header database: No such file or directory\n"},
        {{"check", "--db", "malformed.xml", "GAME.NES"},
         "tolvane: malformed.xml:2:11: not a header database: mismatched tag\n"},
        {{"check", "--db", "other.xml", "GAME.NES"},
         "tolvane: other.xml:2:1: not a header database: the root element is <datafile>, not <nes20db>\n"},
        {{"check", "--db", "fifo.xml", "GAME.NES"}, "tolvane: fifo.xml: the header database is not a regular file\n"},
        {{"check", "--db", "folder.xml", "GAME.NES"},
         "tolvane: folder.xml: cannot open the header database: Is a directory\n"},
        {{"fix", "--db", "malformed.xml", "GAME.NES"},
         "tolvane: malformed.xml:2:11: not a header database: mismatched tag\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const run_result r = run(c.args);
        // Status 2 keeps a database that cannot be used apart from a finding about an image, which
        // gives 1.
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // Compared once after the loop, so it covers all the runs, among them the one of fix, the
    // command that would otherwise write to the image.
    EXPECT_EQ(contents(), before);
}

// With neither --db nor TOLVANE_DB, the message names the place a database is looked for (HOME
// shown as ~), which holds none; check, fix and to-nes with a database alike.
TEST_F(Check, WithoutADatabaseTheMessageNamesTheDefaultPlace) {
    with_header("GAME.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
    const std::string none = "tolvane: no header database: give --db FILE or set TOLVANE_DB (see --help)\n";
    // A slash at the end of HOME must not be doubled or keep the path from being shortened to ~.
    // An absolute XDG_DATA_HOME comes before HOME, while a relative one is passed over in favour
    // of HOME. Without HOME there is nothing to shorten, so the path is shown in full, and with
    // neither variable no place is named.
    const struct {
        std::map<std::string, std::string> env;
        std::string place;  // empty: none to name
    } cases[] = {
        {{{"HOME", dir.path()}}, "~/.local/share/tolvane/nes20db.xml"},
        {{{"HOME", dir.path() + "/"}}, "~/.local/share/tolvane/nes20db.xml"},
        {{{"HOME", dir.path()}, {"XDG_DATA_HOME", "/nowhere/data"}}, "/nowhere/data/tolvane/nes20db.xml"},
        {{{"HOME", dir.path()}, {"XDG_DATA_HOME", "relative"}}, "~/.local/share/tolvane/nes20db.xml"},
        {{{"XDG_DATA_HOME", dir.path() + "/data"}}, dir.path() + "/data/tolvane/nes20db.xml"},
        {{}, ""},
    };
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "GAME.NES"}, {"fix", "GAME.NES"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(args[0] + " " + c.place);
            // Neither --db nor TOLVANE_DB is given, so the place has to come from the variables of
            // the row.
            run_options o;
            o.cwd = dir.path();
            o.args = args;
            o.env = c.env;
            const run_result r = run_program("", o);
            EXPECT_EQ(r.exit_code, 2);
            // The line naming the place is added after the general message and does not replace
            // it, so the first line is the same in every row.
            EXPECT_EQ(r.err, c.place.empty() ? none : none + "tolvane: nor is there one at " + c.place + "\n");
        }
    }
}

TEST_F(Check, SkippedRecordsAreCountedAndTheRestServes) {
    with_header("GAME.NES", "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", body_a);
    std::string games = database;
    // Two broken records of three lines each, one with a bad hash and one with a bad mirroring
    // value. Inserted twice, they make four, one more than the message lists.
    const std::string bad = "  <game>\n    <rom size=\"1\" sha1=\"00\"/>\n  </game>\n"
                            "  <game>\n    <pcb mapper=\"1\" mirroring=\"Q\"/>\n  </game>\n";
    // Placed before the closing tag, after the good records, so the document stays well-formed and
    // only the records themselves are at fault.
    games.insert(games.find("</nes20db>"), bad + bad);
    write_text("some_bad.xml", games);
    const run_result r = run({"check", "--db", "some_bad.xml", "GAME.NES"});
    EXPECT_EQ(r.out, "GAME.NES: ok, the database adds submapper 0, PRG-NVRAM 8K\n");
    EXPECT_EQ(r.exit_code, 0);
    const std::size_t first = std::count(games.begin(), games.begin() + games.find(bad), '\n') + 1;
    // The records are three lines apart, hence first + 3 and first + 6. Three are named and the
    // fourth appears only in the count and the "...", which keeps the message short for a database
    // with many.
    EXPECT_EQ(r.err, "tolvane: some_bad.xml: 4 records skipped: line " + std::to_string(first) +
                         ": rom sha1=\"00\" unknown; line " + std::to_string(first + 3) +
                         ": pcb mirroring=\"Q\" unknown; line " + std::to_string(first + 6) +
                         ": rom sha1=\"00\" unknown, ...\n");
}

TEST_F(Check, UsageErrors) {
    // An empty value counts as none, whether written as --db= or as a separate empty argument. The
    // hint names the command's own help when there is a command and the general help when there is
    // not. The --trim row shows that an option of fix is not taken by check.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"check", "--db", "db.xml"}, "tolvane: give at least one PATH (try 'tolvane check --help')\n"},
        {{"check", "GAME.NES", "--db"}, "tolvane: --db needs a value (try 'tolvane check --help')\n"},
        {{"fix", "--db=", "GAME.NES"}, "tolvane: --db needs a value (try 'tolvane fix --help')\n"},
        {{"--db", ""}, "tolvane: --db needs a value (try 'tolvane --help')\n"},
        {{"check", "--trim", "GAME.NES"}, "tolvane: unexpected argument '--trim' (try 'tolvane check --help')\n"},
        {{"fix", "--form", "nes3", "GAME.NES"},
         "tolvane: --form: 'nes3' is none of nes2, ines and keep (try 'tolvane fix --help')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
        // Usage errors go to standard error alone, so a program reading the output gets nothing to
        // mistake for a verdict.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tolvane::testing
