// The editor with a header database: the line on the header screen, Ctrl-R taking the record's
// header into the working header (saved by F11 as any edit), the refusals, a screen that still
// fits 24 rows, and the database read once per run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/database.hpp"
#include "support/keys.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

// Ctrl with a letter sends the low five bits of its code: R is 0x52, so 0x12.
const std::string ctrl_r = "\x12";
// The header in the database's record for body_a. Byte 6, 0x43, is mapper 4 with battery and
// vertical mirroring; byte 7, 0x08, marks NES 2.0; the 7 in byte 10 is a shift count, 64 << 7 =
// 8192 bytes of battery-backed RAM.
const std::string a_nes2 = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";
const std::string wrong = "4E 45 53 1A 02 01 10 00 00 00 00 00 00 00 00 00";  // mapper 1, horizontal

class EditorDatabase : public database_collection {
protected:
    // The environment names the database unless a test passes its own map; an empty map leaves the
    // program without one.
    run_result edit(const std::string& input, const std::map<std::string, std::string>& env = {{"TOLVANE_DB", "db.xml"}},
                    const std::vector<std::string>& args = {}) const {
        run_options o;
        o.cwd = dir.path();
        o.env = env;
        o.args = args;
        return run_program(input, o);
    }
};

TEST_F(EditorDatabase, TheLineSaysWhetherTheHeaderMatchesAndCtrlRTakesTheRecord) {
    with_header("GAME.NES", wrong, body_a);
    const run_result r = edit("GAME.NES\n" + ctrl_r + fkey(11));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(field(s[1], "Database"),
              "differs: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s[2], "Database"), "header matches (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s[2], "Header bytes"), "4E 45 53 1A 02 01 43*08*00 00 70*00 00 00 00 00")
        << "the record's header is marked as changed";
    EXPECT_EQ(field(s[2], "Memory Mapper"), "4.0 - Nintendo MMC3");
    EXPECT_TRUE(s[2].ends_with("Header taken from the database's record; F11 or F12 saves it.\nChanges saved.\n"))
        << s[2];
    EXPECT_EQ(read("GAME.NES"), header_then(a_nes2, body_a));
}

TEST_F(EditorDatabase, EditsAreHeldAgainstTheRecordAsTheyAreMade) {
    with_header("GAME.NES", a_nes2, body_a);
    const run_result r = edit("GAME.NES\n" + fkey(3) + fkey(3) + fkey(9));
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 4u) << r.out;
    EXPECT_EQ(field(s[1], "Database"), "header matches (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s[2], "Database"), "differs: mirroring horizontal -> vertical (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s[3], "Database"), "header matches (Licensed\\A (USA).nes)");
}

// A record's misc ROM the file lacks is no difference on the line, and Ctrl-R does not take it.
TEST_F(EditorDatabase, AMiscRomTheFileLacksIsNotTaken) {
    const misc_rom_game m = write_misc_rom_database(R"(mapper="4" mirroring="V")");
    const bytes before = with_header("GAME.NES", "4E 45 53 1A 01 02 41 08 00 00 00 00 00 00 00 00", m.rom);
    const run_result r = edit("GAME.NES\n" + ctrl_r + fkey(11));
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(field(s[1], "Database"), "header matches (Licensed\\M.nes)");
    EXPECT_TRUE(s[2].ends_with("Ctrl-R changed nothing: the record lays the file out otherwise.\nChanges saved.\n"))
        << s[2];
    EXPECT_EQ(read("GAME.NES"), before);
}

TEST_F(EditorDatabase, CtrlRChangesNothingWithoutOneRecord) {
    with_header("ambiguous.nes", "4E 45 53 1A 04 00 21 00 00 00 00 00 00 00 00 00", body_c);
    image("unknown.nes", {1, 0, 0, 0, ""});
    write_text("malformed.xml", "<nes20db>\n  <game></gam>\n</nes20db>\n");
    const struct {
        const char* what;
        std::string name;
        std::map<std::string, std::string> env;
        std::string line;  // "<missing>": no database line at all
        std::string notice;
    } cases[] = {
        {"not in the database", "unknown.nes", {{"TOLVANE_DB", "db.xml"}}, "not in the database",
         "Ctrl-R changed nothing: the image is not in the database."},
        {"ambiguous", "ambiguous.nes", {{"TOLVANE_DB", "db.xml"}}, "ambiguous: records with different headers",
         "Ctrl-R changed nothing: records with different headers match."},
        {"no database", "unknown.nes", {}, "<missing>", "Ctrl-R changed nothing: no header database is configured."},
        {"a database that cannot be read", "unknown.nes", {{"TOLVANE_DB", "malformed.xml"}},
         "not read: malformed.xml:2:11: not a header database: mismatched tag",
         "Ctrl-R changed nothing: the database or the image could not be read."},
    };
    // Each case must leave the same trace: a verdict on the first header screen, a notice after
    // Ctrl-R, and an unchanged file even though F11 saves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes before = read(c.name);
        const run_result r = edit(c.name + "\n" + ctrl_r + fkey(11), c.env);
        EXPECT_EQ(r.exit_code, 0);
        const std::vector<std::string> s = screens(r.out);
        ASSERT_EQ(s.size(), 3u) << r.out;
        EXPECT_EQ(field(s[1], "Database"), c.line);
        EXPECT_TRUE(s[2].ends_with(c.notice + "\nChanges saved.\n")) << s[2];
        EXPECT_EQ(read(c.name), before);
    }
}

TEST_F(EditorDatabase, TheDatabaseIsGivenByOptionAndReadOncePerRun) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    with_header("ONE.NES", wrong, body_a);
    with_header("TWO.NES", a_nes2, body_a);
    run_options o;
    o.cwd = dir.path();
    o.args = {"--db", "db.xml", "ONE.NES"};
    o.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", dir.file("trace"), "-e", "trace=openat"};
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
    const run_result r = run_program(fkey(10) + "\nTWO.NES\n" + fkey(9), o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> s = screens(r.out);
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(field(s[1], "Database"),
              "differs: mapper 1 -> 4, mirroring horizontal -> vertical, battery off -> on (Licensed\\A (USA).nes)");
    EXPECT_EQ(field(s.back(), "Database"), "header matches (Licensed\\A (USA).nes)");
    const bytes trace = read("trace");
    const std::string text(trace.begin(), trace.end());
    std::size_t opens = 0;
    for (std::size_t at = 0; (at = text.find("\"db.xml\"", at)) != std::string::npos; ++at) ++opens;
    EXPECT_EQ(opens, 1u) << text;
}

// The header screen with the most lines, a database line as long as a name can make it, the
// menu and a notice, on 24 rows and 80 columns: nothing scrolls, nothing wraps.
TEST_F(EditorDatabase, TheScreenStillFitsTheTerminal) {
    // NES 2.0 (two more lines) with bytes after its ROM (a third), under a long entry name.
    std::string games = database;
    const std::string long_name = "Licensed\\A (USA).nes";
    // The name must occur in the database text: on npos, replace would throw.
    games.replace(games.find(long_name), long_name.size(),
                  "Licensed\\A Game Whose Name Goes On and On Until It No Longer Fits Any Line (USA) (Rev 1).nes");
    write_text("long.xml", games);
    // The right ROM under mapper 1 where the record has 4, so Ctrl-R has something to take and its
    // notice appears.
    bytes data = header_then("4E 45 53 1A 02 01 13 08 00 00 70 00 00 00 00 00", body_a);
    append(data, repeat(0x42, 64));
    file("GAME.NES", data);
    run_options o;
    o.cwd = dir.path();
    o.env = {{"LANG", "C.UTF-8"}, {"TOLVANE_DB", "long.xml"}};
    pty_session t(o);
    ASSERT_TRUE(t.wait_for("or 'q' to quit.\r\n: "));
    // Seeing the prompt does not yet mean that keys are being read, so both waits come before each
    // send.
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for("Ctrl-R: Header from Database"));
    ASSERT_TRUE(t.wait_for_key_reading());
    // Moves the mark past the first header screen, so the later searches see just what Ctrl-R
    // caused to be drawn.
    t.mark();
    t.send(ctrl_r);
    ASSERT_TRUE(t.wait_for("F11 or F12 saves it."));
    ASSERT_TRUE(t.wait_for_key_reading());
    // Measured on the last screen, which has the notice as well as the database line and the menu.
    const terminal_extent extent = extent_of_last_screen(t.transcript());
    EXPECT_LE(extent.rows, 24);
    EXPECT_LE(extent.columns, 80);
    EXPECT_NE(t.since_mark().find("Database:"), std::string::npos);
    EXPECT_NE(t.since_mark().find("header matches"), std::string::npos) << "the verdict stays in view";
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

// On 80 columns the verdict and the differences come first and the entry's name last: a record
// that differs in five fields under a long name shows the first ones, then "+N more" on its
// second line, and the name is what gives way.
TEST_F(EditorDatabase, AtEightyColumnsTheDifferencesComeFirstAndOnlyTheNameIsCut) {
    std::string games = database;
    const std::string name = "Licensed\\A (USA).nes";
    games.replace(games.find(name), name.size(),
                  "Licensed\\A Game Whose Name Goes On and On Until It No Longer Fits Any Line (USA) (Rev 1).nes");
    write_text("long.xml", games);
    // Mapper, mirroring, battery, PRG-NVRAM and timing all differ from the record.
    with_header("GAME.NES", "4E 45 53 1A 02 01 10 08 00 00 00 00 01 00 00 00", body_a);
    run_options o;
    o.cwd = dir.path();
    o.env = {{"LANG", "C.UTF-8"}, {"TOLVANE_DB", "long.xml"}};
    o.columns = 80;
    pty_session t(o);
    ASSERT_TRUE(t.wait_for("or 'q' to quit.\r\n: "));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("GAME.NES\r");
    // The line comes once the database has been read.
    ASSERT_TRUE(t.wait_for("+3 more")) << t.since_mark();
    ASSERT_TRUE(t.wait_for_key_reading());
    const std::string shown = t.since_mark();
    EXPECT_LE(extent_of_last_screen(t.transcript()).columns, 80);
    EXPECT_NE(shown.find("\tDatabase:\tdiffers: mapper 1 -> 4\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\t\t\tmirroring horizontal -> vertical, +3 more (Licen~).nes)\r\n"), std::string::npos)
        << shown;
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace tolvane::testing
