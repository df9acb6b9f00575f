// tolvane fix through the real binary: each form of header written, the changes it prints, the
// images it refuses and leaves as they were, headerless images and trailing bytes rewritten
// whole, and every failure: a read-only file, a full disk, a file swapped between read and write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"
#include "support/on_event.hpp"

namespace tolvane::testing {
namespace {

class Fix : public database_collection {
protected:
    run_options fix_options(std::vector<std::string> args) const {
        // The journal has tests of its own.
        args.insert(args.begin(), {"fix", "--no-journal", "--db", "db.xml"});
        run_options o;
        o.cwd = dir.path();
        o.args = args;
        return o;
    }
    run_result fix(std::vector<std::string> args) const { return run_program("", fix_options(std::move(args))); }
    // The folder's names, to show that no temporary file was left.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& [name, data] : contents()) all.insert(name);
        return all;
    }
};

const std::string a_nes2 = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
const std::string a_ines = "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00";
const std::string wrong = "4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00";  // mapper 1, horizontal

TEST_F(Fix, WritesTheRecordsHeaderInTheFormAsked) {
    const std::string b_ines = "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00";
    const std::string b_nes2 = "4E 45 53 1A 01 01 10 08 10 00 09 00 00 00 00 00";
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string header;
        const bytes* body;
        std::string after;    // empty: refused, or unchanged when line says so
        std::string line;     // after "GAME.NES: "
        std::string err;      // after "tolvane: GAME.NES: "
    } cases[] = {
        {"nes2 from iNES", {}, wrong, &body_a, a_nes2,
         "mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on, iNES -> NES 2.0, adds submapper 0, "
         "PRG-NVRAM 8K; " + wrong + " -> " + a_nes2,
         ""},
        {"nes2 from a wrong NES 2.0", {"--form", "nes2"}, "4E 45 53 1A 02 01 43 08 30 00 00 00 01 00 00 00", &body_a,
         a_nes2, "submapper 3 -> 0, timing PAL -> NTSC, PRG-NVRAM 0 -> 8K; 4E 45 53 1A 02 01 43 08 30 00 00 00 01 00 00 "
                 "00 -> " + a_nes2,
         ""},
        {"nes2 over a right iNES header", {}, a_ines, &body_a, a_nes2,
         "iNES -> NES 2.0, adds submapper 0, PRG-NVRAM 8K; " + a_ines + " -> " + a_nes2, ""},
        {"already right", {}, a_nes2, &body_a, "", "ok (unchanged)", ""},
        {"ines from NES 2.0", {"--form", "ines"}, a_nes2, &body_a, a_ines,
         "NES 2.0 -> iNES (8 KB PRG-NVRAM implied by the battery bit); " + a_nes2 + " -> " + a_ines, ""},
        {"ines from a wrong iNES, its tag cleared", {"--form", "ines"}, "4E 45 53 1A 02 01 10 00 44 55 4D 50 00 00 00 00",
         &body_a, a_ines,
         "mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on, leftovers in bytes 8 to 15 \"DUMP\" -> "
         "none; 4E 45 53 1A 02 01 10 00 44 55 4D 50 00 00 00 00 -> " + a_ines,
         ""},
        // What only the database adds is no reason to rewrite an iNES header as iNES.
        {"ines where the record does not fit one but only adds", {"--form", "ines"}, b_ines, &body_b, "",
         "ok (unchanged)", ""},
        {"ines where the record does not fit one", {"--form", "ines"}, "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00",
         &body_b, "", "", "iNES cannot hold submapper 1; left as it is"},
        {"keep: iNES stays iNES", {"--form", "keep"}, wrong, &body_a, a_ines,
         "mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on; " + wrong + " -> " + a_ines, ""},
        {"keep: NES 2.0 stays NES 2.0", {"--form", "keep"}, "4E 45 53 1A 01 01 10 08 00 00 00 00 00 00 00 00", &body_b,
         b_nes2, "submapper 0 -> 1, PRG-RAM 0 -> 32K; 4E 45 53 1A 01 01 10 08 00 00 00 00 00 00 00 00 -> " + b_nes2,
         ""},
        {"keep: a dirty header becomes iNES", {"--form", "keep"}, "4E 45 53 1A 02 01 43 41 00 00 00 00 72 69 70 00",
         &body_a, a_ines,
         "leftovers in bytes 7 to 15 \"A\\x00\\x00\\x00\\x00rip\" -> none, dirty -> iNES; "
         "4E 45 53 1A 02 01 43 41 00 00 00 00 72 69 70 00 -> " + a_ines, ""},
        {"keep: iNES, what only NES 2.0 says left out", {"--form", "keep"},
         "4E 45 53 1A 01 01 40 00 00 00 00 00 00 00 00 00", &body_b, b_ines,
         "mapper 4 -> 1; 4E 45 53 1A 01 01 40 00 00 00 00 00 00 00 00 00 -> " + b_ines, ""},
        {"keep: iNES already all iNES says of the record", {"--form", "keep"}, b_ines, &body_b, "", "ok (unchanged)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes before = with_header("GAME.NES", c.header, *c.body);
        std::vector<std::string> args = c.options;
        args.push_back("GAME.NES");
        const run_result r = fix(args);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "tolvane: GAME.NES: " + c.err + "\n");
        EXPECT_EQ(r.out, c.line.empty() ? "" : "GAME.NES: " + c.line + "\n");
        EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 1);
        EXPECT_EQ(read("GAME.NES"), c.after.empty() ? before : header_then(c.after, *c.body));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"GAME.NES", "a.bin", "b.bin", "c.bin", "db.xml"}));
}

// What fix writes and says where a header meets a record by the format's rules: the battery bit
// the kind of the record's RAM implies, the same console in the record's encoding, and what
// each form does with a file that is ok but for what the database adds. Each image is A's ROM,
// held against a record of its own.
TEST_F(Fix, EachRuleWhereAHeaderMeetsARecord) {
    const std::string ram8 = "    <prgram size=\"8192\"/>\n";
    const std::string nvram8 = "    <prgnvram size=\"8192\"/>\n";
    const std::string battery = R"(mapper="4" mirroring="V" battery="1")";
    const std::string nes = R"(type="0" region="0")";
    const struct {
        const char* what;
        std::string pcb, more, console;
        std::vector<std::string> options;
        std::string header;
        std::string after;  // empty: left as it is
        std::string line;   // after "GAME.NES: "
    } cases[] = {
        {"--form ines: the battery bit of 8 KB of PRG-RAM", battery, ram8, nes, {"--form", "ines"},
         "4E 45 53 1A 02 01 43 08 00 00 07 00 00 00 00 00", "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00",
         "battery on -> off, NES 2.0 -> iNES (8 KB PRG-RAM implied)"},
        {"--form keep on iNES: the battery bit of 8 KB of PRG-RAM", battery, ram8, nes, {"--form", "keep"},
         "4E 45 53 1A 02 01 43 00 00 00 00 00 00 00 00 00", "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00",
         "battery on -> off"},
        {"the record's encoding of a Vs. System", battery, nvram8, R"(type="1" region="0")", {},
         "4E 45 53 1A 02 01 43 0B 00 00 70 00 00 01 00 00", "4E 45 53 1A 02 01 43 09 00 00 70 00 00 00 00 00",
         "console encoding"},
        {"ok with additions, --form nes2", battery, nvram8, nes, {}, a_ines, a_nes2,
         "iNES -> NES 2.0, adds submapper 0, PRG-NVRAM 8K"},
        {"ok with additions, --form ines", battery, nvram8, nes, {"--form", "ines"}, a_ines, "", "ok (unchanged)"},
        {"ok with additions, --form keep", battery, nvram8, nes, {"--form", "keep"}, a_ines, "", "ok (unchanged)"},
        {"ok with additions on NES 2.0, --form keep", battery, nvram8 + "    <expansion type=\"1\"/>\n", nes,
         {"--form", "keep"}, a_nes2, "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 01", "expansion device 0 -> 1"},
        {"leftovers only, --form keep", battery, nvram8, nes, {"--form", "keep"},
         "4E 45 53 1A 02 01 43 00 48 41 43 4B 00 00 00 00", a_ines, "leftovers in bytes 8 to 15 \"HACK\" -> none"},
        {"a dirty header's leftovers, --form keep", battery, nvram8, nes, {"--form", "keep"},
         "4E 45 53 1A 02 01 43 00 48 41 43 4B 45 44 00 00", a_ines,
         "leftovers in bytes 7 to 15 \"\\x00HACKED\" -> none, dirty -> iNES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_text("db.xml", database_xml(game_record({dir.file("a.bin"), 0, 2 * 16384, 8192}, "Licensed\\A.nes",
                                                      c.pcb, c.more, c.console)));
        const bytes before = with_header("GAME.NES", c.header, body_a);
        std::vector<std::string> args = c.options;
        args.push_back("GAME.NES");
        const run_result r = fix(args);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 0);
        const std::string bytes_part = c.after.empty() ? "" : "; " + c.header + " -> " + c.after;
        EXPECT_EQ(r.out, "GAME.NES: " + c.line + bytes_part + "\n");
        EXPECT_EQ(read("GAME.NES"), c.after.empty() ? before : header_then(c.after, body_a));
    }
}

// A PlayChoice-10 image's 32 bytes of PROM after its INST-ROM are the cartridge's: check counts
// no trailing bytes for them and --trim keeps them, removing only what follows.
TEST_F(Fix, TrimKeepsAPlayChoiceImagesProm) {
    const bytes rom = rom_bytes({1, 2, 0, 0, ""});
    bytes with_inst = rom;
    append(with_inst, repeat(0x49, 8192));
    file("p.bin", with_inst);
    write_text("db.xml", database_xml(game_record({dir.file("p.bin"), 0, 16384, 16384, 8192}, "Licensed\\P.nes",
                                                  R"(mapper="0" mirroring="V")", "", R"(type="2" region="0")")));
    const std::string wrong_pc10 = "4E 45 53 1A 01 02 00 02 00 00 00 00 00 00 00 00";  // horizontal
    const std::string pc10 = "4E 45 53 1A 01 02 01 02 00 00 00 00 00 00 00 00";
    bytes prom = with_inst;
    append(prom, repeat(0x50, 32));
    bytes more = prom;
    append(more, repeat(0xEE, 10));
    with_header("prom.nes", wrong_pc10, prom);
    with_header("more.nes", wrong_pc10, more);
    const run_result checked = run({"check", "--db", "db.xml", "prom.nes", "more.nes"});
    EXPECT_EQ(checked.err,
              "tolvane: more.nes: note: 10 bytes after the ROM (fix --trim removes them)\n"
              "2 images: 2 differ\n");
    const run_result r = fix({"--trim", "--form", "keep", "prom.nes", "more.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "prom.nes: mirroring horizontal -> vertical; " + wrong_pc10 + " -> " + pc10 +
                         "\nmore.nes: mirroring horizontal -> vertical, 10 trailing bytes removed; " + wrong_pc10 +
                         " -> " + pc10 + "\n");
    EXPECT_EQ(read("prom.nes"), header_then(pc10, prom));
    EXPECT_EQ(read("more.nes"), header_then(pc10, prom)) << "the PROM stays, the 10 bytes after it go";
}

// A PlayChoice-10 image that ends with its PROM after the INST-ROM is laid out as its record
// says, in every form fix writes: NES 2.0's miscellaneous ROM area, which runs to the end of the
// file, holds the PROM too. An image check calls ok is already right; one ok but for what the
// database adds gets the record's NES 2.0 header, and the PROM stays.
TEST_F(Fix, APlayChoiceImagesPromIsNoReasonToRefuseIt) {
    const bytes rom = rom_bytes({1, 2, 0, 0, ""});
    bytes with_inst = rom;
    append(with_inst, repeat(0x49, 8192));
    file("p.bin", with_inst);
    write_text("db.xml", database_xml(game_record({dir.file("p.bin"), 0, 16384, 16384, 8192}, "Licensed\\P.nes",
                                                  R"(mapper="0" mirroring="V")", "", R"(type="2" region="0")")));
    const std::string ines = "4E 45 53 1A 01 02 01 02 00 00 00 00 00 00 00 00";
    const std::string nes2 = "4E 45 53 1A 01 02 01 0A 00 00 00 00 00 00 01 00";
    bytes prom = with_inst;
    append(prom, repeat(0x50, 32));
    const struct {
        const char* form;
        std::string header;
        std::string line;  // after "p.nes: "
        std::string after;
    } cases[] = {
        {"nes2", nes2, "ok (unchanged)", nes2},
        {"keep", nes2, "ok (unchanged)", nes2},
        {"nes2", ines, "iNES -> NES 2.0, adds submapper 0, misc ROMs 1; " + ines + " -> " + nes2, nes2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " over " + c.header);
        with_header("p.nes", c.header, prom);
        const run_result r = fix({"--form", c.form, "p.nes"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "p.nes: " + c.line + "\n");
        EXPECT_EQ(read("p.nes"), header_then(c.after, prom));
        EXPECT_EQ(run({"check", "--db", "db.xml", "p.nes"}).out, "p.nes: ok\n");
    }
}

// --form keep on an iNES file writes what iNES holds of the record, which check then calls ok;
// a cartridge iNES cannot say at all is refused, one whose console only the database adds is
// left as it is, and a headerless image gets NES 2.0.
TEST_F(Fix, KeepWritesWhatInesHoldsOfTheRecord) {
    const bytes body_d = rom_bytes({1, 0, 0, 0, ""});
    const bytes body_e = rom_bytes({2, 0, 0, 0, ""});
    file("d.bin", body_d);
    file("e.bin", body_e);
    write_text("db.xml",
               database_xml(game_record({dir.file("b.bin"), 0, 16384, 8192}, "Licensed\\B (Europe).nes",
                                        R"(mapper="1" submapper="1" mirroring="H" battery="0")",
                                        "    <prgram size=\"32768\"/>\n    <expansion type=\"8\"/>\n",
                                        R"(type="1" region="1")") +
                            game_record({dir.file("d.bin"), 0, 16384, 0}, "Unlicensed\\D.nes",
                                        R"(mapper="300" mirroring="V")") +
                            game_record({dir.file("e.bin"), 0, 32768, 0}, "Unlicensed\\E.nes",
                                        R"(mapper="0" mirroring="V")", "", R"(type="3" region="0")")));
    // The record: a Vs. System in PAL with a submapper, 32 KB of PRG-RAM and a Zapper.
    const std::string wrong_b = "4E 45 53 1A 01 01 40 00 00 00 00 00 00 00 00 00";
    const std::string b_vs = "4E 45 53 1A 01 01 10 01 00 00 00 00 00 00 00 00";
    with_header("B.NES", wrong_b, body_b);
    const bytes d = with_header("D.NES", "4E 45 53 1A 01 00 01 00 00 00 00 00 00 00 00 00", body_d);
    const bytes e = with_header("E.NES", "4E 45 53 1A 02 00 01 00 00 00 00 00 00 00 00 00", body_e);
    file("HEADERLESS.NES", body_d);
    const run_result r = fix({"--form", "keep", "B.NES", "D.NES", "E.NES", "HEADERLESS.NES"});
    EXPECT_EQ(r.exit_code, 1);
    const std::string d_nes2 = "4E 45 53 1A 01 00 C1 28 01 00 00 00 00 00 00 00";
    EXPECT_EQ(r.out, "B.NES: mapper 4 -> 1, console NES/Famicom -> Vs. System; " + wrong_b + " -> " + b_vs +
                         "\nE.NES: ok (unchanged)\nHEADERLESS.NES: header added; - -> " + d_nes2 + "\n");
    EXPECT_EQ(r.err,
              "tolvane: D.NES: iNES cannot hold mapper 300; left as it is\n"
              "fix: 2 fixed, 1 refused, 1 already right\n");
    EXPECT_EQ(read("HEADERLESS.NES"), header_then(d_nes2, body_d));
    EXPECT_EQ(read("B.NES"), header_then(b_vs, body_b));
    EXPECT_EQ(read("D.NES"), d);
    EXPECT_EQ(read("E.NES"), e);
    const run_result checked = run({"check", "--db", "db.xml", "B.NES"});
    EXPECT_EQ(checked.out,
              "B.NES: ok, the database adds submapper 1, timing PAL, PRG-RAM 32K, expansion device 8\n");
    EXPECT_EQ(checked.exit_code, 0) << checked.err;
}

TEST_F(Fix, DryRunWritesNothingAndRefusedImagesAreLeftAsTheyWere) {
    const bytes game = with_header("game.nes", wrong, body_a);
    const bytes ambiguous = with_header("ambiguous.nes", "4E 45 53 1A 04 00 21 00 00 00 00 00 00 00 00 00", body_c);
    const bytes unknown = image("unknown.nes", {1, 0, 0, 0, ""});
    const bytes headerless = file("headerless.nes", body_a);
    const std::map<std::string, bytes> before = contents();
    const run_result dry = fix({"--dry-run", "game.nes", "headerless.nes"});
    EXPECT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "game.nes: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on, iNES -> NES 2.0, adds "
              "submapper 0, PRG-NVRAM 8K; " + wrong + " -> " + a_nes2 + " (dry run: not written)\n"
              "headerless.nes: header added; - -> " + a_nes2 + " (dry run: not written)\n");
    EXPECT_EQ(contents(), before);

    const run_result refused = fix({"ambiguous.nes", "unknown.nes", "missing.nes", "game.nes"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "tolvane: ambiguous.nes: ambiguous: 2 records of this ROM differ (Unlicensed\\C.nes; "
              "Unlicensed\\C (alt).nes)\n"
              "tolvane: unknown.nes: not in the database; left as it is\n"
              "tolvane: missing.nes: cannot open: No such file or directory\n"
              "fix: 1 fixed, 3 refused\n");
    EXPECT_EQ(lines_of(refused.out).size(), 1u) << "the image after them is fixed: " << refused.out;
    EXPECT_EQ(read("ambiguous.nes"), ambiguous);
    EXPECT_EQ(read("unknown.nes"), unknown);
    EXPECT_EQ(read("game.nes"), header_then(a_nes2, body_a));
}

TEST_F(Fix, AHeaderlessImageIsRewrittenWholeWithItsHeader) {
    file("headerless.nes", body_a);
    ASSERT_EQ(chmod(dir.file("headerless.nes").c_str(), 0640), 0);
    const run_result r = fix({"headerless.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "headerless.nes: header added; - -> " + a_nes2 + "\n");
    EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a));
    struct stat info;
    ASSERT_EQ(stat(dir.file("headerless.nes").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the rewritten file keeps its permissions";
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}));
    const run_result again = run({"check", "--db", "db.xml", "headerless.nes"});
    EXPECT_EQ(again.out, "headerless.nes: ok\n");
}

TEST_F(Fix, TrailingBytesAreReportedAndTrimmedOnlyWhenAsked) {
    bytes trailing = body_a;
    append(trailing, repeat(0xEE, 100));
    const bytes before = with_header("trailing.nes", wrong, trailing);
    const run_result kept = fix({"--form", "keep", "trailing.nes"});
    EXPECT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_EQ(kept.err, "tolvane: trailing.nes: note: 100 bytes after the ROM; --trim removes them\n");
    EXPECT_EQ(read("trailing.nes"), header_then(a_ines, trailing));

    const run_result trimmed = fix({"--trim", "trailing.nes"});
    EXPECT_EQ(trimmed.exit_code, 0) << trimmed.err;
    EXPECT_EQ(trimmed.err, "");
    EXPECT_EQ(trimmed.out, "trailing.nes: iNES -> NES 2.0, adds submapper 0, PRG-NVRAM 8K, 100 trailing bytes removed; " +
                               a_ines +
                               " -> " + a_nes2 + "\n");
    EXPECT_EQ(read("trailing.nes"), header_then(a_nes2, body_a));
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "trailing.nes"}));

    // A right header with trailing bytes: --trim alone rewrites it.
    bytes right = header_then(a_nes2, body_a);
    append(right, repeat(0x11, 7));
    file("right.nes", right);
    const run_result only_trim = fix({"--trim", "right.nes"});
    EXPECT_EQ(only_trim.out, "right.nes: 7 trailing bytes removed; " + a_nes2 + " -> " + a_nes2 + "\n");
    EXPECT_EQ(read("right.nes"), header_then(a_nes2, body_a));
}

// --trim removes only bytes the match proved are not the ROM's: where PRG and CHR alone matched
// (here a PlayChoice-10 header, which claims an INST-ROM after CHR that the record has not), the
// bytes after CHR may be the record's and stay, with the note that says why.
TEST_F(Fix, TrimKeepsTrailingBytesThatOnlyAPrgAndChrMatchLeaves) {
    bytes rom_then_more = body_a;
    append(rom_then_more, repeat(0xAB, 8192));
    append(rom_then_more, repeat(0xDD, 10));
    const std::string pc10 = "4E 45 53 1A 02 01 43 02 00 00 00 00 00 00 00 00";
    const std::string fixed = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
    const struct {
        std::vector<std::string> options;
        std::string after;  // the header written, or pc10 where nothing is
    } cases[] = {
        {{"--trim"}, fixed},
        {{"--trim", "--form", "nes2"}, fixed},
        {{"--trim", "--dry-run"}, pc10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        with_header("pc10.nes", pc10, rom_then_more);
        std::vector<std::string> args = c.options;
        args.push_back("pc10.nes");
        const run_result r = fix(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "tolvane: pc10.nes: note: 8,202 bytes after the ROM kept (only PRG and CHR matched)\n");
        EXPECT_EQ(r.out.find("trailing bytes removed"), std::string::npos) << r.out;
        EXPECT_EQ(read("pc10.nes"), header_then(c.after, rom_then_more)) << "every byte after the header stays";
    }
}

// A record's sizes lay the file out only as far as its SHA-1 proves them: a size of its own never
// cuts a file short nor writes a header the file cannot hold; a record whose <rom> is not its
// parts is not read at all.
TEST_F(Fix, ARecordsSizesCountOnlyAsFarAsItsSha1Proves) {
    const std::string right = game_record({dir.file("a.bin"), 0, 2 * 16384, 8192}, "Licensed\\A (USA).nes",
                                          R"(mapper="4" mirroring="V" battery="1")");
    const auto resized = [&right](const std::string& prg, const std::string& chr, const std::string& rom) {
        std::string g = right;
        for (const auto& [element, size] : {std::pair{"prgrom", prg}, {"chrrom", chr}, {"rom", rom}}) {
            const std::string from = std::string(1, '<').append(element).append(" size=\"");
            const std::size_t at = g.find(from) + from.size();
            g.replace(at, g.find('"', at) - at, size);
        }
        return g;
    };
    const std::string skipped = "tolvane: db.xml: 1 record skipped: line 3: rom size ";
    const std::string refused = "the record lays the file out otherwise; left as it is";
    const struct {
        const char* what;
        std::string record;
        std::string err_first;  // before the images' lines
        std::string reason;
    } cases[] = {
        {"a rom size of its own", resized("32768", "8192", "100"), skipped + "100: not its parts' sum\n",
         "not in the database; left as it is"},
        {"parts whose sum wraps around", resized("9223372036854775808", "9223372036854775808", "0"),
         skipped + "0: not its parts' sum\n", "not in the database; left as it is"},
        {"smaller parts than the SHA-1 covered", resized("16384", "8192", "24576"), "", refused},
        {"larger parts than the SHA-1 covered", resized("65536", "8192", "73728"), "", refused},
    };
    bytes trailing = body_a;
    append(trailing, repeat(0xEE, 100));
    const bytes long_one = with_header("trailing.nes", wrong, trailing);
    const bytes exact = with_header("exact.nes", wrong, body_a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_text("db.xml", database_xml(c.record));
        const run_result r = fix({"--trim", "trailing.nes", "exact.nes"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err_first + "tolvane: trailing.nes: " + c.reason + "\ntolvane: exact.nes: " + c.reason +
                             "\nfix: 2 refused\n");
        EXPECT_EQ(read("trailing.nes"), long_one);
        EXPECT_EQ(read("exact.nes"), exact);
    }
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "exact.nes", "trailing.nes"}));
}

// A match on the whole ROM proves its bytes, not where its PRG ends: a PRG and CHR split other
// than the header's (any split, for a headerless file) is written only where the record's own
// PRG SHA-1 finds its PRG. The ROM is 32 KB; the record says 16 KB of PRG and 16 KB of CHR,
// with the PRG SHA-1 of the first 16 KB, or, contradicting itself, of all 32.
TEST_F(Fix, ASplitTheRecordsPrgSha1ContradictsIsNeverWritten) {
    const bytes rom = rom_bytes({2, 0, 0, 0, ""});
    file("s.bin", rom);
    const auto part = [&](const char* element, std::size_t size, std::size_t length, std::size_t offset = 0) {
        const expected_checksums sums = python_checksums(dir.file("s.bin"), offset, length);
        return "    <" + std::string(element) + " size=\"" + std::to_string(size) + "\" crc32=\"" + sums.rom_crc32 +
               "\" sha1=\"" + sums.rom_sha1 + "\"/>\n";
    };
    const auto record = [&](std::size_t prg_sha1_length) {
        return database_xml("  <game>\n    <!-- Licensed\\S.nes -->\n" + part("prgrom", 16384, prg_sha1_length) +
                            part("chrrom", 16384, 16384, 16384) + part("rom", 32768, 32768) +
                            "    <pcb mapper=\"0\" mirroring=\"V\"/>\n    <console type=\"0\" region=\"0\"/>\n"
                            "  </game>\n");
    };
    const std::string all_prg = "4E 45 53 1A 02 00 01 00 00 00 00 00 00 00 00 00";  // iNES: 32 KB PRG, vertical
    const std::string split = "4E 45 53 1A 01 02 01 08 00 00 00 00 00 00 00 00";    // NES 2.0: 16 KB and 16 KB
    const std::string refused = "the record lays the file out otherwise; left as it is";
    for (const bool contradicts : {true, false}) {
        SCOPED_TRACE(contradicts ? "contradicting" : "consistent");
        write_text("db.xml", record(contradicts ? 32768 : 16384));
        const bytes headed = with_header("headed.nes", all_prg, rom);
        const bytes bare = file("bare.nes", rom);
        const run_result r = fix({"headed.nes", "bare.nes"});
        if (contradicts) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "tolvane: headed.nes: " + refused + "\ntolvane: bare.nes: " + refused + "\nfix: 2 refused\n");
            EXPECT_EQ(read("headed.nes"), headed);
            EXPECT_EQ(read("bare.nes"), bare);
        } else {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(read("headed.nes"), header_then(split, rom));
            EXPECT_EQ(read("bare.nes"), header_then(split, rom));
        }
    }
}

// A record's misc ROM goes into a header only where the file holds it: one found by its PRG and
// CHR alone is refused in every form, whatever its header says.
TEST_F(Fix, AMiscRomTheFileLacksIsNeverWritten) {
    const misc_rom_game m = write_misc_rom_database(R"(mapper="4" mirroring="V")");
    const std::string ines = "4E 45 53 1A 01 02 41 00 00 00 00 00 00 00 00 00";
    const std::string nes2_misc = "4E 45 53 1A 01 02 41 08 00 00 00 00 00 00 01 00";
    with_header("held.nes", ines, m.whole);
    const run_result held = fix({"held.nes"});
    EXPECT_EQ(held.exit_code, 0) << held.err;
    EXPECT_EQ(held.out, "held.nes: iNES -> NES 2.0, adds submapper 0, misc ROMs 1; " + ines + " -> " + nes2_misc + "\n");
    EXPECT_EQ(read("held.nes"), header_then(nes2_misc, m.whole));

    const bytes lacks = with_header("lacks.nes", ines, m.rom);
    const bytes lacks_wrong = with_header("lacks_wrong.nes", "4E 45 53 1A 01 02 10 08 00 00 00 00 00 00 00 00", m.rom);
    for (const char* form : {"nes2", "ines", "keep"}) {
        SCOPED_TRACE(form);
        const run_result r = fix({"--form", form, "lacks.nes", "lacks_wrong.nes"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "tolvane: lacks.nes: the record lays the file out otherwise; left as it is\n"
                  "tolvane: lacks_wrong.nes: the record lays the file out otherwise; left as it is\n"
                  "fix: 2 refused\n");
        EXPECT_EQ(read("lacks.nes"), lacks);
        EXPECT_EQ(read("lacks_wrong.nes"), lacks_wrong);
    }
}

TEST_F(Fix, AReadOnlyImageIsRefused) {
    const bytes game = with_header("game.nes", wrong, body_a);
    const bytes headerless = file("headerless.nes", body_a);
    read_only_file locked_game(dir.file("game.nes"));
    read_only_file locked_headerless(dir.file("headerless.nes"));
    if (!locked_game.in_force()) GTEST_SKIP() << "this file system cannot make a file read-only for root";
    const run_result r = fix({"game.nes", "headerless.nes"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_EQ(err[0], "tolvane: game.nes: read-only file; left as it is");
    EXPECT_EQ(err[1], "tolvane: headerless.nes: read-only file; left as it is");
    EXPECT_EQ(err[2], "fix: 2 refused");
    EXPECT_EQ(read("game.nes"), game);
    EXPECT_EQ(read("headerless.nes"), headerless);
}

// The image may be written but its folder may not: the message names the folder.
TEST_F(Fix, AnImageInAReadOnlyFolderIsRefusedNamingTheFolder) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.file("ro"));
    const bytes headerless = file("ro/headerless.nes", body_a);
    run_options options = fix_options({"ro/headerless.nes"});
    if (geteuid() == 0) {
        // Root writes any folder: the program runs as nobody, who owns the image alone.
        ASSERT_EQ(chown(dir.file("ro/headerless.nes").c_str(), 65534, 65534), 0);
        fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
        options.user = 65534;
    }
    fs::permissions(dir.file("ro"), static_cast<fs::perms>(0555));
    const run_result r = run_program("", options);
    fs::permissions(dir.file("ro"), static_cast<fs::perms>(0755));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: ro/headerless.nes: cannot create a new file in its folder: Permission denied\n");
    EXPECT_EQ(read("ro/headerless.nes"), headerless);
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "ro/headerless.nes"}));
}

TEST_F(Fix, AFullDiskLosesNothing) {
    const bytes headerless = file("headerless.nes", body_a);
    run_options options = fix_options({"headerless.nes"});
    options.file_size_limit = 20000;  // less than the rewritten file
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: headerless.nes: cannot rewrite the file (nothing changed): " +
                         std::string(std::strerror(EFBIG)) + "\n");
    EXPECT_EQ(read("headerless.nes"), headerless);
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}))
        << "no temporary file is left";
}

// A file rewritten whole stays its owner's: the owner can still read it. Where the owner may
// not be given (EPERM, as for a user who does not own the file) the rewrite goes on, the file
// then the user's; any other failure to give it refuses the rewrite, nothing changed.
TEST_F(Fix, ARewrittenFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
    const bool traceable = std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
    constexpr uid_t nobody = 65534;
    struct owner_case {
        const char* refused;  // the error fchown is made to give, or none
        uid_t owner;
        bool rewritten;
    };
    for (const owner_case& c : {owner_case{nullptr, nobody, true}, owner_case{"EPERM", 0, true},
                                owner_case{"EIO", nobody, false}}) {
        SCOPED_TRACE(c.refused ? c.refused : "given");
        if (c.refused && !traceable) continue;
        const bytes headerless = file("headerless.nes", body_a);
        ASSERT_EQ(chown(dir.file("headerless.nes").c_str(), nobody, nobody), 0);
        ASSERT_EQ(chmod(dir.file("headerless.nes").c_str(), 0640), 0);
        run_options options = fix_options({"headerless.nes"});
        if (c.refused) {
            options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
            options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                               "inject=fchown:error=" + std::string(c.refused)};
        }
        const run_result r = run_program("", options);
        struct stat info;
        ASSERT_EQ(stat(dir.file("headerless.nes").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.owner);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (c.rewritten) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a));
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, "tolvane: headerless.nes: cannot rewrite the file (nothing changed): " +
                                 std::string(std::strerror(EIO)) + "\n");
            EXPECT_EQ(read("headerless.nes"), headerless);
        }
        EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}));
    }
}

// The rename is forced to the disk, the folder's fsync checked, before the line: the second
// fsync of a run without a journal is the folder's, after the new file's own.
TEST_F(Fix, ARewriteTheDiskDidNotTakeIsReported) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    file("headerless.nes", body_a);
    run_options options = fix_options({"headerless.nes"});
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
    options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=2"};
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: headerless.nes: rewritten, but not forced to the disk: Input/output error\n");
    EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a)) << "in place all the same";
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}));
}

// Puts another file in the image's place as soon as the program opens the image, while the
// program is held (under strace) before it reads it through.
TEST_F(Fix, AnImageSwappedBetweenReadAndWriteIsLeftAlone) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    // The other file: an image too, with the magic, so that only its identity tells it apart.
    const bytes other = image("other.nes", {1, 1, 0, 0, ""});
    for (const char* name : {"game.nes", "headerless.nes"}) {
        SCOPED_TRACE(name);
        const bool headerless = std::string(name) == "headerless.nes";
        if (headerless) {
            file(name, body_a);
        } else {
            with_header(name, wrong, body_a);
        }
        file("other.nes", other);
        run_options options = fix_options({name});
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
        // Held for 1.5 s at each seek, the first right before its checksums: the swap happens in between.
        options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=lseek", "-e",
                           "inject=lseek:delay_enter=1500000:when=1+"};
        const std::string image_path = dir.file(name);
        const std::string other_path = dir.file("other.nes");
        on_event swap(image_path, IN_OPEN,
                      [&](const inotify_event&) { return rename(other_path.c_str(), image_path.c_str()) == 0; });
        ASSERT_TRUE(swap.watching());
        const run_result r = run_program("", options);
        ASSERT_TRUE(swap.taken());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: " + std::string(name) + ": the file changed since it was opened\n");
        EXPECT_EQ(read(name), other) << "the file in its place is untouched";
        EXPECT_FALSE(exists("other.nes"));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "game.nes", "headerless.nes"}))
        << "no temporary file is left";
}

// Writes header over the start of image, as dd conv=notrunc does.
bool write_over_start(const std::string& image, const bytes& header) {
    const int fd = open(image.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool wrote = pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    return close(fd) == 0 && wrote;
}

// Another program writes the header while fix, held at its renames, is about to put the new
// file in place: its header stays, and so does everything else.
TEST_F(Fix, AFileWrittenByAnotherProgramMeanwhileIsNotReplaced) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with a journal" : "without");
        file("headerless.nes", body_a);
        temp_dir state;
        run_options options = fix_options({"headerless.nes"});
        if (journal) options.args.erase(options.args.begin() + 1);
        options.env["XDG_STATE_HOME"] = state.path();
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
        options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2,rename", "-e",
                           "inject=renameat2,rename:delay_enter=1500000"};
        // As soon as the new file is closed: the program has written it and is about to rename it.
        const std::string image_path = dir.file("headerless.nes");
        on_event other(dir.path(), IN_CLOSE_WRITE, [&](const inotify_event& e) {
            return e.len > 0 && std::string(e.name).starts_with(".headerless.nes.") &&
                   write_over_start(image_path, hex(a_ines));
        });
        ASSERT_TRUE(other.watching());
        const run_result r = run_program("", options);
        ASSERT_TRUE(other.taken());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("tolvane: headerless.nes: the file changed since it was opened\n")) << r.err;
        bytes expected = body_a;
        std::copy_n(hex(a_ines).begin(), 16, expected.begin());
        EXPECT_EQ(read("headerless.nes"), expected) << "the other program's header stays";
        EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}))
            << "no temporary and no kept file is left";
    }
}

// Another program writes the file the moment the exchange has moved it aside, so that the check
// after the exchange finds it changed, and the exchange back fails (EIO): the new file holds the
// name, and fix says so, and where the old one is, with that program's write: at the kept name,
// or without a journal at the hidden name the exchange gave it. undo, which takes the new file
// for the run's only while its bytes are those of the kept file, whatever its time says, cannot
// tell that write from a later one to the new file: it leaves both as they are. Each run's trace is counted on a first run, for the second
// to be held right after the exchange.
TEST_F(Fix, AFileWrittenMeanwhileThatCannotComeBackIsNamed) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    namespace fs = std::filesystem;
    const std::string image_path = dir.file("headerless.nes");
    const auto hidden_names = [&] {
        std::vector<std::string> hidden;
        for (const std::string& name : names()) {
            if (name.starts_with(".headerless.nes.")) hidden.push_back(name);
        }
        return hidden;
    };
    struct meanwhile_case {
        bool journal;
        std::size_t written_at;  // the byte the other program writes
    };
    for (const meanwhile_case& c : {meanwhile_case{true, 100}, meanwhile_case{false, 100}, meanwhile_case{true, 0}}) {
        const bool journal = c.journal;
        SCOPED_TRACE(std::string(journal ? "with a journal" : "without") + ", at " + std::to_string(c.written_at));
        temp_dir state;
        const auto run_fix = [&](std::vector<std::string> wrapper) {
            run_options options = fix_options({"headerless.nes"});
            if (journal) options.args[1] = "--journal=" + state.path() + "/j";
            options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
            options.wrapper = std::move(wrapper);
            return run_program("", options);
        };

        // The first run: which stat comes right after the exchange, and which rename is the one back.
        file("headerless.nes", body_a);
        temp_dir counted;
        const std::string trace = counted.file("trace");
        ASSERT_EQ(run_fix({"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=renameat2,newfstatat"}).exit_code, 0);
        int stats = 0;
        int renames = 0;
        int stat_after = 0;
        int rename_back = 0;
        for (const std::string& line : lines_of([&] {
                 const bytes raw = read_file(trace);
                 return std::string(raw.begin(), raw.end());
             }())) {
            if (line.find("newfstatat(") != std::string::npos) ++stats;
            if (line.find("renameat2(") != std::string::npos) ++renames;
            if (rename_back == 0 && line.find("RENAME_EXCHANGE") != std::string::npos) rename_back = renames + 1;
            if (rename_back != 0 && stat_after == 0 && line.find("newfstatat(") != std::string::npos) stat_after = stats;
        }
        ASSERT_NE(stat_after, 0) << "no stat after an exchange";
        for (const std::string& name : hidden_names()) ASSERT_EQ(unlink(dir.file(name).c_str()), 0);
        if (journal) {
            ASSERT_EQ(unlink(state.file("j").c_str()), 0);
        }

        // The second: held at that stat while the other program writes, and the rename back fails.
        // Under the sanitizers a traced run now and then never gets to its exchange (it is killed
        // at the timeout): such a try is made again from the start; what a try that got there
        // did is checked in full.
        const std::size_t written_at = c.written_at;
        const bytes written = {static_cast<std::uint8_t>(~body_a[written_at])};
        bytes read_one;
        run_result r;
        bool taken = false;
        for (int attempt = 0; attempt < 4 && !taken; ++attempt) {
            for (const std::string& name : hidden_names()) ASSERT_EQ(unlink(dir.file(name).c_str()), 0);
            if (journal) unlink(state.file("j").c_str());
            read_one = file("headerless.nes", body_a);
            const int other = open(image_path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(other, 0);
            on_event writer(image_path, IN_MOVE_SELF, [&](const inotify_event&) {
                return pwrite(other, written.data(), written.size(), written_at) == 1;
            });
            ASSERT_TRUE(writer.watching());
            r = run_fix({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2,newfstatat", "-e",
                         "inject=newfstatat:delay_enter=1500000:when=" + std::to_string(stat_after), "-e",
                         "inject=renameat2:error=EIO:when=" + std::to_string(rename_back)});
            taken = writer.taken();
            ASSERT_EQ(close(other), 0);
        }
        ASSERT_TRUE(taken) << "the other program never wrote during the exchange";
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> hidden = hidden_names();
        ASSERT_EQ(hidden.size(), 1u) << r.err;
        EXPECT_EQ(hidden[0].starts_with(".headerless.nes.kept-"), journal) << hidden[0];
        const std::string old_path = fs::canonical(dir.path()).string() + "/" + hidden[0];
        EXPECT_EQ(r.err, "tolvane: headerless.nes: rewritten, though another program wrote to it meanwhile\n"
                         "tolvane: headerless.nes: what it then held is at " + old_path +
                             (journal ? "\ntolvane: undo with: tolvane undo " + state.path() + "/j" : std::string()) +
                             "\n");
        EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a));
        bytes theirs = read_one;
        theirs[written_at] = written[0];
        EXPECT_EQ(read(hidden[0]), theirs) << "the old file, with the other program's write";
        EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes", hidden[0]}))
            << "one hidden name only";
        if (journal) {
            const run_result undo = run({"undo", state.path() + "/j"});
            EXPECT_EQ(undo.exit_code, 1) << undo.err;
            // Refused as written since, or (the write at 0) as not the copy the run kept.
            EXPECT_TRUE(undo.err.ends_with("; left as it is\n") ||
                        undo.err.find("changed since the run wrote it; left as it is") != std::string::npos)
                << undo.err;
            EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a));
            EXPECT_EQ(read(hidden[0]), theirs);
        }
        ASSERT_EQ(unlink(dir.file(hidden[0]).c_str()), 0);
    }
}

// With its journal: the header written in place and the files rewritten whole all go back with
// undo, byte for byte; a rewritten file's old content waits beside it, hidden, until then.
TEST_F(Fix, KeepsAJournalThatUndoesEveryKindOfWrite) {
    bytes trailing = body_a;
    append(trailing, repeat(0xEE, 100));
    const bytes game = with_header("game.nes", wrong, body_a);
    const bytes headerless = file("headerless.nes", body_a);
    const bytes long_one = with_header("trailing.nes", wrong, trailing);
    temp_dir state;
    run_options options = fix_options({"--trim", "game.nes", "headerless.nes", "trailing.nes"});
    options.args.erase(options.args.begin() + 1);  // the journal, this time
    options.env["XDG_STATE_HOME"] = state.path();
    const run_result r = run_program("", options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> err = lines_of(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    const std::string prefix = "tolvane: undo with: tolvane undo ";
    EXPECT_EQ(err[0], "fix: 3 fixed") << "the summary, before where the journal is";
    ASSERT_TRUE(err[1].starts_with(prefix)) << err[1];
    const std::string journal = err[1].substr(prefix.size());
    EXPECT_TRUE(journal.starts_with(state.path() + "/tolvane/fix-")) << journal;

    const bytes raw = read_file(journal);
    const std::string text(raw.begin(), raw.end());
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "tolvane journal 1");
    EXPECT_TRUE(lines[1].starts_with("header ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" " + dir.file("game.nes"))) << lines[1];
    for (const std::string& line : {lines[2], lines[3]}) {
        EXPECT_TRUE(line.starts_with("whole ")) << line;
        EXPECT_TRUE(line.find("/.headerless.nes.kept-") != std::string::npos ||
                    line.find("/.trailing.nes.kept-") != std::string::npos)
            << line;
    }
    EXPECT_EQ(lines[4], "end");
    EXPECT_EQ(names().size(), 9u) << "the three images, two kept files, db.xml and the three ROMs";

    const run_result undo = run_program("", [&] {
        run_options u;
        u.cwd = dir.path();
        u.args = {"undo", journal};
        return u;
    }());
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(lines_of(undo.out).size(), 3u) << undo.out;
    EXPECT_EQ(read("game.nes"), game);
    EXPECT_EQ(read("headerless.nes"), headerless);
    EXPECT_EQ(read("trailing.nes"), long_one);
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "game.nes", "headerless.nes",
                                              "trailing.nes"}))
        << "the kept files are gone";
}

// A headerless image reached through a symbolic link: its target is rewritten, in its own
// folder, and the link still leads to it; the journal names the target, which undo puts back.
TEST_F(Fix, AnImageThroughALinkIsRewrittenWhereItIs) {
    namespace fs = std::filesystem;
    fs::create_directory(dir.file("roms"));
    const bytes headerless = file("roms/real.nes", body_a);
    fs::create_symlink("roms/real.nes", dir.file("link.nes"));
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with a journal" : "without");
        run_options options = fix_options({"link.nes"});
        if (journal) options.args[1] = "--journal=j";
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "link.nes: header added; - -> " + a_nes2 + "\n");
        EXPECT_TRUE(fs::is_symlink(dir.file("link.nes")));
        EXPECT_EQ(fs::read_symlink(dir.file("link.nes")), "roms/real.nes");
        EXPECT_EQ(read("roms/real.nes"), header_then(a_nes2, body_a));
        if (!journal) {
            file("roms/real.nes", body_a);
            continue;
        }
        const std::vector<std::string> lines = lines_of([&] {
            const bytes raw = read("j");
            return std::string(raw.begin(), raw.end());
        }());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[1].find(" " + fs::canonical(dir.file("roms/real.nes")).string() + " "), std::string::npos)
            << lines[1];
        const run_result undo = run({"undo", "j"});
        EXPECT_EQ(undo.exit_code, 0) << undo.err;
        EXPECT_EQ(read("roms/real.nes"), headerless);
        EXPECT_TRUE(fs::is_symlink(dir.file("link.nes")));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "j", "roms/real.nes"}))
        << "no temporary or kept file is left";
}

// A file whose absolute path is longer than the system resolves (4,847 bytes here, reached by
// a relative path from a deep folder) cannot be rewritten whole: fix says why, and nothing is
// made or changed. The folders below the current one are made and removed through descriptors,
// as no path names them whole.
TEST_F(Fix, AFileWhosePathCannotBeResolvedIsRefusedSayingSo) {
    const std::string part(200, 'd');
    std::string near;  // the current folder: short enough to enter
    for (int i = 0; i < 19; ++i) near += part + "/";
    std::filesystem::create_directories(dir.file(near));
    std::string below;  // from there to the image's folder
    for (int i = 0; i < 5; ++i) below += (i ? "/" : "") + part;
    const int top = open(dir.file(near).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    std::string made;
    for (int i = 0; i < 5; ++i) {
        made += (i ? "/" : "") + part;
        ASSERT_EQ(mkdirat(top, made.c_str(), 0755), 0);
    }
    const std::string image = below + "/g.nes";
    ASSERT_GT(dir.file(near).size() + image.size(), 4096u);
    const int out = openat(top, image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, body_a.data(), body_a.size()), static_cast<ssize_t>(body_a.size()));
    ASSERT_EQ(close(out), 0);
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with a journal" : "without");
        temp_dir state;
        run_options options = fix_options({image});
        options.cwd = dir.file(near);
        options.args[3] = dir.file("db.xml");
        if (journal) options.args.erase(options.args.begin() + 1);
        options.env["XDG_STATE_HOME"] = state.path();
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: " + image + ": cannot resolve its path (nothing changed): " +
                             std::strerror(ENAMETOOLONG) + "\n");
        EXPECT_FALSE(std::filesystem::exists(state.file("tolvane"))) << "no journal is begun";
    }
    const int in = openat(top, image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    bytes now(body_a.size() + 1);
    EXPECT_EQ(::read(in, now.data(), now.size()), static_cast<ssize_t>(body_a.size()));
    now.resize(body_a.size());
    EXPECT_EQ(close(in), 0);
    EXPECT_EQ(now, body_a) << "the file is as it was";
    EXPECT_EQ(unlinkat(top, image.c_str(), 0), 0) << "and alone in its folder";
    for (std::string folder = below;;) {
        EXPECT_EQ(unlinkat(top, folder.c_str(), AT_REMOVEDIR), 0) << "nothing else in " << folder;
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos) break;
        folder.resize(slash);
    }
    EXPECT_EQ(close(top), 0);
}

// A journal that cannot be had stops the run before its first write, headers and whole files
// alike; --no-journal rewrites without keeping the old content.
TEST_F(Fix, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyWrite) {
    const bytes headerless = file("headerless.nes", body_a);
    const bytes game = with_header("game.nes", wrong, body_a);
    write_text("not-a-folder", "x");
    for (const char* first : {"headerless.nes", "game.nes"}) {
        SCOPED_TRACE(first);
        run_options options = fix_options({first, first[0] == 'g' ? "headerless.nes" : "game.nes"});
        options.args.erase(options.args.begin() + 1);
        options.env["XDG_STATE_HOME"] = dir.file("not-a-folder");
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("tolvane: cannot create the journal ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\ntolvane: " + std::string(first) + ": left as it is; the run stops here\n")) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 2u) << "the run stops at its first write: " << r.err;
        EXPECT_EQ(read("headerless.nes"), headerless);
        EXPECT_EQ(read("game.nes"), game);
    }
    const run_result plain = fix({"headerless.nes"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(read("headerless.nes"), header_then(a_nes2, body_a));
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "game.nes", "headerless.nes",
                                              "not-a-folder"}))
        << "nothing kept without a journal";
}

// A journal that cannot be created refuses a whole rewrite before its new file is begun: the
// program is traced, and no file of the image's folder is ever opened to be created.
TEST_F(Fix, AJournalThatCannotBeHadRefusesARewriteBeforeAnyFileIsMade) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    const bytes headerless = file("headerless.nes", body_a);
    temp_dir traces;
    const std::string trace = traces.file("trace");
    run_options options = fix_options({"headerless.nes"});
    options.args[1] = "--journal=missing/j";
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
    options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=open,openat,creat,unlink,unlinkat"};
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: cannot create the journal missing/j: " + std::string(std::strerror(ENOENT)) +
                         "\ntolvane: headerless.nes: left as it is; the run stops here\n");
    const bytes raw = read_file(trace);
    const std::string calls(raw.begin(), raw.end());
    EXPECT_NE(calls.find("missing/j"), std::string::npos) << "the trace shows the journal's creation: " << calls;
    EXPECT_EQ(calls.find(".headerless.nes."), std::string::npos) << "a temporary file was made: " << calls;
    EXPECT_EQ(read("headerless.nes"), headerless);
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "db.xml", "headerless.nes"}));
}

}  // namespace
}  // namespace tolvane::testing
