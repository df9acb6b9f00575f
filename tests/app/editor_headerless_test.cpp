// The editor and a headerless image the header database knows: opened with the record's header,
// not yet saved; F11 or F12 writes the file whole with it, into the run's journal, which undo
// takes back. One it does not know is refused as before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/database.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Record A's header: MMC3, vertical, battery, 8 KB of PRG-NVRAM.
const std::string a_nes2 = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
const std::string notice = "Headerless image: header from the database, NOT saved yet (F11/F12 write it).";
const std::string refusal = "\nFile is not a NES image- cannot continue.\n";

class EditorHeaderless : public database_collection {
protected:
    run_result edit(const std::string& input, bool with_database = true) const {
        run_options o;
        o.cwd = dir.path();
        if (with_database) o.env["TOLVANE_DB"] = "db.xml";
        o.env["XDG_STATE_HOME"] = state.path();
        return run_program(input, o);
    }
    std::vector<std::string> journals() const {
        std::vector<std::string> all;
        if (!fs::exists(state.file("tolvane"))) return all;
        for (const fs::directory_entry& e : fs::directory_iterator(state.file("tolvane"))) all.push_back(e.path());
        return all;
    }
    temp_dir state;
};

TEST_F(EditorHeaderless, OpensWithTheRecordsHeaderAndF11WritesTheFileWhole) {
    file("GAME.NES", body_a);
    const run_result r = edit("GAME.NES\n" + fkey(11));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 2U) << r.out;
    EXPECT_EQ(field(s[1], "Header bytes"), "4E*45*53*1A*02*01*43*08*00*00*70*00*00*00*00*00*")
        << "every byte not yet saved";
    EXPECT_EQ(field(s[1], "Database"), "header matches (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s[1], "Memory Mapper"), "4.0 - Nintendo MMC3");
    EXPECT_EQ(field(s[1], "Logical Length"), "40976 bytes");
    EXPECT_NE(s[1].find(notice + "\nChanges saved.\nundo with: tolvane undo "), std::string::npos) << s[1];
    EXPECT_EQ(read("GAME.NES"), header_then(a_nes2, body_a));

    // The run's journal holds the whole rewrite, and undo puts the headerless file back.
    const std::vector<std::string> made = journals();
    ASSERT_EQ(made.size(), 1U);
    const run_result undone = run_program("", [&] {
        run_options o;
        o.cwd = dir.path();
        o.args = {"undo", made.front()};
        return o;
    }());
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(read("GAME.NES"), body_a);
    // Nothing but the image is left in its folder.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
}

// Edits on the record's header are saved with it; F9 leaves the file as it was.
TEST_F(EditorHeaderless, EditsGoWithTheHeaderAndDiscardingLeavesTheFile) {
    file("GAME.NES", body_a);
    const run_result discarded = edit("GAME.NES\n" + fkey(3) + fkey(9));
    EXPECT_EQ(discarded.exit_code, 0);
    EXPECT_EQ(read("GAME.NES"), body_a);
    EXPECT_TRUE(journals().empty());

    const run_result r = edit("GAME.NES\n" + fkey(3) + fkey(12) + "\nq\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read("GAME.NES"), header_then("4E 45 53 1A 02 01 42 08 00 00 70 00 00 00 00 00", body_a));
}

// Not in the database, or no database: the refusal as before, and the file stays.
TEST_F(EditorHeaderless, OneTheDatabaseDoesNotKnowIsRefusedAsBefore) {
    bytes unknown = body_a;
    unknown[100] ^= 0xFF;
    file("UNKNOWN.NES", unknown);
    file("GAME.NES", body_a);
    const struct {
        const char* name;
        bool database;
    } cases[] = {{"UNKNOWN.NES", true}, {"GAME.NES", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result r = edit(std::string(c.name) + "\n\nq\n", c.database);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(notice), std::string::npos);
    }
    EXPECT_EQ(read("UNKNOWN.NES"), unknown);
    EXPECT_EQ(read("GAME.NES"), body_a);
}

// The file changed after it was opened: the save is refused, nothing written, no journal kept.
TEST_F(EditorHeaderless, AFileChangedSinceItWasOpenedIsNotWritten) {
    file("GAME.NES", body_a);
    pty_session t([&] {
        run_options o;
        o.cwd = dir.path();
        o.env = {{"TOLVANE_DB", "db.xml"}, {"XDG_STATE_HOME", state.path()}, {"LANG", "C.UTF-8"}};
        return o;
    }());
    ASSERT_TRUE(t.wait_for(": "));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for("NOT saved yet"));
    ASSERT_TRUE(t.wait_for_key_reading());
    bytes changed = body_a;
    changed.push_back(0x55);
    file("GAME.NES", changed);
    t.send(fkey(11));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    EXPECT_NE(t.transcript().find("Can't write the image file with its header"), std::string::npos);
    t.send("\r" + fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(read("GAME.NES"), changed);
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
    EXPECT_EQ(journals(), std::vector<std::string>{}) << "no entry for a rewrite that never was";
}

// A disk too full for the new file: the file stays as it was, no temporary file is left, and
// neither is the run's journal, which holds nothing (undo --last would take it for the last run).
TEST_F(EditorHeaderless, AFullDiskLosesNothingAndLeavesNoJournal) {
    file("GAME.NES", body_a);
    run_options o;
    o.cwd = dir.path();
    o.env = {{"TOLVANE_DB", "db.xml"}, {"XDG_STATE_HOME", state.path()}};
    o.file_size_limit = 20000;  // less than the rewritten file
    const run_result r = run_program("GAME.NES\n" + fkey(11) + "\n" + fkey(9), o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("Can't write the image file with its header: cannot rewrite the file (nothing changed)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read("GAME.NES"), body_a);
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
    EXPECT_EQ(journals(), std::vector<std::string>{});
}

// A file its user may not write is not rewritten (though its folder would allow it), and the
// refused save leaves no journal: one read-only by its mode, and one another user's.
TEST_F(EditorHeaderless, AFileThatMayNotBeWrittenIsNotRewritten) {
    const struct {
        const char* what;
        fs::perms mode;
        bool others;  // the image is root's, the program nobody's: only when run as root
        const char* says;
    } cases[] = {
        {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false,
         "Can't write the image file with its header: read-only file; left as it is"},
        {"another user's", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
         true, "Can't write the image file with its header: cannot open for writing: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && geteuid() != 0) continue;  // only root can make a file another user's
        file("GAME.NES", body_a);
        fs::permissions(dir.file("GAME.NES"), c.mode);
        run_options o;
        o.cwd = dir.path();
        o.env = {{"TOLVANE_DB", "db.xml"}, {"XDG_STATE_HOME", state.path()}};
        if (geteuid() == 0) {
            // The program runs as nobody, who owns the folders (and, read-only, the image).
            for (const std::string& p : {dir.path(), state.path()}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0) << p;
            ASSERT_EQ(chown(dir.file("GAME.NES").c_str(), c.others ? 0 : 65534, c.others ? 0 : 65534), 0);
            o.user = 65534;
        }
        const run_result r = run_program("GAME.NES\n" + fkey(11) + "\n" + fkey(9), o);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(notice), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Changes saved."), std::string::npos);
        EXPECT_EQ(read("GAME.NES"), body_a);
        EXPECT_EQ(journals(), std::vector<std::string>{});
        fs::permissions(dir.file("GAME.NES"), fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
}  // namespace tolvane::testing
