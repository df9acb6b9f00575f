// Writes that must never be lost or forced, through the real binary: a time put back hides no
// later write from undo, a second undo of a header entry finds the file as before, a read-only
// file is refused by every writer (root included), a journal line whose bytes lack the magic is
// refused, and a rewrite that cannot take its name in a shared folder says where the second name
// of the old content stays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/database.hpp"
#include "support/keys.hpp"
#include "support/on_event.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

bool strace_works() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

class NothingLost : public database_collection {
protected:
    run_result in_folder(std::vector<std::string> args, std::vector<std::string> wrapper = {}, int user = -1,
                         const std::string& input = "") const {
        run_options o;
        o.cwd = dir.path();
        // The editor's saves go into journals of their own, here; and it knows the database.
        o.env["XDG_STATE_HOME"] = state.path();
        o.env["TOLVANE_DB"] = "db.xml";
        o.args = std::move(args);
        o.wrapper = std::move(wrapper);
        o.user = user;
        if (!o.wrapper.empty()) o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
        return run_program(input, o);
    }
    // The modification time of name, to the nanosecond.
    timespec time_of(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(stat(dir.file(name).c_str(), &info), 0);
        return info.st_mtim;
    }
    // Writes one byte at offset, then puts the time back as touch -r or cp -p would.
    void write_keeping_time(const std::string& name, std::size_t offset, std::uint8_t value) const {
        const timespec before = time_of(name);
        const int fd = open(dir.file(name).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
        const timespec times[2] = {{0, UTIME_OMIT}, before};
        ASSERT_EQ(futimens(fd, times), 0);
        ASSERT_EQ(close(fd), 0);
        const timespec after = time_of(name);
        ASSERT_EQ(after.tv_sec, before.tv_sec);
        ASSERT_EQ(after.tv_nsec, before.tv_nsec);
    }
    void write_journal(const std::string& text) const {
        std::ofstream(dir.file("j"), std::ios::binary) << text;
    }
    bool no_editor_journal() const {
        return !fs::exists(state.file("tolvane")) || fs::is_empty(state.file("tolvane"));
    }
    temp_dir state;
};

// A byte written after the run, its time put back: undo of a whole rewrite, and of a header
// entry whose bytes after the header moved, would throw that byte away with the run's file.
TEST_F(NothingLost, UndoOfARewriteTrustsTheBytesNotATimePutBack) {
    const struct {
        const char* what;
        std::size_t offset;  // in the rewritten file
    } cases[] = {
        {"a PRG byte", 16 + 4000},
        {"the last byte", 16 + body_a.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file("headerless.nes", body_a);
        fs::remove(dir.file("j"));
        ASSERT_EQ(in_folder({"fix", "--journal", "j", "--db", "db.xml", "headerless.nes"}).exit_code, 0);
        bytes edited = read("headerless.nes");
        edited[c.offset] ^= 0xFF;
        ASSERT_NO_FATAL_FAILURE(write_keeping_time("headerless.nes", c.offset, edited[c.offset]));
        const run_result r = in_folder({"undo", "j"});
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("changed since the run wrote it; left as it is"), std::string::npos) << r.err;
        EXPECT_EQ(read("headerless.nes"), edited) << "the later write stays";
        for (const auto& [name, data] : contents()) {
            if (name.starts_with(".headerless.nes.kept-")) fs::remove(dir.file(name));
        }
    }
}

// Another program writes a byte of the image while fix, or the editor's save of a headerless
// image, rewrites it (held at each fsync, the write made when the new file appears) and puts its
// time back: the rewrite, which compares the bytes with the digest the check took while reading
// them, is refused, and the write stays.
TEST_F(NothingLost, FixRefusesARewriteOverAWriteThatPutTheTimeBack) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const std::vector<std::string> held = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                                           "-e", "inject=fsync:delay_enter=700000:when=1+"};
    const struct {
        const char* what;
        std::vector<std::string> args;  // empty: the editor, F11
    } cases[] = {
        {"fix without a journal", {"fix", "--no-journal", "--db", "db.xml", "headerless.nes"}},
        {"fix with a journal", {"fix", "--journal=j", "--db", "db.xml", "headerless.nes"}},
        {"the editor's save", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file("headerless.nes", body_a);
        fs::remove(dir.file("j"));
        const std::size_t offset = 5000;
        const std::uint8_t value = static_cast<std::uint8_t>(~body_a[offset]);
        bool written = false;
        run_result r;
        {
            on_event writer(dir.path(), IN_CREATE, [&](const inotify_event& e) {
                if (std::string(e.name).find(".headerless.nes.") != 0) return false;
                write_keeping_time("headerless.nes", offset, value);
                written = true;
                return true;
            });
            ASSERT_TRUE(writer.watching());
            r = in_folder(c.args, held, -1, c.args.empty() ? "headerless.nes\n" + fkey(11) + "\n" + fkey(9) : "");
        }
        ASSERT_TRUE(written) << "the other program never wrote";
        bytes expected = body_a;
        expected[offset] = value;
        if (c.args.empty()) {
            EXPECT_NE((r.out + r.err).find("the file changed since it was opened"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_NE(r.err.find("headerless.nes: the file changed since it was opened"), std::string::npos) << r.err;
        }
        EXPECT_EQ(read("headerless.nes"), expected) << "the other program's write stays";
        for (const auto& [name, data] : contents()) {
            EXPECT_FALSE(name.starts_with(".headerless.nes.")) << name << " left behind";
        }
    }
}

// Two undos of one header entry at once, each held before it takes the lock, so that both look
// at the file before either writes: one puts the bytes back, the other finds them back.
TEST_F(NothingLost, TwoUndosOfAHeaderEntryAtOnceBothSucceed) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const bytes before = with_header("game.nes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", body_a);
    ASSERT_EQ(in_folder({"set", "--journal", "j", "--battery", "on", "game.nes"}).exit_code, 0);
    const std::vector<std::string> slow = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fcntl",
                                           "-e", "inject=fcntl:delay_enter=700000"};
    run_result first;
    std::thread other([&] { first = in_folder({"undo", "j"}, slow); });
    const run_result second = in_folder({"undo", "j"}, slow);
    other.join();
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(first.err + second.err, "");
    const std::string already = " (already as before the run)\n";
    EXPECT_NE(first.out.ends_with(already), second.out.ends_with(already)) << first.out << second.out;
    EXPECT_EQ(read("game.nes"), before);
}

// Mode 0444 alone, no attribute of the file system: root may open it to write, but the program
// does not, as rm and editors do not; every writer says so and leaves it as it is.
TEST_F(NothingLost, AReadOnlyFileIsRefusedByEveryWriterForRootToo) {
    const std::string read_only = "read-only file; left as it is";
    const struct {
        const char* what;
        const char* name;
        std::vector<std::string> args;  // empty: the editor, F4 then F11
    } cases[] = {
        {"set", "game.nes", {"set", "--no-journal", "--battery", "on", "game.nes"}},
        {"fix of a header", "game.nes", {"fix", "--no-journal", "--db", "db.xml", "game.nes"}},
        {"fix of a headerless file", "headerless.nes", {"fix", "--no-journal", "--db", "db.xml", "headerless.nes"}},
        {"undo of a header entry", "game.nes", {"undo", "j"}},
        {"undo of a whole rewrite", "headerless.nes", {"undo", "j"}},
        {"the editor's save", "game.nes", {}},
        {"the editor's save of a headerless image", "headerless.nes", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        with_header("game.nes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", body_a);
        file("headerless.nes", body_a);
        fs::remove(dir.file("j"));
        if (c.args.size() == 2 && c.args[0] == "undo") {
            const std::vector<std::string> run = std::string(c.name) == "game.nes"
                                                     ? std::vector<std::string>{"set", "--journal", "j", "--battery",
                                                                                "on", "game.nes"}
                                                     : std::vector<std::string>{"fix", "--journal", "j", "--db",
                                                                                "db.xml", "headerless.nes"};
            ASSERT_EQ(in_folder(run).exit_code, 0);
        }
        ASSERT_EQ(chmod(dir.file(c.name).c_str(), 0444), 0);
        const bytes kept = read(c.name);
        const std::set<std::string> names_before = [&] {
            std::set<std::string> all;
            for (const auto& [name, data] : contents()) all.insert(name);
            return all;
        }();
        const run_result r = c.args.empty() ? in_folder({}, {}, -1, std::string(c.name) + "\n" + fkey(4) + fkey(11))
                                            : in_folder(c.args);
        if (c.args.empty()) {
            EXPECT_NE((r.out + r.err).find(read_only), std::string::npos) << r.out;
            EXPECT_EQ((r.out + r.err).find("Changes saved"), std::string::npos) << r.out;
            EXPECT_TRUE(no_editor_journal()) << "no journal begun for a save refused";
        } else {
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_NE(r.err.find(std::string(c.name) + ": " + read_only + "\n"), std::string::npos) << r.err;
        }
        EXPECT_EQ(read(c.name), kept);
        std::set<std::string> names_after;
        for (const auto& [name, data] : contents()) names_after.insert(name);
        EXPECT_EQ(names_after, names_before) << "no file made or removed";
        ASSERT_EQ(chmod(dir.file(c.name).c_str(), 0644), 0);
        for (const std::string& name : names_after) {
            if (name.find(".kept-") != std::string::npos) fs::remove(dir.file(name));
        }
    }
}

// No run writes a header entry whose old or new bytes lack the magic: undo refuses the journal,
// naming the line, and writes nothing.
TEST_F(NothingLost, AJournalHeaderLineWithoutTheMagicIsRefused) {
    const bytes game = with_header("game.nes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", body_a);
    ASSERT_EQ(in_folder({"set", "--journal", "j", "--battery", "on", "game.nes"}).exit_code, 0);
    std::string journal;
    {
        std::ifstream in(dir.file("j"), std::ios::binary);
        journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string old_hex = "4E45531A020100000000000000000000";
    const std::string new_hex = "4E45531A020102000000000000000000";
    const std::size_t old_at = journal.find(old_hex);
    const std::size_t new_at = journal.find(new_hex);
    ASSERT_NE(old_at, std::string::npos) << journal;
    ASSERT_NE(new_at, std::string::npos) << journal;
    const std::size_t line = static_cast<std::size_t>(std::count(journal.begin(), journal.begin() + old_at, '\n')) + 1;
    const bytes set_after = read("game.nes");
    const struct {
        const char* what;
        std::size_t at;
    } cases[] = {{"old bytes", old_at}, {"new bytes", new_at}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string crafted = journal;
        for (std::size_t i = 0; i < 32; i += 2) crafted.replace(c.at + i, 2, "41");  // sixteen 'A's
        write_journal(crafted);
        const run_result r = in_folder({"undo", "j"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: j: line " + std::to_string(line) + " is no journal entry; nothing was put back\n");
        EXPECT_EQ(read("game.nes"), set_after);
    }
    EXPECT_NE(set_after, game);
}

// The database is given to the parser whole, never in pieces of a read buffer: Debian's expat
// scans a token cut at the end of a piece again from its start at every later piece, which made
// one long comment cost the square of its length. Seen by strace: one read returns all of the
// database's bytes (pieces of a read buffer would be 1 MiB each).
TEST_F(NothingLost, TheDatabaseIsNotReadInPieces) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const std::size_t comment = std::size_t{3} << 20;
    write_text("long.xml", "<?xml version=\"1.0\"?>\n<nes20db>\n<!--" + std::string(comment, 'a') +
                               "-->\n</nes20db>\n");
    with_header("game.nes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", body_a);
    temp_dir logs;
    const std::string trace = logs.file("trace");
    const run_result r = in_folder({"check", "--db", "long.xml", "game.nes"},
                                   {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=read"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "game.nes: not in the database\n");
    std::ifstream in(trace);
    std::size_t largest = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.rfind(") = ");
        if (line.find("read(") == std::string::npos || equals == std::string::npos) continue;
        largest = std::max<std::size_t>(largest, std::strtoull(line.c_str() + equals + 4, nullptr, 10));
    }
    EXPECT_GE(largest, fs::file_size(dir.file("long.xml"))) << "the database's bytes read in pieces";
}

// A database cut short by another program while it is being read (a copy over it, say) is a
// database that cannot be read, said so, never a crash: held by strace just after the program
// took its size, the file is cut to 1000 bytes.
TEST_F(NothingLost, ADatabaseCutWhileItIsReadIsRefusedNotACrash) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    write_text("long.xml", "<?xml version=\"1.0\"?>\n<nes20db>\n<!--" + std::string(std::size_t{3} << 20, 'a') +
                               "-->\n</nes20db>\n");
    with_header("game.nes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", body_a);
    const std::string long_database = dir.file("long.xml");
    on_event cut(long_database, IN_OPEN, [&](const inotify_event&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fs::resize_file(long_database, 1000);
        return true;
    });
    ASSERT_TRUE(cut.watching());
    // Every look at the database's size is held 2 s; the cut comes 0.5 s after it is opened.
    const run_result r = in_folder({"check", "--db", "long.xml", "game.nes"},
                                   {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", long_database, "-e",
                                    "trace=fstat,newfstatat,statx", "-e",
                                    "inject=fstat,newfstatat,statx:delay_exit=2000000"});
    ASSERT_TRUE(cut.taken());
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("long.xml:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not a header database"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// In a shared folder (sticky, as /tmp is) the image belongs to root and may be written by all:
// the user nobody may give it a second name but may neither move it nor remove that name. The
// rewrite fails, and the message says where the old content's second name stays; undo of that
// journal finds the file as before and says the same.
TEST_F(NothingLost, AFailedRewriteInASharedFolderSaysWhereTheKeptNameStays) {
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    fs::create_directory(dir.file("shared"));
    fs::create_directory(dir.file("state"));
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.file("shared"), static_cast<fs::perms>(01777));
    fs::permissions(dir.file("db.xml"), fs::perms::others_read, fs::perm_options::add);
    ASSERT_EQ(chown(dir.file("state").c_str(), 65534, 65534), 0);
    file("shared/headerless.nes", body_a);
    ASSERT_EQ(chmod(dir.file("shared/headerless.nes").c_str(), 0666), 0);
    const std::string journal = dir.file("state") + "/j";
    const run_result r = in_folder({"fix", "--journal", journal, "--db", "db.xml", "shared/headerless.nes"}, {}, 65534);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(dir.file("shared"))) {
        const std::string name = e.path().filename().string();
        if (name != "headerless.nes") kept.push_back(name);
    }
    EXPECT_EQ(read("shared/headerless.nes"), body_a);
    if (kept.empty()) {
        // This kernel let nobody remove it: nothing to say then.
        EXPECT_NE(r.err.find("cannot rewrite the file (nothing changed)"), std::string::npos) << r.err;
        return;
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string kept_path = fs::canonical(dir.file("shared")).string() + "/" + kept[0];
    EXPECT_EQ(r.err, "tolvane: shared/headerless.nes: cannot rewrite the file: Operation not permitted\n"
                     "tolvane: shared/headerless.nes: " + kept_path +
                         " holds the old content too and could not be removed\n"
                         "tolvane: undo with: tolvane undo " + journal + "\n");
    const run_result undo = in_folder({"undo", journal}, {}, 65534);
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_NE(undo.out.find("(already as before the run)"), std::string::npos) << undo.out;
    EXPECT_NE(undo.err.find(kept_path + ": a second name of this file, left by the run, could not be removed"),
              std::string::npos)
        << undo.err;
    EXPECT_EQ(read("shared/headerless.nes"), body_a);
}

}  // namespace
}  // namespace tolvane::testing
