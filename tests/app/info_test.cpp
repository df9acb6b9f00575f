// tolvane info through the real binary: the records of a folder of every kind of file, their
// checksums against Python's, the table, the order, the walk, and the exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/collection.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// ROM data begins this many bytes into an image, or at 16 + 512 = 528 when a trainer stands
// between the header and the PRG banks.
constexpr std::size_t header = 16;
constexpr std::size_t trainer = 512;

// The fixture for these tests. SetUp fills a folder, a test may add files of its own, and the
// program then runs on it, with its JSON lines or table compared with what the headers written
// here call for. The folder is shared ground: a change to one image moves the expected sizes,
// order or messages of several tests.
class Info : public Collection {
protected:
    // Runs before each test. Another .nes file at the top level must also be added to the order
    // list in the first test, and to the messages expected there if it is no regular file or no
    // image.
    void SetUp() override {
        // The fields are PRG banks of 16384 bytes, CHR banks of 8192, header bytes 6 and 7, and
        // the text after them. The file is thus 16 + 2 * 16384 + 8192 = 40976 bytes, a size that
        // later tests expect in words and in the table.
        image("GAME.NES", {2, 1, 0x01, 0, ""});
        image("mmc1.nes", {8, 0, 0x12, 0, ""});  // mapper 1, battery
        // 0x48 splits in two: the high nibble is the mapper, 4, and bit 3 is the four-screen flag.
        // The capital extension checks that a folder scan takes .NES as well as .nes.
        image("four.NES", {1, 1, 0x48, 0, ""});  // mapper 4, four-screen
        // Bit 2 of byte 6 (0x04) announces the trainer, so its 512 bytes must come directly after
        // the header and before the PRG bank.
        bytes trained = header_bytes({1, 0, 0x04, 0, ""});
        append(trained, repeat(0x55, trainer));
        append(trained, prg_bank(0));
        file("trained.nes", trained);
        // The text lands in the header bytes after byte 7. It must give the verdict "tag" and
        // leave the form plain iNES, unlike the longer text of dirty.nes.
        image("tagged.nes", {1, 1, 0, 0, "RIP"});
        // The other header forms. A dirty header's byte 7 is not read: mapper 1, not 65.
        image("dirty.nes", {1, 1, 0x10, 0x40, "ripper"});
        // NES 2.0: mapper 4.1; then mapper 0x121 (byte 8's low nibble on top) .3 on a Vs. System.
        file("nes2.nes", with_banks(hex("4E 45 53 1A 02 01 41 08 10 00 07 00 00 00 00 00"), 2, 1));
        // Byte 6 gives mapper bits 0x01, byte 7 gives 0x20 and the low nibble of byte 8 gives
        // 0x100, together 0x121 or 289. The high nibble of byte 8 is submapper 3, and the low
        // nibble 9 of byte 7 holds both the NES 2.0 mark (8) and the Vs. System bit (1).
        file("nes2big.nes", with_banks(hex("4E 45 53 1A 01 00 10 29 31 00 00 00 00 00 00 00"), 1, 0));
        // Marked NES 2.0, but byte 9 claims 258 PRG banks the file does not hold: iNES 0.7.
        file("demoted.nes", with_banks(hex("4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00"), 2, 1));
        // Archaic: "DiskDude!" over bytes 7 to 15, so the mapper is byte 6's nibble alone.
        bytes archaic = header_bytes({1, 1, 0x40, 'D', "iskDude!"});
        // 'D' is 0x44, so a reader that trusted byte 7 would report mapper 0x44, 68, in place of
        // 4.
        file("archaic.nes", with_banks(archaic, 1, 1));
        // PlayChoice-10: 8 KB of INST-ROM after CHR, no part of the ROM data databases key on.
        bytes pc10 = make_image({2, 1, 0, 0x02, ""});
        // These bytes must not raise the verdict "extra bytes" either: the PlayChoice bit, 0x02 in
        // byte 7, accounts for them.
        append(pc10, repeat(0x99, 8192));
        file("pc10.nes", pc10);
        bytes truncated = make_image({2, 1, 0, 0, ""});
        // The header claims 40976 bytes in all. A cut at 20000 falls inside the second PRG bank,
        // which starts at 16 + 16384 = 16400, so neither the PRG nor the CHR is complete.
        truncated.resize(20000);
        file("short.nes", truncated);
        bytes extra = make_image({1, 1, 0, 0, ""});
        append(extra, repeat(0xEE, 100));
        file("extra.nes", extra);
        // Five bytes cannot hold a 16-byte header, but the extension makes a folder scan pick the
        // file up and report it.
        file("text.nes", {'h', 'e', 'l', 'l', 'o'});
        // A folder scan must pass over this name, while naming it as an argument must give it a
        // record.
        file("notes.txt", {'n', 'o'});
        fs::create_directories(dir.file("sub/deeper"));
        image("sub/inner.nes", {1, 0, 0, 0, ""});
        image("sub/deeper/last.nes", {1, 1, 0, 0, ""});
        // The target is relative to the link's own folder, so the link leads back to sub itself. A
        // walk that followed it would meet the same files again and again at ever longer paths.
        fs::create_directory_symlink(".", dir.file("sub/loop"));
        // Opening a FIFO for reading blocks until a writer comes, and none does here, so the
        // program has to look at the file type before a plain open. The fatal assertion keeps the
        // test body from running without the FIFO.
        ASSERT_EQ(mkfifo(dir.file("fifo.nes").c_str(), 0600), 0);
    }

    // Takes the header by value and returns it with the banks behind it, PRG first and then CHR as
    // in a file. The counts are not checked against the header, which is what lets demoted.nes
    // claim more than it holds.
    static bytes with_banks(bytes data, unsigned prg, unsigned chr) {
        for (unsigned i = 0; i < prg; ++i) append(data, prg_bank(i));
        for (unsigned i = 0; i < chr; ++i) append(data, chr_bank(i));
        return data;
    }

    // The records of a JSON run, by path.
    static std::map<std::string, json> records(const run_result& r, std::vector<std::string>* order = nullptr) {
        std::map<std::string, json> by_path;
        // Each line is parsed as a document of its own, so a record broken over two lines, or a
        // stray message among them, throws and fails the test.
        for (const std::string& line : lines_of(r.out)) {
            const json record = json::parse(line);
            // The map sorts by path and loses the order of output, so a test of order needs this
            // list. It also shows a path recorded twice, where the map keeps just the last record.
            if (order != nullptr) order->push_back(record["path"]);
            by_path[record["path"]] = record;
        }
        return by_path;
    }

    // What the record of an image must say of its checksums, computed by Python.
    void expect_checksums(const json& record, const std::string& name, std::size_t rom_offset, std::size_t rom_size) {
        SCOPED_TRACE(name);
        // The ROM sums cover rom_size bytes from rom_offset, while file_crc32 covers the whole
        // file. The caller leaves a trainer out by raising the offset, and trailing bytes out by
        // the size.
        const expected_checksums expected = python_checksums(dir.file(name), rom_offset, rom_size);
        EXPECT_EQ(record["rom_crc32"], expected.rom_crc32);
        EXPECT_EQ(record["rom_sha1"], expected.rom_sha1);
        EXPECT_EQ(record["file_crc32"], expected.file_crc32);
    }
};

// One run over the folder without -r serves the whole test. GAME.NES is compared field by field,
// the other files just where their headers differ, and the folder's contents are compared with a
// copy taken before the run.
TEST_F(Info, JsonGivesOneRecordPerFileInNameOrderWithEveryField) {
    const std::map<std::string, bytes> before = contents();
    std::vector<std::string> order;
    const run_result r = run({"info", "--json", "."});
    EXPECT_EQ(r.exit_code, 1) << "a non-image and a FIFO were not handled";
    // The truncated, extra-byte and demoted images have verdicts in their records but no message
    // here. The status 1 comes from these two files.
    EXPECT_EQ(r.err, "tolvane: ./fifo.nes: not a regular file\ntolvane: ./text.nes: not an iNES image\n");
    const std::map<std::string, json> all = records(r, &order);
    // Letter case does not count in the order: four.NES comes before GAME.NES, where a sort by
    // bytes would put the capitals first. The images below sub are absent because -r was not
    // given.
    EXPECT_EQ(order, (std::vector<std::string>{"./archaic.nes", "./demoted.nes", "./dirty.nes", "./extra.nes",
                                               "./fifo.nes", "./four.NES", "./GAME.NES", "./mmc1.nes", "./nes2.nes",
                                               "./nes2big.nes", "./pc10.nes", "./short.nes", "./tagged.nes",
                                               "./text.nes", "./trained.nes"}));

    const json& game = all.at("./GAME.NES");
    // A copy, so that the checksums can be taken out of it while game stays whole for the field
    // count and the checksum test below.
    json facts = game;
    for (const char* sum : {"rom_crc32", "rom_sha1", "file_crc32", "prg_crc32", "prg_sha1", "chr_crc32", "chr_sha1",
                            "after_header_crc32", "after_header_sha1", "sha1", "headerless_sha1"}) {
        facts.erase(sum);
    }
    // Whole objects are compared, so a field added, dropped or renamed fails here even if its
    // value is null. The fields from prg_ram to expansion_device are null because a plain iNES
    // header does not state them.
    EXPECT_EQ(facts, json::parse(R"({"path":"./GAME.NES","path_bytes":null,"size":40976,"form":"iNES","prg_size":32768,
        "chr_size":8192,"mapper":0,"submapper":null,"mirroring":"vertical","four_screen":false,"battery":false,
        "trainer":false,"console":"NES/Famicom","verdicts":[],"prg_ram":null,"prg_nvram":null,"chr_ram":null,
        "chr_nvram":null,"timing":null,"vs_ppu":null,"vs_hardware":null,"misc_roms":null,"expansion_device":null,
        "error":null})"));
    // The 24 fields compared above and the 11 checksums taken out make 35. A new field needs a
    // change in both places.
    EXPECT_EQ(game.size(), 35u) << "every record has every field";
    expect_checksums(game, "GAME.NES", header, 2 * 16384 + 8192);

    const json& mmc1 = all.at("./mmc1.nes");
    EXPECT_EQ(mmc1["mapper"], 1);
    EXPECT_EQ(mmc1["battery"], true);
    EXPECT_EQ(mmc1["chr_size"], 0);
    EXPECT_EQ(mmc1["mirroring"], "horizontal");
    expect_checksums(mmc1, "mmc1.nes", header, 8 * 16384);

    const json& four = all.at("./four.NES");
    EXPECT_EQ(four["mapper"], 4);
    EXPECT_EQ(four["four_screen"], true);

    const json& trained = all.at("./trained.nes");
    EXPECT_EQ(trained["trainer"], true);
    EXPECT_EQ(trained["verdicts"], json::array({"trainer"}));
    expect_checksums(trained, "trained.nes", header + trainer, 16384);  // the trainer is not ROM data

    EXPECT_EQ(all.at("./tagged.nes")["verdicts"], json::array({"tag"}));
    EXPECT_EQ(all.at("./tagged.nes")["form"], "iNES");

    // Every header form, read by its own rules.
    const struct {
        const char* name;
        const char* form;
        unsigned mapper;
        // Held as JSON because a form without submappers must give null, which is not the same as
        // submapper 0.
        json submapper;
        std::size_t prg, chr;
        const char* console;
        // A braced list of strings becomes a JSON array, so {"dirty"} stands for ["dirty"], and
        // the comparison covers both the verdicts and their order.
        json verdicts;
    } forms[] = {
        {"nes2.nes", "NES 2.0", 4, 1, 32768, 8192, "NES/Famicom", {"NES 2.0"}},
        {"nes2big.nes", "NES 2.0", 0x121, 3, 16384, 0, "Vs. System", {"NES 2.0", "VS"}},
        {"demoted.nes", "iNES 0.7", 0, nullptr, 32768, 8192, "NES/Famicom", {"short NES 2.0"}},
        {"dirty.nes", "dirty", 1, nullptr, 16384, 8192, "NES/Famicom", {"dirty"}},
        {"archaic.nes", "archaic", 4, nullptr, 16384, 8192, "NES/Famicom", {"archaic"}},
        {"pc10.nes", "iNES", 0, nullptr, 32768, 8192, "PlayChoice-10", {"PlayChoice"}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const json& record = all.at(std::string("./") + f.name);
        EXPECT_EQ(record["form"], f.form);
        EXPECT_EQ(record["mapper"], f.mapper);
        EXPECT_EQ(record["submapper"], f.submapper);
        EXPECT_EQ(record["prg_size"], f.prg);
        EXPECT_EQ(record["chr_size"], f.chr);
        EXPECT_EQ(record["console"], f.console);
        EXPECT_EQ(record["verdicts"], f.verdicts);
        // The size comes from the banks listed in the table, so for pc10.nes the sums stop after
        // 32768 + 8192 bytes and the INST-ROM stays out.
        expect_checksums(record, f.name, header, f.prg + f.chr);
    }
    const json& extra = all.at("./extra.nes");
    EXPECT_EQ(extra["verdicts"], json::array({"extra bytes"}));
    expect_checksums(extra, "extra.nes", header, 16384 + 8192);  // the bytes after CHR are not

    // A truncated image has no ROM checksums to match a database with, but the file's own.
    const json& truncated = all.at("./short.nes");
    EXPECT_EQ(truncated["verdicts"], json::array({"truncated"}));
    EXPECT_EQ(truncated["size"], 20000);
    EXPECT_TRUE(truncated["rom_crc32"].is_null());
    EXPECT_TRUE(truncated["rom_sha1"].is_null());
    // The range 0, 0 is a filler: file_crc32 does not depend on it, and the ROM sums of this
    // result are not used.
    EXPECT_EQ(truncated["file_crc32"], python_checksums(dir.file("short.nes"), 0, 0).file_crc32);

    const json& text = all.at("./text.nes");
    EXPECT_EQ(text["verdicts"], json::array({"not an iNES image"}));
    // Size and file CRC32 are known for any file that can be read, so they are given even where
    // the header fields are null.
    EXPECT_EQ(text["size"], 5);
    for (const char* field : {"form", "mapper", "mirroring", "console", "rom_crc32", "rom_sha1"}) {
        EXPECT_TRUE(text[field].is_null()) << field;
    }
    EXPECT_EQ(text["file_crc32"], python_checksums(dir.file("text.nes"), 0, 0).file_crc32);

    const json& fifo = all.at("./fifo.nes");
    EXPECT_EQ(fifo["verdicts"], json::array({"not a regular file"}));
    // Nothing was read from the FIFO, so there is neither a size nor a checksum, not even a zero
    // that could pass for a real value.
    EXPECT_TRUE(fifo["size"].is_null());
    EXPECT_TRUE(fifo["file_crc32"].is_null());

    EXPECT_EQ(contents(), before) << "info writes nothing";
}

TEST_F(Info, RecursiveWalksTheFoldersBelowButNoLinkToAFolder) {
    std::vector<std::string> order;
    // The flag comes once in its short form and once in its long form, after and between paths, to
    // show that repeating it or placing it late does no harm.
    const run_result r = run({"info", "--json", "-r", "sub", "GAME.NES", "--recursive"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Just the order is wanted, so the returned map is dropped. Any file reached through sub/loop
    // would stand in the list as one more path.
    records(r, &order);
    EXPECT_EQ(order, (std::vector<std::string>{"sub/deeper/last.nes", "sub/inner.nes", "GAME.NES"}))
        << "folders in name order, then the next path as given; the loop is not followed";
}

TEST_F(Info, FilesNamedExplicitlyAreRecordedWhateverTheirName) {
    const run_result r = run({"info", "--json", "notes.txt", "missing.nes", "GAME.NES"});
    EXPECT_EQ(r.exit_code, 1);
    // The messages follow the order of the arguments, and a path that cannot be opened does not
    // keep GAME.NES after it from being read.
    EXPECT_EQ(r.err,
              "tolvane: notes.txt: not an iNES image\n"
              "tolvane: missing.nes: cannot open: No such file or directory\n");
    const std::map<std::string, json> all = records(r);
    // Fatal, because the lookups below throw if a record is absent.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at("notes.txt")["verdicts"], json::array({"not an iNES image"}));
    EXPECT_EQ(all.at("missing.nes")["verdicts"], json::array({"unreadable"}));
    EXPECT_EQ(all.at("missing.nes")["error"], "No such file or directory");
    EXPECT_EQ(all.at("GAME.NES")["form"], "iNES");
}

TEST_F(Info, AFileThatCannotBeReadIsRecordedAsUnreadable) {
    // The program's own memory opens, but reading it from its start fails.
    fs::create_symlink("/proc/self/mem", dir.file("mem.nes"));
    const run_result r = run({"info", "--json", "mem.nes", "GAME.NES"});
    EXPECT_EQ(r.exit_code, 1);
    // It says "cannot read" and not "cannot open": the open succeeded and the first read failed,
    // which is a different path through the program from that of missing.nes.
    EXPECT_EQ(r.err, "tolvane: mem.nes: cannot read: Input/output error\n");
    const std::map<std::string, json> all = records(r);
    EXPECT_EQ(all.at("mem.nes")["verdicts"], json::array({"unreadable"}));
    EXPECT_EQ(all.at("mem.nes")["error"], "Input/output error");
    EXPECT_FALSE(all.at("GAME.NES")["rom_sha1"].is_null()) << "the other files are still handled";
}

// Column positions are taken from the heading and the rows are then cut at them, so the test holds
// if a column moves, but fails if a row is out of line with its heading.
TEST_F(Info, TheTableLinesUpEveryColumn) {
    const run_result r = run({"info", "GAME.NES", "trained.nes", "text.nes", "short.nes"});
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const std::string& heading = lines[0];
    EXPECT_TRUE(heading.starts_with("Name ")) << heading;
    const std::string game_sha1 = python_checksums(dir.file("GAME.NES"), header, 40960).rom_sha1;
    const std::size_t sha1_column = heading.find("ROM SHA-1");
    // Without this check a table that lacked both the heading and the hash would pass, as both
    // searches would give npos.
    ASSERT_NE(sha1_column, std::string::npos);
    EXPECT_EQ(lines[1].find(game_sha1), sha1_column) << lines[1];
    const std::size_t notes_column = heading.find("Notes");
    // Notes is the last column, so the cut runs to the end of the line, and the match also shows
    // that no padding follows the text.
    EXPECT_EQ(lines[2].substr(notes_column), "trainer");
    EXPECT_EQ(lines[3].substr(notes_column), "not an iNES image");
    EXPECT_EQ(lines[4].substr(notes_column), "truncated");
    // Numbers stand right-aligned under their heading's end, words start under its start.
    const std::size_t size_end = heading.find("Size") + 4;
    // Six characters that end where the heading "Size" ends: 40976 with its thousands separator.
    // The 5 of text.nes must end in the same column.
    EXPECT_EQ(lines[1].substr(size_end - 6, 6), "40,976");
    EXPECT_EQ(lines[3].substr(size_end - 1, 1), "5");
    const std::size_t form_column = heading.find("Form");
    EXPECT_EQ(lines[1].substr(form_column, 5), "iNES ");
    EXPECT_EQ(lines[1].substr(heading.find("Mir"), 4), "V   ");
    // Three flags in fixed places, four-screen, battery and trainer, with a dash for each that is
    // off. trained.nes has the last alone.
    EXPECT_EQ(lines[2].substr(heading.find("4BT"), 4), "--T ");
    EXPECT_EQ(lines[1].substr(heading.find("Console"), 12), "NES/Famicom ");
}

TEST_F(Info, ExitStatusesAndUsageErrors) {
    EXPECT_EQ(run({"info", "GAME.NES", "mmc1.nes"}).exit_code, 0);
    const run_result no_path = run({"info", "--json"});
    EXPECT_EQ(no_path.exit_code, 2);
    EXPECT_EQ(no_path.err, "tolvane: give at least one PATH (try 'tolvane info --help')\n");
    // A usage error must leave standard output empty, so a script that reads it gets no partial
    // result.
    EXPECT_EQ(no_path.out, "");
    const run_result bad = run({"info", "--frobnicate", "."});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "tolvane: unexpected argument '--frobnicate' (try 'tolvane info --help')\n");
    EXPECT_EQ(bad.out, "");
    // A folder with no image in it has nothing to report, and nothing failed.
    fs::create_directory(dir.file("empty"));
    const run_result empty = run({"info", "empty"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(Info, NoNameReachesATerminalAsControlCodesAndJsonStaysValid) {
    // ESC ]2; up to BEL is the sequence that sets a terminal's window title. A hex escape in C++
    // takes in every hex digit that follows it, so take care when changing the character after
    // one.
    const std::string hostile = "X\x1b]2;PWNED\x07.nes";
    // The byte E9 is an accented e in Latin-1, but before a full stop it is not valid UTF-8.
    const std::string latin1 = "caf\xe9.nes";
    image(hostile, {1, 1, 0, 0, ""});
    image(latin1, {1, 1, 0, 0, ""});
    file("bad\x1b[31m.nes", {'n', 'o'});
    run_options options;
    options.cwd = dir.path();
    options.args = {"info", hostile, latin1, "bad\x1b[31m.nes"};
    // A pseudo-terminal collects the table and the messages in one transcript, so the searches
    // below cover both.
    pty_session t(options);
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(t.transcript().find("\x1b]2;"), std::string::npos) << "in the table or in a message";
    EXPECT_EQ(t.transcript().find("\x1b[31m"), std::string::npos);
    // Each control byte becomes one question mark and the printable rest stays, so the name can
    // still be recognised.
    EXPECT_NE(t.transcript().find("X?]2;PWNED?.nes"), std::string::npos) << t.transcript();
    EXPECT_NE(t.transcript().find("tolvane: bad?[31m.nes: not an iNES image"), std::string::npos);

    // JSON escapes what is not printable and replaces what is not UTF-8; every line parses.
    const run_result r = run({"--", "info", "--json", hostile, latin1});
    EXPECT_EQ(r.exit_code, 2) << "'--' before a subcommand makes it a file name, and two are too many";
    const run_result j = run({"info", "--json", hostile, latin1});
    EXPECT_EQ(j.exit_code, 0) << j.err;
    std::vector<std::string> order;
    records(j, &order);
    // The first name comes back exactly, since JSON can escape ESC and BEL. The byte E9 has no
    // such form and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(order, (std::vector<std::string>{hostile, "caf\xef\xbf\xbd.nes"}));
    EXPECT_EQ(j.out.find('\x1b'), std::string::npos);
}

TEST_F(Info, AFailedWriteToStandardOutputEndsWithStatusOne) {
    run_options options;
    options.cwd = dir.path();
    options.args = {"info", "--json", "GAME.NES"};
    // On Linux each write to this device fails with "No space left on device", which gives a full
    // disk without filling one.
    options.output_file = "/dev/full";
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: cannot write standard output: No space left on device\n");
}

TEST_F(Info, OnATerminalAProgressCounterShowsAndIsClearedBeforeTheTable) {
    // Runs the program on a pseudo-terminal with the given TERM, expects status 0 and returns all
    // that it wrote there.
    const auto on_terminal = [&](const std::vector<std::string>& args, const std::string& term) {
        run_options options;
        options.cwd = dir.path();
        options.args = args;
        options.env["TERM"] = term;
        pty_session t(options);
        EXPECT_EQ(t.wait_exit(), 0);
        return t.transcript();
    };
    const std::string shown = on_terminal({"info", "GAME.NES", "mmc1.nes", "four.NES"}, "xterm");
    // It counts the files done: with files read at the same time, the first it shows may be any.
    std::size_t first = std::string::npos;
    for (const char* counted : {"\r1 of 3 files\x1b[K", "\r2 of 3 files\x1b[K", "\r3 of 3 files\x1b[K"}) {
        // npos is the largest value of its type, so the minimum keeps the earliest counter found,
        // and stays npos just when none of the three was drawn.
        first = std::min(first, shown.find(counted));
    }
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_NE(on_terminal({"info", "-j", "1", "GAME.NES", "mmc1.nes", "four.NES"}, "xterm").find("\r1 of 3 files\x1b[K"),
              std::string::npos)
        << "one at a time, each file is counted as it begins";
    // A carriage return directly followed by the erase sequence is the clearing. A drawn counter
    // has its text between the two, so it cannot match.
    const std::size_t cleared = shown.find("\r\x1b[K", first + 1);
    ASSERT_NE(cleared, std::string::npos) << shown;
    EXPECT_LT(cleared, shown.find("Name ")) << "cleared before the table is written";
    EXPECT_EQ(shown.find(" files\x1b[K", cleared), std::string::npos) << "and never drawn again";

    // Never for one file, with TERM=dumb, or through a pipe.
    EXPECT_EQ(on_terminal({"info", "GAME.NES"}, "xterm").find("of 1 files"), std::string::npos);
    const std::string dumb = on_terminal({"info", "GAME.NES", "mmc1.nes"}, "dumb");
    EXPECT_EQ(dumb.find("\x1b"), std::string::npos) << dumb;
    const run_result piped = run({"info", "GAME.NES", "mmc1.nes"});
    EXPECT_EQ(piped.err, "info: 2 images read\n") << "the summary alone";
}

// A file whose size says 0 but that reads on and on: only the bytes its size gives are read, and
// the record says that it yields more.
TEST_F(Info, AFileIsReadNoFurtherThanItsSize) {
    // The kernel gives this file a size of 0 but supplies an entry for each page of the address
    // space, so a loop that reads to the end goes on for a very long time.
    fs::create_symlink("/proc/self/pagemap", dir.file("pagemap.nes"));
    run_options o;
    o.cwd = dir.path();
    o.args = {"info", "--json", "pagemap.nes", "GAME.NES"};
    o.timeout_seconds = 20;
    const run_result r = run_program("", o);
    // The time limit turns endless reading into a failure by signal instead of a test that hangs.
    ASSERT_EQ(r.signal, 0) << "killed after 20 s: it read past the size";
    EXPECT_EQ(r.exit_code, 1);
    const std::string grew = "it reads on past its size of 0 bytes; read no further";
    EXPECT_EQ(r.err, "tolvane: pagemap.nes: " + grew + "\n");
    const std::map<std::string, json> all = records(r);
    const json& pagemap = all.at("pagemap.nes");
    EXPECT_EQ(pagemap["size"], 0);
    EXPECT_EQ(pagemap["error"], grew);
    // Two verdicts, because the 0 bytes allowed hold no header and the file was also not read to
    // its end.
    EXPECT_EQ(pagemap["verdicts"], json::array({"not an iNES image", "unreadable"}));
    EXPECT_TRUE(pagemap["file_crc32"].is_null());
    EXPECT_FALSE(all.at("GAME.NES")["rom_sha1"].is_null()) << "the other files are still handled";
}

// Each record is written as soon as it is made: the first image's record is out while the walk
// is still reading a large file after it.
TEST_F(Info, EachRecordIsWrittenAsItIsMade) {
    fs::create_directory(dir.file("walk"));
    image("walk/a.nes", {1, 1, 0, 0, ""});
    image("walk/b.nes", {1, 1, 0, 0, ""});
    // 16 << 30 is 17179869184 bytes, too large for an int, hence the wide type. The size keeps the
    // program busy on b.nes long enough for the next two checks.
    fs::resize_file(dir.file("walk/b.nes"), std::uintmax_t{16} << 30);  // sparse: read, but not stored
    run_options o;
    o.cwd = dir.path();
    o.args = {"info", "--json", "-r", "walk"};
    o.output_to_pipe = true;
    pty_session t(o);
    ASSERT_TRUE(t.wait_for_output("\"path\":\"walk/a.nes\"")) << t.output();
    // A wait of 0 does not give the run time to finish, and -2 is the result for one that has not
    // ended. Had it ended, the early record would prove nothing about when it was written.
    EXPECT_EQ(t.wait_exit(0), -2) << "still reading walk/b.nes";
}

// On 80 columns a long name keeps at least 32 columns while whole columns give way (the hash,
// the CRCs, the console, then the rest), and a folder named "." gives its files' names alone.
TEST_F(Info, OnEightyColumnsColumnsGiveWayBeforeANameIsCutBelow32) {
    // The name has 78 characters, so at 80 columns it cannot stay whole beside any other column.
    // Its words have single spaces between them, which the cut at a double space below relies on.
    const std::string long_name = "A name of an image as long as names get in a real collection (USA) (Rev 1).nes";
    image(long_name, {2, 1, 0x01, 0, ""});
    run_options o;
    o.cwd = dir.path();
    o.args = {"info", long_name, "GAME.NES"};
    o.columns = 80;
    pty_session t(o);
    EXPECT_EQ(t.wait_exit(), 0);
    // What comes before the heading, such as the progress counter, is cut off so that it does not
    // count towards the measured width.
    const std::string shown = t.transcript().substr(t.transcript().find("Name"));
    EXPECT_LE(extent_of_last_screen(shown).columns, 79) << shown;
    const std::vector<std::string> lines = lines_of(shown);
    ASSERT_GE(lines.size(), 3u) << shown;
    for (const char* gone : {"ROM SHA-1", "ROM CRC32", "File CRC32", "Console"}) {
        EXPECT_EQ(lines[0].find(gone), std::string::npos) << gone << " gives way: " << lines[0];
    }
    const std::string name_shown = lines[1].substr(0, lines[1].find("  "));
    EXPECT_GE(name_shown.size(), 32u) << "the name keeps 32 columns at least: " << lines[1];
    EXPECT_TRUE(name_shown.starts_with("A name of")) << name_shown;
    // Both ends of the name are still there, so it is shortened in the middle, where the region
    // and revision at its end are not lost.
    EXPECT_TRUE(name_shown.ends_with("(Rev 1).nes")) << name_shown;

    const run_result here = run({"info", "."});
    EXPECT_NE(here.out.find("\nGAME.NES "), std::string::npos) << here.out;
    EXPECT_EQ(here.out.find("./"), std::string::npos) << "relative to what was named: " << here.out;
}

// The table is made for whoever reads it: on a terminal it fits the window (whole columns give
// way as it narrows, the hash first; the name stays); through a pipe it stays whole.
TEST_F(Info, OnATerminalTheTableFitsTheWindow) {
    const std::vector<std::string> names = {"GAME.NES", "nes2big.nes", "pc10.nes", "trained.nes", "short.nes"};
    const std::string game_sha1 = python_checksums(dir.file("GAME.NES"), header, 40960).rom_sha1;
    for (const int width : {200, 120, 80, 60, 40, 20}) {
        SCOPED_TRACE(width);
        run_options o;
        o.cwd = dir.path();
        o.args = {"info"};
        o.args.insert(o.args.end(), names.begin(), names.end());
        o.columns = static_cast<unsigned short>(width);
        pty_session t(o);
        EXPECT_EQ(t.wait_exit(), 0);
        const std::string shown = t.transcript().substr(t.transcript().find("Name"));
        EXPECT_LE(extent_of_last_screen(shown).columns, width - 1) << shown;
        std::vector<std::string> lines = lines_of(shown);
        // One heading, five images and the summary, which share the terminal and so end up in one
        // transcript.
        ASSERT_EQ(lines.size(), names.size() + 2) << shown;
        // The terminal turns each newline into a carriage return and a newline, so a line split at
        // the newline keeps the \r.
        EXPECT_EQ(lines.back(), "info: 5 images read\r") << "the summary, on standard error";
        lines.pop_back();
        // At 20 columns the names are not checked, just the width of the table.
        if (width >= 40) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_TRUE(lines[i + 1].starts_with(names[i] + " ")) << "the name stays whole: " << lines[i + 1];
            }
        }
        if (width == 200) {
            EXPECT_NE(lines[1].find(game_sha1), std::string::npos) << "room for all";
        }
        if (width == 120 || width == 80) {
            // The first 8 digits are enough to find a hash that was shortened instead of dropped.
            EXPECT_EQ(lines[1].find(game_sha1.substr(0, 8)), std::string::npos) << "no hash cut short: " << lines[1];
            EXPECT_EQ(lines[0].find("ROM SHA-1"), std::string::npos) << "the whole column goes: " << lines[0];
        }
    }
    // Through a pipe every column, whole.
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), names.begin(), names.end());
    const run_result piped = run(args);
    const std::vector<std::string> lines = lines_of(piped.out);
    // One line fewer than on the terminal: the summary goes to standard error and so is not in
    // out.
    ASSERT_EQ(lines.size(), names.size() + 1);
    EXPECT_TRUE(lines[0].starts_with("Name")) << lines[0];
    for (const char* heading : {"Console", "ROM CRC32", "ROM SHA-1", "File CRC32", "Notes"}) {
        EXPECT_NE(lines[0].find(heading), std::string::npos) << heading;
    }
    EXPECT_NE(lines[1].find(game_sha1), std::string::npos);
}

TEST_F(Info, JsonGivesTheChecksumsTheHeaderDatabaseKeysOnAndTheNes2Fields) {
    // NES 2.0, a Vs. System (RC2C05-02, Dual System) with a trainer, PRG-RAM and CHR-NVRAM, PAL,
    // one misc ROM, expansion device 8, and 300 bytes after CHR.
    bytes data = hex("4E 45 53 1A 02 01 04 09 00 00 07 90 01 59 01 08");
    append(data, repeat(0x55, 512));
    data = with_banks(data, 2, 1);
    append(data, repeat(0x99, 300));
    file("vs.nes", data);
    const run_result r = run({"info", "--json", "vs.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const json record = json::parse(r.out);
    // Each row names a CRC32 and a SHA-1 over the same range. The CHR starts at 16 + 512 + 32768 =
    // 33296. For a file with a header, headerless_sha1 covers the same bytes as after_header_sha1,
    // so the last row pairs it with that CRC32 again.
    const struct {
        const char* crc;
        const char* sha1;
        std::size_t offset;
        std::size_t length;
    } parts[] = {
        {"prg_crc32", "prg_sha1", 16 + 512, 2 * 16384},
        {"chr_crc32", "chr_sha1", 16 + 512 + 2 * 16384, 8192},
        {"after_header_crc32", "after_header_sha1", 16, data.size() - 16},
        {"file_crc32", "sha1", 0, data.size()},
        {"after_header_crc32", "headerless_sha1", 16, data.size() - 16},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.sha1);
        const expected_checksums expected = python_checksums(dir.file("vs.nes"), p.offset, p.length);
        // The rom_ sums of the helper are those of whatever range it was given, here not always
        // ROM data.
        EXPECT_EQ(record[p.crc], expected.rom_crc32);
        EXPECT_EQ(record[p.sha1], expected.rom_sha1);
    }
    // NES 2.0 stores memory sizes as shift counts: the 7 in byte 10 gives 64 << 7 = 8192. The high
    // nibble 9 of byte 11 gives 64 << 9 = 32768 for chr_nvram, and the nibbles that are 0 give 0,
    // not null.
    EXPECT_EQ(record["prg_ram"], 8192);
    EXPECT_EQ(record["prg_nvram"], 0);
    EXPECT_EQ(record["chr_ram"], 0);
    EXPECT_EQ(record["chr_nvram"], 32768);
    EXPECT_EQ(record["timing"], "PAL");
    // Byte 13 is 0x59: the low nibble 9 selects the PPU and the high nibble 5 the hardware type.
    EXPECT_EQ(record["vs_ppu"], "RC2C05-02");
    EXPECT_EQ(record["vs_hardware"], "Dual System");
    EXPECT_EQ(record["misc_roms"], 1);
    EXPECT_EQ(record["expansion_device"], 8);
}

// A file without a header has both SHA-1s a DAT may key on, each of all of it, where it had only
// its file CRC32 before.
TEST_F(Info, JsonGivesAHeaderlessFileBothSha1s) {
    // PRG and then CHR with nothing before them, 2 * 16384 + 8192 = 40960 bytes, so the range from
    // 0 is both the whole file and the ROM data.
    bytes data = prg_banks({2, 1, 0, 0, ""});
    append(data, chr_banks({2, 1, 0, 0, ""}));
    file("raw.nes", data);
    const run_result r = run({"info", "--json", "raw.nes"});
    const json record = json::parse(r.out);
    const expected_checksums expected = python_checksums(dir.file("raw.nes"), 0, data.size());
    EXPECT_EQ(record["sha1"], expected.rom_sha1);
    EXPECT_EQ(record["headerless_sha1"], expected.rom_sha1);
    EXPECT_EQ(record["file_crc32"], expected.file_crc32);
    // Null and not a copy of sha1, because without a header there is nothing for the data to come
    // after.
    EXPECT_EQ(record["after_header_sha1"], nullptr);
}

}  // namespace
}  // namespace tolvane::testing
