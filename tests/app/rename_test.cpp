// tolvane rename through the real binary: each image named as the DATs (or the database) the
// tests build name it, in its own folder; what is never done (over a file, two to one name,
// an unsafe name); the journal, and undo putting every name back.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"
#include "support/on_event.hpp"

namespace tolvane::testing {
namespace {

class Rename : public database_collection {
protected:
    // A <game> of one rom named rom_name, keyed on all of the bytes given (what follows a header).
    std::string game(const std::string& game_name, const std::string& rom_name, const bytes& rom, bool crc_only = false) {
        write_file(dir.file("key.bin"), rom);
        const expected_checksums sums = python_checksums(dir.file("key.bin"), 0, rom.size());
        std::string g = "  <game name=\"" + game_name + "\">\n    <rom name=\"" + rom_name + "\" size=\"" +
                        std::to_string(rom.size()) + "\" crc=\"" + sums.rom_crc32 + "\"";
        if (!crc_only) g += " sha1=\"" + sums.rom_sha1 + "\"";
        return g + "/>\n  </game>\n";
    }
    void write_dat(const std::string& games) {
        write_text("set.dat", "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>NES (Headerless)</name></header>\n" +
                                  games + "</datafile>\n");
    }
    // A ROM of its own for each number: its banks' patterns differ from every other's.
    static bytes rom_of(unsigned n) { return rom_bytes({n, 1, 0, 0, ""}); }
    // The folder's .nes files and what each holds.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& [name, data] : contents()) {
            if (name.ends_with(".nes") || name.ends_with(".NES")) all.insert(name);
        }
        return all;
    }
};

TEST_F(Rename, AHeaderlessCollectionTakesTheDatsNamesAndUndoGivesThemBack) {
    // Headerless images and one with a header, a CRC-only rom, and an ending in capitals.
    file("one.nes", rom_of(1));
    file("TWO.NES", rom_of(2));
    file("three.nes", header_then("4E 45 53 1A 03 01 00 00 00 00 00 00 00 00 00 00", rom_of(3)));
    file("Four (Japan).nes", rom_of(4));
    file("stranger.nes", rom_of(5));
    write_dat(game("One (USA)", "One (USA).nes", rom_of(1)) + game("Two (Europe)", "Two (Europe).nes", rom_of(2)) +
              game("Three", "Three (USA, Europe).nes", rom_of(3), true) +
              game("Four (Japan)", "Four (Japan).nes", rom_of(4)));
    const auto before = contents();
    const run_result dry = run({"rename", "--dat", "set.dat", "--dry-run", "one.nes", "TWO.NES", "three.nes",
                                "Four (Japan).nes", "stranger.nes"});
    EXPECT_EQ(dry.out,
              "one.nes -> One (USA).nes (dry run: not renamed)\n"
              "TWO.NES -> Two (Europe).NES (dry run: not renamed)\n"
              "three.nes -> Three (USA, Europe).nes (dry run: not renamed)\n");
    EXPECT_EQ(dry.exit_code, 1);
    EXPECT_EQ(contents(), before);

    const run_result r = run({"rename", "--dat", "set.dat", "--journal", "names.journal", "one.nes", "TWO.NES",
                              "three.nes", "Four (Japan).nes", "stranger.nes"});
    EXPECT_EQ(r.out, "one.nes -> One (USA).nes\nTWO.NES -> Two (Europe).NES\nthree.nes -> Three (USA, Europe).nes\n");
    EXPECT_EQ(r.err,
              "tolvane: stranger.nes: not in the DAT; not renamed\n"
              "tolvane: rename: 3 renamed, 0 refused, 1 already named so, 1 not found\n"
              "tolvane: undo with: tolvane undo names.journal\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(names(), (std::set<std::string>{"One (USA).nes", "Two (Europe).NES", "Three (USA, Europe).nes",
                                              "Four (Japan).nes", "stranger.nes"}));
    EXPECT_EQ(read("One (USA).nes"), rom_of(1));
    EXPECT_EQ(read("Two (Europe).NES"), rom_of(2));

    const run_result undo = run({"undo", "names.journal"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(lines_of(undo.out).size(), 3u) << undo.out;
    auto now = contents();
    now.erase("names.journal");
    EXPECT_EQ(now, before);
    // Again: nothing to do, nothing changed.
    const run_result again = run({"undo", "names.journal"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.out.find("(already as before the run)"), std::string::npos) << again.out;
    now = contents();
    now.erase("names.journal");
    EXPECT_EQ(now, before);
}

TEST_F(Rename, NeverOverAFileNeverTwoToOneNameAndNeverAnUnsafeName) {
    const struct {
        const char* file;
        std::string rom_name;  // as the DAT's XML writes it
        std::string err;       // after "tolvane: FILE: "
    } cases[] = {
        {"a.nes", "Taken.nes", "not renamed: Taken.nes exists"},
        {"b.nes", "Same.nes", "not renamed: Same.nes is also the name of c.nes"},
        {"c.nes", "Same.nes", "not renamed: Same.nes is also the name of b.nes"},
        {"d.nes", "../Up.nes", "not renamed: the name \"../Up.nes\" is not safe (a slash)"},
        {"e.nes", "sub/In.nes", "not renamed: the name \"sub/In.nes\" is not safe (a slash)"},
        {"f.nes", "..", "not renamed: the name \"..\" is not safe (a name of dots)"},
        {"g.nes", ".", "not renamed: the name \".\" is not safe (a name of dots)"},
        {"h.nes", "Folder\\Game.nes", "not renamed: the name \"Folder\\Game.nes\" is not safe (a backslash)"},
        // Shown with '?' for each control, so that no name drives the terminal.
        {"i.nes", "Tab&#9;Game.nes", "not renamed: the name \"Tab?Game.nes\" is not safe (a control byte)"},
        {"j.nes", "Line&#10;Game.nes", "not renamed: the name \"Line?Game.nes\" is not safe (a control byte)"},
        {"k.nes", "Del&#127;Game.nes", "not renamed: the name \"Del?Game.nes\" is not safe (a control byte)"},
        {"l.nes", "&#155;[2JClear.nes", "not renamed: the name \"?[2JClear.nes\" is not safe (a control byte)"},
    };
    std::string games;
    std::vector<std::string> args = {"rename", "--dat", "set.dat"};
    std::string expected_err;
    unsigned n = 1;
    for (const auto& c : cases) {
        // b and c are one ROM twice, found under one name.
        const unsigned rom = std::string(c.file) == "c.nes" ? n - 1 : n;
        file(c.file, rom_of(rom));
        if (std::string(c.file) != "c.nes") games += game(std::string(1, 'G').append(std::to_string(n)), c.rom_name, rom_of(rom));
        args.push_back(c.file);
        expected_err += "tolvane: " + std::string(c.file) + ": " + c.err + "\n";
        ++n;
    }
    file("Taken.nes", rom_of(99));
    write_dat(games);
    const auto before = contents();
    const run_result r = run(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expected_err + "tolvane: rename: 0 renamed, 12 refused, 0 already named so, 0 not found\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(file_exists(dir.path() + "/../Up.nes"));
}

TEST_F(Rename, TheDatabaseGivesItsEntrysFileName) {
    with_header("x.nes", "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00", body_a);
    file("y.nes", body_b);
    with_header("z.nes", "4E 45 53 1A 04 00 20 00 00 00 00 00 00 00 00 00", body_c);
    const run_result r = run({"rename", "--db", "db.xml", "--no-journal", "x.nes", "y.nes", "z.nes"});
    EXPECT_EQ(r.out, "x.nes -> A (USA).nes\ny.nes -> B (Europe).nes\n");
    EXPECT_EQ(r.err,
              "tolvane: z.nes: ambiguous in the database; not renamed\n"
              "tolvane: rename: 2 renamed, 1 refused, 0 already named so, 0 not found\n");
    EXPECT_EQ(read("B (Europe).nes"), body_b);
}

TEST_F(Rename, UndoNeverTakesANameAFileHoldsNow) {
    file("a.nes", rom_of(1));
    write_dat(game("A", "A (USA).nes", rom_of(1)));
    ASSERT_EQ(run({"rename", "--dat", "set.dat", "--journal", "n.journal", "a.nes"}).exit_code, 0);
    // Another file takes the old name meanwhile.
    file("a.nes", rom_of(2));
    const run_result r = run({"undo", "n.journal"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot rename it back: " + dir.file("a.nes") + " exists; left as it is"), std::string::npos)
        << r.err;
    EXPECT_EQ(read("a.nes"), rom_of(2));
    EXPECT_EQ(read("A (USA).nes"), rom_of(1));
}

// A journal line crafted for a file now at the name: its inode, but another size or time (an inode
// used again by a new file) is another file, and undo leaves it.
TEST_F(Rename, UndoTakesOnlyTheFileTheRunRenamed) {
    file("New.nes", rom_of(1));
    struct stat info;
    ASSERT_EQ(stat(dir.file("New.nes").c_str(), &info), 0);
    const std::string identity = std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
    char time[64];
    std::snprintf(time, sizeof time, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
    const std::string names = std::string(1, ' ').append(dir.file("New.nes")).append(" ").append(dir.file("old.nes"));
    const struct {
        const char* what;
        std::string fields;  // SIZE MTIME
        bool put_back;
    } cases[] = {
        {"another size", std::to_string(info.st_size + 1) + " " + time, false},
        {"another time", std::to_string(info.st_size) + " 1.000000000", false},
        {"the file as it is", std::to_string(info.st_size) + " " + time, true},
    };
    for (const auto& c : cases) {
        write_text("c.journal", "tolvane journal 1\nrename " + identity + " " + c.fields + names + "\nend\n");
        const run_result r = run({"undo", "c.journal"});
        EXPECT_EQ(r.exit_code, c.put_back ? 0 : 1) << c.what << ": " << r.err;
        EXPECT_EQ(exists("old.nes"), c.put_back) << c.what;
        EXPECT_EQ(exists("New.nes"), !c.put_back) << c.what;
        if (!c.put_back) {
            EXPECT_NE(r.err.find("another file than the one the run wrote"), std::string::npos) << r.err;
        }
    }
}

TEST_F(Rename, WantsOneSource) {
    file("a.nes", rom_of(1));
    write_dat("");
    const struct {
        std::vector<std::string> args;
        const char* err_start;
    } cases[] = {
        {{"rename", "a.nes"}, "tolvane: give --dat FILE or --db FILE"},
        {{"rename", "--dat", "set.dat", "--db", "db.xml", "a.nes"}, "tolvane: give --dat or --db, not both"},
        {{"rename", "--dat", "set.dat", "--journal", "j.journal", "--no-journal", "a.nes"}, "tolvane: "},
        {{"rename", "--dat", "set.dat"}, "tolvane: "},
    };
    for (const auto& c : cases) {
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.size();
        EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
        EXPECT_TRUE(exists("a.nes"));
    }
}

// A link named on the command line is renamed itself, in its folder, and the file it leads to
// keeps its name; undo gives the link its name back.
TEST_F(Rename, ALinkNamedIsRenamedItselfAndUndoGivesItsNameBack) {
    file("one.nes", rom_of(1));
    ASSERT_EQ(symlink("one.nes", dir.file("link.nes").c_str()), 0);
    write_dat(game("One (USA)", "One (USA).nes", rom_of(1)));
    const run_result r = run({"rename", "--dat", "set.dat", "--journal", "names.journal", "link.nes"});
    EXPECT_EQ(r.out, "link.nes -> One (USA).nes\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    char target[64] = {};
    ASSERT_EQ(readlink(dir.file("One (USA).nes").c_str(), target, sizeof target - 1), 7) << "still a link";
    EXPECT_STREQ(target, "one.nes");
    EXPECT_EQ(read("one.nes"), rom_of(1)) << "the file it leads to keeps its name";
    const run_result undo = run({"undo", "names.journal"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(readlink(dir.file("link.nes").c_str(), target, sizeof target - 1), 7) << "the link has its name back";
    EXPECT_FALSE(exists("One (USA).nes"));
    EXPECT_EQ(names(), (std::set<std::string>{"one.nes"}));
}

// Another program writes an image after the run read it and before its turn (held here, under
// strace, at the first rename, once the journal is made): its name is no longer known to be
// the DAT's, and it keeps its name.
TEST_F(Rename, AFileWrittenBetweenItsReadAndItsTurnKeepsItsName) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    file("one.nes", rom_of(1));
    file("two.nes", rom_of(2));
    write_dat(game("One (USA)", "One (USA).nes", rom_of(1)) + game("Two (USA)", "Two (USA).nes", rom_of(2)));
    run_options options;
    options.args = {"rename", "--dat", "set.dat", "--journal", "names.journal", "one.nes", "two.nes"};
    options.cwd = dir.path();
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
    options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2,rename", "-e",
                       "inject=renameat2,rename:delay_enter=1500000"};
    const std::string two = dir.file("two.nes");
    on_event other(dir.path(), IN_CREATE, [&](const inotify_event& e) {
        if (e.len == 0 || std::string(e.name) != "names.journal") return false;
        FILE* f = std::fopen(two.c_str(), "ab");
        return f != nullptr && std::fputc(0xEE, f) == 0xEE && std::fclose(f) == 0;
    });
    ASSERT_TRUE(other.watching());
    const run_result r = run_program("", options);
    ASSERT_TRUE(other.taken());
    EXPECT_EQ(r.out, "one.nes -> One (USA).nes\n");
    EXPECT_EQ(r.err, "tolvane: two.nes: not renamed: the file changed since it was read\n"
                     "tolvane: rename: 1 renamed, 1 refused, 0 already named so, 0 not found\n"
                     "tolvane: undo with: tolvane undo names.journal\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(names(), (std::set<std::string>{"One (USA).nes", "two.nes"}));
}

// One folder reached by two paths is one folder: two images given one name there are both
// reported and neither is renamed, however their paths spell the folder.
TEST_F(Rename, TwoImagesGivenOneNameThroughTwoSpellingsOfTheirFolderAreBothRefused) {
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"b.nes", "./c.nes"},
        {"sub/d.nes", "sub/../sub/e.nes"},
    };
    write_dat(game("Same", "Same.nes", rom_of(1)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        file(c.first, rom_of(1));
        file(c.second, rom_of(1));
        const auto before = contents();
        const run_result r = run({"rename", "--dat", "set.dat", "--no-journal", c.first, c.second});
        EXPECT_EQ(r.out, "");
        const std::string folder = std::string(c.first).substr(0, std::string(c.first).find_last_of('/') + 1);
        const std::string other_folder = std::string(c.second).substr(0, std::string(c.second).find_last_of('/') + 1);
        EXPECT_EQ(r.err, "tolvane: " + std::string(c.first) + ": not renamed: " + folder +
                             "Same.nes is also the name of " + c.second + "\ntolvane: " + c.second +
                             ": not renamed: " + other_folder + "Same.nes is also the name of " + c.first +
                             "\ntolvane: rename: 0 renamed, 2 refused, 0 already named so, 0 not found\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(contents() == before) << "neither is renamed";
    }
}

}  // namespace
}  // namespace tolvane::testing
