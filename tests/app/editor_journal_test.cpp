// The editor's saves in a journal of the run, which tolvane undo puts back; tolvane undo --last
// and tolvane journals, through the real binary.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

class EditorJournal : public program_test {
protected:
    run_options in_state(const std::vector<std::string>& args = {}) const {
        run_options o = options();
        o.args = args;
        o.env["XDG_STATE_HOME"] = state.path();
        return o;
    }
    run_result editor(const std::string& input) const { return run_program(input, in_state()); }
    run_result command(const std::vector<std::string>& args) const { return run_program("", in_state(args)); }
    std::vector<std::string> journals() const {
        std::vector<std::string> all;
        if (!fs::exists(state.file("tolvane"))) return all;
        for (const fs::directory_entry& e : fs::directory_iterator(state.file("tolvane"))) all.push_back(e.path());
        return all;
    }
    // The journal the save message named.
    static std::string named_journal(const std::string& out) {
        std::smatch found;
        if (!std::regex_search(out, found, std::regex("\nChanges saved.\nundo with: tolvane undo (\\S+)\n"))) return "";
        return found[1];
    }
    temp_dir state;
};

// Two saves of one run (F12, then F11) go into one journal, begun at the first and named after
// each; undo puts both files back as they were.
TEST_F(EditorJournal, AnEditorRunIsOneJournalThatUndoPutsBack) {
    const bytes first = image("FIRST.NES", {2, 1, 0x00, 0x00, ""});
    const bytes second = image("SECOND.NES", {1, 1, 0x01, 0x00, ""});
    const run_result r = editor("FIRST.NES\n" + fkey(3) + fkey(12) + "\nSECOND.NES\n" + fkey(5) + fkey(11));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string journal = named_journal(r.out);
    ASSERT_NE(journal, "") << r.out;
    EXPECT_EQ(journals(), std::vector<std::string>{journal});
    EXPECT_TRUE(fs::path(journal).filename().string().starts_with("editor-")) << journal;
    // The same journal named after each of the two saves.
    const std::string named = "undo with: tolvane undo " + journal;
    const std::size_t at = r.out.find(named);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(r.out.find(named, at + 1), std::string::npos);
    EXPECT_NE(r.out.find("Changes saved.\n" + named + "\nPress <Enter> to continue..."), std::string::npos)
        << "F12 names it before its pause";
    bytes first_saved = first;
    first_saved[6] = 0x01;  // F3: vertical
    bytes second_saved = second;
    second_saved[6] = 0x03;  // F5: battery
    EXPECT_EQ(read("FIRST.NES"), first_saved);
    EXPECT_EQ(read("SECOND.NES"), second_saved);
    EXPECT_EQ(file_lines(journal),
              (std::vector<std::string>{"tolvane journal 1",
                                        "header " + identity_text(dir.file("FIRST.NES")) + " " + hex_of_16(first, "") + " " +
                                            hex_of_16(first_saved, "") + " " + dir.file("FIRST.NES"),
                                        "header " + identity_text(dir.file("SECOND.NES")) + " " + hex_of_16(second, "") + " " +
                                            hex_of_16(second_saved, "") + " " + dir.file("SECOND.NES"),
                                        "end"}));

    const run_result undone = command({"undo", journal});
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(read("FIRST.NES"), first);
    EXPECT_EQ(read("SECOND.NES"), second);
}

// No save, or a save that changes nothing, makes no journal.
TEST_F(EditorJournal, ARunThatWritesNothingMakesNoJournal) {
    image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    for (const std::string& keys : {fkey(3) + fkey(9), fkey(11), fkey(3) + fkey(3) + fkey(11)}) {
        const run_result r = editor("GAME.NES\n" + keys);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.find("undo with:"), std::string::npos) << r.out;
        EXPECT_EQ(journals(), std::vector<std::string>{});
    }
}

// A journal that cannot be had refuses the save: the file stays, the edit stays on the screen,
// and no journal is left behind; neither is one when the save itself is refused first.
TEST_F(EditorJournal, AJournalThatCannotBeHadRefusesTheSave) {
    const bytes before = image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    write_file(state.file("tolvane"), hex("00"));  // a file where the folder of journals goes
    const run_result r = editor("GAME.NES\n" + fkey(3) + fkey(11) + "\n" + fkey(9));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("Changes NOT saved: no journal to undo them with: cannot create the journal"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Changes saved."), std::string::npos);
    EXPECT_NE(r.out.rfind("Mirroring:\tVertical"), std::string::npos) << "the edit is still on the screen";
    EXPECT_EQ(read("GAME.NES"), before);

    fs::remove(state.file("tolvane"));
    // The image removed while it is open, or its header written by another program (here the
    // very header F3 makes, which an entry would then have undo take back): the save is refused
    // before any journal exists.
    bytes vertical = before;
    vertical[6] = 0x01;
    const struct {
        const char* meanwhile;
        std::function<void()> change;
        const char* says;
        bool left;
    } cases[] = {
        {"removed", [&] { fs::remove(dir.file("GAME.NES")); }, "Can't open image file", false},
        {"header written", [&] { write_file(dir.file("GAME.NES"), vertical); }, "the file changed since it was opened",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        write_file(dir.file("GAME.NES"), before);
        pty_session t(in_state());
        ASSERT_TRUE(t.wait_for(": "));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send("GAME.NES\r");
        ASSERT_TRUE(t.wait_for("F12: Save and Open New"));
        ASSERT_TRUE(t.wait_for_key_reading());
        c.change();
        t.send(fkey(3) + fkey(11));
        ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
        EXPECT_NE(t.transcript().find(c.says), std::string::npos) << t.transcript();
        EXPECT_EQ(journals(), std::vector<std::string>{});
        t.send("\r" + fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(journals(), std::vector<std::string>{});
        if (c.left) {
            EXPECT_EQ(read("GAME.NES"), vertical);
        }
    }
}

// journals lists the runs newest first, with what each wrote and whether it is undone; undo
// --last takes the newest.
TEST_F(EditorJournal, JournalsListsTheRunsAndUndoLastTakesTheNewest) {
    const bytes before = image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    image("OTHER.NES", {2, 1, 0x00, 0x00, ""});
    ASSERT_EQ(command({"set", "--battery", "on", "OTHER.NES"}).exit_code, 0);
    const std::vector<std::string> after_set = journals();
    ASSERT_EQ(after_set.size(), 1U);
    const std::string set_journal = after_set.front();
    // The set run an hour back, so that the editor's is the newer whatever the clock's grain.
    fs::last_write_time(set_journal, fs::last_write_time(set_journal) - std::chrono::hours(1));
    const std::string editor_journal = named_journal(editor("GAME.NES\n" + fkey(3) + fkey(11)).out);
    ASSERT_NE(editor_journal, "");

    const std::regex listed_line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (\\S+)  ([a-z ]+)  (\\S+)");
    const auto listing = [&] {
        const run_result r = command({"journals"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> rows;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, listed_line)) {
                rows.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str());
            } else {
                rows.push_back(line);
            }
        }
        return rows;
    };
    EXPECT_EQ(listing(), (std::vector<std::string>{"editor|not undone|" + editor_journal, "    " + dir.file("GAME.NES"),
                                                   "set|not undone|" + set_journal, "    " + dir.file("OTHER.NES")}));

    const run_result undone = command({"undo", "--last"});
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_NE(undone.err.find("undoing " + editor_journal), std::string::npos) << undone.err;
    EXPECT_EQ(read("GAME.NES"), before);
    EXPECT_EQ(listing(), (std::vector<std::string>{"editor|undone|" + editor_journal, "    " + dir.file("GAME.NES"),
                                                   "set|not undone|" + set_journal, "    " + dir.file("OTHER.NES")}));
    // Written again since: neither undone nor waiting for undo.
    write_file(dir.file("OTHER.NES"), make_image({2, 1, 0x08, 0x00, ""}));
    EXPECT_EQ(listing().at(2), "set|changed since|" + set_journal);
}

// A journal in the folder that is another user's is not the user's last run: --last passes
// over it, and journals does not list it, as it does not list what is no regular file.
TEST_F(EditorJournal, UndoLastTakesOnlyTheUsersOwnJournals) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
    const bytes before = image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    const std::string own = named_journal(editor("GAME.NES\n" + fkey(3) + fkey(11)).out);
    ASSERT_NE(own, "");
    fs::last_write_time(own, fs::last_write_time(own) - std::chrono::hours(1));
    // Newer: another user's journal of the same file, and a link and a folder named as journals.
    const std::string others = state.file("tolvane/set-20990101T000000Z-1.journal");
    fs::copy_file(own, others);
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    fs::create_symlink(own, state.file("tolvane/link.journal"));
    fs::create_directory(state.file("tolvane/folder.journal"));

    const run_result listed = command({"journals"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out.find(others), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("link.journal"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("folder.journal"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(own), std::string::npos) << listed.out;

    const run_result undone = command({"undo", "--last"});
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_NE(undone.err.find("undoing " + own), std::string::npos) << undone.err;
    EXPECT_EQ(read("GAME.NES"), before);
}

TEST_F(EditorJournal, UsageAndMissingJournals) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"undo", "--last", "x.journal"}, 2, "tolvane: give a journal FILE or --last, not both (try 'tolvane undo --help')\n"},
        {{"journals", "x"}, 2, "tolvane: unexpected argument 'x' (try 'tolvane journals --help')\n"},
        {{"undo", "--last"}, 1, "tolvane: no journals in " + state.file("tolvane") + "\n"},
        {{"journals"}, 0, "tolvane: no journals in " + state.file("tolvane") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = command(c.args);
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    run_options no_home = options();
    no_home.args = {"journals"};
    const run_result r = run_program("", no_home);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "tolvane: no journal folder: set HOME (or XDG_STATE_HOME)\n");
}

}  // namespace
}  // namespace tolvane::testing
