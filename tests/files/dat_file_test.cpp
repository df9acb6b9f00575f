// DATs: read from Logiqx XML written in the test, their kind, the roms they hold and those they
// skip and count, hostile names and values, and how an image's keys find its rom.

#include "files/dat_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::temp_dir;

// Fills the whole digest with one byte, so a test can name a SHA-1 by a small number. sha1_of(b)
// is the value that sha1_text(b) spells, and the tests rely on the two agreeing: one goes into the
// XML, the other into the expectation.
sha1_value sha1_of(std::uint8_t b) {
    sha1_value v;
    v.fill(b);
    return v;
}
// Writes the byte 20 times, high half first, which gives the 40 digits of a SHA-1: 0x1A becomes
// "1a1a..." or, with upper, "1A1A...". The case changes only the digits A to F.
std::string sha1_text(std::uint8_t b, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string dat_text(const std::string& name, const std::string& games, const std::string& more_header = "") {
    return "<?xml version=\"1.0\"?>\n"
           "<datafile>\n  <header>\n    <name>" + name + "</name>\n    <description>" + name +
           " (20240101)</description>\n    <version>20240101</version>\n" + more_header +
           "  </header>\n" + games + "</datafile>\n";
}

// The attributes go in as given, so a caller can leave some out or write bad ones. The rom is on
// the second line after the game's own tag, and the game's name doubles as its description.
std::string one_game(const std::string& rom_attributes, const std::string& game = "Alpha (USA)") {
    return "  <game name=\"" + game + "\">\n    <description>" + game + "</description>\n    <rom " +
           rom_attributes + "/>\n  </game>\n";
}

// The file name is the same at each call, so a test that loops over cases needs only one folder,
// and each case's text takes the place of the one before. load_dat thus reads a real file, as it
// would outside the tests.
dat_load load_text(const temp_dir& dir, const std::string& text) {
    const std::string path = dir.file("set.dat");
    testing::write_file(path, testing::bytes(text.begin(), text.end()));
    return load_dat(path);
}

// Three roms under two element names, game and machine, which must come out as one list in the
// order of the file. Their attributes differ on purpose, so that an absent value can be told from
// one that is present.
TEST(DatFile, ReadsTheHeaderGamesMachinesAndEachPartOfARom) {
    temp_dir dir;
    const std::string games =
        "  <game name=\"Alpha (USA)\">\n    <description>Alpha &amp; Friends (USA)</description>\n"
        "    <rom name=\"Alpha (USA).nes\" size=\"40976\" crc=\"0A0b0C0d\" md5=\"00\" sha1=\"" +
        sha1_text(1, true) + "\" status=\"verified\" header=\"4E 45 53 1A 02 01 41 08 00 00 00 00 00 00 00 01\"/>\n"
        "  </game>\n"
        "  <machine name=\"Beta (Japan)\">\n    <description>Beta</description>\n"
        "    <rom name=\"Beta (Japan).nes\" size=\"24592\" crc=\"ffffffff\" status=\"baddump\"/>\n"
        "    <rom name=\"Beta (Japan) [b].nes\" size=\"16\" sha1=\"" + sha1_text(2) + "\" status=\"nodump\"/>\n"
        "  </machine>\n";
    const dat_load load = load_text(dir, dat_text("Nintendo - NES (Headered)", games));
    ASSERT_EQ(load.outcome, dat_outcome::ok) << load.message;
    // The first rom's md5 is "00", far too short for an MD5, yet nothing is skipped: that
    // attribute is not checked.
    EXPECT_EQ(load.skipped, 0u);
    const dat_file& dat = load.dat;
    EXPECT_EQ(dat.name, "Nintendo - NES (Headered)");
    EXPECT_EQ(dat.description, "Nintendo - NES (Headered) (20240101)");
    EXPECT_EQ(dat.version, "20240101");
    EXPECT_EQ(dat.kind, dat_kind::headered);
    // An assertion that stops the test, since the lines below index roms 0 to 2.
    ASSERT_EQ(dat.roms().size(), 3u);

    const dat_rom& a = dat.rom(0);
    EXPECT_EQ(a.game, "Alpha (USA)");
    EXPECT_EQ(a.description, "Alpha & Friends (USA)");
    EXPECT_EQ(a.name, "Alpha (USA).nes");
    EXPECT_EQ(a.size, 40976u);
    // The text was "0A0b0C0d": hex digits of either case are read, even mixed in one value.
    EXPECT_EQ(a.crc32, 0x0A0B0C0Du);
    EXPECT_EQ(a.sha1, sha1_of(1));
    EXPECT_EQ(a.status, dat_status::verified);
    // Must hold before the header is dereferenced below. The XML gave its 16 bytes with spaces
    // between them, which is allowed; a space inside a byte is not, as the hostile cases show.
    ASSERT_TRUE(a.header.has_value());
    EXPECT_EQ(testing::bytes(a.header->bytes.begin(), a.header->bytes.end()),
              testing::hex("4E 45 53 1A 02 01 41 08 00 00 00 00 00 00 00 01"));

    const dat_rom& b = dat.rom(1);
    EXPECT_EQ(b.game, "Beta (Japan)");
    // All bits set is an ordinary CRC32 and must not be taken as a mark for "none given".
    EXPECT_EQ(b.crc32, 0xFFFFFFFFu);
    EXPECT_FALSE(b.sha1.has_value());
    EXPECT_EQ(b.status, dat_status::baddump);
    EXPECT_FALSE(b.header.has_value());
    // A nodump that has a checksum is kept with its status. Only one without checksums is left
    // out.
    EXPECT_EQ(dat.rom(2).status, dat_status::nodump);
    EXPECT_EQ(dat.rom(2).sha1, sha1_of(2));
}

// Kinds matter because match_dat picks the keys to look up by them. A name is matched without
// regard to case.
TEST(DatFile, TheKindComesFromTheSkipperOrTheName) {
    struct kind_case {
        const char* name;
        // Goes inside the header element, where a clrmamepro element may name a skipper.
        const char* more_header;
        dat_kind kind;
    };
    // "nes headered" shows that the word needs no parentheses. A clrmamepro element decides only
    // through its header attribute: with forcepacking alone, the kind stays unknown.
    const kind_case cases[] = {
        {"Nintendo - Nintendo Entertainment System (Headerless)", "", dat_kind::headerless},
        {"Nintendo - NES (HEADERLESS) (Parent-Clone)", "", dat_kind::headerless},
        {"Nintendo - Nintendo Entertainment System (Headered)", "", dat_kind::headered},
        {"nes headered", "", dat_kind::headered},
        {"Nintendo - Nintendo Entertainment System", "    <clrmamepro header=\"No-Intro_NES.xml\"/>\n",
         dat_kind::headerless},
        // A skipper named wins over a name that says headered.
        {"Nintendo - NES (Headered)", "    <clrmamepro header=\"skip.xml\"/>\n", dat_kind::headerless},
        {"Nintendo - Nintendo Entertainment System", "    <clrmamepro forcepacking=\"unzip\"/>\n", dat_kind::unknown},
        {"Nintendo - Nintendo Entertainment System", "", dat_kind::unknown},
    };
    temp_dir dir;
    for (const kind_case& c : cases) {
        // No games are given: a DAT without roms still loads as ok, and its kind is settled from
        // the header alone.
        const dat_load load = load_text(dir, dat_text(c.name, "", c.more_header));
        ASSERT_EQ(load.outcome, dat_outcome::ok) << c.name << ": " << load.message;
        // The extra header text is printed too, because several cases share one name and differ
        // only there.
        EXPECT_EQ(load.dat.kind, c.kind) << c.name << " " << c.more_header;
    }
}

// Each case has one fault, and must cost exactly the rom that holds it: the load stays ok, and the
// good game after it is read.
TEST(DatFile, HostileRomsAreSkippedCountedAndNamed) {
    struct hostile_case {
        std::string label;
        std::string game;  // the game's own attributes
        std::string rom;
        // The attribute the skip must name. For a rom with neither checksum that is "sha1", and
        // for a game without a name it is "name", the same as for a nameless rom.
        std::string attribute;
        dat_skip_reason reason;
    };
    const std::string sha1 = "sha1=\"" + sha1_text(3) + "\"";
    // One MiB of 'A', which is also a hex digit: used as a SHA-1 it can be refused only for its
    // length, and used as a name it is too long.
    const std::string huge(1 << 20, 'A');
    // Most cases sit just past a limit. 18446744073709551616 is 2 to the power 64, one more than
    // 64 bits hold; "0x123456" has the eight characters of a CRC32, so only its x is wrong; 252
    // letters and ".nes" make a name of 256 bytes. A bad CRC32 loses the rom even beside a good
    // SHA-1, an MD5 does not count as a checksum, and the status is compared with its case.
    const hostile_case cases[] = {
        {"no size", "name=\"G\"", "name=\"g.nes\" " + sha1, "size", dat_skip_reason::missing},
        {"size with a letter", "name=\"G\"", "name=\"g.nes\" size=\"12a\" " + sha1, "size", dat_skip_reason::bad_value},
        {"negative size", "name=\"G\"", "name=\"g.nes\" size=\"-1\" " + sha1, "size", dat_skip_reason::bad_value},
        {"size past 64 bits", "name=\"G\"", "name=\"g.nes\" size=\"18446744073709551616\" " + sha1, "size",
         dat_skip_reason::bad_value},
        {"SHA-1 one digit short", "name=\"G\"", "name=\"g.nes\" size=\"1\" sha1=\"" + sha1_text(3).substr(1) + "\"",
         "sha1", dat_skip_reason::bad_value},
        {"SHA-1 not hex", "name=\"G\"", "name=\"g.nes\" size=\"1\" sha1=\"" + sha1_text(3).replace(4, 1, "g") + "\"",
         "sha1", dat_skip_reason::bad_value},
        {"SHA-1 with a space", "name=\"G\"", "name=\"g.nes\" size=\"1\" sha1=\"" + sha1_text(3).replace(4, 1, " ") + "\"",
         "sha1", dat_skip_reason::bad_value},
        {"huge SHA-1", "name=\"G\"", "name=\"g.nes\" size=\"1\" sha1=\"" + huge + "\"", "sha1", dat_skip_reason::bad_value},
        {"CRC32 seven digits", "name=\"G\"", "name=\"g.nes\" size=\"1\" crc=\"1234567\"", "crc", dat_skip_reason::bad_value},
        {"CRC32 with 0x", "name=\"G\"", "name=\"g.nes\" size=\"1\" crc=\"0x123456\"", "crc", dat_skip_reason::bad_value},
        {"bad CRC32 beside a good SHA-1", "name=\"G\"", "name=\"g.nes\" size=\"1\" crc=\"zz\" " + sha1, "crc",
         dat_skip_reason::bad_value},
        {"no checksum", "name=\"G\"", "name=\"g.nes\" size=\"1\" md5=\"00112233445566778899aabbccddeeff\"", "sha1",
         dat_skip_reason::missing},
        {"no checksum, bad dump", "name=\"G\"", "name=\"g.nes\" size=\"1\" status=\"baddump\"", "sha1",
         dat_skip_reason::missing},
        {"no name", "name=\"G\"", "size=\"1\" " + sha1, "name", dat_skip_reason::missing},
        {"empty name", "name=\"G\"", "name=\"\" size=\"1\" " + sha1, "name", dat_skip_reason::missing},
        {"huge name", "name=\"G\"", "name=\"" + huge + ".nes\" size=\"1\" " + sha1, "name", dat_skip_reason::too_long},
        {"name of 256 bytes", "name=\"G\"", "name=\"" + std::string(252, 'n') + ".nes\" size=\"1\" " + sha1, "name",
         dat_skip_reason::too_long},
        {"game without a name", "", "name=\"g.nes\" size=\"1\" " + sha1, "name", dat_skip_reason::missing},
        {"huge game name", "name=\"" + huge + "\"", "name=\"g.nes\" size=\"1\" " + sha1, "name", dat_skip_reason::too_long},
        {"unknown status", "name=\"G\"", "name=\"g.nes\" size=\"1\" status=\"BadDump\" " + sha1, "status",
         dat_skip_reason::bad_value},
        {"header of 15 bytes", "name=\"G\"", "name=\"g.nes\" size=\"1\" header=\"4E45531A0201000000000000000000\" " + sha1,
         "header", dat_skip_reason::bad_value},
        {"header of 17 bytes", "name=\"G\"",
         "name=\"g.nes\" size=\"1\" header=\"4E45531A020100000000000000000000FF\" " + sha1, "header",
         dat_skip_reason::bad_value},
        {"header without the magic", "name=\"G\"",
         "name=\"g.nes\" size=\"1\" header=\"4E45531B020100000000000000000000\" " + sha1, "header",
         dat_skip_reason::bad_value},
        {"header byte split by a space", "name=\"G\"",
         "name=\"g.nes\" size=\"1\" header=\"4 E45531A020100000000000000000000\" " + sha1, "header",
         dat_skip_reason::bad_value},
    };
    temp_dir dir;
    for (const hostile_case& c : cases) {
        // The hostile rom comes first and the good one second, so a reader that gave up at the
        // fault would lose "Kept.nes".
        const std::string games = "  <game " + c.game + ">\n    <rom " + c.rom + "/>\n  </game>\n" +
                                  one_game("name=\"Kept.nes\" size=\"16\" " + sha1, "Kept");
        const dat_load load = load_text(dir, dat_text("x", games));
        ASSERT_EQ(load.outcome, dat_outcome::ok) << c.label << ": " << load.message;
        // Two records of the same event: skipped is the count, first_skipped holds the details,
        // which are checked next.
        EXPECT_EQ(load.skipped, 1u) << c.label;
        ASSERT_EQ(load.first_skipped.size(), 1u) << c.label;
        EXPECT_EQ(load.first_skipped[0].attribute, c.attribute) << c.label;
        EXPECT_EQ(load.first_skipped[0].reason, c.reason) << c.label;
        EXPECT_EQ(load.first_skipped[0].line, 9u) << c.label;
        // The value kept for the message must be cut: the huge cases would otherwise carry a MiB
        // into it.
        EXPECT_LE(load.first_skipped[0].value.size(), 51u) << c.label;
        // The next game is still read.
        ASSERT_EQ(load.dat.roms().size(), 1u) << c.label;
        EXPECT_EQ(load.dat.rom(0).name, "Kept.nes") << c.label;
    }
}

// A nodump has no known good contents, so lacking a checksum is normal for it. The same rom marked
// baddump is counted as skipped, as the hostile cases show.
TEST(DatFile, ANodumpWithoutChecksumsIsLeftOutWithoutAWord) {
    temp_dir dir;
    const dat_load load = load_text(dir, dat_text("x", one_game("name=\"a.nes\" size=\"40976\" status=\"nodump\"")));
    ASSERT_EQ(load.outcome, dat_outcome::ok);
    EXPECT_EQ(load.skipped, 0u);
    EXPECT_TRUE(load.dat.roms().empty());
}

// Four games go in. The first three describe the same rom, so two are duplicates; the fourth
// shares the SHA-1 but has another name, and is kept as a second answer.
TEST(DatFile, TheSameRomTwiceIsOneAndTwoNamesForOneSha1AreBothKept) {
    temp_dir dir;
    const std::string rom = "name=\"Alpha (USA).nes\" size=\"16\" sha1=\"" + sha1_text(4) + "\"";
    const std::string games = one_game(rom) + one_game(rom) +
                              // The same again with its SHA-1 in capitals: the same number.
                              one_game("name=\"Alpha (USA).nes\" size=\"16\" sha1=\"" + sha1_text(4, true) + "\"") +
                              one_game("name=\"Alpha (Europe).nes\" size=\"16\" sha1=\"" + sha1_text(4) + "\"",
                                       "Alpha (Europe)");
    const dat_load load = load_text(dir, dat_text("x", games));
    ASSERT_EQ(load.outcome, dat_outcome::ok);
    EXPECT_EQ(load.duplicates, 2u);
    ASSERT_EQ(load.dat.roms().size(), 2u);
    // The indices come back in the order of the file, which the two names below depend on.
    const std::vector<std::size_t> found = load.dat.with_sha1(sha1_of(4));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(load.dat.rom(found[0]).name, "Alpha (USA).nes");
    EXPECT_EQ(load.dat.rom(found[1]).name, "Alpha (Europe).nes");
}

// A has both checksums and B only a CRC32, so the two roms take the two ways through roms_with.
TEST(DatFile, TheSha1DecidesWhereGivenElseTheCrc32WithTheSize) {
    temp_dir dir;
    const std::string games = one_game("name=\"a.nes\" size=\"100\" crc=\"11111111\" sha1=\"" + sha1_text(5) + "\"", "A") +
                              one_game("name=\"b.nes\" size=\"200\" crc=\"22222222\"", "B");
    const dat_load load = load_text(dir, dat_text("x", games));
    ASSERT_EQ(load.outcome, dat_outcome::ok);
    const dat_file& dat = load.dat;
    struct lookup_case {
        const char* label;
        sha1_value sha1;
        std::uint32_t crc32;
        std::uint64_t size;
        const char* found;  // null: nothing
    };
    // The first case passes a CRC32 and size of 0 and still finds A: a matching SHA-1 needs
    // nothing else. The second has A's CRC32 and size but another SHA-1, and finds nothing, since
    // a rom that gives a SHA-1 is never matched by its CRC32. For B both the CRC32 and the size
    // must agree: 201 in place of 200 is a miss.
    const lookup_case cases[] = {
        {"SHA-1", sha1_of(5), 0, 0, "a.nes"},
        {"A's CRC32 and size, another SHA-1", sha1_of(6), 0x11111111, 100, nullptr},
        {"B's CRC32 and size", sha1_of(6), 0x22222222, 200, "b.nes"},
        {"B's CRC32, another size", sha1_of(6), 0x22222222, 201, nullptr},
        {"another CRC32", sha1_of(6), 0x22222223, 200, nullptr},
    };
    for (const lookup_case& c : cases) {
        const std::vector<std::size_t> found = roms_with(dat, c.sha1, c.crc32, c.size);
        if (c.found == nullptr) {
            EXPECT_TRUE(found.empty()) << c.label;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.label;
            EXPECT_EQ(dat.rom(found[0]).name, c.found) << c.label;
        }
    }
}

// One image with two sets of keys is looked up in DATs of each kind. A headered or headerless DAT
// must answer only to its own set, while an unknown one may answer to either.
TEST(DatFile, EachKindIsLookedUpByItsOwnKeys) {
    struct match_case {
        const char* label;
        const char* dat_name;
        bool whole_in_dat;  // the DAT holds the whole file's SHA-1, else what follows the header
        bool found;
        // Which keys made the match. It is not looked at in the cases where nothing is found.
        dat_key key;
    };
    const match_case cases[] = {
        {"headered DAT, whole file", "NES (Headered)", true, true, dat_key::whole_file},
        {"headered DAT, headerless checksum", "NES (Headered)", false, false, dat_key::whole_file},
        {"headerless DAT, after the header", "NES (Headerless)", false, true, dat_key::after_header},
        {"headerless DAT, whole checksum", "NES (Headerless)", true, false, dat_key::whole_file},
        {"unknown DAT, whole file", "NES", true, true, dat_key::whole_file},
        {"unknown DAT, after the header", "NES", false, true, dat_key::after_header},
    };
    // Stands for a file of 32 bytes: a 16-byte header and 16 bytes after it. The two SHA-1s
    // differ, so a match tells which set of keys found the rom.
    dat_keys keys;
    keys.has_header = true;
    keys.whole_sha1 = sha1_of(7);
    keys.whole_size = 32;
    keys.rest_sha1 = sha1_of(8);
    keys.rest_size = 16;
    temp_dir dir;
    for (const match_case& c : cases) {
        // Size and SHA-1 are switched together, so the DAT's rom agrees wholly with one set of
        // keys and with nothing in the other.
        const std::string rom = "name=\"a.nes\" size=\"" + std::string(c.whole_in_dat ? "32" : "16") + "\" sha1=\"" +
                                sha1_text(c.whole_in_dat ? 7 : 8) + "\"";
        const dat_load load = load_text(dir, dat_text(c.dat_name, one_game(rom)));
        ASSERT_EQ(load.outcome, dat_outcome::ok) << c.label;
        const dat_match m = match_dat(load.dat, keys);
        EXPECT_EQ(m.found, c.found) << c.label;
        if (!c.found) continue;
        EXPECT_EQ(m.key, c.key) << c.label;
        ASSERT_EQ(m.roms.size(), 1u) << c.label;
    }
}

TEST(DatFile, AnExternalDtdIsNeverRead) {
    temp_dir dir;
    // Were it read, its default would make every rom a bad dump.
    const std::string dtd = "<!ATTLIST rom status CDATA \"baddump\">\n";
    // The DTD really exists at the path the DOCTYPE names, so the test cannot pass merely because
    // there was nothing to read.
    testing::write_file(dir.file("datafile.dtd"), testing::bytes(dtd.begin(), dtd.end()));
    std::string text = dat_text("x", one_game("name=\"a.nes\" size=\"16\" sha1=\"" + sha1_text(9) + "\""));
    // A DOCTYPE must stand after the XML declaration and before the root element, hence the
    // insertion just ahead of the datafile tag.
    text.insert(text.find("<datafile>"), "<!DOCTYPE datafile SYSTEM \"" + dir.file("datafile.dtd") + "\">\n");
    const dat_load load = load_text(dir, text);
    ASSERT_EQ(load.outcome, dat_outcome::ok) << load.message;
    ASSERT_EQ(load.dat.roms().size(), 1u);
    // The rom gives no status, so good is the reader's own default; the DTD's would have been
    // baddump.
    EXPECT_EQ(load.dat.rom(0).status, dat_status::good);
}

TEST(DatFile, WhatIsNotADatIsRefusedWithWhere) {
    struct refused_case {
        const char* label;
        std::string text;
        unsigned long line;
        const char* message;  // null: the parser's words
    };
    const refused_case cases[] = {
        {"another root", "<?xml version=\"1.0\"?>\n<nes20db>\n</nes20db>\n", 2,
         "the root element is <nes20db>, not <datafile>"},
        {"not closed", "<datafile>\n  <game name=\"a\">\n", 3, nullptr},
        {"not XML", "clrmamepro (\n\tname \"x\"\n)\n", 1, nullptr},
    };
    temp_dir dir;
    for (const refused_case& c : cases) {
        const dat_load load = load_text(dir, c.text);
        EXPECT_EQ(load.outcome, dat_outcome::malformed) << c.label;
        EXPECT_EQ(load.line, c.line) << c.label;
        // The parser's wording belongs to its library and could change, so for those cases only a
        // message that is not empty is asked for.
        if (c.message != nullptr) {
            EXPECT_EQ(load.message, c.message) << c.label;
        }
        EXPECT_FALSE(load.message.empty()) << c.label;
        // A refused load hands back no roms, so a caller cannot mistake part of a DAT for the
        // whole.
        EXPECT_TRUE(load.dat.roms().empty()) << c.label;
    }
}

TEST(DatFile, OnlyARegularFileIsRead) {
    temp_dir dir;
    // Nothing ever opens this FIFO for writing. A plain blocking open for reading would wait for a
    // writer forever, so a wrong approach in load_dat shows up as a test that hangs.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const dat_load fifo = load_dat(dir.file("fifo"));
    EXPECT_EQ(fifo.outcome, dat_outcome::not_regular);
    const dat_load folder = load_dat(dir.path());
    // A folder is reported as cannot_open with EISDIR, unlike the FIFO's not_regular, so a caller
    // can give the system's own words for it, as for the missing file below.
    EXPECT_EQ(folder.outcome, dat_outcome::cannot_open);
    EXPECT_EQ(folder.error, EISDIR);
    const dat_load missing = load_dat(dir.file("none.dat"));
    EXPECT_EQ(missing.outcome, dat_outcome::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
}  // namespace tolvane
