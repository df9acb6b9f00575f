// The journal of tolvane set and tolvane undo through the real binary: where the journal goes
// and how the run names it, an entry on the disk before each write, a journal that cannot be
// had stopping the run before any write, and undo putting back exactly what the run wrote while
// refusing what changed since.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/collection.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Adds the state folder and the journal helpers to the collection's folder of images. Tests that
// care where a journal lands by default go through run_in_state or set the environment themselves.
class Journal : public Collection {
protected:
    // The program in the folder, with XDG_STATE_HOME in a folder of its own.
    run_result run_in_state(const std::vector<std::string>& args, long file_size_limit = -1) const {
        run_options options;
        options.cwd = dir.path();
        options.args = args;
        options.env["XDG_STATE_HOME"] = state.path();
        options.file_size_limit = file_size_limit;
        return run_program("", options);
    }
    // A journal of one whole line, written by hand as the manual gives the format: the file at
    // name rewritten from old_start, as it stands now, its identity that of the file at
    // identity_from, its old content kept at kept, the file at kept_identity_from.
    std::string whole_journal(const std::string& name, const std::string& identity_from, const bytes& old_start,
                              const std::string& kept, const std::string& kept_identity_from) const {
        // Size and time are taken from the file at name as it stands at this call, so the image
        // must be in its final form first. Writing it again afterwards would make the entry out of
        // date.
        struct stat written {};
        EXPECT_EQ(stat(dir.file(name).c_str(), &written), 0);
        // Room for the longest value: 20 characters of signed seconds, the point, 9 digits and the
        // closing NUL make 31.
        char time[32];
        // The nanoseconds are padded to nine digits. Without the padding 5 ns would come out as
        // ".5" and read as half a second.
        std::snprintf(time, sizeof time, "%lld.%09ld", static_cast<long long>(written.st_mtim.tv_sec),
                      written.st_mtim.tv_nsec);
        // The fields in order: identity of the rewritten file, identity of the kept file, the
        // first 16 bytes before and after, the two paths, size and time. The paths go in unescaped
        // although a space separates fields, so callers must use names that need no escaping.
        const std::string line = "whole " + identity_text(dir.file(identity_from)) + " " +
                                 identity_text(dir.file(kept_identity_from)) + " " + hex_of_16(old_start, "") + " " +
                                 hex_of_16(read(name), "") + " " + dir.file(name) + " " + dir.file(kept) + " " +
                                 std::to_string(written.st_size) + " " + time;
        // The "end" line closes the run's entries, so this reads as the journal of a run that
        // finished.
        return "tolvane journal 1\n" + line + "\nend\n";
    }
    // The journal a run named on its last line of standard error.
    static std::string named_journal(const run_result& r) {
        // The pattern takes a name without white space that ends the text. A name the run had to
        // quote because of a space does not match and gives "", so such a test compares the whole
        // error text instead.
        std::smatch found;
        const std::regex last("tolvane: undo with: tolvane undo (\\S+)\n$");
        if (!std::regex_search(r.err, found, last)) return "";
        return found[1];
    }
    std::vector<std::string> journals() const {
        std::vector<std::string> all;
        // directory_iterator throws on a folder that does not exist, and a run that keeps no
        // journal may never have made it. No folder counts as no journals.
        if (!fs::exists(state.file("tolvane"))) return all;
        // The iterator promises no order, so the result is fit for comparing with none or with a
        // single journal, not with a list of several.
        for (const fs::directory_entry& e : fs::directory_iterator(state.file("tolvane"))) {
            all.push_back(e.path().string());
        }
        return all;
    }

    temp_dir state;
};

TEST_F(Journal, EachRunThatWritesGetsOneAndUndoPutsEveryHeaderBack) {
    const bytes plain = image("GAME.NES", {2, 1, 0x01, 0, ""});
    const bytes odd_name = image("odd \xFF name.nes", {1, 1, 0x00, 0, ""});
    const bytes same = image("SAME.NES", {1, 0, 0x02, 0, ""});  // battery on already: not written
    const run_result set = run_in_state({"set", "--battery", "on", "GAME.NES", "odd \xFF name.nes", "SAME.NES"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    const std::string journal = named_journal(set);
    ASSERT_EQ(journals(), std::vector<std::string>{journal});
    EXPECT_TRUE(std::regex_match(journal, std::regex(state.path() + "/tolvane/set-\\d{8}T\\d{6}Z-\\d+\\.journal")))
        << journal;
    EXPECT_EQ(set.err, "set: 2 changed, 1 unchanged\ntolvane: undo with: tolvane undo " + journal + "\n");
    const bytes battery_on = read("GAME.NES");
    const bytes odd_on = read("odd \xFF name.nes");

    const std::vector<std::string> lines = file_lines(journal);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "tolvane journal 1");
    EXPECT_EQ(lines[1], "header " + identity_text(dir.file("GAME.NES")) +
                            " 4E45531A020101000000000000000000 4E45531A020103000000000000000000 " + dir.file("GAME.NES"));
    EXPECT_EQ(lines[2], "header " + identity_text(dir.file("odd \xFF name.nes")) +
                            " 4E45531A010100000000000000000000 4E45531A010102000000000000000000 " + dir.path() +
                            "/odd%20%FF%20name.nes");
    EXPECT_EQ(lines[3], "end");

    // Last written, first put back.
    const std::string odd_line =
        dir.path() + "/odd \xFF name.nes: battery on -> off; " + spaced_hex(odd_on) + " -> " + spaced_hex(odd_name);
    const std::string plain_line =
        dir.file("GAME.NES") + ": battery on -> off; " + spaced_hex(battery_on) + " -> " + spaced_hex(plain);
    const run_result dry = run({"undo", "--dry-run", journal});
    EXPECT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_EQ(dry.out, odd_line + " (dry run: not written)\n" + plain_line + " (dry run: not written)\n");
    EXPECT_EQ(dry.err, "undo: 2 to put back\n");
    EXPECT_EQ(read("GAME.NES"), battery_on);

    const run_result undo = run({"undo", journal});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(undo.out, odd_line + "\n" + plain_line + "\n");
    EXPECT_EQ(read("GAME.NES"), plain);
    EXPECT_EQ(read("odd \xFF name.nes"), odd_name);
    EXPECT_EQ(read("SAME.NES"), same);

    const run_result again = run({"undo", journal});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.out, dir.path() + "/odd \xFF name.nes: " + spaced_hex(odd_name) + " -> " + spaced_hex(odd_name) +
                             " (already as before the run)\n" + dir.file("GAME.NES") + ": " + spaced_hex(plain) +
                             " -> " + spaced_hex(plain) + " (already as before the run)\n");
}

TEST_F(Journal, ARunThatWritesNothingKeepsNoneAndNoJournalMeansNone) {
    // The battery bit is already set, so the first case below has nothing to change.
    image("GAME.NES", {2, 1, 0x02, 0, ""});
    // The order matters: the last case really clears the battery bit. Run earlier, it would give
    // the "--battery on" case something to write, and so a journal. Mapper 300 is over the 255
    // that the eight mapper bits of a plain iNES header can hold.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "--battery", "on", "GAME.NES"},
          std::vector<std::string>{"set", "--dry-run", "--battery", "off", "GAME.NES"},
          std::vector<std::string>{"set", "--mapper", "300", "GAME.NES"},
          std::vector<std::string>{"set", "--no-journal", "--battery", "off", "GAME.NES"}}) {
        // The second argument differs in each case, so it is enough to name the one that failed.
        SCOPED_TRACE(args[1]);
        const run_result r = run_in_state(args);
        EXPECT_EQ(r.err.find("undo with"), std::string::npos) << r.err;
        EXPECT_TRUE(journals().empty());
    }
    // Byte 6 began as 0x02. The zero shows that the last case did write, so its missing journal is
    // not just the result of a run with nothing to do.
    EXPECT_EQ(read("GAME.NES")[6], 0x00) << "--no-journal still writes";
}

// Without XDG_STATE_HOME (or with a relative one) the journal goes under HOME, as XDG says.
TEST_F(Journal, WithoutXdgStateHomeItGoesUnderHome) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    for (const char* xdg : {"", "relative/state"}) {
        SCOPED_TRACE(xdg);
        run_options options;
        options.cwd = dir.path();
        // Each round sets another mapper. Setting the same one twice would change nothing the
        // second time, and a run that writes nothing names no journal.
        options.args = {"set", "--mapper", xdg[0] == '\0' ? "1" : "2", "GAME.NES"};
        options.env["XDG_STATE_HOME"] = xdg;
        options.env["HOME"] = state.path();
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // If the run named no journal, named_journal gives "" and this check fails as well.
        EXPECT_TRUE(named_journal(r).starts_with(state.path() + "/.local/state/tolvane/set-")) << r.err;
    }
    // The relative value was not followed from the working folder either, where it would have made
    // a folder of this name.
    EXPECT_FALSE(exists("relative"));
}

// Two runs given one journal add to it; undo goes back through both, last write first.
TEST_F(Journal, AGivenJournalGathersRunsAndUndoGoesBackStepByStep) {
    const bytes game = image("GAME.NES", {2, 1, 0, 0, ""});
    const std::string journal = dir.file("runs.journal");
    for (const char* mapper : {"1", "2"}) {
        const run_result r = run({"set", "--journal", journal, "--mapper", mapper, "GAME.NES"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "tolvane: undo with: tolvane undo " + journal + "\n");
    }
    // The version line is written once and each run adds an entry and an "end": 1 + 2 * 2 = 5.
    EXPECT_EQ(file_lines(journal).size(), 5u);
    EXPECT_TRUE(journals().empty());
    const run_result undo = run({"undo", journal});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    // Two entries for one image, so two steps: mapper 2 to 1, then 1 to 0. In file order the first
    // entry would meet mapper 2 where its run wrote 1, and the header would count as changed
    // since.
    EXPECT_EQ(lines_of(undo.out).size(), 2u) << undo.out;
    EXPECT_EQ(read("GAME.NES"), game);

    // A name a shell would split is quoted where the run names it.
    const run_result quoted = run({"set", "--journal", "it's here.journal", "--mapper", "3", "GAME.NES"});
    // Inside single quotes a shell cannot escape a quote, so the name closes the quotes, adds an
    // escaped quote and opens them again. The doubled backslash is C++ spelling for one.
    EXPECT_EQ(quoted.err, "tolvane: undo with: tolvane undo 'it'\\''s here.journal'\n");
}

TEST_F(Journal, UndoRefusesEachFileThatChangedSinceAndPutsBackTheRest) {
    const bytes first = image("FIRST.NES", {2, 1, 0, 0, ""});
    image("EDITED.NES", {2, 1, 0, 0, ""});
    image("SWAPPED.NES", {2, 1, 0, 0, ""});
    image("GONE.NES", {2, 1, 0, 0, ""});
    image("CUT.NES", {2, 1, 0, 0, ""});
    const std::string journal = dir.file("j");
    ASSERT_EQ(run({"set", "--journal", journal, "--mapper", "4", "FIRST.NES", "EDITED.NES", "SWAPPED.NES", "GONE.NES",
                   "CUT.NES"})
                  .exit_code,
              0);
    // Cut inside the header where the run's bytes are zeros: what is left is no header the run wrote.
    fs::resize_file(dir.file("CUT.NES"), 10);
    const bytes cut = read("CUT.NES");
    ASSERT_EQ(run({"set", "--no-journal", "--battery", "on", "EDITED.NES"}).exit_code, 0);
    const bytes edited = read("EDITED.NES");
    const bytes swapped = read("SWAPPED.NES");
    fs::rename(dir.file("SWAPPED.NES"), dir.file("KEPT.NES"));  // held, so that its inode stays taken
    file("SWAPPED.NES", swapped);
    fs::remove(dir.file("GONE.NES"));

    const run_result undo = run({"undo", journal});
    EXPECT_EQ(undo.exit_code, 1);
    EXPECT_EQ(undo.err,
              "tolvane: " + dir.file("CUT.NES") + ": changed since the run wrote it; left as it is\n"
              "tolvane: " + dir.file("CUT.NES") + ": its size or bytes after the header are not what the run left\n"
              "tolvane: " + dir.file("GONE.NES") + ": cannot open: No such file or directory; left as it is\n"
              "tolvane: " + dir.file("SWAPPED.NES") + ": it is another file than the one the run wrote; left as it is\n"
              "tolvane: " + dir.file("EDITED.NES") + ": changed since the run wrote it; left as it is\n"
              "tolvane: " + dir.file("EDITED.NES") + ": it holds " + spaced_hex(edited) + "\n"
              "tolvane: " + dir.file("EDITED.NES") + ": the run wrote 4E 45 53 1A 02 01 40 00 00 00 00 00 00 00 00 00\n"
              "undo: 1 put back, 4 refused\n");
    EXPECT_EQ(lines_of(undo.out).size(), 1u) << undo.out;
    EXPECT_EQ(read("FIRST.NES"), first);
    EXPECT_EQ(read("EDITED.NES"), edited);
    EXPECT_EQ(read("SWAPPED.NES"), swapped);
    EXPECT_FALSE(exists("GONE.NES"));
    EXPECT_EQ(read("CUT.NES"), cut);
}

// Seen by strace: each entry is written and forced to the disk before its image is written.
TEST_F(Journal, EachEntryIsOnTheDiskBeforeItsImageIsWritten) {
    // strace may be missing, or tracing may be forbidden as in some containers. A trial on a
    // trivial command turns both into a skip, not a failure.
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    image("A.NES", {2, 1, 0, 0, ""});
    image("B.NES", {2, 1, 0, 0, ""});
    temp_dir logs;
    run_options options;
    options.cwd = dir.path();
    options.args = {"set", "--journal", "j", "--battery", "on", "A.NES", "B.NES"};
    // strace cuts strings at 32 characters unless told otherwise. The image's name comes last in
    // an entry, after two identities and two headers, so -s 300 is needed for the patterns below
    // to see it.
    options.wrapper = {"/usr/bin/strace", "-f", "-qq", "-s", "300", "-e", "trace=openat,write,fsync,pwrite64",
                       "-o", logs.file("trace")};
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak checker cannot work under ptrace
    ASSERT_EQ(run_program("", options).exit_code, 0);
    const std::vector<std::string> trace = file_lines(logs.file("trace"));
    // Gives the index of the first matching line at or after from, or trace.size() when there is
    // none. A call that never happened thus sorts after all real ones, and the strict comparisons
    // below fail on it.
    const auto find = [&trace](const std::regex& pattern, std::size_t from) {
        for (std::size_t i = from; i < trace.size(); ++i) {
            if (std::regex_search(trace[i], pattern)) return i;
        }
        return trace.size();
    };
    std::smatch opened;
    // The digits at the end of the line accept only a successful open, since a failed one ends
    // with -1 and an error text.
    const std::size_t journal_open = find(std::regex("\"j\", O_WRONLY.*O_CREAT.* = \\d+$"), 0);
    ASSERT_LT(journal_open, trace.size());
    ASSERT_TRUE(std::regex_search(trace[journal_open], opened, std::regex("= (\\d+)$")));
    // Copied into a string of its own, because opened is used again for each image in the loop.
    const std::string journal_fd = opened[1];
    std::size_t from = 0;
    for (const char* name : {"A.NES", "B.NES"}) {
        SCOPED_TRACE(name);
        const std::size_t entry = find(std::regex("write\\(" + journal_fd + ", \"header .*" + name), journal_open);
        // The descriptor ties the fsync to the journal, and the result 0 means it succeeded. The
        // search starts at the entry, so a sync made before it does not count.
        const std::size_t synced = find(std::regex("fsync\\(" + journal_fd + "\\) += 0"), entry);
        // Each image is open (and locked) from its read to its write.
        const std::size_t image_open = find(std::regex(std::string("\"") + name + "\", O_RDWR.* = \\d+$"), from);
        ASSERT_LT(image_open, trace.size());
        ASSERT_TRUE(std::regex_search(trace[image_open], opened, std::regex("= (\\d+)$")));
        // The search starts at this image's own open. Descriptor numbers are reused, so an earlier
        // start could find the write of the image before. "NES" is how an iNES header begins.
        const std::size_t written = find(std::regex("write\\(" + std::string(opened[1]) + ", \"NES"), image_open);
        ASSERT_LT(written, trace.size());
        EXPECT_LT(entry, synced);
        EXPECT_LT(synced, written) << "the entry is on the disk before the image is written";
        from = written;
    }
}

// A journal that cannot be created or written stops the run before its first write.
TEST_F(Journal, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyWrite) {
    const bytes a = image("A.NES", {2, 1, 0, 0, ""});
    const bytes b = image("B.NES", {2, 1, 0, 0, ""});
    // A plain file where the first case needs a folder, so making "tolvane" below it fails with
    // "Not a directory", even for root.
    file("state-file", {'x'});
    // The shared end of the messages names A.NES alone: the run stops at its first image and never
    // comes to B.NES.
    const std::string stop = "\ntolvane: A.NES: left as it is; the run stops here\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        // A limit in bytes on the files the run writes, or -1 in the cases that need none. With
        // 40, the 18-byte version line fits and leaves 22 bytes, too few for an entry with two
        // headers of 32 hex digits each.
        long file_size_limit;
        std::string err;
    } cases[] = {
        {"a state folder that cannot be made", {"set", "--battery", "on", "A.NES", "B.NES"},
         {{"XDG_STATE_HOME", dir.file("state-file")}}, -1,
         "tolvane: cannot create the journal " + dir.file("state-file") +
             "/tolvane: Not a directory" + stop},
        {"no place for it at all", {"set", "--battery", "on", "A.NES", "B.NES"}, {}, -1,
         "tolvane: no journal folder: give --journal FILE or --no-journal (or set HOME)" + stop},
        {"a given journal that is an image", {"set", "--journal", "B.NES", "--battery", "on", "A.NES", "B.NES"}, {}, -1,
         "tolvane: B.NES is not a journal (it does not begin \"tolvane journal 1\")" + stop},
        {"a given journal in no folder", {"set", "--journal", "none/j", "--battery", "on", "A.NES", "B.NES"}, {}, -1,
         "tolvane: cannot create the journal none/j: No such file or directory" + stop},
        {"a full disk", {"set", "--journal", "j", "--battery", "on", "A.NES", "B.NES"}, {}, 40,
         "tolvane: cannot write the journal j: File too large" + stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_options options;
        options.cwd = dir.path();
        options.args = c.args;
        // The map is taken whole, not through run_in_state, because that would set a usable
        // XDG_STATE_HOME and the failures wanted here would not occur.
        options.env = c.env;
        options.file_size_limit = c.file_size_limit;
        const run_result r = run_program("", options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read("A.NES"), a);
        // B.NES is also the journal given in one case, so this shows that a file refused as a
        // journal is not added to.
        EXPECT_EQ(read("B.NES"), b);
        // A journal begun in one case must not be there for the next. Removing a file that does
        // not exist is no error.
        fs::remove(dir.file("j"));
    }
}

// The disk fills up after the first entry: the first image is written, the second is not, and
// the journal, its last line cut short, still undoes the first.
TEST_F(Journal, AJournalThatFillsUpStopsTheRunAtThatFileAndStillUndoesTheOthers) {
    const bytes a = image("A.NES", {2, 1, 0, 0, ""});
    const bytes b = image("B.NES", {2, 1, 0, 0, ""});
    const std::string first_entry = "header " + identity_text(dir.file("A.NES")) + " " + hex_of_16(a, "") + " " +
                                    hex_of_16(a, "") + " " + dir.file("A.NES") + "\n";
    run_options options;
    options.cwd = dir.path();
    options.args = {"set", "--journal", "j", "--battery", "on", "A.NES", "B.NES"};
    options.file_size_limit = static_cast<long>(std::string("tolvane journal 1\n").size() + first_entry.size() + 20);
    const run_result r = run_program("", options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "tolvane: cannot write the journal j: File too large\n"
              "tolvane: B.NES: left as it is; the run stops here\n"
              "set: 1 changed, 1 refused\n"
              "tolvane: undo with: tolvane undo j\n");
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
    EXPECT_NE(read("A.NES"), a);
    EXPECT_EQ(read("B.NES"), b);

    const run_result undo = run({"undo", "j"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(undo.err,
              "tolvane: j: note: its last entry was cut short; that file was never written\n");
    EXPECT_EQ(read("A.NES"), a);
}

// A file rewritten whole goes back to the file its old content was kept in.
TEST_F(Journal, UndoPutsBackAFileRewrittenWholeFromTheFileThatKeptIt) {
    const bytes headerless = prg_bank(0);
    file(".GAME.NES.kept", headerless);
    const bytes rewritten = make_image({1, 0, 0, 0, ""});
    file("GAME.NES", rewritten);
    const std::string text = whole_journal("GAME.NES", "GAME.NES", headerless, ".GAME.NES.kept", ".GAME.NES.kept");
    file("j", bytes(text.begin(), text.end()));
    const run_result undo = run({"undo", "j"});
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_EQ(undo.out, dir.file("GAME.NES") + ": header removed; " + spaced_hex(rewritten) + " -> -\n");
    EXPECT_EQ(read("GAME.NES"), headerless);
    EXPECT_FALSE(exists(".GAME.NES.kept"));
}

// The kept file deleted, and its inode number taken by another image at the name (the journal
// given that image's identity as the kept file's, as reuse would): that image is another file,
// not the old one back.
TEST_F(Journal, UndoTellsAnotherImageWithTheKeptFilesInodeNumberFromTheOldFile) {
    const bytes other = make_image({2, 1, 0, 0, ""});
    file("GAME.NES", other);
    // This file only lends its identity. Both files exist at once, so its inode is sure to differ
    // from that of GAME.NES.
    file("run.nes", make_image({1, 0, 0, 0, ""}));
    // The first bytes, size and time recorded for the rewritten file are those of GAME.NES itself,
    // so its identity alone shows that the run did not write it. Its first bytes also differ from
    // the old content, so it cannot pass for the kept file moved back.
    const std::string text = whole_journal("GAME.NES", "run.nes", prg_bank(0), ".GAME.NES.kept", "GAME.NES");
    file("j", bytes(text.begin(), text.end()));
    // The dry run goes first and must refuse in the same words as the real undo, for which the
    // empty string adds no argument.
    for (const char* dry_run : {"--dry-run", ""}) {
        SCOPED_TRACE(dry_run);
        std::vector<std::string> args = {"undo", "j"};
        if (*dry_run != '\0') args.insert(args.begin() + 1, dry_run);
        const run_result undo = run(args);
        EXPECT_EQ(undo.exit_code, 1);
        EXPECT_EQ(undo.out, "");
        EXPECT_EQ(undo.err, "tolvane: " + dir.file("GAME.NES") + ": it is another file than the one the run wrote; "
                            "left as it is\n");
        EXPECT_EQ(read("GAME.NES"), other);
    }
}

// A journal edited by hand to keep the image in itself: no entry, and the image stays.
TEST_F(Journal, UndoRefusesAJournalWhoseKeptFileIsTheImageItself) {
    const bytes image = make_image({1, 0, 0, 0, ""});
    file("GAME.NES", image);
    // The kept path is the rewritten path, and all else in the entry agrees with the file on the
    // disk.
    const std::string text = whole_journal("GAME.NES", "GAME.NES", image, "GAME.NES", "GAME.NES");
    file("j", bytes(text.begin(), text.end()));
    const run_result undo = run({"undo", "j"});
    // Exit code 2 means the journal itself was rejected, before any file was touched. A file that
    // undo declines to put back gives 1.
    EXPECT_EQ(undo.exit_code, 2);
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(undo.err, "tolvane: j: line 2 is no journal entry; nothing was put back\n");
    EXPECT_EQ(read("GAME.NES"), image);
}

TEST_F(Journal, UndoOfAJournalItCannotReadIsAUsageError) {
    file("GAME.NES", make_image({1, 1, 0, 0, ""}));
    file("bad", {'t', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'j', 'o', 'u', 'r', 'n', 'a', 'l', ' ', '1', '\n', 'x', '\n'});
    file("newer", {'t', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'j', 'o', 'u', 'r', 'n', 'a', 'l', ' ', '9', '\n'});
    // %00 decodes to a NUL byte, where a C string would end and leave the path of GAME.NES.
    // Identity and written header fit that image, so a path cut there would be accepted and byte 6
    // would become 0x10.
    const std::string nul = "tolvane journal 1\nheader " + identity_text(dir.file("GAME.NES")) +
                            " 4E45531A010110000000000000000000 " + hex_of_16(read("GAME.NES"), "") + " " +
                            dir.file("GAME.NES") + "%00.txt\n";
    file("nul", bytes(nul.begin(), nul.end()));
    // The last line has no line break, which marks it as cut short: a note and exit code 0. The
    // "x" in bad is a whole line, so there the journal is rejected.
    file("torn", {'t', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'j', 'o', 'u', 'r', 'n', 'a', 'l', ' ', '1', '\n', 'h'});
    // The files a and b are never made. Their cases expect the argument error alone, so arguments
    // are checked before a journal is opened.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"undo"}, 2, "tolvane: give one journal FILE (try 'tolvane undo --help')\n"},
        {{"undo", "a", "b"}, 2, "tolvane: unexpected argument 'b' (try 'tolvane undo --help')\n"},
        {{"undo", "--force", "a"}, 2, "tolvane: unexpected argument '--force' (try 'tolvane undo --help')\n"},
        {{"undo", "missing"}, 2, "tolvane: missing: cannot read the journal: No such file or directory\n"},
        {{"undo", "GAME.NES"}, 2, "tolvane: GAME.NES: not a journal: it does not begin \"tolvane journal 1\"\n"},
        {{"undo", "newer"}, 2, "tolvane: newer: a journal of another version than 1, unknown to this program\n"},
        {{"undo", "bad"}, 2, "tolvane: bad: line 2 is no journal entry; nothing was put back\n"},
        {{"undo", "nul"}, 2, "tolvane: nul: line 2 is no journal entry; nothing was put back\n"},
        {{"undo", "torn"}, 0,
         "tolvane: torn: note: its last entry was cut short; that file was never written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read("GAME.NES"), make_image({1, 1, 0, 0, ""})) << "the name before the NUL is not written";
}

}  // namespace
}  // namespace tolvane::testing
