// F7 through the real binary: the whole set byte for byte, and every refusal.

#include <filesystem>
#include <string>

#include "support/conversion.hpp"
#include "support/prm_expected.hpp"

namespace tolvane::testing {
namespace {

using namespace prm;

// Adds nothing to Conversion; it only gives these tests a suite name of their own. Where a session
// is spelled out below, it is the file name, F7, Enter for the pause, then F9 to leave.
class Pasofami : public Conversion {};

TEST_F(Pasofami, SplitsASmallImageIntoThreeFiles) {
    // The first four fields become header bytes 4 to 7: two 16K PRG banks, one 8K CHR bank and two
    // flag bytes. The string fills the bytes from 8 on.
    const image_shape shape{2, 1, 0x00, 0, ""};
    const bytes source = image("GAME.NES", shape);
    const run_result r = convert("GAME.NES", 7);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // One search string runs from the header bytes to the pause, so a stray line anywhere between
    // them fails the test.
    EXPECT_NE(r.out.find("\tHeader bytes:\t4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00\n"
                         "\nDestination filename:   GAME.PRM | .PRG | .CHR\n"
                         + game_summary + "\nFile has been converted!\n" + pause_text),
              std::string::npos)
        << r.out;
    const bytes prm = read("GAME.PRM");
    // Bit 0 of byte 6 is clear here and goes with small_v, while the large image below sets it and
    // goes with large_h. The editor's screen calls a set bit Vertical, so the two must not be
    // "aligned".
    EXPECT_EQ(std::string(prm.begin(), prm.end()), small_v);
    EXPECT_EQ(read("GAME.PRG"), prg_banks(shape));
    EXPECT_EQ(read("GAME.PRG").size(), 32768u);
    EXPECT_EQ(read("GAME.CHR"), chr_banks(shape));
    EXPECT_EQ(read("GAME.NES"), source);
}

TEST_F(Pasofami, ALargeImageWithoutVideoBanksMakesNoChrFileAndKeepsAnOldOne) {
    const image_shape shape{8, 0, 0x01, 0, ""};
    image("GAME.NES", shape);
    // Zero CHR banks leave nothing to write. The three planted bytes show both an empty file
    // written over the old one and an old one deleted.
    write_file(dir.file("GAME.CHR"), {'o', 'l', 'd'});
    const run_result r = convert("GAME.NES", 7);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("\nVideo ROM:\t\t(none)"), std::string::npos);
    const bytes prm = read("GAME.PRM");
    EXPECT_EQ(std::string(prm.begin(), prm.end()), large_h);
    EXPECT_EQ(read("GAME.PRG"), prg_banks(shape));
    EXPECT_EQ(read("GAME.PRG").size(), 131072u);
    EXPECT_EQ(read("GAME.CHR"), (bytes{'o', 'l', 'd'}));
}

TEST_F(Pasofami, AcceptsAnyBankCounts) {
    // Neither 3 nor 7 is a power of two, so sizes of 48K and 56K must pass without rounding or
    // padding.
    const image_shape shape{3, 7, 0x00, 0, ""};
    image("ODD.NES", shape);
    ASSERT_EQ(convert("ODD.NES", 7).exit_code, 0);
    EXPECT_EQ(read("ODD.PRG"), prg_banks(shape));
    EXPECT_EQ(read("ODD.CHR"), chr_banks(shape));
}

TEST_F(Pasofami, UnsavedEditsChangeNothingInTheOutput) {
    const image_shape shape{2, 1, 0x00, 0, ""};
    image("GAME.NES", shape);
    // F3 sets mirroring in memory only, F7 converts, Enter answers the pause and F9 quits without
    // saving.
    const run_result r = run("GAME.NES\n" + fkey(3) + fkey(7) + "\n" + fkey(9));
    EXPECT_NE(r.out.find("Mirroring:\tVertical"), std::string::npos) << "the screen shows the edit";
    const bytes prm = read("GAME.PRM");
    EXPECT_EQ(std::string(prm.begin(), prm.end()), small_v) << "the letter comes from the disk";
}

TEST_F(Pasofami, RefusalsCreateNoFileAtAll) {
    bytes truncated = make_image({2, 1, 0, 0, ""});
    // A full image has 16 + 32768 + 8192 = 40976 bytes. Cutting 8192 leaves 32784, so the PRG data
    // is complete and just the CHR bank is missing.
    truncated.resize(truncated.size() - 8192);
    struct refusal {
        const char* what;
        std::string name;
        bytes data;
        std::string message;
    };
    // The two cases stored under an output's name guard the source from being overwritten. The
    // lower-case game.chr needs a comparison that ignores case, and the message spells the name as
    // it is stored.
    const refusal cases[] = {
        {"trained", "GAME.NES", make_image({2, 1, 0x04, 0, ""}),
         "\nGAME.NES is a trained ROM!!!\nCannot convert image.\n" + pause_text},
        {"shorter than its header", "GAME.NES", truncated,
         "\nThe file is short: 32784 of 40976 bytes.\nCannot convert image.\n" + pause_text},
        {"stored as its own PRG file", "GAME.PRG", make_image({2, 1, 0, 0, ""}),
         "\nThe output GAME.PRG is the image itself.\nCannot convert image.\n" + pause_text},
        {"stored as its own CHR file", "game.chr", make_image({2, 1, 0, 0, ""}),
         "\nThe output game.chr is the image itself.\nCannot convert image.\n" + pause_text},
        {"no PRG ROM", "GAME.NES", make_image({0, 1, 0, 0, ""}),
         "\nThe image has no PRG ROM.\nCannot convert image.\n" + pause_text},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case lets the count below be exactly 1, the image itself.
        temp_dir fresh;
        write_file(fresh.file(c.name), c.data);
        run_options options;
        options.cwd = fresh.path();
        const run_result r = run_program(c.name + "\n" + fkey(7) + "\n" + fkey(9), options);
        // A refusal is an answer inside the session, not a failure of the program, so the status
        // stays 0.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("converted!"), std::string::npos);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh.path()), {}), 1) << "nothing created";
        EXPECT_EQ(read_file(fresh.file(c.name)), c.data);
    }
}

// The set is whole or not at all: the PRG file fails at a file size limit after the PRM file
// was complete, and every old file of the set is as it was.
TEST_F(Pasofami, AFailedWriteIsReportedAndLeavesTheOldSetAsItWas) {
    // Eight PRG banks take 131072 bytes, over the limit of 100000 passed below, while the PRM file
    // fits easily. That makes the second file the one that fails.
    image("GAME.NES", {8, 8, 0, 0, ""});
    const bytes old_prm = {'p', 'r', 'm'}, old_prg = {'p', 'r', 'g'};
    write_file(dir.file("GAME.PRM"), old_prm);
    write_file(dir.file("GAME.PRG"), old_prg);
    const run_result r = convert("GAME.NES", 7, 100000);
    EXPECT_EQ(r.err, "\nCan't write destination file: File too large\n");
    EXPECT_EQ(r.out.find("converted!"), std::string::npos);
    EXPECT_EQ(read("GAME.PRM"), old_prm) << "not replaced by the complete new one either";
    EXPECT_EQ(read("GAME.PRG"), old_prg);
    EXPECT_FALSE(exists("GAME.CHR"));
    // The three entries are the image and the two old files; a leftover partial output would make
    // it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "no temporary file left";
}

// What a Pasofami set cannot hold is named on the line before "File has been converted!", with
// the unsaved edits, which the output never has; the output is the same.
TEST_F(Pasofami, SaysWhatTheSetLeavesOut) {
    const struct {
        const char* what;
        image_shape shape;
        std::string keys;  // before F7
        std::string line;  // "" when the set keeps everything
    } cases[] = {
        {"NROM", {2, 1, 0x00, 0, ""}, "", ""},
        {"NROM, unsaved edits", {2, 1, 0x00, 0, ""}, fkey(3), "\nNot kept in the output: unsaved edits."},
        {"MMC1 with battery and a tag", {2, 1, 0x12, 0, "rip"}, "",
         "\nNot kept in the output: mapper 1, battery-backed RAM, utility tag."},
        {"four-screen Vs. System", {2, 1, 0x08, 0x01, ""}, "",
         "\nNot kept in the output: four-screen VRAM, console type."},
        {"NES 2.0 with a submapper", {2, 1, 0x00, 0x08, "\x10"}, "", "\nNot kept in the output: NES 2.0 fields."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image("GAME.NES", c.shape);
        const run_result r = run("GAME.NES\n" + c.keys + fkey(7) + "\n" + fkey(9));
        // The leading ")\n" pins the end of the line before. With an empty c.line the match
        // therefore proves that no "Not kept" line was printed, instead of merely not looking for
        // one.
        EXPECT_NE(r.out.find(")\n" + c.line + "\nFile has been converted!\n"), std::string::npos) << r.out;
        EXPECT_EQ(read("GAME.PRG"), prg_banks(c.shape));
    }
}

}  // namespace
}  // namespace tolvane::testing
