// tolvane fam and tolvane pasofami through the real binary: the files of F8 and F7 byte for
// byte, one line per converted image, the same refusals with messages on standard error, and
// every refused image and old output left as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/fam_expected.hpp"
#include "support/keys.hpp"
#include "support/prm_expected.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program on images built in the test's folder and compares its exit code, both output
// streams and the files left behind with fixed text or bytes. The fixture's helpers write the
// inputs, run or run_program starts the program, and read, exists or a snapshot from contents
// shows the result. Conversion lines are expected on standard output, refusals and the closing
// count on standard error, and exit code 1 when an image is refused. One test drives the prompt's
// keys as the reference for the subcommands. The count of folder entries made here includes hidden
// names, so a leftover temporary file raises it.
std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class ConvertCommand : public Collection {};

// Output names are the stem in upper case: Four.NES and three.nes become FOUR.FAM and THREE.FAM.
// Bit 0 of the flags gives the mirroring in the line: 0x01 reads vertical, while 0x20 and 0x00
// leave the bit clear and read horizontal.
TEST_F(ConvertCommand, FamWritesEachImageAsF8DoesWithOneLineEach) {
    const struct {
        const char* name;
        int layout;
        image_shape shape;
    } images[] = {
        {"one.nes", 1, {2, 1, 0x01, 0, ""}},
        {"Four.NES", 4, {8, 0, 0x20, 0, ""}},
        {"five.nes", 5, {16, 0, 0x20, 0, ""}},
        {"three.nes", 3, {2, 4, 0x00, 0, ""}},
    };
    std::vector<std::string> args = {"fam"};
    // Images and arguments are made in table order, and the expected output depends on it, since
    // the program prints its lines in argument order.
    for (const auto& i : images) {
        image(i.name, i.shape);
        args.push_back(i.name);
    }
    const run_result r = run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "fam: 4 written\n");
    // A FAM file has no place for the mirroring.
    EXPECT_EQ(r.out,
              "one.nes -> ONE.FAM (not kept: vertical mirroring)\nFour.NES -> FOUR.FAM (not kept: horizontal mirroring)\n"
              "five.nes -> FIVE.FAM (not kept: horizontal mirroring)\n"
              "three.nes -> THREE.FAM (not kept: horizontal mirroring)\n");
    for (const std::string out : {"ONE.FAM", "FOUR.FAM", "FIVE.FAM", "THREE.FAM"}) EXPECT_TRUE(exists(out)) << out;
    // The layout number and the index must both fit the table row: row 1, eight PRG banks with
    // mapper 2, is layout 4.
    EXPECT_EQ(read("ONE.FAM"), expected_fam(1, images[0].shape));
    EXPECT_EQ(read("FOUR.FAM"), expected_fam(4, images[1].shape));
    EXPECT_EQ(read("FIVE.FAM"), expected_fam(5, images[2].shape));
    EXPECT_EQ(read("THREE.FAM"), expected_fam(3, images[3].shape));
}

// The line of a converted image names what the output leaves out, as F7 and F8 do.
TEST_F(ConvertCommand, TheLineSaysWhatTheOutputLeavesOut) {
    // 0x12 holds two facts: the high nibble is mapper 1 and bit 1 is the battery. The PRM set
    // loses both, but the mirroring is not in its list as it is in a FAM line.
    image("mmc1.nes", {2, 1, 0x12, 0, ""});
    image("vs.nes", {8, 0, 0x20, 0x01, ""});
    const run_result set = run({"pasofami", "mmc1.nes"});
    EXPECT_EQ(set.exit_code, 0);
    EXPECT_EQ(set.out, "mmc1.nes -> MMC1.PRM MMC1.PRG MMC1.CHR (not kept: mapper 1, battery-backed RAM)\n");
    const run_result fam = run({"fam", "vs.nes"});
    EXPECT_EQ(fam.exit_code, 0);
    EXPECT_EQ(fam.out, "vs.nes -> VS.FAM (not kept: horizontal mirroring, console type)\n") << "layout 4 is mapper 2's";
}

TEST_F(ConvertCommand, PasofamiWritesEachSetAsF7Does) {
    const image_shape small{2, 1, 0x00, 0, ""};
    const image_shape large{8, 0, 0x01, 0, ""};
    image("small.nes", small);
    image("large.nes", large);
    // Stands under the very name a CHR output of large.nes would take, so both a delete and an
    // overwrite would show.
    file("LARGE.CHR", {'o', 'l', 'd'});
    const run_result r = run({"pasofami", "small.nes", "large.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "small.nes -> SMALL.PRM SMALL.PRG SMALL.CHR\nlarge.nes -> LARGE.PRM LARGE.PRG\n");
    const bytes prm = read("SMALL.PRM");
    // Flags 0x00, which the program's lines call horizontal mirroring, pair with the text small_v,
    // and 0x01 pairs with large_h.
    EXPECT_EQ(std::string(prm.begin(), prm.end()), prm::small_v);
    EXPECT_EQ(read("SMALL.PRG"), prg_banks(small));
    EXPECT_EQ(read("SMALL.CHR"), chr_banks(small));
    const bytes large_prm = read("LARGE.PRM");
    EXPECT_EQ(std::string(large_prm.begin(), large_prm.end()), prm::large_h);
    EXPECT_EQ(read("LARGE.PRG"), prg_banks(large));
    EXPECT_EQ(read("LARGE.CHR"), (bytes{'o', 'l', 'd'})) << "no video banks: the old file stays";
}

// Each cause of refusal has its own file. The good image comes last among the arguments, so its
// output proves that the run goes on after ten refusals.
TEST_F(ConvertCommand, RefusedImagesAreReportedAndLeaveEveryFileAsItWas) {
    image("good.nes", {2, 1, 0, 0, ""});
    image("trained.nes", {2, 1, 0x04, 0, ""});
    // Mapper 2 with four PRG banks. The images of 8 and 16 banks in the first test fit layouts 4
    // and 5; this one fits none, and the old WIDE.FAM made below must survive the refusal.
    image("wide.nes", {4, 0, 0x20, 0, ""});
    file("text.nes", {'h', 'e', 'l', 'l', 'o'});
    bytes truncated = make_image({2, 1, 0, 0, ""});
    // The whole image has 16 + 2 * 16384 + 8192 = 40976 bytes, the second number in the message.
    // The cut falls inside the PRG data.
    truncated.resize(30000);
    file("short.nes", truncated);
    image("SELF.FAM", {2, 1, 0, 0, ""});
    // The subcommands take the file system's names, NAME_MAX bytes (the prompt's 79 are the
    // prompt's): a name of 255 bytes whose FAM file would have 257, and one of 260.
    const std::string long_name = std::string(253, 'A') + ".N";
    image(long_name, {2, 1, 0, 0, ""});
    file("WIDE.FAM", {'o', 'l', 'd'});
    // No file is made under this name, as the file system could not hold it. The refusal must
    // speak of the length and not, as for missing.nes, of a file that is not there.
    const std::string too_long = std::string(256, 'B') + ".nes";
    // NES 2.0 sizes no bank count can state: 16 KB of PRG in the exponent form, and 256 CHR banks.
    bytes exponent = hex("4E 45 53 1A 38 00 00 08 00 0F 00 00 00 00 00 00");
    append(exponent, prg_bank(0));
    file("exponent.nes", exponent);
    // The high nibble of byte 9 extends the CHR count: 1 there and 0x00 in byte 5 make 256 banks,
    // one over the limit. All their bytes follow, so the file is refused for its count and not for
    // being short.
    bytes many = hex("4E 45 53 1A 01 00 00 08 00 10 00 00 00 00 00 00");
    append(many, prg_bank(0));
    append(many, repeat(0x42, 256 * 8192));
    file("many.nes", many);
    // Must come after the last input is written and before the first run, or an input would look
    // like a file the program made.
    const auto before = contents();

    const run_result r = run({"fam", "trained.nes", "wide.nes", "text.nes", "short.nes", "SELF.FAM", long_name,
                              "missing.nes", too_long, "exponent.nes", "many.nes", "good.nes"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "tolvane: trained.nes: cannot convert: the image is a trained ROM\n"
              "tolvane: wide.nes: cannot convert: the image fits none of the FAM layouts\n"
              "tolvane: text.nes: cannot convert: not an iNES image\n"
              "tolvane: short.nes: cannot convert: the file is short: 30000 of 40976 bytes\n"
              "tolvane: SELF.FAM: cannot convert: the output SELF.FAM is the image itself\n"
              "tolvane: " + long_name + ": cannot convert: an output name would have more than 255 bytes\n"
              "tolvane: missing.nes: cannot open: No such file or directory\n"
              "tolvane: " + too_long + ": the name has more than 255 bytes; nothing was written\n"
              "tolvane: exponent.nes: cannot convert: a ROM size is in NES 2.0's exponent form\n"
              "tolvane: many.nes: cannot convert: 1 PRG and 256 CHR banks; 255 of each at most\n"
              "fam: 1 written, 10 refused\n");
    EXPECT_EQ(r.out, "good.nes -> GOOD.FAM (not kept: horizontal mirroring)\n") << "the others are still handled";
    auto after = contents();
    EXPECT_EQ(after.erase("GOOD.FAM"), 1u);
    EXPECT_EQ(after, before) << "only the good image's output was written";

    // Pasofami refuses a trained image as F7 does, and a non-image before any file is written.
    const run_result set = run({"pasofami", "trained.nes", "text.nes", "many.nes"});
    EXPECT_EQ(set.exit_code, 1);
    EXPECT_EQ(set.err,
              "tolvane: trained.nes: cannot convert: the image is a trained ROM\n"
              "tolvane: text.nes: cannot convert: not an iNES image\n"
              "tolvane: many.nes: cannot convert: 1 PRG and 256 CHR banks; 255 of each at most\n"
              "pasofami: 3 refused\n");
    EXPECT_EQ(set.out, "");
    after = contents();
    after.erase("GOOD.FAM");
    EXPECT_EQ(after, before);
}

// For each shape the key's result is recorded and removed, then the subcommand runs on the same
// image. No outcome is written down here, so a change that alters both ways alike passes this
// test.
TEST_F(ConvertCommand, RefusesAndConvertsExactlyWhatTheKeysDo) {
    // The same image through F8 (or F7) and through the subcommand: the same outcome and the
    // same bytes.
    const image_shape shapes[] = {
        {0, 1, 0, 0, ""}, {1, 2, 0x01, 0, ""}, {2, 4, 0, 0, ""}, {3, 0, 0x20, 0, ""}, {8, 0, 0x20, 0, ""},
        {8, 0, 0x30, 0, ""}, {16, 0, 0x20, 0, ""}, {2, 1, 0x04, 0, ""}, {2, 5, 0, 0, ""}, {5, 3, 0x40, 0, ""},
        {8, 0, 0x20, 0x08, ""},                      // NES 2.0, mapper 2: layout 4
        {8, 0, 0x20, 0x10, std::string(8, 'x')},     // dirty: byte 7 is not read, mapper 2
        {8, 0, 0x20, 0x10, ""},                      // iNES: mapper 0x12, no layout
        {2, 1, 0x00, 0x02, ""},                      // PlayChoice-10 without its INST-ROM: short
    };
    const struct {
        const char* subcommand;
        int key;
        std::vector<std::string> outputs;
    } conversions[] = {{"fam", 8, {"GAME.FAM"}}, {"pasofami", 7, {"GAME.PRM", "GAME.PRG", "GAME.CHR"}}};
    for (const auto& c : conversions) {
        for (const image_shape& shape : shapes) {
            SCOPED_TRACE(::testing::Message() << c.subcommand << " of " << shape.prg << " PRG, " << shape.chr
                                              << " CHR, flags " << int(shape.flags));
            // Without this, the last shape's outputs would be taken for this one's when the image
            // is refused. Removing a file that is not there is no error.
            for (const std::string& o : c.outputs) fs::remove(dir.file(o));
            image("GAME.NES", shape);
            run_options keys;
            keys.cwd = dir.path();
            // Standard input plays the session: the image's name, the conversion key, then F9. The
            // exit code must be 0 whether or not the image converts, so the message in the output
            // tells which it was.
            const run_result by_key = run_program("GAME.NES\n" + fkey(c.key) + "\n" + fkey(9), keys);
            ASSERT_EQ(by_key.exit_code, 0);
            const bool key_converted = by_key.out.find("File has been converted!") != std::string::npos;
            std::vector<bytes> key_outputs;
            for (const std::string& o : c.outputs) {
                // An output that is not there is kept as empty bytes, and one that is there is
                // removed, so what is read after the next run comes from the subcommand alone.
                key_outputs.push_back(exists(o) ? read(o) : bytes{});
                fs::remove(dir.file(o));
            }
            const run_result by_command = run({c.subcommand, "GAME.NES"});
            EXPECT_EQ(by_command.exit_code == 0, key_converted) << by_command.err;
            for (std::size_t i = 0; i < c.outputs.size(); ++i) {
                // A file that neither way wrote, such as GAME.CHR for an image without CHR banks,
                // compares empty with empty and passes.
                EXPECT_EQ(exists(c.outputs[i]) ? read(c.outputs[i]) : bytes{}, key_outputs[i]) << c.outputs[i];
            }
        }
    }
}

TEST_F(ConvertCommand, AFailedWriteIsReportedAndNeverCalledSuccess) {
    const bytes source = image("GAME.NES", {8, 0, 0x20, 0, ""});
    run_options options;
    options.cwd = dir.path();
    options.args = {"fam", "GAME.NES"};
    // Eight PRG banks alone are 8 * 16384 = 131072 bytes, so the FAM file cannot fit. The limit
    // has to stay below that size for the write to fail.
    options.file_size_limit = 100000;
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    // With a single image no count line follows, unlike in the runs of several.
    EXPECT_EQ(r.err, "tolvane: GAME.NES: cannot write GAME.FAM: File too large\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read("GAME.NES"), source);
}

// The subcommands write their outputs as the keys do: a link or a FIFO in an output's place is
// replaced, never written through, and a source that is no regular file is never read.
TEST_F(ConvertCommand, OutputsReplaceLinksAndFifosAndASourceMustBeARegularFile) {
    const image_shape shape{2, 1, 0, 0, ""};
    fs::create_directories(dir.file("elsewhere"));
    const bytes victim = file("elsewhere/victim", {'v', 'i', 'c', 't', 'i', 'm'});
    image("link.nes", shape);
    // The target is relative to the link's own folder, so the link resolves, and a write through
    // it would change victim.
    fs::create_symlink("elsewhere/victim", dir.file("LINK.FAM"));
    image("fifo.nes", shape);
    ASSERT_EQ(mkfifo(dir.file("FIFO.FAM").c_str(), 0600), 0);
    // This FIFO is a source, not an output. Its place between the two good images shows that the
    // run goes on after refusing it.
    ASSERT_EQ(mkfifo(dir.file("pipe.nes").c_str(), 0600), 0);
    run_options options;
    options.cwd = dir.path();
    options.args = {"fam", "link.nes", "pipe.nes", "fifo.nes"};
    options.timeout_seconds = 10;  // a FIFO opened to read or write could wait for ever
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: pipe.nes: not a regular file\nfam: 2 written, 1 refused\n");
    EXPECT_EQ(r.out, "link.nes -> LINK.FAM (not kept: horizontal mirroring)\nfifo.nes -> FIFO.FAM (not kept: horizontal mirroring)\n");
    EXPECT_EQ(read("elsewhere/victim"), victim);
    for (const std::string out : {"LINK.FAM", "FIFO.FAM"}) {
        SCOPED_TRACE(out);
        // symlink_status looks at the entry itself; status would follow a link left in place and
        // report victim, a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(out))));
        EXPECT_EQ(read(out), expected_fam(1, shape));
    }
}

// The three old bytes can survive only if the output is not truncated before the new content is
// complete.
TEST_F(ConvertCommand, AFailedWriteLeavesTheOldOutputAndNoTemporaryFile) {
    const bytes source = image("GAME.NES", {8, 0, 0x20, 0, ""});
    const bytes old_fam = file("GAME.FAM", {'o', 'l', 'd'});
    run_options options;
    options.cwd = dir.path();
    options.args = {"fam", "GAME.NES"};
    options.file_size_limit = 100000;
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: GAME.NES: cannot write GAME.FAM: File too large\n");
    EXPECT_EQ(read("GAME.FAM"), old_fam);
    EXPECT_EQ(read("GAME.NES"), source);
    EXPECT_EQ(entries(dir.path()), 2u) << "no temporary file left";
}

// In a shared folder (sticky, as /tmp) another user's old output cannot be replaced: the whole
// set is refused, the outputs already complete are taken back, and the next image goes on.
TEST_F(ConvertCommand, ASetThatCannotTakeItsNamesIsReportedAndChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    fs::create_directory(dir.file("shared"));
    // User 65534 needs search permission on the parent folder to reach shared; add keeps the bits
    // already set.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    // Other users may create files here, but the sticky bit keeps them from replacing or removing
    // files they do not own. So GAME.PRM can be put in place while GAME.PRG cannot.
    fs::permissions(dir.file("shared"), static_cast<fs::perms>(01777));
    image("shared/GAME.NES", {2, 1, 0, 0, ""});
    image("shared/OTHER.NES", {2, 0, 0, 0, ""});
    // Written by the test as root, so it belongs to another user than the one the program runs as.
    const bytes old_prg = file("shared/GAME.PRG", {'o', 'l', 'd'});
    run_options options;
    options.cwd = dir.file("shared");
    options.user = 65534;
    options.args = {"pasofami", "GAME.NES", "OTHER.NES"};
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "tolvane: GAME.NES: cannot put GAME.PRM GAME.PRG GAME.CHR in place: Operation not permitted\n"
              "pasofami: 1 written, 1 refused\n");
    EXPECT_EQ(r.out, "OTHER.NES -> OTHER.PRM OTHER.PRG\n");
    EXPECT_FALSE(exists("shared/GAME.PRM")) << "the PRM file, complete, was taken back";
    EXPECT_FALSE(exists("shared/GAME.CHR"));
    EXPECT_EQ(read("shared/GAME.PRG"), old_prg);
    EXPECT_EQ(entries(dir.file("shared")), 5u) << "two images, the old PRG and OTHER's set; no temporary file";
}

// On a case-sensitive file system neither roms nor GAME.nes exists as typed, so both parts must be
// matched without regard to case. The line repeats the typed name on the left and gives the folder
// as found on the right.
TEST_F(ConvertCommand, NamesAreFoundAsThePromptFindsThem) {
    fs::create_directories(dir.file("Roms"));
    image("Roms/game.nes", {2, 1, 0, 0, ""});
    const run_result r = run({"fam", "roms/GAME.nes"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "roms/GAME.nes -> Roms/GAME.FAM (not kept: horizontal mirroring)\n");
    EXPECT_EQ(read("Roms/GAME.FAM"), expected_fam(1, {2, 1, 0, 0, ""}));
    // Exit code 2 marks a wrong call, apart from the 1 for refused images.
    EXPECT_EQ(run({"fam"}).exit_code, 2) << "at least one file";
}

}  // namespace
}  // namespace tolvane::testing
