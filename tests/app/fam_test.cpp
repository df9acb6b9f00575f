// F8 through the real binary: every layout byte for byte, and every refusal.

#include <filesystem>
#include <string>

#include "support/conversion.hpp"
#include "support/fam_expected.hpp"

namespace tolvane::testing {
namespace {

class Fam : public Conversion {};

TEST_F(Fam, WritesEveryLayoutByteForByte) {
    // With one PRG bank, layouts 2 and 3 come out 16384 bytes shorter, but layout 1 keeps its
    // 41759 bytes and fills the gap. Layouts 4 and 5 hold 269 bytes and then twice the PRG size:
    // 269 + 2 * 131072 = 262413 for eight banks.
    const struct {
        int layout;
        image_shape shape;
        std::size_t size;
    } cases[] = {
        {1, {1, 1, 0x00, 0, ""}, 41759},
        {1, {2, 1, 0x01, 0, ""}, 41759},  {2, {1, 2, 0x00, 0, ""}, 49951 - 16384},
        {2, {2, 2, 0x40, 0, ""}, 49951},  {3, {1, 4, 0x00, 0, ""}, 66335 - 16384},
        {3, {2, 4, 0x00, 0, ""}, 66335},  {4, {8, 0, 0x20, 0, ""}, 262413},
        {5, {16, 0, 0x20, 0, ""}, 524557},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " with " << c.shape.prg << " PRG");
        const bytes source = image("GAME.NES", c.shape);
        // Each run writes over the GAME.FAM of the case before, so a leftover longer than the new
        // output would show in the size.
        const run_result r = convert("GAME.NES", 8);
        ASSERT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("\nFile has been converted!\n" + pause_text), std::string::npos);
        const bytes written = read("GAME.FAM");
        EXPECT_EQ(written.size(), c.size);
        // A plain comparison keeps a mismatch to one line where the matcher would print up to half
        // a megabyte.
        EXPECT_TRUE(written == expected_fam(c.layout, c.shape)) << "output differs";
        EXPECT_EQ(read("GAME.NES"), source) << "the source is never changed";
    }
}

TEST_F(Fam, LayoutOneWithOneBankPutsItInTheUpperHalf) {
    image("GAME.NES", {1, 1, 0, 0, ""});
    ASSERT_EQ(convert("GAME.NES", 8).exit_code, 0);
    const bytes out = read("GAME.FAM");
    // Fatal, because the iterators below would run past the end of a shorter file.
    ASSERT_EQ(out.size(), 41759u);
    // After the first 269 bytes comes the lower 16 KB half, left as zeros: 269 + 16384 = 16653,
    // where the bank starts.
    EXPECT_EQ(bytes(out.begin() + 269, out.begin() + 16653), repeat(0, 16384));
    EXPECT_EQ(bytes(out.begin() + 16653, out.begin() + 33037), prg_bank(0));
    // The sixteen bytes directly behind the PRG area, 16653 + 16384 = 33037.
    EXPECT_EQ(bytes(out.begin() + 33037, out.begin() + 33053), hex("03 00 12 22 00 00 01 00 00 00 00 00 FF FF FF FF"));
    EXPECT_EQ(bytes(out.begin() + 33311, out.begin() + 33567), repeat(1, 256));
    // The CHR bank fills the rest: 33567 + 8192 = 41759.
    EXPECT_EQ(bytes(out.begin() + 33567, out.end()), chr_bank(0));
}

TEST_F(Fam, PrintsTheDestinationAndTheSourceSummary) {
    image("GAME.NES", {2, 1, 0x00, 0, ""});
    const run_result r = convert("GAME.NES", 8);
    EXPECT_NE(r.out.find("\tHeader bytes:\t4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00\n"
                         "\nDestination filename:   GAME.FAM\n"
                         + game_summary + "\nNot kept in the output: horizontal mirroring.\nFile has been converted!\n" +
                         pause_text),
              std::string::npos)
        << r.out;

    image("BIG.NES", {8, 0, 0x20, 0, ""});
    const run_result big = convert("BIG.NES", 8);
    EXPECT_NE(big.out.find("\nVideo ROM:\t\t(none)\nMapper Type:\t\tSimple ROM Switch (2)\n"), std::string::npos);
}

TEST_F(Fam, UnsavedEditsNeverReachTheOutput) {
    // Flags 0x10 are mapper 1, which with eight PRG banks fits no layout; with mapper 2 it would
    // be layout 4.
    image("GAME.NES", {8, 0, 0x10, 0, ""});
    const run_result r = run("GAME.NES\n" + fkey(2) + fkey(2) + fkey(8) + "\n" + fkey(9));
    EXPECT_NE(r.out.find("Memory Mapper:\t2 - Simple ROM Switch"), std::string::npos) << "the screen shows the edit";
    // The summary names mapper 1 right after the screen showed 2: the conversion reads the file,
    // not the working header.
    EXPECT_NE(r.out.find("Mapper Type:\t\tNintendo MMC1 (1)\n\nThe image fits none of the FAM layouts."
                         "\nCannot convert image.\n" + pause_text),
              std::string::npos);
    EXPECT_FALSE(exists("GAME.FAM"));

    // Saved, the same edit makes it layout 4.
    const run_result saved = run("GAME.NES\n" + fkey(2) + fkey(2) + fkey(12) + "\nGAME.NES\n" + fkey(8) + "\n" + fkey(9));
    // F12 saves and returns to the prompt, where the image is opened again before F8.
    EXPECT_NE(saved.out.find("File has been converted!"), std::string::npos);
    EXPECT_EQ(read("GAME.FAM").size(), 262413u);
}

TEST_F(Fam, RefusalsCreateNothingAndLeaveAnOldOutputAlone) {
    const bytes old_output = {'o', 'l', 'd'};
    const std::string cannot = "\nThe image fits none of the FAM layouts.\nCannot convert image.\n" + pause_text;
    struct refusal {
        const char* what;
        image_shape shape;
        std::string message;
    };
    // Every shape differs from one that converts in a single respect: the bank count, the mapper,
    // the trainer bit or the absence of PRG ROM.
    const refusal cases[] = {
        {"four PRG banks", {4, 0, 0x20, 0, ""}, cannot},
        {"mapper 3", {8, 0, 0x30, 0, ""}, cannot},
        {"trained", {2, 1, 0x04, 0, ""}, "\nGAME.NES is a trained ROM!!!\nCannot convert image.\n" + pause_text},
        {"no PRG ROM", {0, 1, 0x00, 0, ""}, "\nThe image has no PRG ROM.\nCannot convert image.\n" + pause_text},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        image("GAME.NES", c.shape);
        // Written anew for each case, so damage done in one cannot hide in the next.
        write_file(dir.file("GAME.FAM"), old_output);
        const run_result r = convert("GAME.NES", 8);
        // A refusal is an ordinary event in the interactive program, not a failed run.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("converted!"), std::string::npos);
        EXPECT_EQ(read("GAME.FAM"), old_output);
    }
}

// NES 2.0 mapper 2 was read as 10, and DiskDude!'s 'D' as 64 more.
TEST_F(Fam, ReadsTheMapperAndSizesByTheHeaderForm) {
    const struct {
        const char* what;
        int layout;
        image_shape shape;
        const char* mapper;
        std::string not_kept;  // the line before "File has been converted!"
    } cases[] = {
        {"NES 2.0 mapper 2", 4, {8, 0, 0x20, 0x08, ""}, "Simple ROM Switch (2.0)",
         "\nNot kept in the output: horizontal mirroring."},
        {"NES 2.0 mapper 2, submapper 2, Vs. System", 5, {16, 0, 0x20, 0x09, "\x20"}, "Simple ROM Switch (2.2)",
         "\nNot kept in the output: horizontal mirroring, console type, NES 2.0 fields."},
        {"archaic DiskDude! mapper 2", 5, {16, 0, 0x20, 'D', "iskDude!"}, "Simple ROM Switch (2)",
         "\nNot kept in the output: horizontal mirroring."},
        {"dirty mapper 2", 4, {8, 0, 0x20, 'R', "IPPER V1"}, "Simple ROM Switch (2)",
         "\nNot kept in the output: horizontal mirroring."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image("GAME.NES", c.shape);
        const run_result r = convert("GAME.NES", 8);
        EXPECT_NE(r.out.find(std::string("\nMapper Type:\t\t") + c.mapper + "\n" + c.not_kept +
                             "\nFile has been converted!\n"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(read("GAME.FAM") == expected_fam(c.layout, c.shape)) << "output differs";
    }
}

// FAM and Pasofami files count banks in a byte: larger sizes, or sizes in NES 2.0's exponent
// form, are refused before anything is created.
TEST_F(Fam, RefusesSizesABankCountCannotState) {
    // The first header has 01 in byte 9 above 01 in byte 4, so 0x101 = 257 banks. The second has
    // 0x3C, exponent 15 and multiplier 1, so 32768 bytes: a size that two banks could state,
    // refused for its form.
    const struct {
        const char* what;
        std::string header;
        std::size_t data;
        std::string message;
    } cases[] = {
        {"257 PRG banks", "4E 45 53 1A 01 00 20 08 00 01 00 00 00 00 00 00", 257u * 16384,
         "\n257 PRG and 0 CHR banks; 255 of each at most.\nCannot convert image.\n"},
        {"PRG in the exponent form", "4E 45 53 1A 3C 00 20 08 00 0F 00 00 00 00 00 00", 32768,
         "\nA ROM size is in NES 2.0's exponent form.\nCannot convert image.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both conversions share this refusal and its wording.
        for (const int key : {7, 8}) {
            // A folder for each key, so that the count of one entry speaks for this run alone.
            temp_dir fresh;
            bytes data = hex(c.header);
            append(data, repeat(0x5A, c.data));
            write_file(fresh.file("GAME.NES"), data);
            run_options options;
            options.cwd = fresh.path();
            const run_result r = run_program("GAME.NES\n" + fkey(key) + "\n" + fkey(9), options);
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_NE(r.out.find(c.message + pause_text), std::string::npos) << r.out;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh.path()), {}), 1) << "nothing created";
        }
    }
}

TEST_F(Fam, APlayChoiceImageMustHoldItsInstRom) {
    // Bit 1 of byte 7 marks a PlayChoice-10 image, which claims 8192 bytes of INST-ROM after the
    // CHR: 40976 + 8192 = 49168. The image made here ends before them.
    image("GAME.NES", {2, 1, 0x00, 0x02, ""});
    const run_result r = convert("GAME.NES", 8);
    EXPECT_NE(r.out.find("\nThe file is short: 40976 of 49168 bytes.\nCannot convert image.\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(exists("GAME.FAM"));
    bytes whole = make_image({2, 1, 0x00, 0x02, ""});
    // Supplies the claimed bytes with a value of their own; expected_fam gets just the shape, so
    // any of them in the output would show as a difference.
    append(whole, repeat(0x77, 8192));
    write_file(dir.file("GAME.NES"), whole);
    ASSERT_EQ(convert("GAME.NES", 8).exit_code, 0);
    EXPECT_TRUE(read("GAME.FAM") == expected_fam(1, {2, 1, 0x00, 0x02, ""}));
}

TEST_F(Fam, RefusesASourceShorterThanItsHeaderClaims) {
    bytes data = make_image({2, 1, 0, 0, ""});
    // One byte is enough: the length is compared exactly, not in whole banks.
    data.resize(data.size() - 1);
    write_file(dir.file("GAME.NES"), data);
    const run_result r = convert("GAME.NES", 8);
    EXPECT_NE(r.out.find("\nThe file is short: 40975 of 40976 bytes.\nCannot convert image.\n" +
                         pause_text),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(exists("GAME.FAM"));

    // Longer is fine: the extra bytes are ignored.
    bytes longer = make_image({2, 1, 0, 0, ""});
    // Extra bytes of a distinct value, which would show if they reached the output.
    append(longer, repeat(0xAB, 1000));
    write_file(dir.file("GAME.NES"), longer);
    ASSERT_EQ(convert("GAME.NES", 8).exit_code, 0);
    EXPECT_EQ(read("GAME.FAM"), expected_fam(1, {2, 1, 0, 0, ""}));
}

TEST_F(Fam, NeverWritesOverTheSourceItself) {
    // An image stored under the name the writer derives, in the same or another case, or
    // reached through a link.
    image("SELF.FAM", {2, 1, 0, 0, ""});
    // The derived name is LOWER.FAM, which meets this file only when case is ignored.
    image("lower.fam", {2, 1, 0, 0, ""});
    image("LINKED.NES", {2, 1, 0, 0, ""});
    // Here the names differ and the file is the same, so comparing names would not find the clash.
    std::filesystem::create_symlink("LINKED.NES", dir.file("LINKED.FAM"));
    for (const std::string name : {"SELF.FAM", "lower.fam", "LINKED.NES"}) {
        SCOPED_TRACE(name);
        const std::string stored = name == "LINKED.NES" ? "LINKED.NES" : name;
        // Read before the run, since the source is also the output at risk.
        const bytes before = read(stored);
        const run_result r = convert(name, 8);
        EXPECT_NE(r.out.find(" is the image itself.\nCannot convert image.\n" + pause_text), std::string::npos) << r.out;
        EXPECT_EQ(read(stored), before);
    }
}

TEST_F(Fam, RefusesAnOutputNameThatWouldNotFit) {
    // 78 bytes fit as a source name, but .FAM in place of .N makes 80.
    const std::string name = std::string(76, 'A') + ".N";
    image(name, {2, 1, 0, 0, ""});
    const run_result r = convert(name, 8);
    EXPECT_NE(r.out.find("\nAn output name would have more than 79 bytes.\nCannot convert image.\n" + pause_text),
              std::string::npos)
        << r.out;
    // The refusal comes before the destination is printed, so no name that cannot be made is
    // shown.
    EXPECT_EQ(r.out.find("Destination filename"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Fam, WritesIntoTheFolderOfTheSourceInItsSpelling) {
    std::filesystem::create_directories(dir.file("Roms"));
    image("Roms/game.nes", {2, 1, 0, 0, ""});
    // An old output in lower case, which the derived name GAME.FAM must find.
    write_file(dir.file("Roms/game.fam"), {'o', 'l', 'd'});
    const run_result r = convert("roms/GAME.nes", 8);
    // The display has the whole path in upper case; the files are still reached through the
    // folder's real spelling, Roms.
    EXPECT_NE(r.out.find("Destination filename:   ROMS/GAME.FAM\n"), std::string::npos);
    EXPECT_EQ(read("Roms/game.fam"), expected_fam(1, {2, 1, 0, 0, ""})) << "the existing file, whatever its case";
    // The upper-case display name must not turn into a folder of its own.
    EXPECT_FALSE(exists("ROMS"));

    // With the old file gone there is no spelling left to follow.
    std::filesystem::remove(dir.file("Roms/game.fam"));
    ASSERT_EQ(convert("roms/GAME.nes", 8).exit_code, 0);
    EXPECT_TRUE(exists("Roms/GAME.FAM")) << "a new file gets the program's own spelling";
}

// A write that fails (here at a file size limit) leaves no output, not even part of one, and
// an old output as it was.
TEST_F(Fam, AFailedWriteIsReportedAndLeavesTheOldOutputAsItWas) {
    const bytes source = image("GAME.NES", {8, 0, 0x20, 0, ""});
    const bytes old_output = {'o', 'l', 'd'};
    write_file(dir.file("GAME.FAM"), old_output);
    // The third argument limits the size of a written file; layout 4 needs 262413 bytes, so the
    // write stops partway.
    const run_result r = convert("GAME.NES", 8, 100000);
    // Unlike the subcommand, which ends with 1, the interactive program reports the failed write
    // and still ends normally.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "\nCan't write destination file: File too large\n");
    EXPECT_EQ(r.out.find("converted!"), std::string::npos);
    EXPECT_TRUE(r.out.find(pause_text) != std::string::npos);
    EXPECT_EQ(read("GAME.FAM"), old_output);
    EXPECT_EQ(read("GAME.NES"), source);
    // The image and the old output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary file left";
}

}  // namespace
}  // namespace tolvane::testing
