// tolvane to-nes through the real binary: the round trip from every image F7 and F8 convert
// back to its PRG and CHR, the header from what the set or file records and the options, the
// guessed fields named, and every refusal and failure leaving no file behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"
#include "support/prm_expected.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// An iNES header is 16 bytes long, so what starts at offset 16 is the PRG followed by the CHR.
// Both helpers need an image of at least 16 bytes, because they do no length check before they
// move the iterator.
bytes after_header(const bytes& image) { return bytes(image.begin() + 16, image.end()); }
bytes first_16(const bytes& image) { return bytes(image.begin(), image.begin() + 16); }

// Fixture for the runs without a database. It adds a count of names and a convert-and-restore step
// to the file and process helpers of Collection, which work in the folder dir.
class ToNes : public Collection {
protected:
    // Counts names of whatever kind directly in the test folder, links and FIFOs included. The
    // iterator leaves out "." and ".." and does not go down into subfolders, which count as one
    // entry each.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {})); }

    // Converts GAME.NES with the subcommand, puts the image aside as ORIGINAL and makes it
    // again from source; the result of to-nes.
    run_result round_trip(const image_shape& shape, const char* subcommand, const std::string& source) {
        // The tests call this once per shape in the same folder, so the results of the shape
        // before must go first. fs::remove deletes a folder only when it is empty, so callers keep
        // plain files at the top level.
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        image("GAME.NES", shape);
        const run_result converted = run({subcommand, "GAME.NES"});
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a run_result.
        EXPECT_EQ(converted.exit_code, 0) << converted.err;
        // The rename keeps the image for comparison and also frees its name, since to-nes without
        // --force refuses to make GAME.NES while one exists.
        fs::rename(dir.file("GAME.NES"), dir.file("ORIGINAL"));
        return run({"to-nes", source});
    }
};

// Every layout F8 writes, with the flags and mappers a FAM file cannot keep: the banks come back
// byte for byte, the header with the layout's mapper and no flags but those guessed.
TEST_F(ToNes, EveryFamLayoutGivesItsBanksBack) {
    // The first three values are the 16 KB PRG banks, the 8 KB CHR banks and header byte 6. In
    // that byte bit 0 is vertical mirroring, bit 1 the battery, bit 3 four-screen, and the high
    // half is the low four bits of the mapper. So 0x13 is mapper 1 with battery and vertical
    // mirroring, all of which a FAM file loses.
    const image_shape shapes[] = {
        {1, 1, 0x00, 0, ""}, {2, 1, 0x13, 0, ""}, {1, 2, 0x01, 0, ""}, {2, 2, 0x40, 0, ""},
        {1, 4, 0x08, 0, ""}, {2, 4, 0x00, 0, ""}, {8, 0, 0x21, 0, ""}, {16, 0, 0x20, 0, ""},
    };
    for (const image_shape& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.prg << " PRG, " << shape.chr << " CHR, flags " << int(shape.flags));
        const run_result r = round_trip(shape, "fam", "GAME.FAM");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "GAME.FAM -> GAME.NES\n");
        // Of the three shapes with a single PRG bank, only the one that also has a single CHR bank
        // makes the PRG size a guess. The note then lists it before the mirroring and the battery;
        // the shapes with 2 or 4 CHR banks get the plain note.
        const std::string one_bank = shape.prg == 1 && shape.chr == 1
                                         ? "PRG 16 KB (the FAM's first 16 KB are zero), "
                                         : "";
        EXPECT_EQ(r.err, "tolvane: GAME.FAM: guessed: " + one_bank + "mirroring horizontal, battery off\n");
        const bytes made = read("GAME.NES");
        EXPECT_TRUE(after_header(made) == after_header(read("ORIGINAL"))) << "the PRG and CHR come back";
        // Layouts 4 and 5 are mapper 2; no layout records a flag.
        bytes header = hex("4E 45 53 1A 00 00 00 00 00 00 00 00 00 00 00 00");
        header[4] = static_cast<std::uint8_t>(shape.prg);
        header[5] = static_cast<std::uint8_t>(shape.chr);
        // The mapper's low four bits sit in the high half of byte 6, so mapper 2 is 0x20. The
        // shape with flags 0x21 therefore comes back as 0x20, without its vertical bit, and the
        // one with 0x13 comes back as 0x00.
        header[6] = shape.prg >= 8 ? 0x20 : 0x00;
        EXPECT_EQ(first_16(made), header);
    }
}

// Sets of every size F7 writes, up to 255 banks of each: the banks byte for byte, the mirroring
// from the .PRM's letter.
TEST_F(ToNes, PasofamiSetsGiveTheirBanksAndMirroringBack) {
    // 255 is the limit because the header counts the banks of each kind in one byte. The last
    // shape makes the largest image, 255 * 16384 + 255 * 8192 = 6266880 bytes after the header.
    const image_shape shapes[] = {
        {1, 0, 0x00, 0, ""}, {2, 1, 0x01, 0, ""}, {8, 0, 0x21, 0, ""}, {3, 7, 0x10, 0, ""},
        {16, 16, 0x41, 0x40, ""}, {32, 0, 0x13, 0, ""}, {255, 255, 0x01, 0, ""},
    };
    for (const image_shape& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape.prg << " PRG, " << shape.chr << " CHR, flags " << int(shape.flags));
        const run_result r = round_trip(shape, "pasofami", "GAME.PRM");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "GAME.PRM -> GAME.NES\n");
        // Mirroring is missing from this note, unlike the FAM one, because the .PRM records it.
        // The mapper is named here instead, and is given as 0 whatever the image had.
        EXPECT_EQ(r.err, "tolvane: GAME.PRM: guessed: mapper 0, battery off\n");
        const bytes made = read("GAME.NES");
        EXPECT_TRUE(after_header(made) == after_header(read("ORIGINAL"))) << "the PRG and CHR come back";
        bytes header = hex("4E 45 53 1A 00 00 00 00 00 00 00 00 00 00 00 00");
        header[4] = static_cast<std::uint8_t>(shape.prg);
        header[5] = static_cast<std::uint8_t>(shape.chr);
        // Only the mirroring bit survives a Pasofami set: flags 0x41 and 0x13 both come back as
        // 0x01, and 0x10 comes back as 0x00.
        header[6] = shape.flags & 0x01;
        EXPECT_EQ(first_16(made), header);
    }
}

// An option must both reach the header and take its field out of the guessed note. Mapper 200 is
// 0xC8: its low half 8 goes to the top of byte 6, where four-screen adds 0x08 to give 0x88, and
// its high half gives 0xC0 in byte 7. Mapper 1 with battery gives 0x10 + 0x02, and the vertical
// bit from the .PRM makes it 0x13.
TEST_F(ToNes, TheOptionsGiveTheFieldsNotRecorded) {
    const struct {
        std::vector<std::string> options;
        const char* source;
        const char* header;
        std::string guessed;  // empty: none
    } cases[] = {
        {{"--mapper", "1", "--battery", "on"}, "GAME.PRM", "4E 45 53 1A 02 01 13 00 00 00 00 00 00 00 00 00", ""},
        {{"--mapper", "200", "--mirroring", "4"}, "GAME.PRM", "4E 45 53 1A 02 01 88 C0 00 00 00 00 00 00 00 00",
         "battery off"},
        {{"--mirroring", "h", "--submapper", "0"}, "GAME.PRM", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00",
         "mapper 0, battery off"},
        {{"--mirroring", "V", "--battery", "off"}, "GAME.FAM", "4E 45 53 1A 02 01 01 00 00 00 00 00 00 00 00 00", ""},
        // The long words, as set takes them.
        {{"--mirroring", "Vertical", "--battery", "off"}, "GAME.FAM", "4E 45 53 1A 02 01 01 00 00 00 00 00 00 00 00 00",
         ""},
        {{"--mirroring", "four-screen", "--mapper", "0"}, "GAME.PRM", "4E 45 53 1A 02 01 08 00 00 00 00 00 00 00 00 00",
         "battery off"},
        {{"--mapper", "3"}, "GAME.FAM", "4E 45 53 1A 02 01 30 00 00 00 00 00 00 00 00 00",
         "mirroring horizontal, battery off"},
    };
    // One image feeds both formats. As it is vertical, "h" changes what the .PRM records and "V"
    // changes what a FAM file is guessed to have, so an ignored mirroring option would show in the
    // header.
    image("GAME.NES", {2, 1, 0x01, 0, ""});  // vertical: the .PRM says H
    ASSERT_EQ(run({"fam", "GAME.NES"}).exit_code, 0);
    ASSERT_EQ(run({"pasofami", "GAME.NES"}).exit_code, 0);
    const bytes original = read("GAME.NES");
    fs::remove(dir.file("GAME.NES"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1] + " " + c.source);
        std::vector<std::string> args = {"to-nes"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.source);
        const run_result r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // An empty list demands a silent standard error, not a note with nothing in it.
        EXPECT_EQ(r.err, c.guessed.empty() ? "" : std::string("tolvane: ") + c.source + ": guessed: " + c.guessed + "\n");
        EXPECT_EQ(first_16(read("GAME.NES")), hex(c.header));
        EXPECT_TRUE(after_header(read("GAME.NES")) == after_header(original));
        // The sources stay for the next case, but the image must go, or the next run would be
        // refused because GAME.NES exists.
        fs::remove(dir.file("GAME.NES"));
    }
}

// Given more than one file, to-nes ends with a line on standard error counting what it wrote
// and refused; given one, it says nothing more. A FAM file's mirroring is still a guess.
TEST_F(ToNes, MoreThanOneFileEndsWithASummary) {
    image("GAME.NES", {2, 1, 0x00, 0, ""});
    ASSERT_EQ(run({"fam", "GAME.NES"}).exit_code, 0);
    fs::remove(dir.file("GAME.NES"));
    // One byte fits no FAM layout, so this file is there to be refused.
    file("NOTHING.FAM", {'x'});
    const run_result one = run({"to-nes", "GAME.FAM"});
    // The exact comparison is what shows that a single file brings no summary line.
    EXPECT_EQ(one.err, "tolvane: GAME.FAM: guessed: mirroring horizontal, battery off\n");
    // Without this the second run would refuse GAME.FAM as well, and the summary would not count
    // one written.
    fs::remove(dir.file("GAME.NES"));
    const run_result two = run({"to-nes", "GAME.FAM", "NOTHING.FAM"});
    EXPECT_EQ(two.exit_code, 1);
    const std::vector<std::string> lines = lines_of(two.err);
    // This has to stop the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty()) << two.err;
    EXPECT_EQ(lines.back(), "to-nes: 1 written, 1 refused") << two.err;
}

// The .PRG and .CHR are found by the .PRM's name in any letter case, as the .PRM itself is; the
// image gets the spelling an existing file of its name has, or the upper-case one.
TEST_F(ToNes, TheSetsFilesAreFoundInAnyLetterCase) {
    const image_shape shape{2, 1, 0, 0, ""};
    fs::create_directories(dir.file("Roms"));
    file("Roms/game.prm", bytes(prm::small_v.begin(), prm::small_v.end()));
    file("Roms/Game.Prg", prg_banks(shape));
    file("Roms/GAME.chr", chr_banks(shape));
    // The folder and the .PRM are both typed in another case than they have on disk. The output
    // line repeats the source as typed, but gives the image the folder's real spelling; no
    // GAME.NES exists in any spelling, so the name is upper-case.
    const run_result r = run({"to-nes", "roms/GAME.PRM"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "roms/GAME.PRM -> Roms/GAME.NES\n");
    EXPECT_TRUE(after_header(read("Roms/GAME.NES")) == after_header(make_image(shape)));
}

// Each case fills an emptied folder, takes a picture of it, runs to-nes and expects exit code 1,
// one exact message and an unchanged folder.
TEST_F(ToNes, ARefusedSourceWritesNothing) {
    const image_shape shape{2, 1, 0, 0, ""};
    const bytes prm = bytes(prm::small_h.begin(), prm::small_h.end());
    const bytes prg = prg_banks(shape);
    const bytes chr = chr_banks(shape);
    // An empty vector means that the file is not made at all. The case of an empty .PRG therefore
    // leaves it out here and creates the file with a call of its own.
    const auto set = [&](const bytes& p, const bytes& g, const bytes& c) {
        file("GAME.PRM", p);
        if (!g.empty()) file("GAME.PRG", g);
        if (!c.empty()) file("GAME.CHR", c);
    };
    const bytes short_prm(prm.begin(), prm.end() - 1);
    bytes long_prm = prm;
    long_prm.push_back(0);
    // Two banks are 32768 bytes, so this leaves 32767; the .CHR below grows from 8192 to 8193.
    // Both miss a whole number of banks by a single byte.
    const bytes cut_prg(prg.begin(), prg.end() - 1);
    bytes long_chr = chr;
    long_chr.push_back(0);
    bytes fam_one_byte_off;
    {
        image("GAME.NES", shape);
        ASSERT_EQ(run({"fam", "GAME.NES"}).exit_code, 0);
        fam_one_byte_off = read("GAME.FAM");
        // Flipping one bit keeps the length right for the layout, so the refusal has to come from
        // the contents. The file of 600000 bytes covers the refusal by length.
        fam_one_byte_off[3] ^= 1;
        fs::remove(dir.file("GAME.NES"));
        fs::remove(dir.file("GAME.FAM"));
    }
    // The files of a case are made by a function, not up front, because the loop empties the
    // folder before each case. The lambdas hold references to the locals above, which live until
    // the loop is done.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* source;
        std::string err;
    } cases[] = {
        {"no .PRG", [&] { set(prm, {}, chr); }, "GAME.PRM",
         "cannot open GAME.PRG: No such file or directory"},
        {"a .PRM one byte short", [&] { set(short_prm, prg, chr); }, "GAME.PRM",
         "GAME.PRM holds 70 bytes; a Pasofami .PRM holds 71"},
        {"a .PRM one byte long", [&] { set(long_prm, prg, chr); }, "GAME.PRM",
         "GAME.PRM holds 72 bytes; a Pasofami .PRM holds 71"},
        {"a .PRG cut short", [&] { set(prm, cut_prg, chr); }, "GAME.PRM",
         "GAME.PRG holds 32767 bytes, not a whole number of 16 KB banks"},
        {"an empty .PRG", [&] { set(prm, {}, chr); file("GAME.PRG", {}); }, "GAME.PRM",
         "GAME.PRG is empty: the image would have no PRG ROM"},
        {"a .CHR with a byte too many", [&] { set(prm, prg, long_chr); }, "GAME.PRM",
         "GAME.CHR holds 8193 bytes, not a whole number of 8 KB banks"},
        {"a .PRG of 256 banks", [&] { set(prm, bytes(256 * 16384, 0xAA), {}); }, "GAME.PRM",
         "GAME.PRG holds more than 255 banks of 16 KB"},
        {"a FIFO for the .PRG",
         [&] {
             set(prm, {}, chr);
             // ASSERT can be used here because the lambda returns nothing. A failure leaves only
             // the lambda, and the loop goes on with the run.
             ASSERT_EQ(mkfifo(dir.file("GAME.PRG").c_str(), 0600), 0);
         },
         "GAME.PRM", "GAME.PRG is not a regular file"},
        {"a FAM of no known layout", [&] { file("GAME.FAM", fam_one_byte_off); }, "GAME.FAM",
         "the file fits none of the five FAM layouts"},
        {"a FAM too long for any layout", [&] { file("GAME.FAM", bytes(600000, 0x01)); }, "GAME.FAM",
         "the file fits none of the five FAM layouts"},
        {"an image", [&] { image("GAME.NES", shape); }, "GAME.NES",
         "not a .PRM or .FAM file, which to-nes makes an image of"},
        {"GAME.NES present",
         [&] {
             set(prm, prg, chr);
             file("GAME.NES", {'o', 'l', 'd'});
         },
         "GAME.PRM", "GAME.NES exists; --force replaces it"},
        {"a link named GAME.NES",
         [&] {
             set(prm, prg, chr);
             // The target does not exist, so a check that follows links would find the name free.
             // The refusal shows that the link itself counts as an existing GAME.NES.
             fs::create_symlink("nowhere", dir.file("GAME.NES"));
         },
         "GAME.PRM", "GAME.NES exists; --force replaces it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fs::remove takes away a link itself and not its target, so the dangling link and the
        // FIFO of earlier cases go like plain files.
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        c.make();
        const std::map<std::string, bytes> before = contents();
        // Taken next to the contents so that an extra name of any kind, such as a leftover
        // temporary file, changes the number.
        const std::size_t files = entries();
        run_options options;
        options.cwd = dir.path();
        options.args = {"to-nes", c.source};
        options.timeout_seconds = 10;  // a FIFO opened to read could wait for ever
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, std::string("tolvane: ") + c.source + ": cannot convert: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(entries(), files);
    }
}

// The first half replaces a plain file, the second a link to a file elsewhere. In both the name
// GAME.NES must end up as the new image itself.
TEST_F(ToNes, ForceReplacesAnImageOrALinkButNeverWritesThroughIt) {
    const image_shape shape{2, 1, 0x01, 0, ""};
    image("GAME.NES", shape);
    ASSERT_EQ(run({"pasofami", "GAME.NES"}).exit_code, 0);
    const bytes original = read("GAME.NES");
    file("GAME.NES", {'o', 'l', 'd'});
    const run_result replaced = run({"to-nes", "--force", "GAME.PRM"});
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_TRUE(after_header(read("GAME.NES")) == after_header(original));

    fs::create_directories(dir.file("elsewhere"));
    const bytes victim = file("elsewhere/victim", {'v'});
    fs::remove(dir.file("GAME.NES"));
    fs::create_symlink("elsewhere/victim", dir.file("GAME.NES"));
    const run_result through_link = run({"to-nes", "--force", "GAME.PRM"});
    EXPECT_EQ(through_link.exit_code, 0) << through_link.err;
    // symlink_status looks at the name without following it. Asking is_regular_file about the path
    // directly would also be true for a link that still points to the victim.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("GAME.NES"))));
    // Had the image been written through the link, its bytes would be here in place of the single
    // 'v'.
    EXPECT_EQ(read("elsewhere/victim"), victim);
}

// Several files: each handled, a refused one named, the rest made.
TEST_F(ToNes, ManyFilesGoOnAfterARefusal) {
    image("ONE.NES", {2, 1, 0, 0, ""});
    image("TWO.NES", {8, 0, 0x20, 0, ""});
    ASSERT_EQ(run({"fam", "ONE.NES", "TWO.NES"}).exit_code, 0);
    fs::remove(dir.file("ONE.NES"));
    fs::remove(dir.file("TWO.NES"));
    // The missing file stands in the middle, so TWO.NES can only appear if the run goes on after
    // the refusal. One refusal is enough for exit code 1, although two images are made.
    const run_result r = run({"to-nes", "ONE.FAM", "MISSING.FAM", "TWO.FAM"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "ONE.FAM -> ONE.NES\nTWO.FAM -> TWO.NES\n");
    // A search and not a comparison, because standard error also carries the guessed notes of the
    // other two files and the summary.
    EXPECT_NE(r.err.find("tolvane: MISSING.FAM: cannot convert: cannot open MISSING.FAM: No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(first_16(read("TWO.NES")), hex("4E 45 53 1A 08 00 20 00 00 00 00 00 00 00 00 00"));
}

// A limit on file size stands in for the full disk. Eight PRG banks are 131072 bytes, over the
// limit of 100000, so writing the image fails before it is complete. The set is made by an earlier
// run that does not have the limit.
TEST_F(ToNes, AFullDiskLeavesNoFileBehind) {
    image("GAME.NES", {8, 0, 0x20, 0, ""});
    ASSERT_EQ(run({"pasofami", "GAME.NES"}).exit_code, 0);
    fs::remove(dir.file("GAME.NES"));
    const std::map<std::string, bytes> before = contents();
    run_options options;
    options.cwd = dir.path();
    options.args = {"to-nes", "GAME.PRM"};
    options.file_size_limit = 100000;
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: GAME.PRM: cannot write GAME.NES: File too large\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(contents(), before) << "no GAME.NES and no temporary file";
    // The two are GAME.PRM and GAME.PRG; an image without CHR banks gives no .CHR.
    EXPECT_EQ(entries(), 2u);
}

// In a folder the user cannot write to, the image cannot be made and nothing changes.
TEST_F(ToNes, AReadOnlyFolderIsReported) {
    // Only root may start the program under another user id, and root itself would not be stopped
    // by the folder's permissions.
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    fs::create_directory(dir.file("locked"));
    image("locked/GAME.NES", {2, 1, 0, 0, ""});
    ASSERT_EQ(run({"fam", "locked/GAME.NES"}).exit_code, 0);
    fs::remove(dir.file("locked/GAME.NES"));
    // The other user must be able to pass through the test folder to reach "locked" inside it.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    // 0555 lets everyone list and enter the folder but not create names in it, which is the
    // failure wanted.
    fs::permissions(dir.file("locked"), static_cast<fs::perms>(0555));
    // The source must stay readable to the other user, or the run would fail at opening GAME.FAM
    // and never try to create the image.
    fs::permissions(dir.file("locked/GAME.FAM"), static_cast<fs::perms>(0644));
    run_options options;
    options.cwd = dir.file("locked");
    options.user = 65534;
    options.args = {"to-nes", "GAME.FAM"};
    const run_result r = run_program("", options);
    fs::permissions(dir.file("locked"), static_cast<fs::perms>(0755));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: GAME.FAM: cannot create GAME.NES: Permission denied\n");
    // Counted directly, since entries() looks only at the top folder. The one name left is
    // GAME.FAM, so no temporary file stayed either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("locked")), {}), 1);
}

// Bad usage gives exit code 2, where a refused file gives 1. No GAME.FAM is ever made here, so the
// expected messages also show that the arguments are checked before the source is opened.
TEST_F(ToNes, UsageErrors) {
    // The values lie just outside what is taken: mapper 256 is one more than the highest, and
    // submapper 1 fails where 0 is accepted. Four-screen is a value of --mirroring, so an option
    // of that name is unexpected.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"to-nes"}, "give at least one FILE"},
        {{"to-nes", "--mapper", "256", "GAME.FAM"}, "--mapper: '256' is not a number 0 to 255"},
        {{"to-nes", "--submapper", "1", "GAME.FAM"},
         "--submapper: '1': iNES 1.0 holds only 0"},
        {{"to-nes", "--mirroring", "diagonal", "GAME.FAM"}, "--mirroring: 'diagonal' is no mirroring"},
        {{"to-nes", "--battery", "yes", "GAME.FAM"}, "--battery: 'yes': on or off"},
        {{"to-nes", "--four-screen", "on", "GAME.FAM"}, "unexpected argument '--four-screen'"},
        {{"to-nes", "--dry-run", "GAME.FAM"}, "unexpected argument '--dry-run'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, "tolvane: " + c.err + " (try 'tolvane to-nes --help')\n");
        EXPECT_EQ(r.out, "");
    }
}

// With a header database: an image whose ROM it knows comes back whole, header and all, from
// either copier format; the options go on top of the record; a ROM it does not know, or knows
// ambiguously, gets the header the format records, and the note says why.
class ToNesDatabase : public database_collection {};

TEST_F(ToNesDatabase, TheRecordGivesTheHeaderBackWhenItKnowsTheRom) {
    // A NES 2.0 header: bits 2 and 3 of byte 7 hold the value 2, which gives the 0x08. Byte 6 is
    // mapper 4 with battery and vertical mirroring. Neither copier format records the mapper, the
    // battery or byte 10, so getting them back shows that the record was used.
    const std::string a_nes2 = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
    // The option on top changes 0x43 to 0x42, clearing the mirroring bit and keeping the rest of
    // the record. In the ambiguous case no record is used: --mapper 2 gives 0x20, the mirroring
    // comes from the .PRM, and only the battery is left to guess.
    const struct {
        const char* what;
        const char* subcommand;
        const char* source;
        std::string header;  // of the image converted
        const bytes* body;
        std::vector<std::string> options;
        std::string made;  // the header to-nes gives
        std::string notes;  // on standard error, after "tolvane: SOURCE: "
    } cases[] = {
        {"FAM, known", "fam", "GAME.FAM", a_nes2, &body_a, {}, a_nes2,
         "header from the database: Licensed\\A (USA).nes"},
        {"Pasofami, known", "pasofami", "GAME.PRM", a_nes2, &body_a, {}, a_nes2,
         "header from the database: Licensed\\A (USA).nes"},
        {"known, an option on top", "pasofami", "GAME.PRM", a_nes2, &body_a, {"--mirroring", "h"},
         "4E 45 53 1A 02 01 42 08 00 00 70 00 00 00 00 00", "header from the database: Licensed\\A (USA).nes"},
        {"known twice, with other headers", "pasofami", "GAME.PRM", "4E 45 53 1A 04 00 00 00 00 00 00 00 00 00 00 00",
         &body_c, {"--mapper", "2"}, "4E 45 53 1A 04 00 20 00 00 00 00 00 00 00 00 00",
         "2 records of the database have this ROM (ambiguous)\ntolvane: GAME.PRM: guessed: battery off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed by name, not by emptying the folder, because each run still needs db.xml.
        for (const char* leftover : {"GAME.NES", "GAME.FAM", "GAME.PRM", "GAME.PRG", "GAME.CHR"}) {
            std::filesystem::remove(dir.file(leftover));
        }
        with_header("GAME.NES", c.header, *c.body);
        ASSERT_EQ(run({c.subcommand, "GAME.NES"}).exit_code, 0);
        std::filesystem::remove(dir.file("GAME.NES"));
        std::vector<std::string> args = {"to-nes", "--db", "db.xml"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.source);
        const run_result r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.source) + " -> GAME.NES\n");
        EXPECT_EQ(r.err, "tolvane: " + std::string(c.source) + ": " + c.notes + "\n");
        // The whole image is compared, header included, as the record or the options settle every
        // byte of it.
        EXPECT_EQ(read("GAME.NES"), header_then(c.made, *c.body));
    }
}

// The copier formats hold PRG and CHR only: a record with a misc ROM lays the image out otherwise.
TEST_F(ToNesDatabase, ARecordWithAMiscRomIsNotUsed) {
    const misc_rom_game m = write_misc_rom_database(R"(mapper="0" mirroring="V")");
    // The header counts the ROM as 1 PRG bank and 2 CHR banks, while the record divides it in
    // another way. That is why a record that is found is still turned down, with a note that names
    // it.
    const bytes image = with_header("GAME.NES", "4E 45 53 1A 01 02 01 00 00 00 00 00 00 00 00 00", m.rom);
    ASSERT_EQ(run({"pasofami", "GAME.NES"}).exit_code, 0);
    std::filesystem::remove(dir.file("GAME.NES"));
    const run_result r = run({"to-nes", "--db", "db.xml", "GAME.PRM"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "tolvane: GAME.PRM: the record Licensed\\M.nes lays the ROM out otherwise; not used\n"
              "tolvane: GAME.PRM: guessed: mapper 0, battery off\n");
    EXPECT_EQ(read("GAME.NES"), image) << "the header the format records, without a misc ROM";
}

// The set is used twice: first with a database that cannot be opened, then with one that does not
// hold the ROM. The first run must leave no GAME.NES, which would also make the second one refuse.
TEST_F(ToNesDatabase, AnUnknownRomKeepsTheFormatsHeaderAndABadDatabaseWritesNothing) {
    // Mapper 0 without battery is just what to-nes guesses, and the .PRM records the vertical
    // mirroring. The header can therefore come back complete, and the last check compares the
    // whole image.
    image("GAME.NES", {2, 2, 0x01, 0, ""});  // no ROM of the database's
    ASSERT_EQ(run({"pasofami", "GAME.NES"}).exit_code, 0);
    const bytes original = read("GAME.NES");
    std::filesystem::remove(dir.file("GAME.NES"));

    const run_result missing = run({"to-nes", "--db", "none.xml", "GAME.PRM"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.out, "");
    // Only the prefix and the name of the database are checked, so the rest of the message may
    // change. Exit code 2 sets a database that fails to open apart from a refused source.
    EXPECT_TRUE(missing.err.starts_with("tolvane: ")) << missing.err;
    EXPECT_NE(missing.err.find("none.xml"), std::string::npos) << missing.err;
    EXPECT_FALSE(exists("GAME.NES"));

    const run_result unknown = run({"to-nes", "--db", "db.xml", "GAME.PRM"});
    EXPECT_EQ(unknown.exit_code, 0) << unknown.err;
    EXPECT_EQ(unknown.err, "tolvane: GAME.PRM: not in the database\ntolvane: GAME.PRM: guessed: mapper 0, battery off\n");
    EXPECT_EQ(read("GAME.NES"), original);
}

}  // namespace
}  // namespace tolvane::testing
