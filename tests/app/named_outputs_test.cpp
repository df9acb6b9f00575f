// -o of fam, pasofami and to-nes through the real binary: the outputs the user names, written by
// the rules of every named output (a link followed to the file it names, never replaced; anything
// but a regular file or nothing refused; - for standard output), and names as long as the file
// system takes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/fam_expected.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs the converter binary in a temporary folder and checks which files appear, what they hold
// and what is printed when the user names the output. Two of the tests are driven by tables: each
// row empties the folder, makes a fresh image, runs an optional setup step, takes a snapshot of
// the names, runs the command and compares the names again. That order matters, because whatever
// the setup makes has to be in the snapshot, or it would count as something the program made. The
// other two tests check to-nes with a file name and with -, and fam writing to standard output.
class NamedOutputs : public Collection {
protected:
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            all.insert(e.path().lexically_relative(dir.path()).string());
        }
        return all;
    }
};

// Two PRG banks and one CHR bank, so an image is 16 + 2 * 16384 + 8192 = 40976 bytes. Bit 0 of the
// third value is the vertical mirroring flag, which a FAM file cannot hold; that is why the
// expected fam lines report it as not kept.
const image_shape shape{2, 1, 0x01, 0, ""};

// Each named output made where the name leads, the line naming it as given, and nothing else
// made, beside the image or elsewhere.
TEST_F(NamedOutputs, EachSubcommandWritesTheOutputItIsGiven) {
    const struct {
        const char* what;
        // Null where the image alone is enough. A plain function pointer takes only lambdas
        // without captures, so the folder is passed in.
        void (*make)(const temp_dir& d);
        std::vector<std::string> args;
        std::string line;
        std::vector<std::string> made;  // new names, the first holding the output checked
    } cases[] = {
        {"fam -o", nullptr, {"fam", "-o", "out/Other.fam", "GAME.NES"}, "GAME.NES -> out/Other.fam (not kept: vertical mirroring)\n",
         {"out/Other.fam"}},
        {"pasofami -o BASE", nullptr, {"pasofami", "-o", "out/set", "GAME.NES"},
         "GAME.NES -> out/set.PRM out/set.PRG out/set.CHR\n", {"out/set.PRM", "out/set.PRG", "out/set.CHR"}},
        {"fam -o through a link to a file elsewhere",
         [](const temp_dir& d) {
             // The target already exists here, so its name is in the snapshot before the run, and
             // only the content check can tell that the three old bytes were replaced.
             write_file(d.file("out/victim.fam"), {'o', 'l', 'd'});
             fs::create_symlink("out/victim.fam", d.file("LINK.FAM"));
         },
         {"fam", "-o", "LINK.FAM", "GAME.NES"}, "GAME.NES -> LINK.FAM (not kept: vertical mirroring)\n", {"out/victim.fam"}},
        {"fam -o through a link to nothing", [](const temp_dir& d) { fs::create_symlink("out/new.fam", d.file("LINK.FAM")); },
         {"fam", "-o", "LINK.FAM", "GAME.NES"}, "GAME.NES -> LINK.FAM (not kept: vertical mirroring)\n", {"out/new.fam"}},
        {"a name of 250 bytes", nullptr, {"fam", std::string(246, 'n') + ".nes"},
         std::string(246, 'n') + ".nes -> " + std::string(246, 'N') + ".FAM (not kept: vertical mirroring)\n", {std::string(246, 'N') + ".FAM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share the fixture's folder, so nothing of the previous row may remain.
        // remove_all removes a link itself and does not follow it.
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        fs::create_directory(dir.file("out"));
        // The image is the last argument in every row. The long one has 246 + 4 = 250 bytes, five
        // short of the usual Linux limit of 255 for one name.
        const std::string image_name = c.args.back() == "GAME.NES" ? "GAME.NES" : c.args.back();
        image(image_name, shape);
        if (c.make) c.make(dir);
        std::set<std::string> before = names();
        // symlink_status does not follow the link, and gives "not found" rather than an error in
        // the rows that have no LINK.FAM.
        const bool link = fs::is_symlink(fs::symlink_status(dir.file("LINK.FAM")));
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.line);
        std::set<std::string> after = names();
        // Adding the expected names to the old snapshot gives the exact set wanted afterwards.
        // Inserting a name already there changes nothing, so an overwritten target and a new file
        // go through the same comparison.
        for (const std::string& made : c.made) {
            before.insert(made);
            // Looked at without following links, so an output that is itself a link fails.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(made)))) << made;
        }
        // Equality works both ways: a leftover temporary file fails it as much as a missing output
        // does.
        EXPECT_EQ(after, before) << "nothing else made";
        if (link) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("LINK.FAM")))) << "the link stays a link";
        }
        // The bytes are compared for fam only; the pasofami row is checked by its names and its
        // printed line.
        if (c.args.front() == "fam") {
            EXPECT_EQ(read(c.made.front()), expected_fam(1, shape));
        }
    }
}

// to-nes -o: a name beside the image it came from, which stays; one that exists is replaced as
// every named output is; the file it is made from, never.
TEST_F(NamedOutputs, ToNesWritesTheImageItIsNamed) {
    image("GAME.NES", shape);
    // Leaves GAME.FAM beside GAME.NES; the conversions below all start from it.
    ASSERT_EQ(run({"fam", "GAME.NES"}).exit_code, 0);
    const bytes original = read("GAME.NES");
    const run_result beside = run({"to-nes", "GAME.FAM"});
    EXPECT_EQ(beside.exit_code, 1) << "refused beside the image, as before";

    const run_result named = run({"to-nes", "-o", "AGAIN.NES", "GAME.FAM"});
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(named.out, "GAME.FAM -> AGAIN.NES\n");
    EXPECT_EQ(read("GAME.NES"), original);
    const bytes again = read("AGAIN.NES");
    // Must stop the test on a mismatch: the std::equal below has no end for its second range and
    // would read past a shorter original.
    ASSERT_EQ(again.size(), original.size());
    // The first 16 bytes, the header, are left out because the mirroring flag was lost on the way
    // through the FAM file.
    EXPECT_TRUE(std::equal(again.begin() + 16, again.end(), original.begin() + 16)) << "the same banks";

    // Kept from before the run, so that a refusal that came only after the file was cut or
    // overwritten would show.
    const bytes fam = read("GAME.FAM");
    const run_result itself = run({"to-nes", "-o", "GAME.FAM", "GAME.FAM"});
    EXPECT_EQ(itself.exit_code, 1);
    EXPECT_EQ(itself.err, "tolvane: GAME.FAM: cannot convert: the output GAME.FAM is a file it is made from\n");
    EXPECT_EQ(read("GAME.FAM"), fam);

    const run_result piped = run({"to-nes", "-o", "-", "GAME.FAM"});
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    // The same input gave AGAIN.NES above, so the bytes must match it; a report line mixed into
    // the output would make them differ.
    EXPECT_EQ(bytes(piped.out.begin(), piped.out.end()), read("AGAIN.NES")) << "the image alone on standard output";
}

// fam -o - writes the FAM file alone to standard output.
TEST_F(NamedOutputs, FamDashWritesToStandardOutput) {
    image("GAME.NES", shape);
    const run_result r = run({"fam", "-o", "-", "GAME.NES"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Standard output carries the file itself, so the note goes to standard error, and the run
    // still succeeds.
    EXPECT_EQ(r.err, "tolvane: GAME.NES: not kept: vertical mirroring\n") << "a FAM file holds no mirroring";
    EXPECT_TRUE(bytes(r.out.begin(), r.out.end()) == expected_fam(1, shape));
    // Also shows that no file called "-" was made.
    EXPECT_EQ(names(), (std::set<std::string>{"GAME.NES"}));
}

// What refuses a named output, before any file is made; and what the command line refuses.
TEST_F(NamedOutputs, RefusalsMakeNothing) {
    const struct {
        const char* what;
        void (*make)(const temp_dir& d);
        std::vector<std::string> args;
        // 1 where a conversion is refused, 2 where the command line itself is.
        int status;
        // Empty where the message is not checked, not where none is expected.
        std::string err;
    } cases[] = {
        {"a link to a FIFO", [](const temp_dir& d) {
             mkfifo(d.file("fifo").c_str(), 0600);
             fs::create_symlink("fifo", d.file("LINK"));
         },
         {"fam", "-o", "LINK", "GAME.NES"}, 1, "tolvane: GAME.NES: cannot convert: the output LINK is not a regular file\n"},
        {"a folder", [](const temp_dir& d) { fs::create_directory(d.file("folder")); }, {"fam", "-o", "folder", "GAME.NES"},
         1, "tolvane: GAME.NES: cannot convert: the output folder is a folder\n"},
        {"a pasofami part that is a FIFO", [](const temp_dir& d) { mkfifo(d.file("set.PRG").c_str(), 0600); },
         {"pasofami", "-o", "set", "GAME.NES"}, 1,
         "tolvane: GAME.NES: cannot convert: the output set.PRG is not a regular file\n"},
        {"a pasofami part that is a link to another part", [](const temp_dir& d) {
             // Both names lead to set.CHR, so two parts would be written to one file. The next row
             // has the same clash with a target that does not exist yet.
             write_file(d.file("set.CHR"), {'o', 'l', 'd'});
             fs::create_symlink("set.CHR", d.file("set.PRG"));
         },
         {"pasofami", "-o", "set", "GAME.NES"}, 1,
         "tolvane: GAME.NES: cannot convert: the outputs set.PRG and set.CHR are one file\n"},
        {"a pasofami part that is a link to where another part would be made",
         [](const temp_dir& d) { fs::create_symlink("set.PRG", d.file("set.PRM")); },
         {"pasofami", "-o", "set", "GAME.NES"}, 1,
         "tolvane: GAME.NES: cannot convert: the outputs set.PRM and set.PRG are one file\n"},
        {"to-nes -o a link to a FIFO", [](const temp_dir& d) {
             mkfifo(d.file("fifo").c_str(), 0600);
             fs::create_symlink("fifo", d.file("LINK"));
         },
         {"to-nes", "-o", "LINK", "GAME.FAM"}, 1, "tolvane: GAME.FAM: cannot write LINK: not a regular file; nothing was written\n"},
        {"to-nes -o the database it reads",
         [](const temp_dir& d) {
             // A complete database with no entries, so that the clash of names is the reason for
             // the refusal, not a file that cannot be parsed.
             const std::string empty = "<nes20db>\n</nes20db>\n";
             write_file(d.file("db.xml"), bytes(empty.begin(), empty.end()));
         },
         {"to-nes", "--db", "db.xml", "-o", "db.xml", "GAME.FAM"}, 1,
         "tolvane: GAME.FAM: cannot convert: the output db.xml is a file it is made from\n"},
        {"-o with two images", nullptr, {"fam", "-o", "OUT", "GAME.NES", "GAME.NES"}, 2, ""},
        {"pasofami -o -", nullptr, {"pasofami", "-o", "-", "GAME.NES"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        image("GAME.NES", shape);
        // The to-nes rows need GAME.FAM as input. It is made in every row, before the snapshot, so
        // it never counts as new.
        ASSERT_EQ(run({"fam", "GAME.NES"}).exit_code, 0);
        if (c.make) c.make(dir);
        const std::set<std::string> before = names();
        // The options are filled in here rather than left to run(), which is given only the
        // arguments, because these rows need a time limit.
        run_options o;
        o.cwd = dir.path();
        o.args = c.args;
        o.timeout_seconds = 10;  // opening a FIFO to write could wait for ever
        const run_result r = run_program("", o);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, "");
        // The names must be exactly as before: no output, no part of a set and no temporary file
        // may remain after a refusal.
        EXPECT_EQ(names(), before);
    }
}

}  // namespace
}  // namespace tolvane::testing
