/*
 * Checks the text form of a journal in both directions, and then the files that hold it. The
 * JournalLine tests build an entry with a maker such as header_written or file_renamed, write it
 * with journal_line, and hand the text without its newline to parse_journal_line; hand-written
 * lines with a fault must be refused. The Journal tests take a journal_writer through create_in or
 * open_at, then record, then finish, and compare the file's bytes or read it back with
 * read_journal. They work on real files, folders and FIFOs in a temp_dir, because modes, errno
 * values and refused opens are part of what is checked.
 */
#include "files/journal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::bytes;
namespace fs = std::filesystem;

image_header header_of(const std::string& text) { return header_from_bytes(testing::hex(text)); }

const image_header old_bytes = header_of("4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00");
// Differs from old_bytes in bytes 6, 10 and 15, so a line that swaps the old header and the new
// one cannot match.
const image_header new_bytes = header_of("4E 45 53 1A 02 01 12 00 00 00 07 00 00 00 00 2A");

std::string text_of(const bytes& data) { return std::string(data.begin(), data.end()); }

// Compares field by field, so a field added to journal_entry has to be added here too, or the
// round trips below would not notice its loss. Fields that a kind of entry does not write are
// compared as well: parsing has to leave them as the maker of the entry did.
bool same_entry(const journal_entry& a, const journal_entry& b) {
    return a.change == b.change && a.path == b.path && a.identity == b.identity &&
           a.old_header.bytes == b.old_header.bytes && a.new_header.bytes == b.new_header.bytes && a.kept == b.kept &&
           a.kept_identity == b.kept_identity && a.size == b.size && a.modified == b.modified && a.from == b.from;
}

TEST(JournalLine, HoldsEveryFieldAndAnyNameByteForByte) {
    const journal_entry header = header_written("/roms/GAME.NES", {2049, 1234567}, old_bytes, new_bytes);
    EXPECT_EQ(journal_line(header),
              "header 2049 1234567 4E45531A020100000000000000000000 4E45531A02011200000007000000002A /roms/GAME.NES\n");
    // The line does not follow the order of the arguments: both identities come first (1 2 for the
    // image, 1 3 for the kept file), then the headers, the names, and last the size and time.
    // Blanks separate fields, so a blank in a name becomes %20 and the percent sign itself %25.
    // Nanoseconds are padded to nine digits: 12345678 is written as .012345678.
    const journal_entry whole = file_rewritten("/roms/a b%.nes", {{1, 2}, 40976, {1766300000, 12345678}}, old_bytes,
                                               new_bytes, "/roms/.a b%.nes.old", {1, 3});
    EXPECT_EQ(journal_line(whole),
              "whole 1 2 1 3 4E45531A020100000000000000000000 4E45531A02011200000007000000002A /roms/a%20b%25.nes "
              "/roms/.a%20b%25.nes.old 40976 1766300000.012345678\n");

    // Names that are not UTF-8, or hold control bytes or blanks, come back as they were.
    const std::string odd_names[] = {"/roms/\xFF\xFE.nes", "/roms/\x9B[2J.nes", "/roms/line\nbreak", "/r/\t%41",
                                     "/roms/\xE6\x97\xA5\xE6\x9C\xAC.nes"};
    for (const std::string& name : odd_names) {
        // The numbers are extremes: all bits set in device and inode, a size of 2^63 - 1, and the
        // last nanosecond of a second. A field parsed into too narrow or a signed type would come
        // back changed or be refused.
        const journal_entry entry = file_rewritten(name, {{~dev_t{0}, ~ino_t{0}}, ~std::uint64_t{0} >> 1, {0, 999999999}},
                                                   old_bytes, new_bytes, name + "~", {5, 6});
        const std::string line = journal_line(entry);
        ASSERT_EQ(line.back(), '\n');
        // Only printable ASCII may stand before the newline. A raw newline in a name would split
        // the entry into two lines, and a raw control byte would reach a terminal that shows the
        // journal.
        for (const char c : line.substr(0, line.size() - 1)) EXPECT_TRUE(c >= ' ' && c <= '~') << int(c);
        journal_entry back;
        ASSERT_TRUE(parse_journal_line(line.substr(0, line.size() - 1), back)) << line;
        EXPECT_TRUE(same_entry(back, entry)) << line;
    }
}

TEST(JournalLine, ALineThatIsNoEntryIsRefused) {
    const std::string old_hex = "4E45531A020100000000000000000000";
    // An entry whose old and new headers are equal is accepted. That lets one header serve
    // throughout, and shows that the lines below are refused for their own fault and not for this.
    const std::string good = "header 1 2 " + old_hex + " " + old_hex + " /GAME.NES";
    journal_entry entry;
    ASSERT_TRUE(parse_journal_line(good, entry));
    ASSERT_TRUE(parse_journal_line("whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 1766300000.000000000",
                                   entry));
    // Most of these are one of the two accepted lines with a single change. The numbers are tried
    // just past their limits: 9223372036854775808 seconds is 2^63, one more than a signed 64-bit
    // value holds, and 99999999999999999999 exceeds even an unsigned one.
    const std::string bad[] = {
        "",
        "end of it",
        "header 1 2 " + old_hex + " " + old_hex,                         // no path
        "header 1 2 " + old_hex + " " + old_hex + " /GAME.NES extra",    // a field too many
        "header 1 2 " + old_hex + " " + old_hex + " GAME.NES",           // a relative path
        "header 1 2 " + old_hex + " " + old_hex + " /GAME%2.NES",        // a cut escape
        "header 1 2 " + old_hex + " " + old_hex + " /GAME%G0.NES",       // no hex digits
        "header 1 2 " + old_hex + " " + old_hex + " /GAME.NES%00.txt",   // a NUL, which no name holds
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /.GAME%00 16 1766300000.000000000",
        "header 1 2 " + old_hex + "00 " + old_hex + " /GAME.NES",        // 17 bytes
        "header 1 2 " + old_hex.substr(2) + " " + old_hex + " /GAME.NES", // 15 bytes
        "header -1 2 " + old_hex + " " + old_hex + " /GAME.NES",
        "header 1 2x " + old_hex + " " + old_hex + " /GAME.NES",
        "header 1 99999999999999999999 " + old_hex + " " + old_hex + " /GAME.NES",
        "header  1 2 " + old_hex + " " + old_hex + " /GAME.NES",         // two blanks
        "whole 1 2 " + old_hex + " " + old_hex + " /GAME.NES /KEPT",     // no kept identity
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT",  // no size and time
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16",
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 1766300000",
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 1766300000.5",  // not nine digits
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 -1.000000000",
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 9223372036854775808.000000000",
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT x16 1766300000.000000000",
        "whole 1 2 1 3 " + old_hex + " " + old_hex + " /GAME.NES /KEPT 16 1766300000.000000000 x",
        "Header 1 2 " + old_hex + " " + old_hex + " /GAME.NES",
        "header 1 2 " + old_hex + " 00000000000000000000000000000000 /GAME.NES",  // leaves no image
    };
    // Only the return value is checked here; what a refused line leaves in entry is not.
    for (const std::string& line : bad) EXPECT_FALSE(parse_journal_line(line, entry)) << line;
}

// A run keeps the old file beside the one it rewrites, under another name, and the two are
// different files: a whole entry that says otherwise would have undo take or remove the image
// itself, or a file elsewhere.
TEST(JournalLine, AWholeEntryWhoseKeptFileIsNotBesideTheImageIsRefused) {
    const std::string start = "whole 1 2 1 3 4E45531A020100000000000000000000 4E45531A020100000000000000000000 ";
    const std::string end = " 16 1766300000.000000000";
    journal_entry entry;
    ASSERT_TRUE(parse_journal_line(start + "/roms/GAME.NES /roms/.GAME.NES.kept-x" + end, entry));
    // Comparing the text up to the last slash is not enough. "/roms/" leaves an empty name, and
    // "/roms/." and "/roms/.." have the right text before the slash but name folders. The last
    // case has proper names, yet gives 1 2 as the identity of both files, which makes them one
    // file under two names.
    const struct {
        const char* what;
        std::string line;
    } bad[] = {
        {"the image itself", start + "/roms/GAME.NES /roms/GAME.NES" + end},
        {"in another folder", start + "/roms/GAME.NES /tmp/.GAME.NES.kept-x" + end},
        {"in a folder inside", start + "/roms/GAME.NES /roms/old/.GAME.NES.kept-x" + end},
        {"in the folder above", start + "/roms/GAME.NES /.GAME.NES.kept-x" + end},
        {"the folder itself", start + "/roms/GAME.NES /roms/" + end},
        {"the folder as .", start + "/roms/GAME.NES /roms/." + end},
        {"the folder above as ..", start + "/roms/GAME.NES /roms/.." + end},
        {"the image's own file", "whole 1 2 1 2 4E45531A020100000000000000000000 4E45531A020100000000000000000000 "
                                 "/roms/GAME.NES /roms/.GAME.NES.kept-x" + end},
    };
    for (const auto& c : bad) EXPECT_FALSE(parse_journal_line(c.line, entry)) << c.what;
}

// A strip took an image's header off: its old 16 bytes begin with the magic, the file it left
// does not, and holds 16 bytes or more; the kept image beside it as for a whole rewrite.
TEST(JournalLine, AStripEntryTookAHeaderOffAndLeftNone) {
    // The first 16 bytes of the file that is left, held in an image_header only because a journal
    // entry stores them there. They must not begin with 4E 45 53 1A.
    const image_header rom_start = header_of("10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 01");
    const journal_entry stripped =
        file_stripped("/roms/a.nes", {{1, 2}, 40960, {1766300000, 7}}, old_bytes, rom_start, "/roms/.a.nes.old", {1, 3});
    const std::string line = journal_line(stripped);
    EXPECT_EQ(line, "strip 1 2 1 3 4E45531A020100000000000000000000 102030405060708090A0B0C0D0E0F001 /roms/a.nes "
                    "/roms/.a.nes.old 40960 1766300000.000000007\n");
    journal_entry back;
    ASSERT_TRUE(parse_journal_line(line.substr(0, line.size() - 1), back));
    EXPECT_TRUE(same_entry(back, stripped));
    EXPECT_EQ(back.change, journal_change::stripped);

    const std::string image = "4E45531A020100000000000000000000";
    const std::string rom = "102030405060708090A0B0C0D0E0F001";
    const std::string names = " /roms/a.nes /roms/.a.nes.old ";
    // Each line changes one thing in an entry of the accepted shape. Size 16 is the smallest a
    // strip may leave, so the case with 15 misses it by one byte.
    const struct {
        const char* what;
        std::string line;
    } bad[] = {
        {"a file left that begins as an image", "strip 1 2 1 3 " + image + " " + image + names + "16 1.000000000"},
        {"an old file with no header", "strip 1 2 1 3 " + rom + " " + rom + names + "16 1.000000000"},
        {"a file left shorter than 16 bytes", "strip 1 2 1 3 " + image + " " + rom + names + "15 1.000000000"},
        {"the kept file elsewhere", "strip 1 2 1 3 " + image + " " + rom + " /roms/a.nes /tmp/.a.nes.old 16 1.000000000"},
        {"the image's own file", "strip 1 2 1 2 " + image + " " + rom + names + "16 1.000000000"},
        {"no size and time", "strip 1 2 1 3 " + image + " " + rom + " /roms/a.nes /roms/.a.nes.old"},
    };
    for (const auto& c : bad) EXPECT_FALSE(parse_journal_line(c.line, back)) << c.what;
}

// A rename is given back only to another name in the same folder: an entry that says otherwise
// would have undo move a file elsewhere, or onto a folder's own names.
TEST(JournalLine, ARenameHoldsBothNamesAndOnlyInOneFolder) {
    const journal_entry renamed =
        file_renamed("/roms/Alpha (USA).nes", {{7, 8}, 40976, {1766300000, 5}}, "/roms/a%b\xFF.nes");
    EXPECT_EQ(journal_line(renamed), "rename 7 8 40976 1766300000.000000005 /roms/Alpha%20(USA).nes /roms/a%25b%FF.nes\n");
    journal_entry back;
    const std::string line = journal_line(renamed);
    ASSERT_TRUE(parse_journal_line(line.substr(0, line.size() - 1), back));
    EXPECT_TRUE(same_entry(back, renamed));
    EXPECT_EQ(back.change, journal_change::renamed);

    // Both names are held to the same rules, so most faults are tried on each side.
    // "..%2Fetc%2Fpasswd" decodes to a path that leaves /roms, though its escaped text has no
    // further slash: a folder check made on the escaped text alone would let it pass.
    const struct {
        const char* what;
        std::string line;
    } bad[] = {
        {"no old name", "rename 7 8 16 1.000000000 /roms/A.nes"},
        {"a field too many", "rename 7 8 16 1.000000000 /roms/A.nes /roms/a.nes x"},
        {"no identity", "rename 7 16 1.000000000 /roms/A.nes /roms/a.nes"},
        {"no time", "rename 7 8 16 /roms/A.nes /roms/a.nes"},
        {"no size", "rename 7 8 1.000000000 /roms/A.nes /roms/a.nes"},
        {"a relative new name", "rename 7 8 16 1.000000000 A.nes /roms/a.nes"},
        {"a relative old name", "rename 7 8 16 1.000000000 /roms/A.nes a.nes"},
        {"the same name", "rename 7 8 16 1.000000000 /roms/A.nes /roms/A.nes"},
        {"in another folder", "rename 7 8 16 1.000000000 /roms/A.nes /tmp/a.nes"},
        {"in a folder inside", "rename 7 8 16 1.000000000 /roms/A.nes /roms/old/a.nes"},
        {"in the folder above", "rename 7 8 16 1.000000000 /roms/A.nes /a.nes"},
        {"the folder itself", "rename 7 8 16 1.000000000 /roms/A.nes /roms/"},
        {"the folder as .", "rename 7 8 16 1.000000000 /roms/A.nes /roms/."},
        {"the folder above as ..", "rename 7 8 16 1.000000000 /roms/A.nes /roms/.."},
        {"a new name of ..", "rename 7 8 16 1.000000000 /roms/.. /roms/a.nes"},
        {"a new name of .", "rename 7 8 16 1.000000000 /roms/. /roms/a.nes"},
        {"a NUL in the old name", "rename 7 8 16 1.000000000 /roms/A.nes /roms/a%00.nes"},
        {"a NUL in the new name", "rename 7 8 16 1.000000000 /roms/A%00.nes /roms/a.nes"},
        {"a slash escaped into the old name", "rename 7 8 16 1.000000000 /roms/A.nes /roms/..%2Fetc%2Fpasswd"},
        {"another word", "Rename 7 8 16 1.000000000 /roms/A.nes /roms/a.nes"},
    };
    for (const auto& c : bad) EXPECT_FALSE(parse_journal_line(c.line, back)) << c.what;
}

TEST(JournalFolder, FollowsXdgStateHomeElseHome) {
    // An absolute state folder wins. If it is null, empty or relative it counts as unset, and
    // .local/state below the home folder is used: "relative/state" with "/home/me" gives
    // /home/me/.local/state/tolvane. If the home folder is not absolute either, the answer is an
    // empty string, never a path relative to the current folder.
    const struct {
        const char* state;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/s", "/h", "/s/tolvane"},
        {nullptr, "/home/me", "/home/me/.local/state/tolvane"},
        {"", "/home/me", "/home/me/.local/state/tolvane"},
        {"relative/state", "/home/me", "/home/me/.local/state/tolvane"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {"x", "home", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(default_journal_folder(c.state, c.home), c.folder)
            << (c.state ? c.state : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

// GoogleTest builds a new fixture for each test, so file names such as "fifo" can be used in more
// than one of them.
class Journal : public ::testing::Test {
protected:
    // A new journal in a folder yet to be made, with one entry of a relative name and one whole.
    std::string write_two_entries(journal_writer& writer) {
        const std::string folder = dir.file("state/deep/tolvane");
        // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which a function
        // that returns a string does not allow. The writer is left open, so the caller decides
        // when to finish it.
        EXPECT_EQ(writer.create_in(folder, "set").outcome, journal_outcome::ok);
        // The name is relative on purpose: the journal has to hold it with the current folder in
        // front, or a later undo started elsewhere would look for another file.
        EXPECT_EQ(writer.record(header_written("GAME.NES", {1, 2}, old_bytes, new_bytes)).outcome,
                  journal_outcome::ok);
        EXPECT_EQ(writer.record(file_rewritten("/r/B.NES", {{3, 4}, 16, {7, 8}}, new_bytes, old_bytes, "/r/.B.NES.old", {3, 5}))
                      .outcome,
                  journal_outcome::ok);
        EXPECT_EQ(writer.entries(), 2u);
        return folder;
    }

    testing::temp_dir dir;
};

TEST_F(Journal, IsANewFileInItsFolderWithAnEntryALineAndAnEnd) {
    journal_writer writer;
    const std::string folder = write_two_entries(writer);
    // Taken while the writer is still open, since the file is looked at by this name after finish
    // has closed it.
    const std::string path = writer.path();
    EXPECT_TRUE(std::regex_match(path, std::regex(folder + "/set-\\d{8}T\\d{6}Z-\\d+\\.journal"))) << path;
    ASSERT_EQ(writer.finish().outcome, journal_outcome::ok);
    EXPECT_FALSE(writer.is_open());

    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains must let only the owner read
    // and write the journal, and below, only the owner enter the folder that create_in made.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(text_of(testing::read_file(path)),
              "tolvane journal 1\n"
              "header 1 2 4E45531A020100000000000000000000 4E45531A02011200000007000000002A " + cwd + "/GAME.NES\n"
              "whole 3 4 3 5 4E45531A02011200000007000000002A 4E45531A020100000000000000000000 /r/B.NES /r/.B.NES.old 16 7.000000008\n"
              "end\n");

    const journal_contents read = read_journal(path.c_str());
    ASSERT_EQ(read.outcome, journal_read_outcome::ok);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].path, cwd + "/GAME.NES");
    EXPECT_EQ(read.entries[1].kept, "/r/.B.NES.old");
    EXPECT_TRUE(read.ended);
    EXPECT_FALSE(read.cut_short);

    // A second run gets a name of its own, in the same second too.
    journal_writer second;
    ASSERT_EQ(second.create_in(folder, "set").outcome, journal_outcome::ok);
    // If both runs fall in the same second, the second name is the first with -2 before the
    // extension. If the clock has moved on, the time in the name differs, so it does not start
    // with this stem at all. The test accepts either, as it cannot hold the clock still.
    const std::string stem = path.substr(0, path.size() - std::string(".journal").size());
    EXPECT_TRUE(second.path() == stem + "-2.journal" || !second.path().starts_with(stem)) << second.path();
}

TEST_F(Journal, AGivenFileIsCreatedOrContinuedButNeverAnotherFile) {
    const std::string path = dir.file("runs.journal");
    // The first pass creates the file and writes the version line; the second finds a whole
    // journal and appends only its entry and its end.
    for (int run = 0; run < 2; ++run) {
        journal_writer writer;
        ASSERT_EQ(writer.open_at(path).outcome, journal_outcome::ok);
        ASSERT_EQ(writer.record(header_written("/G.NES", {1, 2}, old_bytes, new_bytes)).outcome, journal_outcome::ok);
        ASSERT_EQ(writer.finish().outcome, journal_outcome::ok);
    }
    const journal_contents both = read_journal(path.c_str());
    ASSERT_EQ(both.outcome, journal_read_outcome::ok);
    EXPECT_EQ(both.entries.size(), 2u);
    const bytes text = testing::read_file(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "one version line, an entry and an end each";

    testing::write_file(dir.file("empty"), {});
    journal_writer on_empty;
    EXPECT_EQ(on_empty.open_at(dir.file("empty")).outcome, journal_outcome::ok);
    // Read while on_empty is still open and has recorded nothing, so open_at itself must have put
    // the version line into the file. An empty file is treated like a new one.
    EXPECT_EQ(text_of(testing::read_file(dir.file("empty"))), "tolvane journal 1\n");

    const bytes image = testing::make_image({1, 1, 0, 0, ""});
    testing::write_file(dir.file("GAME.NES"), image);
    // A whole version line, then the first letter of an entry with no newline. An entry appended
    // here would join it as "hheader ...", a line that no longer parses, so open_at has to refuse.
    const bytes torn = {'t', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'j', 'o', 'u', 'r', 'n', 'a', 'l', ' ', '1', '\n', 'h'};
    testing::write_file(dir.file("torn.journal"), torn);
    // Opening a FIFO can wait for its other end, so a writer that opened it plainly could hang
    // instead of answering not_regular.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // open_at makes no missing folders, unlike create_in: "no/such/folder/j" fails, and so does
    // "GAME.NES/j", where a regular file stands in the place of a folder.
    const struct {
        const char* name;
        journal_outcome outcome;
    } refused[] = {
        {"GAME.NES", journal_outcome::not_a_journal},
        {"torn.journal", journal_outcome::cut_short},
        {"fifo", journal_outcome::not_regular},
        {"no/such/folder/j", journal_outcome::cannot_create},
        {"GAME.NES/j", journal_outcome::cannot_create},
    };
    for (const auto& r : refused) {
        journal_writer writer;
        EXPECT_EQ(writer.open_at(dir.file(r.name)).outcome, r.outcome) << r.name;
        EXPECT_FALSE(writer.is_open()) << r.name;
    }
    // A refusal must come before anything is written: both files still hold their bytes.
    EXPECT_EQ(testing::read_file(dir.file("GAME.NES")), image);
    EXPECT_EQ(testing::read_file(dir.file("torn.journal")), torn);
}

TEST_F(Journal, AFolderThatCannotBeMadeRefusesTheJournal) {
    // A regular file where create_in needs a folder, so making state/tolvane fails with ENOTDIR.
    testing::write_file(dir.file("state"), {'x'});
    journal_writer writer;
    const journal_result r = writer.create_in(dir.file("state/tolvane"), "set");
    EXPECT_EQ(r.outcome, journal_outcome::cannot_create);
    EXPECT_EQ(r.error, ENOTDIR);
    EXPECT_FALSE(writer.is_open());
}

TEST_F(Journal, ReadingRefusesWhatIsNoJournalAndSkipsALineCutShort) {
    const std::string old_hex = "4E45531A020100000000000000000000";
    const std::string entry = "header 1 2 " + old_hex + " " + old_hex + " /G.NES\n";
    const struct {
        const char* what;
        std::string text;
        journal_read_outcome outcome;
        std::size_t entries;
        bool ended, cut_short;
        std::size_t bad_line;
    } cases[] = {
        {"one run", "tolvane journal 1\n" + entry + "end\n", journal_read_outcome::ok, 1, true, false, 0},
        {"a run that did not end", "tolvane journal 1\n" + entry, journal_read_outcome::ok, 1, false, false, 0},
        {"a line cut short", "tolvane journal 1\n" + entry + entry.substr(0, 20), journal_read_outcome::ok, 1, false,
         true, 0},
        {"a later run that did not end", "tolvane journal 1\n" + entry + "end\n" + entry, journal_read_outcome::ok, 2,
         false, false, 0},
        {"no entry", "tolvane journal 1\n", journal_read_outcome::ok, 0, false, false, 0},
        {"another version", "tolvane journal 2\n" + entry, journal_read_outcome::other_version, 0, false, false, 0},
        {"no version line", entry, journal_read_outcome::not_a_journal, 0, false, false, 0},
        {"empty", "", journal_read_outcome::not_a_journal, 0, false, false, 0},
        {"a bad third line", "tolvane journal 1\n" + entry + "header 1\n" + entry, journal_read_outcome::malformed, 0,
         false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::write_file(dir.file("j"), bytes(c.text.begin(), c.text.end()));
        const journal_contents read = read_journal(dir.file("j").c_str());
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.entries.size(), c.entries);
        EXPECT_EQ(read.ended, c.ended);
        EXPECT_EQ(read.cut_short, c.cut_short);
        EXPECT_EQ(read.bad_line, c.bad_line);
    }
    const journal_contents missing = read_journal(dir.file("missing").c_str());
    EXPECT_EQ(missing.outcome, journal_read_outcome::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
    // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_journal(dir.file("fifo").c_str()).outcome, journal_read_outcome::not_regular);
}

}  // namespace
}  // namespace tolvane
