// The program driven through a pipe, as a script would drive it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Code page 437 bytes go through a pipe as they are, but for those a terminal acts on: the
// title's arrows are 0x11 and 0x10.
const std::string title =
    "\f\t       ? Tolvane version 0.7 -=- iNES editor \xfa FAM/Pasofami \xfa POSIX ?\n"
    "\t       ? Free software (MIT licence); no warranty of any kind. ?\n";
// The prompt ends after ": " without a newline, and piped input is not echoed, so in the expected
// outputs the program's next text follows it directly.
const std::string prompt =
    "\n\n\ntype filename, <Enter> alone to list .NES files, or 'q' to quit.\n: ";
// The last line has no newline, because the cursor waits there for a key. Tests therefore join the
// closing message on with a leading "\n".
const std::string menu =
    "    F6: Set Mapper Number\t\t F7: Output Pasofami PRM/PRG/CHR\n"
    "    F1: Clear Utility Tag\t\t F8: Output Famicom FAM\n"
    "    F2: Increment Mapper Type\t\t F9: Discard and Quit\n"
    "    F3: Toggle V/H Mirroring\t\tF10: Discard and Open New\n"
    "    F4: Toggle 4-page VRAM on/off\tF11: Save and Quit\n"
    "    F5: Toggle Battery RAM on/off\tF12: Save and Open New\n"
    "   Tab: Show CHR Tiles  Ctrl-N: NES 2.0 Fields\tCtrl-R: Header from Database";
const std::string pause = "\nPress <Enter> to continue...";
// Printed both for 'q' at the prompt and when the input runs out, so a test that ends with it does
// not tell the two apart by itself.
const std::string aborted = "\nProgram aborted!\n";

// Adds nothing to program_test; the suite name groups the tests that feed a whole session to
// standard input at once. Each key or line must therefore be written in the order in which the
// program will read it.
class Pipe : public program_test {};

TEST_F(Pipe, ShowsTheHeaderScreenOfAnImageExactly) {
    image("GAME.NES", {2, 1, 0x01, 0x00, ""});
    const bytes before = read_file(dir.file("GAME.NES"));
    const run_result r = run("GAME.NES\n" + fkey(9));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // The complete output is compared, so the title must appear exactly twice, above the prompt
    // and above the header screen. The logical length is 16 + 32768 + 8192 = 40976.
    EXPECT_EQ(r.out, title + prompt + title +
                         "\n\n"
                         "\tFilename:\tGAME.NES\n"
                         "\tLogical Length:\t40976 bytes\n"
                         "\tUtility tag:\t(none)\n"
                         "\tROM Size:\t32768 bytes (2 16K banks)\n"
                         "\tVROM Size:\t8192 bytes (1 8K banks)\n"
                         "\tMemory Mapper:\t0 - No mapper\n"
                         "\tMirroring:\tVertical\n"
                         "\t4-Page VRAM:\t(none)\n"
                         "\tTrainer:\t(none)\n"
                         "\tBattery RAM:\t(none)\n"
                         "\tHeader bytes:\t4E 45 53 1A 02 01 01 00 00 00 00 00 00 00 00 00\n" +
                         menu + "\nChanges NOT saved.\n");
    EXPECT_EQ(read_file(dir.file("GAME.NES")), before) << "F9 leaves the file as it was";
}

TEST_F(Pipe, FunctionKeysEditTheScreenAndF11SavesOnlyTheHeader) {
    // The length 8 is needed because the literal contains zero bytes; without it the string would
    // stop after "AB". The eight characters fill header bytes 8 to 15, which puts 'C' and 'D' in
    // bytes 12 and 13.
    image_shape shape{1, 0, 0x04, 0x00, std::string("AB\0\0CD\0\0", 8)};
    image("TAGGED.NES", shape);
    bytes stored = make_image(shape);
    append(stored, repeat(0xEE, 100));  // bytes after the banks must survive a save too
    write_file(dir.file("TAGGED.NES"), stored);

    // The name is typed in lower case while the file is stored in upper case, and the order of the
    // keys fixes which screen index each check below uses.
    const run_result r = run("tagged.nes\n" + fkey(1) + fkey(2) + fkey(3) + fkey(4) + fkey(5) + fkey(11));
    ASSERT_EQ(r.exit_code, 0);
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 7u);  // prompt, the image, then one screen after each of F1 to F5
    EXPECT_EQ(field(s[1], "Filename"), "TAGGED.NES");
    // Bytes 12 and 13 make the header dirty: bytes 7 to 15 are shown as they stand.
    EXPECT_EQ(field(s[1], "Utility tag"), std::string("\"\0AB\0\0CD\0\0\"", 11)) << "leftover bytes as stored";
    EXPECT_EQ(field(s[1], "VROM Size"), "0 bytes (0 8K banks)");
    EXPECT_EQ(field(s[1], "Trainer"), "In Use");
    EXPECT_EQ(field(s[2], "Utility tag"), "(none)");
    EXPECT_EQ(field(s[3], "Memory Mapper"), "1 - Nintendo MMC1");
    EXPECT_EQ(field(s[4], "Mirroring"), "Vertical");
    EXPECT_EQ(field(s[5], "4-Page VRAM"), "In Use");
    EXPECT_EQ(field(s[6], "Battery RAM"), "In Use");
    // The image came with the trainer bit set and no key here changes it, so it must outlast five
    // edits of the same header.
    EXPECT_EQ(field(s[6], "Trainer"), "In Use");
    EXPECT_TRUE(s[6].ends_with(menu + "\nChanges saved.\n")) << "F11 ends without a pause";

    bytes expected = stored;
    // Byte 6 collects the untouched trainer bit 0x04, F3's 0x01, F4's 0x08, F5's 0x02 and mapper 1
    // from F2 as 0x10 in the upper half, 0x1F in all. Everything from byte 16 on stays as stored.
    expected[6] = 0x04 | 0x01 | 0x08 | 0x02 | 0x10;
    expected[7] = 0x00;
    std::fill(expected.begin() + 8, expected.begin() + 16, 0);
    EXPECT_EQ(read_file(dir.file("TAGGED.NES")), expected);
}

TEST_F(Pipe, MapperCounterWrapsAfter34AndCarriesToTheNextImage) {
    image("A.NES", {1, 1, 0x00, 0x00, ""});
    image("B.NES", {1, 1, 0x70, 0x00, ""});
    // The 35 presses plus five more make 40 on image A. F10 discards them, Enter answers its
    // pause, and B then gets a single press.
    const run_result r = run("A.NES\n" + repeat_text(fkey(2), 35) + fkey(2) + fkey(2) + fkey(2) + fkey(2) +
                             fkey(2) + fkey(10) + "\nB.NES\n" + fkey(2) + fkey(9));
    ASSERT_EQ(r.exit_code, 0);
    const std::vector<std::string> s = screens(r.out);
    // The terms are the first prompt, image A, 40 presses, the second prompt, image B and its one
    // press: 45 screens. Press n on A is therefore s[n + 1], and B's first screen is s[43].
    ASSERT_EQ(s.size(), 1u + 1 + 40 + 1 + 1 + 1);
    EXPECT_EQ(field(s[2], "Memory Mapper"), "1 - Nintendo MMC1");
    EXPECT_EQ(field(s[35], "Memory Mapper"), "34 - 32kB ROM Switch");
    EXPECT_EQ(field(s[36], "Memory Mapper"), "0 - No mapper") << "35 presses come back to 0";
    EXPECT_EQ(field(s[41], "Memory Mapper"), "5 - Nintendo MMC5");
    EXPECT_NE(s[41].find(menu + "\nChanges NOT saved." + pause), std::string::npos);
    EXPECT_EQ(field(s[43], "Memory Mapper"), "7 - 32kB ROM Switch") << "B held mapper 7";
    // The counter belongs to the session, not to the image: going on from B's own mapper would
    // give 8, and starting again for each image would give 1.
    EXPECT_EQ(field(s[44], "Memory Mapper"), "6 - FFE F4xxx") << "the counter went on from 5";
}

TEST_F(Pipe, F12SavesAndOpensTheNextImageF10Discards) {
    image("ONE.NES", {2, 2, 0x00, 0x00, ""});
    const bytes original = read_file(dir.file("ONE.NES"));
    // The same file is opened twice in one session, so an F3 edit that survived F10 in memory
    // would be written by the later F12. The Enter after each of F10 and F12 answers its pause.
    const run_result r = run("ONE.NES\n" + fkey(3) + fkey(10) + "\nONE.NES\n" + fkey(5) + fkey(12) + "\nq\n");
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("\nChanges NOT saved." + pause), std::string::npos);
    EXPECT_NE(r.out.find(menu + "\nChanges saved." + pause), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(prompt + aborted));
    bytes expected = original;
    expected[6] = 0x02;  // F3 was discarded, F5 saved
    EXPECT_EQ(read_file(dir.file("ONE.NES")), expected);
}

TEST_F(Pipe, OrdinaryKeysAtTheCommandLoopAreIgnoredWithoutARedraw) {
    image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    const std::string shift_f1 = "\x1b[1;2P";
    // Letters, digits, blanks and line ends are mixed with two escape sequences, so a reader that
    // split a sequence into single characters would give another number of screens: prompt, image,
    // Shift-F1 and Up make four.
    const run_result r = run("GAME.NES\nabc123\r\n " + shift_f1 + "xyz\x1b[A" + fkey(9));
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(screens(r.out).size(), 4u) << "only Shift-F1 and Up redraw";
    EXPECT_TRUE(r.out.ends_with("\nChanges NOT saved.\n"));
}

TEST_F(Pipe, QuitsOnQAloneAndTakesQuitAsAName) {
    // "q\r" is what a script with CRLF line ends sends; the carriage return must be dropped before
    // the line is compared.
    for (const std::string name : {"q", "Q", "q\r"}) {
        const run_result r = run(name + "\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, title + prompt + aborted);
    }
    // QUIT is tried as a file name and fails, the blank line answers the pause, and the last line
    // quits.
    const run_result r = run("QUIT\n\nq\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "\nCan't open image file 'QUIT': No such file or directory\n");
    // The reason for the failure goes to standard error, so standard output has nothing but the
    // pause between the two prompts.
    EXPECT_EQ(r.out, title + prompt + pause + title + prompt + aborted);
}

TEST_F(Pipe, AnEmptyNameListsTheImagesInNameOrderIgnoringCase) {
    image("zelda.nes", {1, 1, 0, 0, ""});
    // The capital B matters: in plain byte order 'B' (0x42) comes before 'a' (0x61), and Bomber
    // would be listed first.
    image("Bomber.NES", {2, 1, 0, 0, ""});
    image("alpha.Nes", {1, 0, 0, 0, ""});
    write_file(dir.file("notes.txt"), {1, 2, 3});
    // A file called just "nes" has no extension and must not count; the total of three files below
    // depends on that.
    write_file(dir.file("nes"), {1, 2, 3});
    // The first newline is the empty name that asks for the list. The line "q" then answers the
    // pause, so it is the end of input that stops the program at the fresh prompt.
    const run_result r = run("\nq\n");
    ASSERT_EQ(r.exit_code, 0);
    const std::size_t alpha = r.out.find("alpha.Nes "), bomber = r.out.find("Bomber.NES "),
                      zelda = r.out.find("zelda.nes ");
    ASSERT_NE(alpha, std::string::npos);
    EXPECT_LT(alpha, bomber);
    EXPECT_LT(bomber, zelda);
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos);
    EXPECT_NE(r.out.find("40,976"), std::string::npos) << "sizes with thousands separators";
    EXPECT_NE(r.out.find("3 File(s)"), std::string::npos);
    // The sizes add up to 81968 bytes, and inserting a comma at index 2 turns that into "81,968".
    EXPECT_NE(r.out.find(std::to_string(16400 + 24592 + 40976).insert(2, ",") + " bytes"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(pause + title + prompt + aborted)) << "back to a fresh prompt";
}

TEST_F(Pipe, AnEmptyListingSaysFileNotFound) {
    // The directory holds no image at all. An empty list is reported on the screen and followed by
    // the usual pause, with status 0.
    const run_result r = run("\n\nq\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("File not found\n" + pause), std::string::npos);
}

TEST_F(Pipe, RejectsFilesThatAreNoImages) {
    // Only the fourth magic byte is wrong, 0x1B for 0x1A; the next file has that byte right but
    // the letters in lower case. Each must be refused, so all four bytes count and case matters.
    write_file(dir.file("TEXT.NES"), {'N', 'E', 'S', 0x1B, 2, 1});
    write_file(dir.file("LOWER.NES"), {'n', 'e', 's', 0x1A, 2, 1});
    write_file(dir.file("EMPTY.NES"), {});
    fs::create_directory(dir.file("DIR.NES"));
    image("GOOD.NES", {2, 1, 0, 0, "KEEP"});
    const std::string not_image = "\nFile is not a NES image- cannot continue.\n" + pause;

    struct reject_case {
        std::string name;
        // Text expected between the prompt and the next title. For files that cannot be opened it
        // is the pause alone, since their message goes to standard error.
        std::string out_part;
        std::string err;
    };
    const reject_case cases[] = {
        {"TEXT.NES", not_image, ""},
        {"LOWER.NES", not_image, ""},
        {"EMPTY.NES", not_image, ""},
        {"MISSING.NES", pause, "\nCan't open image file 'MISSING.NES': No such file or directory\n"},
        {"DIR.NES", pause, "\nCan't open image file 'DIR.NES': Is a directory\n"},
    };
    for (const reject_case& c : cases) {
        SCOPED_TRACE(c.name);
        // After an accepted image, so that stale bytes would show.
        const run_result r = run("GOOD.NES\n" + fkey(10) + "\n" + c.name + "\n\nq\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, c.err);
        // Matching from the prompt to the very end shows that no header screen was drawn for the
        // refused file, which one left from GOOD.NES would break.
        EXPECT_TRUE(r.out.ends_with(prompt + c.out_part + title + prompt + aborted)) << r.out;
    }
}

TEST_F(Pipe, AcceptsAnyFileThatBeginsWithTheMagic) {
    // Five bytes are enough: the magic and a PRG count. The ROM size comes from that count, 3 *
    // 16384 = 49152, and not from the length of the file.
    write_file(dir.file("TINY.NES"), {'N', 'E', 'S', 0x1A, 3});
    const run_result r = run("TINY.NES\n" + fkey(9));
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(field(s[1], "ROM Size"), "49152 bytes (3 16K banks)");
    EXPECT_EQ(field(s[1], "Memory Mapper"), "0 - No mapper") << "missing bytes read as 0";
    EXPECT_EQ(field(s[1], "Utility tag"), "(none)");
}

TEST_F(Pipe, MapperNumbersAboveTheTableShowTheirNameOrUnknown) {
    // The mapper's low four bits are the upper half of byte 6, its high four the upper half of
    // byte 7. So 0x10 with 0x40 gives 0x41 = 65, and 0x50 with 0x20 gives 0x25 = 37.
    const struct {
        std::uint8_t flags, high;
        const char* shown;
    } cases[] = {
        {0xF0, 0xF0, "255 - Unknown"},
        {0xF0, 0xFF, "255 - Unknown"},  // iNES 0.7: bits 0-3 of byte 7 are no part of the mapper
        {0x10, 0x40, "65 - Irem H3001"},
        {0x50, 0x20, "37 - Unknown"},   // the reference names only games for 37
    };
    for (const auto& c : cases) {
        image("BIG.NES", {1, 1, c.flags, c.high, ""});
        const run_result r = run("BIG.NES\n" + fkey(9));
        EXPECT_EQ(field(screens(r.out)[1], "Memory Mapper"), c.shown);
    }
}

TEST_F(Pipe, SavingAShortFileGrowsItToSixteenBytesOnly) {
    write_file(dir.file("SHORT.NES"), {'N', 'E', 'S', 0x1A, 1, 1});
    const run_result r = run("SHORT.NES\n" + fkey(3) + fkey(11));
    EXPECT_EQ(r.exit_code, 0);
    // F3 sets byte 6 to 1 and the missing header bytes are written as 0. The header promises one
    // bank of each kind, yet a save does not pad the file up to that size.
    EXPECT_EQ(read_file(dir.file("SHORT.NES")), (bytes{'N', 'E', 'S', 0x1A, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The limit counts bytes, and says so: a name of 40 characters that takes 80 bytes in UTF-8 is
// as long as one of 80 ASCII letters.
TEST_F(Pipe, RefusesNamesLongerThan79Bytes) {
    // 75 letters and the four characters of ".NES" make 79 bytes, the longest name accepted; the
    // "X" added below makes 80.
    const std::string longest(75, 'A');
    image(longest + ".NES", {1, 1, 0, 0, ""});  // 79 bytes: fine
    image(longest + "X.NES", {1, 1, 0, 0, ""});
    std::string accented;
    for (int i = 0; i < 38; ++i) accented += "\u00C9";
    accented += ".NES";  // 42 characters, 80 bytes
    // The overlong names exist on disk, so a refusal can come from the length alone and not from a
    // missing file.
    image(accented, {1, 1, 0, 0, ""});
    const run_result ok = run(longest + ".NES\n" + fkey(9));
    EXPECT_NE(ok.out.find("\tFilename:\t" + longest + ".NES\n"), std::string::npos);

    for (const std::string& name : {longest + "X.NES", accented}) {
        // The line "q" answers the pause after the refusal, and the end of input then ends the
        // program at the second prompt.
        const run_result r = run(name + "\nq\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, title + prompt + "\nName too long: a name has at most 79 bytes. Nothing was opened.\n" +
                             pause + title + prompt + aborted);
    }
}

TEST_F(Pipe, FindsFilesWhateverTheCaseOfTheName) {
    fs::create_directories(dir.file("Roms/Nes"));
    write_file(dir.file("Roms/Nes/Mario Bros.nes"), make_image({2, 1, 0, 0, ""}));
    // Both folders and the file differ in case from what is stored, the file name contains a space
    // and the line ends in CRLF. F3 and F11 then force a save through the path that was found.
    const run_result r = run("roms/NES/mario bros.NES\r\n" + fkey(3) + fkey(11));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // The screen shows the path in capitals whatever is on disk, so this text must never be used
    // to open or create the file.
    EXPECT_NE(r.out.find("\tFilename:\tROMS/NES/MARIO BROS.NES\n"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("Roms/Nes/Mario Bros.nes"))[6], 0x01) << "saved into the file found";
    // A save through the capitalised path would have left a ROMS folder. The check needs a file
    // system that tells Roms from ROMS.
    EXPECT_FALSE(file_exists(dir.file("ROMS"))) << "no file or folder in the program's spelling";
}

TEST_F(Pipe, EndOfInputEndsTheProgramAtEveryRead) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    const bytes before = read_file(dir.file("GAME.NES"));
    // Each input stops at a different read, so any loop that waits for a valid key without
    // checking for the end of input would hang here.
    const std::string inputs[] = {
        "",                                  // the name prompt
        "GAME.NES",                          // a last line without its newline, then the loop
        "GAME.NES\n" + fkey(3),              // the command loop, after an edit
        "GAME.NES\n" + fkey(10),             // the pause
        "GAME.NES\n\x1b[1",                  // in the middle of a key sequence
        "\n",                                // the pause after a listing
    };
    for (const std::string& input : inputs) {
        const run_result r = run(input);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.out.ends_with(aborted)) << r.out;
        // The inputs include an F3 edit that was never saved; running out of input must drop it as
        // F9 would.
        EXPECT_EQ(read_file(dir.file("GAME.NES")), before);
    }
}

TEST_F(Pipe, TheListingMarksWhatTheHeadersSay) {
    image("good.nes", {2, 1, 0x00, 0x00, ""});
    bytes truncated = make_image({2, 1, 0x00, 0x00, ""});
    // The header still promises 40976 bytes, so 30000 is too short.
    truncated.resize(30000);
    write_file(dir.file("truncated.nes"), truncated);
    bytes extra = make_image({1, 1, 0x10, 0x00, ""});
    append(extra, repeat(0, 7));
    write_file(dir.file("extra.nes"), extra);
    // The image is put together by hand to hold the 512 trainer bytes between header and PRG bank:
    // 16 + 512 + 16384 = 16912 bytes. A length check that forgot the trainer would report 512
    // extra bytes.
    bytes trained = header_bytes({1, 0, 0x04, 0x00, ""});
    append(trained, repeat(0x55, 512));
    append(trained, prg_bank(0));
    write_file(dir.file("trained.nes"), trained);
    image("tagged.nes", {1, 1, 0x00, 0x00, "rip"});
    image("nes2.nes", {1, 1, 0x00, 0x08, ""});
    image("no-prg.nes", {0, 1, 0x00, 0x00, ""});
    write_file(dir.file("text.nes"), {'h', 'i'});
    // The link's target does not exist, so the directory has an entry that cannot be examined
    // through the link. It must still get a line of its own and not end the listing.
    fs::create_symlink("nowhere", dir.file("dangling.nes"));
    // Opening a FIFO for reading waits until a writer comes, and none does here, so the listing
    // has to look at the file type before it opens anything.
    ASSERT_EQ(mkfifo(dir.file("fifo.nes").c_str(), 0600), 0);  // opening it would block
    const bytes good = read_file(dir.file("good.nes"));

    const run_result r = run("\nq\n");
    ASSERT_EQ(r.exit_code, 0);
    const auto line_of = [&](const std::string& name) { return listing_line(r.out, name); };
    EXPECT_NE(r.out.find("Name                  Size  Date              PRG CHR Mapper  Notes\n"), std::string::npos)
        << r.out;
    // Matching at the end of the line also proves that an image with nothing to report has no note
    // and no trailing blanks.
    EXPECT_TRUE(line_of("good.nes").ends_with("  2   1      0")) << line_of("good.nes");
    EXPECT_TRUE(line_of("truncated.nes").ends_with("  2   1      0  truncated"));
    EXPECT_TRUE(line_of("extra.nes").ends_with("  1   1      1  extra bytes"));
    EXPECT_TRUE(line_of("trained.nes").ends_with("  1   0      0  trainer")) << "a trainer is part of the length";
    EXPECT_TRUE(line_of("tagged.nes").ends_with("  1   1      0  tag"));
    // Byte 7 holds 0x08, the mark of NES 2.0, and such images are listed as mapper and submapper,
    // "0.0" instead of "0".
    EXPECT_TRUE(line_of("nes2.nes").ends_with("  1   1    0.0  NES 2.0"));
    EXPECT_TRUE(line_of("no-prg.nes").ends_with("  0   1      0  no PRG")) << line_of("no-prg.nes");
    EXPECT_TRUE(line_of("text.nes").ends_with("  not an iNES image"));
    EXPECT_TRUE(line_of("fifo.nes").ends_with("  not a regular file")) << line_of("fifo.nes");
    EXPECT_TRUE(line_of("dangling.nes").ends_with("  ?                    unreadable")) << line_of("dangling.nes");
    // The year starts with "20", so two blanks and those digits mark where the date column begins.
    // The names below differ in length and the files in size, which would shift it if either were
    // not padded.
    const std::size_t date_column = line_of("good.nes").find("  20");
    for (const std::string name : {"truncated.nes", "extra.nes", "trained.nes", "tagged.nes", "text.nes"}) {
        EXPECT_EQ(line_of(name).find("  20"), date_column) << name << ": the columns line up";
    }
    EXPECT_EQ(read_file(dir.file("good.nes")), good) << "listing reads, never writes";
}

// An answer that cannot be written is an error, not a success: `tolvane --help > /dev/full`.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
    // The first element is spelled out as a vector because the loop takes the type of the whole
    // list from it; the bare braces after it have no type of their own.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"},
                                                 {"info", "--help"}, {"chr", "--help"}}) {
        SCOPED_TRACE(args[0]);
        run_options o;
        o.args = args;
        // /dev/full opens normally and then fails every write with "No space left on device". With
        // buffered output the error may appear only at the flush, so the program has to check that
        // as well before it picks its status.
        o.output_file = "/dev/full";
        const run_result r = run_program("", o);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "tolvane: cannot write standard output: No space left on device\n");
    }
}

TEST(CommandLine, HelpVersionAndBadArguments) {
    const auto run_with = [](const std::vector<std::string>& args) { return run_args(args, "."); };
    const run_result help = run_with({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: tolvane [--db FILE] [FILE]\n")) << help.out;
    EXPECT_NE(help.out.find("Esc then 1 to 9 and 0 gives F1 to F10"), std::string::npos);
    EXPECT_NE(help.out.find("GAME.FAM"), std::string::npos);
    EXPECT_NE(help.out.find("  F6  set the mapper number (prompt)   F12  save"), std::string::npos);
    // Every subcommand and every option is described.
    for (const char* word : {"tolvane info [--json] [-r] [-j N] PATH...", "-j, --jobs N", "tolvane set [OPTIONS] FILE...",
                             "tolvane fam [-o OUT] FILE...", "tolvane pasofami [-o BASE] FILE...", "--json", "-r, --recursive",
                             "--mapper N", "--submapper N", "--mirroring h|v|4|horizontal|vertical|four-screen", "--four-screen on|off",
                             "--battery on|off", "--clear-tag", "--dry-run", "exit", "status is 0",
                             "tolvane to-nes [--db FILE] [-o OUT] [OPTIONS] FILE...", "tolvane undo [--dry-run] [--last] [FILE]",
                             "--form nes2|ines", "--prg-ram N",
                             "--prg-nvram N", "--chr-ram N", "--chr-nvram N", "--timing ntsc|pal|multi|dendy",
                             "--console N|NAME", "--vs-ppu N|NAME", "--vs-hardware N|NAME", "--expansion N",
                             "--journal FILE", "--no-journal", "--force"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    for (const std::string sub : {"info", "set", "fam", "pasofami", "to-nes", "undo"}) {
        const run_result part = run_with({sub, "--help"});
        EXPECT_EQ(part.exit_code, 0);
        EXPECT_TRUE(part.out.starts_with("Usage: tolvane " + sub + " ")) << part.out;
        // The first seven characters, "Usage: ", are dropped because the whole help need not
        // repeat them for each subcommand. All the rest must appear there in one piece, so the two
        // texts cannot drift apart.
        EXPECT_NE(help.out.find(part.out.substr(7)), std::string::npos) << "the same text as in the whole help";
    }

    EXPECT_EQ(run_with({"--version"}).out, "tolvane 0.7\n");
    EXPECT_EQ(run_with({"--version"}).exit_code, 0);
    const run_result bad = run_with({"--frobnicate"});
    // Status 2 stands for a mistake in the arguments, unlike the 1 above for output that could not
    // be written.
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "tolvane: unexpected argument '--frobnicate' (try 'tolvane --help')\n");
    const run_result two = run_with({"GAME.NES", "OTHER.NES"});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_EQ(two.err, "tolvane: unexpected argument 'OTHER.NES' (try 'tolvane --help')\n");
    // The arguments are checked before the editor starts, so not even the title is printed.
    EXPECT_EQ(two.out, "");

    // An answer straight away takes no other argument, before or after it.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } extras[] = {
        {{"--version", "extra"}, "tolvane: unexpected argument 'extra' (try 'tolvane --help')\n"},
        {{"extra", "--version"}, "tolvane: unexpected argument 'extra' (try 'tolvane --help')\n"},
        {{"--help", "--version"}, "tolvane: unexpected argument '--version' (try 'tolvane --help')\n"},
        {{"info", "--help", "x.nes"}, "tolvane: unexpected argument 'x.nes' (try 'tolvane info --help')\n"},
    };
    // The stray argument is the one named, whichever side of the option it stands on, and after a
    // subcommand the hint points to that subcommand's own help.
    for (const auto& e : extras) {
        const run_result r = run_with(e.args);
        EXPECT_EQ(r.exit_code, 2) << e.args[0];
        EXPECT_EQ(r.err, e.err);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tolvane::testing

namespace tolvane::testing {
namespace {

// A first argument that is no file and within two edits of a subcommand's name is a usage error
// that names the subcommand; a file of that name (in any letter case, as the prompt finds it),
// one farther off or one after "--" opens the editor as before.
TEST_F(Pipe, AMistypedSubcommandIsAUsageErrorThatNamesIt) {
    // A swap of two neighbouring letters has to count as one edit: "ot-nse" is two swaps from
    // "to-nes", but four edits if each letter counted separately, which would be over the limit.
    // "chekxx" is three edits from "check" and falls outside.
    const struct {
        std::vector<std::string> args;
        std::string meant;  // empty: the editor opens the name
    } cases[] = {
        {{"chek"}, "check"},          // a letter left out
        {{"fxi"}, "fix"},             // two swapped
        {{"ot-nse"}, "to-nes"},       // two swaps, two edits
        {{"infoo"}, "info"},          // one too many
        {{"to-mes"}, "to-nes"},       // one changed
        {{"pasofmi"}, "pasofami"},    // two edits
        {{"SETT"}, "set"},            // any letter case
        {{"--db", "db.xml", "chek"}, "check"},
        {{"chekxx"}, ""},            // three edits
        {{"--", "chek"}, ""},        // said to be a file
        {{"Fxi.nes"}, ""},           // nowhere near
        {{"Undoo"}, ""},             // a file there, in another case
    };
    // "Undoo" is one edit from "undo", so only this file keeps it from being an error. Its name is
    // in capitals so that a lookup by exact spelling would miss it.
    image("UNDOO", {1, 1, 0, 0, ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        run_options o = options();
        o.args = c.args;
        const run_result r = run_program("q\n", o);
        if (c.meant.empty()) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            // Most of these names have no file behind them, and the editor still ends with status
            // 0. Any output at all is proof enough that it started, as the usage error below
            // prints nothing there.
            EXPECT_NE(r.out, "") << "the editor ran";
            continue;
        }
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        // Each case puts the mistyped word last, so back() is the one reported, even after "--db"
        // and its value. It is quoted as typed, "SETT" in capitals, while the suggestion has the
        // real name.
        EXPECT_EQ(r.err, "tolvane: '" + c.args.back() + "' is not a subcommand or a file; did you mean '" + c.meant + "'?\n");
    }
}

}  // namespace
}  // namespace tolvane::testing
