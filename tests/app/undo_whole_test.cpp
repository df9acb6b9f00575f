// tolvane undo of the files tolvane fix rewrote whole, through the real binary: two undos of
// one journal at once, a file changed after the run, a run killed between its renames, and the
// kept names a killed run or undo leaves behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"
#include "support/on_event.hpp"

namespace tolvane::testing {
namespace {

const std::string a_nes2 = "4E 45 53 1A 02 01 43 08 00 00 70 00 00 00 00 00";

bool strace_works() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// strace, holding each of syscalls for delay microseconds as it enters it.
std::vector<std::string> held_at(const std::string& syscalls, int delay) {
    return {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscalls,
            "-e", "inject=" + syscalls + ":delay_enter=" + std::to_string(delay)};
}

class UndoWhole : public database_collection {
protected:
    run_result in_folder(std::vector<std::string> args, std::vector<std::string> wrapper) const {
        run_options o;
        o.cwd = dir.path();
        o.args = std::move(args);
        o.wrapper = std::move(wrapper);
        if (!o.wrapper.empty()) o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
        return run_program("", o);
    }
    // fix with the journal j.
    run_result fix(const std::vector<std::string>& names, std::vector<std::string> wrapper = {}) const {
        std::vector<std::string> args = {"fix", "--journal", "j", "--db", "db.xml"};
        args.insert(args.end(), names.begin(), names.end());
        return in_folder(std::move(args), std::move(wrapper));
    }
    // fix of the headerless image, then a wait past a tick of the file system's clock, so that
    // a write after it is seen in the modification time.
    void fix_a_tick_ago() const {
        ASSERT_EQ(fix({"headerless.nes"}).exit_code, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run_result undo(std::vector<std::string> wrapper = {}) const { return in_folder({"undo", "j"}, std::move(wrapper)); }
    // The folder's names but those of the fixture.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& [name, data] : contents()) {
            if (name != "a.bin" && name != "b.bin" && name != "c.bin" && name != "db.xml" && name != "j" && name != "j2") {
                all.insert(name);
            }
        }
        return all;
    }
    // undo's line for the headerless image the run gave a header.
    std::string put_back_line(const std::string& suffix = "") const {
        return dir.file("headerless.nes") + ": header removed; " + a_nes2 + " -> -" + suffix + "\n";
    }
    // No header before the run, and none now: its first bytes are ROM, not a header to show.
    std::string already_line() const {
        return dir.file("headerless.nes") + ": - -> - (already as before the run)\n";
    }
};

// Each undo held at its renames and removals, so that without turns their steps would interleave.
TEST_F(UndoWhole, TwoUndosAtOnceTakeTurnsAndTheOldFileComesBackOnce) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const bytes headerless = file("headerless.nes", body_a);
    ASSERT_EQ(fix({"headerless.nes"}).exit_code, 0);
    const std::vector<std::string> slow = held_at("renameat2,rename,unlink,unlinkat", 700000);
    run_result first;
    std::thread other([&] { first = undo(slow); });
    const run_result second = undo(slow);
    other.join();
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ((std::multiset<std::string>{first.out, second.out}),
              (std::multiset<std::string>{put_back_line(), already_line()}));
    EXPECT_EQ(read("headerless.nes"), headerless);
    EXPECT_EQ(names(), (std::set<std::string>{"headerless.nes"})) << "the kept name is gone";
}

// Written into after the run, as dd conv=notrunc does, or added to: its header is still the
// run's, but undo would throw those bytes away with the run's file.
TEST_F(UndoWhole, AFileWrittenSinceTheRunIsRefused) {
    for (const bool appended : {false, true}) {
        SCOPED_TRACE(appended ? "appended" : "written into");
        const bytes headerless = file("headerless.nes", body_a);
        ASSERT_NO_FATAL_FAILURE(fix_a_tick_ago());
        bytes edited = read("headerless.nes");
        if (appended) {
            edited.push_back(0x5A);
        } else {
            edited[4000] ^= 0xFF;
        }
        {
            std::fstream f(dir.file("headerless.nes"), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4000);
            f.write(reinterpret_cast<const char*>(edited.data()) + 4000, static_cast<std::streamsize>(edited.size() - 4000));
            ASSERT_TRUE(f.good());
        }
        const run_result r = undo();
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: " + dir.file("headerless.nes") + ": changed since the run wrote it; left as it is\n"
                         "tolvane: " + dir.file("headerless.nes") + ": its size or bytes after the header are "
                         "not what the run left\n");
        EXPECT_EQ(read("headerless.nes"), edited);
        EXPECT_EQ(names().size(), 2u) << "the kept file stays too";
        for (const std::string& name : names()) std::filesystem::remove(dir.file(name));
        std::filesystem::remove(dir.file("j"));
    }
}

// Bytes another program adds while undo, held at its renames, is about to exchange the names:
// the file that left the name is looked at again, goes back, and keeps them.
TEST_F(UndoWhole, BytesAddedWhileUndoExchangesTheNamesStay) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    file("headerless.nes", body_a);
    ASSERT_EQ(fix({"headerless.nes"}).exit_code, 0);
    std::string kept;
    for (const std::string& name : names()) {
        if (name.starts_with(".headerless.nes.kept-")) kept = name;
    }
    ASSERT_FALSE(kept.empty());
    bytes appended = read("headerless.nes");
    append(appended, {'D', 'A', 'T', 'A', '\n'});
    const std::string image_path = dir.file("headerless.nes");
    // Once undo opens the kept file it has looked at the run's.
    on_event writer(dir.file(kept), IN_OPEN, [&](const inotify_event&) {
        const int fd = open(image_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool wrote = fd >= 0 && write(fd, "DATA\n", 5) == 5;
        return fd >= 0 && close(fd) == 0 && wrote;
    });
    ASSERT_TRUE(writer.watching());
    const run_result r = undo(held_at("renameat2,rename", 1500000));
    ASSERT_TRUE(writer.taken());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: " + image_path + ": changed since the run wrote it; left as it is\n"
                     "tolvane: " + image_path + ": its size or bytes after the header are not what the run left\n");
    EXPECT_EQ(read("headerless.nes"), appended);
    ASSERT_TRUE(exists(kept)) << "the old file stays kept";
    EXPECT_EQ(read(kept), body_a);
}

// A header written after the run (set, into the same journal or a journal of its own) moves the
// file's modification time, and undoing it leaves the run's bytes: the batch repair is still
// undone.
TEST_F(UndoWhole, ARewriteIsUndoneAfterALaterHeaderWriteWasUndone) {
    for (const bool own_journal : {false, true}) {
        SCOPED_TRACE(own_journal ? "set with a journal of its own" : "set into the same journal");
        const bytes headerless = file("headerless.nes", body_a);
        ASSERT_NO_FATAL_FAILURE(fix_a_tick_ago());
        const std::string set_journal = own_journal ? "j2" : "j";
        const run_result set = in_folder({"set", "--mapper", "7", "--journal", set_journal, "headerless.nes"}, {});
        ASSERT_EQ(set.exit_code, 0) << set.err;
        std::string undone;
        if (own_journal) {
            const run_result first = in_folder({"undo", "j2"}, {});
            EXPECT_EQ(first.exit_code, 0) << first.err;
            undone = first.out;
        }
        const run_result r = undo();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, own_journal ? "" : "undo: 2 put back\n");
        const std::vector<std::string> lines = lines_of(undone + r.out);
        ASSERT_EQ(lines.size(), 2u) << undone + r.out;
        EXPECT_TRUE(lines[0].ends_with(" -> " + a_nes2)) << lines[0];
        EXPECT_EQ(lines[1] + "\n", put_back_line());
        EXPECT_EQ(read("headerless.nes"), headerless);
        EXPECT_EQ(names(), (std::set<std::string>{"headerless.nes"}));
        std::filesystem::remove(dir.file("j"));
        std::filesystem::remove(dir.file("j2"));
    }
}

// On a file system without hard links the old file is moved to the kept name before the new
// one takes the name: a run killed in between, or one whose move back fails, leaves the name
// empty, says where the old content is, and undo puts it back while the name is free. Another
// file that took the name meanwhile is never replaced: the old content stays where fix said.
TEST_F(UndoWhole, AnImageNameLeftEmptyBetweenTheTwoRenamesComesBack) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char* what;
        const char* second_rename;  // and those after it
        bool killed;
        bool taken;  // another file at the name before undo
    } cases[] = {
        {"killed", "signal=SIGKILL", true, false},
        {"the move back failing", "error=EIO", false, false},
        {"the move back failing, the name taken since", "error=EIO", false, true},
    };
    const bytes other = make_image({1, 1, 0, 0, ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes headerless = file("headerless.nes", body_a);
        // Made before the run, so that it cannot get the inode number of the run's file.
        if (c.taken) file("other.nes", other);
        const run_result r = fix({"headerless.nes"}, {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                                      "inject=linkat:error=EPERM", "-e",
                                                      "inject=renameat2:" + std::string(c.second_rename) + ":when=2+"});
        EXPECT_FALSE(exists("headerless.nes"));
        std::string kept;
        for (const std::string& name : names()) {
            if (name.starts_with(".headerless.nes.kept-")) kept = name;
        }
        ASSERT_FALSE(kept.empty()) << "the old file is at its kept name";
        EXPECT_EQ(read(kept), headerless);
        if (!c.killed) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "tolvane: headerless.nes: cannot rewrite the file: Input/output error\n"
                             "tolvane: headerless.nes: old content at " + dir.file(kept) +
                                 "; undo puts it back if the name is free\n"
                             "tolvane: undo with: tolvane undo j\n");
        }
        if (c.taken) {
            std::filesystem::rename(dir.file("other.nes"), dir.file("headerless.nes"));
            const run_result refused = undo();
            EXPECT_EQ(refused.exit_code, 1);
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err, "tolvane: " + dir.file("headerless.nes") +
                                       ": it is another file than the one the run wrote; left as it is\n");
            EXPECT_EQ(read("headerless.nes"), other);
            EXPECT_EQ(read(kept), headerless);
            std::filesystem::remove(dir.file("headerless.nes"));
        }
        const run_result back = undo();
        EXPECT_EQ(back.exit_code, 0) << back.err;
        EXPECT_EQ(back.out, dir.file("headerless.nes") + ": - -> " + spaced_hex(body_a) +
                                " (its name was empty: its kept file put back)\n");
        EXPECT_EQ(read("headerless.nes"), headerless);
        EXPECT_FALSE(exists(kept));
        // The killed run's temporary file is all that stays.
        for (const std::string& name : names()) {
            if (name != "headerless.nes") {
                EXPECT_TRUE(c.killed && name.starts_with(".headerless.nes.")) << name;
                std::filesystem::remove(dir.file(name));
            }
        }
        std::filesystem::remove(dir.file("j"));
    }
}

// Killed with kill -9: fix at its rename (the kept name a second link to the image), or undo at
// its removal (the run's file at the kept name). The next undo finds the image as before and
// removes what was left under the kept name.
TEST_F(UndoWhole, AKeptNameLeftByAKilledRunOrUndoIsRemoved) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    for (const bool undo_killed : {false, true}) {
        SCOPED_TRACE(undo_killed ? "undo killed at its removal" : "fix killed at its rename");
        const bytes headerless = file("headerless.nes", body_a);
        const std::vector<std::string> kill_at_rename = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                                         "inject=renameat2:signal=SIGKILL"};
        const std::vector<std::string> kill_at_removal = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                                          "inject=unlink,unlinkat:signal=SIGKILL"};
        fix({"headerless.nes"}, undo_killed ? std::vector<std::string>{} : kill_at_rename);
        if (undo_killed) undo(kill_at_removal);
        std::string kept;
        for (const std::string& name : names()) {
            if (name.starts_with(".headerless.nes.kept-")) kept = name;
        }
        ASSERT_FALSE(kept.empty()) << "the kill left the kept name";
        EXPECT_EQ(read("headerless.nes"), headerless);

        const std::string removed = dir.file(kept) + ": removed, a leftover of the run";
        const run_result dry = in_folder({"undo", "--dry-run", "j"}, {});
        EXPECT_EQ(dry.out, already_line() + removed + " (dry run: not removed)\n");
        EXPECT_TRUE(exists(kept));
        const run_result r = undo();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, already_line() + removed + "\n");
        EXPECT_FALSE(exists(kept));
        EXPECT_EQ(read("headerless.nes"), headerless);
        for (const std::string& name : names()) {
            if (name != "headerless.nes") {
                EXPECT_FALSE(undo_killed) << name << " left";
                std::filesystem::remove(dir.file(name));  // the killed fix's temporary file
            }
        }
        std::filesystem::remove(dir.file("j"));
    }
}

}  // namespace
}  // namespace tolvane::testing
