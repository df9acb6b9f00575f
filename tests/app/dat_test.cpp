// check --dat through the real binary, against DATs the tests build in the Logiqx XML shape with
// checksums Python computes over the bytes written: each kind of DAT, the verdicts, the names,
// CRC-only and <machine> entries, bad dumps, the database beside a DAT, JSON, and DATs that
// cannot be had.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"

namespace tolvane::testing {
namespace {

using json = nlohmann::json;

// The header the database's record A makes (NES 2.0, MMC3, vertical, battery, 8 KB PRG-NVRAM).
constexpr const char* header_a = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
// An iNES header of the same A with the mapper and mirroring wrong.
constexpr const char* wrong_a = "4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00";
// Four PRG banks and no CHR, 0x21 for mapper 2 with vertical mirroring, and 0x08 in byte 7 for NES
// 2.0. The header of c wrong.nes has 0x20 and 0x00 in those places, which gives the two
// differences expected of it: form and mirroring.
constexpr const char* header_c = "4E 45 53 1A 04 00 21 08 00 00 00 00 00 00 00 00";

// Holds seven images, two DATs that describe some of them, and the helpers that build DAT text:
// rom makes one element, game wraps it, write_dat puts the games into a file, and check runs the
// program over all the images. The expected checksums come from Python, so a hashing mistake in
// the program cannot hide in the test data.
class Dat : public database_collection {
protected:
    // A <rom> of the bytes [offset, offset + length) of the file name, by SHA-1 and CRC32 (either
    // may be left out), with more attributes.
    std::string rom(const std::string& rom_name, const std::string& file_name, std::size_t offset, std::size_t length,
                    const std::string& more = "", bool sha1 = true, bool crc = true) const {
        // Computed at the time of the call, so the file must already be written, and a later
        // change to it is not followed.
        const expected_checksums sums = python_checksums(dir.file(file_name), offset, length);
        std::string r = "<rom name=\"" + rom_name + "\" size=\"" + std::to_string(length) + "\"";
        if (crc) r += " crc=\"" + sums.rom_crc32 + "\"";
        if (sha1) r += " sha1=\"" + sums.rom_sha1 + "\"";
        // The extra attributes go in as written and must be well formed. Names are not escaped
        // here or in game, so they must not hold a raw ampersand, angle bracket or quote.
        return r + " " + more + "/>";
    }
    // Each entry takes four lines when roms is a single line; the line numbers expected for
    // skipped roms rest on this.
    static std::string game(const std::string& name, const std::string& roms, const char* element = "game") {
        return "  <" + std::string(element) + " name=\"" + name + "\">\n    <description>" + name +
               "</description>\n    " + roms + "\n  </" + element + ">\n";
    }
    void write_dat(const std::string& file_name, const std::string& dat_name, const std::string& games,
                   const std::string& more_header = "") {
        write_text(file_name, "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management "
                              "Datafile//EN\" \"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n  <header>\n"
                              "    <name>" + dat_name + "</name>\n" + more_header + "  </header>\n" + games +
                                  "</datafile>\n");
    }

    // A collection: A right, A with a wrong header, A without a header, B (a bad dump in the
    // DAT), C whose DAT rom gives its header (right and wrong), and a stranger. The headerless DAT
    // (less.dat) keys on what follows the header, the headered one (more.dat) on the whole file.
    void SetUp() override {
        // Comes first because the DATs below are computed from a.bin, b.bin and c.bin, which this
        // function does not write.
        database_collection::SetUp();
        with_header("A (USA).nes", header_a, body_a);
        with_header("a wrong.nes", wrong_a, body_a);
        file("a raw.nes", body_a);
        with_header("b.nes", "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00", body_b);
        with_header("C.nes", header_c, body_c);
        with_header("c wrong.nes", "4E 45 53 1A 04 00 20 00 00 00 00 00 00 00 00 00", body_c);
        image("stranger.nes", {3, 2, 0, 0, ""});
        // These checksums cover the bodies alone. C sits in a machine element and carries a header
        // attribute, which lets the program name the header fields that differ without a database.
        const std::string less_games =
            game("A (USA)", rom("A (USA).nes", "a.bin", 0, body_a.size())) +
            game("B (Europe)", rom("B (Europe).nes", "b.bin", 0, body_b.size(), "status=\"baddump\"")) +
            game("C", rom("C.nes", "c.bin", 0, body_c.size(), "header=\"" + std::string(header_c) + "\""),
                 "machine");
        write_dat("less.dat", "Nintendo - Nintendo Entertainment System (Headerless)", less_games);
        // The length is 16 more than the body, so the header counts in the checksum, and a copy of
        // A with another header is not found by this DAT alone.
        write_dat("more.dat", "Nintendo - Nintendo Entertainment System (Headered)",
                  game("A (USA)", rom("A (USA).nes", "A (USA).nes", 0, body_a.size() + 16)));
    }
    // The order matters: the expected lines in the test of the DAT kinds are matched to these
    // names by position.
    const std::vector<std::string> images = {"A (USA).nes", "a wrong.nes", "a raw.nes", "b.nes",
                                             "C.nes",       "c wrong.nes", "stranger.nes"};
    // The options end up between the subcommand and the images. The vector is taken by value since
    // it is changed in place.
    run_result check(std::vector<std::string> options) const {
        options.insert(options.begin(), "check");
        options.insert(options.end(), images.begin(), images.end());
        return run(options);
    }
};

// The same images go through three sets of DATs. By the headerless one a wrong.nes is ok, as its
// header is not hashed; by the headered one it is not found. With both, the first names the game
// and the second shows that the header is wrong. A percent sign in a line marks where two
// shortened SHA-1s are filled in at run time.
TEST_F(Dat, EachKindOfDatGivesItsVerdicts) {
    // These endings are for files not named as in the DAT; A (USA).nes and C.nes already have
    // their DAT names and get none.
    const std::string named_a = "; named \"a wrong.nes\"; the DAT names it \"A (USA).nes\"";
    const std::string named_raw = "; named \"a raw.nes\"; the DAT names it \"A (USA).nes\"";
    const std::string named_b = "; named \"b.nes\"; the DAT names it \"B (Europe).nes\"";
    const std::string named_c = "; named \"c wrong.nes\"; the DAT names it \"C.nes\"";
    const struct {
        const char* label;
        std::vector<std::string> options;
        std::vector<std::string> lines;  // after "NAME: "
        const char* summary;             // on standard error
    } cases[] = {
        {"headerless",
         {"--dat", "less.dat"},
         {"ok (DAT: A (USA))", "ok (DAT: A (USA))" + named_a, "ok (DAT: A (USA))" + named_raw,
          "bad dump in the DAT (DAT: B (Europe))" + named_b, "ok (DAT: C)",
          "header differs from the DAT's: form iNES -> NES 2.0, mirroring horizontal -> vertical (DAT: C)" + named_c, "not in the DAT"},
         "7 images: 4 ok, 1 differ from the DAT's header, 1 bad dumps, 1 not in the DAT\n"},
        {"headered",
         {"--dat", "more.dat"},
         {"ok (DAT: A (USA))", "not in the DAT", "not in the DAT", "not in the DAT", "not in the DAT",
          "not in the DAT", "not in the DAT"},
         "7 images: 1 ok, 6 not in the DAT\n"},
        // The headered DAT's checksum fails where the headerless one holds: the header differs.
        {"both",
         {"--dat", "less.dat", "--dat", "more.dat"},
         {"ok (DAT: A (USA))",
          "header differs from the DAT's: SHA-1 of the whole file % (DAT: A (USA))" + named_a,
          "header differs from the DAT's: SHA-1 of the whole file %" + std::string(" (DAT: A (USA))") + named_raw,
          "bad dump in the DAT (DAT: B (Europe))" + named_b, "ok (DAT: C)",
          "header differs from the DAT's: form iNES -> NES 2.0, mirroring horizontal -> vertical (DAT: C)" + named_c, "not in the DAT"},
         "7 images: 2 ok, 3 differ from the DAT's header, 1 bad dumps, 1 not in the DAT\n"},
    };
    // The checksum more.dat holds for A, so the right-hand side of each filled-in pair.
    const std::string whole_a = python_checksums(dir.file("A (USA).nes"), 0, body_a.size() + 16).rom_sha1;
    for (const auto& c : cases) {
        const run_result r = check(c.options);
        const std::vector<std::string> got = lines_of(r.out);
        // An assertion that stops the test, because the loop below indexes the lines by the
        // images' positions.
        ASSERT_EQ(got.size(), images.size()) << c.label << "\n" << r.out << r.err;
        for (std::size_t i = 0; i < images.size(); ++i) {
            std::string expected = images[i] + ": " + c.lines[i];
            const std::size_t mark = expected.find('%');
            if (mark != std::string::npos) {
                // The image's own SHA-1 and the DAT's, eight digits each.
                const std::string own = python_checksums(dir.file(images[i]), 0, read(images[i]).size()).rom_sha1;
                expected.replace(mark, 1, own.substr(0, 8) + " -> " + whole_a.substr(0, 8));
            }
            EXPECT_EQ(got[i], expected) << c.label;
        }
        EXPECT_EQ(r.err, c.summary) << c.label;
        // In each case some image is not ok. For the headerless DAT that is three of seven: 4 ok,
        // 1 with another header, 1 bad dump and 1 not found.
        EXPECT_EQ(r.exit_code, 1) << c.label;
    }
}

// The option changes the exit code and not the line: a raw.nes gives the same text with 0 and with
// 1. For a file that has the DAT's name it makes no difference.
TEST_F(Dat, AnotherNameIsNoFaultUnlessNamesAsksForIt) {
    write_dat("one.dat", "x (Headerless)", game("A (USA)", rom("A (USA).nes", "a.bin", 0, body_a.size())));
    const struct {
        std::vector<std::string> args;
        const char* out;
        int exit_code;
    } cases[] = {
        {{"check", "--dat", "one.dat", "A (USA).nes"}, "A (USA).nes: ok (DAT: A (USA))\n", 0},
        {{"check", "--dat", "one.dat", "--names", "A (USA).nes"}, "A (USA).nes: ok (DAT: A (USA))\n", 0},
        {{"check", "--dat", "one.dat", "a raw.nes"},
         "a raw.nes: ok (DAT: A (USA)); named \"a raw.nes\"; the DAT names it \"A (USA).nes\"\n", 0},
        {{"check", "--dat", "one.dat", "--names", "a raw.nes"},
         "a raw.nes: ok (DAT: A (USA)); named \"a raw.nes\"; the DAT names it \"A (USA).nes\"\n", 1},
    };
    for (const auto& c : cases) {
        const run_result r = run(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        // The last but one argument is either --names or the DAT, which tells the two runs of one
        // image apart in a failure.
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args.back() << " " << c.args[c.args.size() - 2];
    }
}

TEST_F(Dat, CrcOnlyRomsMatchByCrcAndSizeAndADatOfNoKindSaysWhichKeyFound) {
    // Turns C's size, 4 * 16384 = 65536, into 65535 and leaves the CRC32 right, so a match by CRC
    // alone would show. If the size were not found in the text, replace would throw instead of
    // letting an unchanged rom through.
    const auto other_size = [](std::string r) {
        const std::string size = "size=\"65536\"";
        return r.replace(r.find(size), size.size(), "size=\"65535\"");
    };
    // No "Headered" or "Headerless" in its name: both keys are tried.
    write_dat("crc.dat", "Nintendo - Nintendo Entertainment System",
              game("A (USA)", rom("A (USA).nes", "a.bin", 0, body_a.size(), "", false)) +
                  game("Stranger", rom("stranger.nes", "stranger.nes", 0, read("stranger.nes").size(), "", false),
                       "machine") +
                  // The CRC32 of C with another size finds nothing.
                  game("C", other_size(rom("C.nes", "c.bin", 0, body_c.size(), "", false))));
    const run_result r = run({"check", "--json", "--dat", "crc.dat", "a raw.nes", "stranger.nes", "C.nes"});
    const std::vector<std::string> got = lines_of(r.out);
    ASSERT_EQ(got.size(), 3u) << r.out << r.err;
    const json raw = json::parse(got[0]);
    const json stranger = json::parse(got[1]);
    const json c = json::parse(got[2]);
    EXPECT_EQ(raw["verdict"], "ok");
    // Without a header the two keys cover the same bytes, and the match is reported as
    // after_header. The stranger has a header and its rom was computed over the whole file, hence
    // whole_file below.
    EXPECT_EQ(raw["dat"]["matched_by"], "after_header");
    EXPECT_EQ(raw["dat"]["dat_kind"], "unknown");
    EXPECT_EQ(raw["dat"]["game"], "A (USA)");
    EXPECT_EQ(stranger["dat"]["verdict"], "ok");
    EXPECT_EQ(stranger["dat"]["matched_by"], "whole_file");
    EXPECT_EQ(stranger["dat"]["name_differs"], false);
    EXPECT_EQ(c["dat"]["verdict"], "not_found");
    // The value is const, and nlohmann's const operator[] requires the key to exist, so game must
    // be present and null, not left out.
    EXPECT_EQ(c["dat"]["game"], nullptr);
    EXPECT_EQ(r.exit_code, 1);
    // The lines, which take only the keys the DAT needs, find the same.
    const run_result lines = run({"check", "--dat", "crc.dat", "a raw.nes", "stranger.nes", "C.nes"});
    EXPECT_EQ(lines.out, "a raw.nes: ok (DAT: A (USA)); named \"a raw.nes\"; the DAT names it \"A (USA).nes\"\n"
                         "stranger.nes: ok (DAT: Stranger)\nC.nes: not in the DAT\n");
}

TEST_F(Dat, JsonGivesBothSha1sOfEveryImage) {
    const run_result r = run({"check", "--json", "--dat", "less.dat", "a wrong.nes", "a raw.nes"});
    const std::vector<std::string> got = lines_of(r.out);
    ASSERT_EQ(got.size(), 2u) << r.err;
    const json wrong = json::parse(got[0]);
    const json raw = json::parse(got[1]);
    // The size of a wrong.nes with its header. Below, size - 16 is the length after that header
    // and also the whole length of a raw.nes.
    const std::size_t size = body_a.size() + 16;
    EXPECT_EQ(wrong["path"], "a wrong.nes");
    EXPECT_EQ(wrong["dat"]["sha1"], python_checksums(dir.file("a wrong.nes"), 0, size).rom_sha1);
    EXPECT_EQ(wrong["dat"]["headerless_sha1"], python_checksums(dir.file("a wrong.nes"), 16, size - 16).rom_sha1);
    EXPECT_EQ(wrong["dat"]["rom"], "A (USA).nes");
    EXPECT_EQ(wrong["dat"]["name_differs"], true);
    // A's rom element has no status attribute, and that is reported as good.
    EXPECT_EQ(wrong["dat"]["status"], "good");
    // Without a header, both are the whole file's.
    EXPECT_EQ(raw["dat"]["sha1"], python_checksums(dir.file("a raw.nes"), 0, size - 16).rom_sha1);
    EXPECT_EQ(raw["dat"]["headerless_sha1"], raw["dat"]["sha1"]);
}

// The two sources judge separately: a wrong.nes is ok by the headerless DAT, which ignores the
// header, and differs by the database, which compares its fields. The run with A alone, ok by
// both, ends with 0.
TEST_F(Dat, WithTheDatabaseTheLineSaysBoth) {
    const run_result r = run({"check", "--db", "db.xml", "--dat", "less.dat", "A (USA).nes", "a wrong.nes", "b.nes",
                              "stranger.nes"});
    EXPECT_EQ(r.out,
              "A (USA).nes: ok (DAT: A (USA)); database: ok\n"
              "a wrong.nes: ok (DAT: A (USA)); named \"a wrong.nes\"; the DAT names it \"A (USA).nes\"; database: "
              "differs: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on\n"
              "b.nes: bad dump in the DAT (DAT: B (Europe)); named \"b.nes\"; the DAT names it \"B (Europe).nes\"; "
              "database: ok, the database adds submapper 1, PRG-RAM 32K\n"
              "stranger.nes: not in the DAT; database: not in the database\n");
    EXPECT_EQ(r.exit_code, 1);
    const run_result ok = run({"check", "--db", "db.xml", "--dat", "less.dat", "A (USA).nes"});
    EXPECT_EQ(ok.exit_code, 0) << ok.out;
    const run_result j = run({"check", "--json", "--db", "db.xml", "--dat", "less.dat", "a wrong.nes"});
    const json line = json::parse(j.out);
    // With a database given, the verdict and name at the top level are the database's, and the
    // DAT's verdict stays under dat.
    EXPECT_EQ(line["verdict"], "differs");
    EXPECT_EQ(line["name"], "Licensed\\A (USA).nes");
    EXPECT_EQ(line["dat"]["verdict"], "ok");
}

// Where only the headered rom's checksum fails, the database's record names the fields when its
// header is the one that makes the whole file's SHA-1 the headered rom's; else the SHA-1s stay.
TEST_F(Dat, TheRecordsHeaderThatTheHeaderedDatProvesNamesTheFields) {
    // odd.dat holds A whole with a header that neither of the record's forms is.
    write_dat("odd.dat", "Nintendo - Nintendo Entertainment System (Headered)",
              game("A (USA)", rom("A (USA).nes", "a wrong.nes", 0, body_a.size() + 16)));
    const std::string whole_a = python_checksums(dir.file("A (USA).nes"), 0, body_a.size() + 16).rom_sha1;
    const std::string whole_wrong = python_checksums(dir.file("a wrong.nes"), 0, body_a.size() + 16).rom_sha1;
    const std::string named_a = "; named \"a wrong.nes\"; the DAT names it \"A (USA).nes\"";
    const std::string named_raw = "; named \"a raw.nes\"; the DAT names it \"A (USA).nes\"";
    // Each case needs less.dat, which finds the game by its body before a headered DAT can
    // contradict the header. In the first case the record's header gives the SHA-1 in more.dat, so
    // fields can be named; PRG-NVRAM 8K is 0x70 in byte 10, 64 << 7 = 8192. In the other two no
    // header is proved, and the shortened SHA-1s stay.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"the record's NES 2.0 header is the headered rom's",
         {"--dat", "less.dat", "--dat", "more.dat", "--db", "db.xml", "a wrong.nes", "a raw.nes"},
         "a wrong.nes: header differs from the DAT's: form iNES -> NES 2.0, mapper 1 -> 4, mirroring horizontal -> "
         "vertical, battery off -> on, PRG-NVRAM 0 -> 8K (DAT: A (USA))" + named_a +
             "; database: differs: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on\n"
             "a raw.nes: header differs from the DAT's: form none -> NES 2.0 (DAT: A (USA))" + named_raw +
             "; database: headerless (database: Licensed\\A (USA).nes)\n"},
        {"no header the record makes is the headered rom's",
         {"--dat", "less.dat", "--dat", "odd.dat", "--db", "db.xml", "A (USA).nes"},
         "A (USA).nes: header differs from the DAT's: SHA-1 of the whole file " + whole_a.substr(0, 8) + " -> " +
             whole_wrong.substr(0, 8) + " (DAT: A (USA)); database: ok\n"},
        {"without the database",
         {"--dat", "less.dat", "--dat", "more.dat", "a wrong.nes"},
         "a wrong.nes: header differs from the DAT's: SHA-1 of the whole file " + whole_wrong.substr(0, 8) + " -> " +
             whole_a.substr(0, 8) + " (DAT: A (USA))" + named_a + "\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = run(args);
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.exit_code, 1) << c.label;
    }
}

TEST_F(Dat, ADatThatCannotBeHadStopsTheRunAndSkippedRomsAreTold) {
    write_text("broken.dat", "<datafile>\n  <game name=\"x\">\n");
    write_text("db.dat", "<?xml version=\"1.0\"?>\n<nes20db>\n</nes20db>\n");
    write_dat("skips.dat", "x (Headerless)",
              game("A (USA)", rom("A (USA).nes", "a.bin", 0, body_a.size())) +
                  game("Bad", "<rom name=\"bad.nes\" size=\"12\" sha1=\"123\"/>") +
                  game("None", "<rom name=\"none.nes\" size=\"12\"/>"));
    const struct {
        const char* dat;
        std::string err;
        int exit_code;
    } cases[] = {
        {"missing.dat", "tolvane: missing.dat: cannot open the DAT: No such file or directory\n", 2},
        {"broken.dat", "tolvane: broken.dat:3:1: not a DAT: no element found\n", 2},
        {"db.dat", "tolvane: db.dat:2:1: not a DAT: the root element is <nes20db>, not <datafile>\n", 2},
        {".", "tolvane: .: cannot open the DAT: Is a directory\n", 2},
        {"skips.dat", "tolvane: skips.dat: 2 roms skipped: line 13: sha1=\"123\" not valid; line 17: no sha1\n", 0},
    };
    for (const auto& c : cases) {
        const run_result r = run({"check", "--dat", c.dat, "A (USA).nes"});
        EXPECT_EQ(r.err, c.err) << c.dat;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.dat;
        // With exit code 2 no image is judged, so standard output stays empty although the image
        // itself is there.
        EXPECT_EQ(r.out, c.exit_code == 2 ? "" : "A (USA).nes: ok (DAT: A (USA))\n") << c.dat;
    }
    const run_result empty = run({"check", "--dat", "", "A (USA).nes"});
    EXPECT_EQ(empty.exit_code, 2);
}

}  // namespace
}  // namespace tolvane::testing
