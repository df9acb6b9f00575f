// tolvane set through the real binary: every edit byte for byte, the line per file, the
// refusals that leave a file as it was while the others go on, --dry-run and usage errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/collection.hpp"

namespace tolvane::testing {
namespace {

// The 16 bytes as the program's line shows them.
std::string spaced_hex(const bytes& data) {
    // Capital digits, because the result is compared as text with header literals written in
    // capitals: 0x1A gives digits[1] and digits[10], so "1A".
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Reads 16 bytes without looking at the size, so the caller must pass at least a whole header.
    // The tests pass a whole image, of which only the header is shown.
    for (std::size_t i = 0; i < 16; ++i) {
        if (i > 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

// A header an edit leaves as it was.
std::string c_unchanged(const std::string& header) { return header + " unchanged"; }

// One run of set on one image: the header before and the options; after is the header it gives
// (c_unchanged(before) for the same), empty when the file is refused; message what follows the
// name on standard error, the refusal or a note.
struct set_case {
    // Only a label: it goes to SCOPED_TRACE, so that a failure inside the shared expect_set names
    // its row.
    const char* what;
    // Must be 16 bytes in capitals with single spaces. The same text is parsed by hex() to build
    // the image and matched literally in the program's output, so another spelling of the same
    // bytes would fail.
    std::string before;
    std::vector<std::string> options;
    // Three outcomes share this one string. The " unchanged" that c_unchanged adds keeps that case
    // apart from a header written out, and an empty string cannot be mistaken for either.
    std::string after;
    // Given without the "tolvane: GAME.NES: " in front and the newline behind, which expect_set
    // adds. Empty does not mean unchecked: standard error must then be empty too.
    std::string message;
};

// Runs the set command on images written into the collection's folder, then compares the exit
// code, both output streams and the file's bytes. The two expect_set overloads serve the tables of
// before and after headers; tests with several files, extra bytes or another command call run
// themselves.
class Set : public Collection {
protected:
    // Adds the row's label and hands its fields to the overload below, which does the work. A
    // table without labels sets a trace of its own and calls that overload directly.
    void expect_set(const set_case& c) {
        SCOPED_TRACE(c.what);
        expect_set(c.before, c.options, c.after, c.message);
    }

    // set with options on an image of the header before and a bank of PRG and CHR: after is the
    // header it gives (c_unchanged(before) for the same), empty when the file is refused; message
    // what follows the name on standard error, the refusal or a note.
    void expect_set(const std::string& before, const std::vector<std::string>& options, const std::string& after,
                    const std::string& message) {
        // The image holds one PRG and one CHR bank whatever the header claims. A header with 01 01
        // in bytes 4 and 5 therefore fits, while one that claims 2 or 257 PRG banks makes a file
        // that is too short, which some rows rely on.
        bytes data = hex(before);
        append(data, prg_bank(0));
        append(data, chr_bank(0));
        // Written afresh on each call, so a row does not see what the row before it left in
        // GAME.NES, and rows can be added or reordered freely.
        file("GAME.NES", data);
        // The journal has tests of its own.
        std::vector<std::string> args = {"set", "--no-journal"};
        // The options keep the order of the row. Some rows give --form nes2 or --clear-tag after
        // the edit that depends on it, to show that the program applies them first all the same.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("GAME.NES");
        const run_result r = run(args);
        // Checked before the outcomes part, since both can have a message: a refusal comes with
        // exit code 1, a note with exit code 0 and a changed file. The match is exact, so a
        // summary line after this single file would fail as well.
        EXPECT_EQ(r.err, message.empty() ? "" : "tolvane: GAME.NES: " + message + "\n");
        // A refusal must leave no trace: nothing on standard output and the same bytes in the
        // file. The return keeps the checks for a successful run from being applied to an empty
        // header.
        if (after.empty()) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read("GAME.NES"), data);
            return;
        }
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Decides both the line expected and, below, which string is parsed. The marked text is
        // not plain hex, so an unchanged row must take its bytes from before.
        const bool unchanged = after == c_unchanged(before);
        if (unchanged) {
            EXPECT_EQ(r.out, "GAME.NES: " + before + " -> " + before + " (unchanged)\n");
        } else {
            // The fields it changes come first (their words have a test of their own), then the bytes.
            EXPECT_TRUE(r.out.starts_with("GAME.NES: ")) << r.out;
            // Together the two checks pin the start and the end of the line and leave the words
            // for the changed fields open, so the rows need not spell them out.
            EXPECT_TRUE(r.out.ends_with("; " + before + " -> " + after + "\n")) << r.out;
        }
        bytes expected = data;
        const bytes header = hex(unchanged ? before : after);
        // Overwrites only the 16 header bytes of the copy. As the whole file is compared next, an
        // edit that touched a bank or changed the file's length would fail too.
        std::copy(header.begin(), header.end(), expected.begin());
        EXPECT_EQ(read("GAME.NES"), expected);
    }
};

// Each row compares the whole output line and the whole file, so a bit changed beyond the ones
// asked for shows up twice. In the last row the options start with --battery, yet the line lists
// mapper, mirroring, battery and leftovers: the order is the program's and not that of the command
// line.
TEST_F(Set, EachEditChangesItsBitsAndNothingElse) {
    const struct {
        std::vector<std::string> options;
        // PRG banks, CHR banks, byte 6, byte 7 and the text put from byte 8 on. Mapper 200 is
        // 0xC8: its low digit 8 goes to the top of byte 6, where 0x03 becomes 0x83 and keeps
        // battery and mirroring, and its high digit C goes to the top of byte 7, giving 0xC0.
        image_shape shape;
        std::string after;   // the header it gives
        std::string fields;  // what the line says it changes, before the bytes
    } cases[] = {
        {{"--mapper", "4"}, {2, 1, 0x01, 0x00, ""}, "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00", "mapper 0 -> 4"},
        {{"--mapper", "200"}, {2, 1, 0x03, 0x00, ""}, "4E 45 53 1A 02 01 83 C0 00 00 00 00 00 00 00 00",
         "mapper 0 -> 200"},
        {{"--mapper", "0"}, {2, 1, 0x13, 0x40, ""}, "4E 45 53 1A 02 01 03 00 00 00 00 00 00 00 00 00", "mapper 65 -> 0"},
        {{"--mapper", "007"}, {2, 1, 0x00, 0x00, ""}, "4E 45 53 1A 02 01 70 00 00 00 00 00 00 00 00 00",
         "mapper 0 -> 7"},
        {{"--mirroring", "horizontal"}, {2, 1, 0x13, 0x00, ""}, "4E 45 53 1A 02 01 12 00 00 00 00 00 00 00 00 00",
         "mirroring vertical -> horizontal"},
        {{"--mirroring", "vertical"}, {2, 1, 0x10, 0x00, ""}, "4E 45 53 1A 02 01 11 00 00 00 00 00 00 00 00 00",
         "mirroring horizontal -> vertical"},
        // --mirroring's short words as to-nes takes them, in any letter case; 4 is four-page VRAM.
        {{"--mirroring", "H"}, {2, 1, 0x13, 0x00, ""}, "4E 45 53 1A 02 01 12 00 00 00 00 00 00 00 00 00",
         "mirroring vertical -> horizontal"},
        {{"--mirroring", "v"}, {2, 1, 0x10, 0x00, ""}, "4E 45 53 1A 02 01 11 00 00 00 00 00 00 00 00 00",
         "mirroring horizontal -> vertical"},
        {{"--mirroring", "4"}, {2, 1, 0x01, 0x00, ""}, "4E 45 53 1A 02 01 09 00 00 00 00 00 00 00 00 00",
         "mirroring vertical -> four-screen and vertical bits"},
        {{"--mirroring", "four-screen"}, {2, 1, 0x00, 0x00, ""}, "4E 45 53 1A 02 01 08 00 00 00 00 00 00 00 00 00",
         "mirroring horizontal -> four-screen"},
        {{"--four-screen", "on"}, {2, 1, 0x01, 0x00, ""}, "4E 45 53 1A 02 01 09 00 00 00 00 00 00 00 00 00",
         "mirroring vertical -> four-screen and vertical bits"},
        {{"--four-screen", "off"}, {2, 1, 0x09, 0x00, ""}, "4E 45 53 1A 02 01 01 00 00 00 00 00 00 00 00 00",
         "mirroring four-screen and vertical bits -> vertical"},
        {{"--battery", "on"}, {1, 0, 0x04, 0x00, ""}, "4E 45 53 1A 01 00 06 00 00 00 00 00 00 00 00 00",
         "battery off -> on"},
        {{"--battery", "off"}, {1, 0, 0x06, 0x00, ""}, "4E 45 53 1A 01 00 04 00 00 00 00 00 00 00 00 00",
         "battery on -> off"},
        {{"--clear-tag"}, {1, 1, 0x00, 0x00, "RIPPER!!"}, "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00",
         "leftovers in bytes 7 to 15 \"\\x00RIPPER!!\" -> none, dirty -> iNES"},
        {{"--battery", "on", "--mapper", "1", "--mirroring", "vertical", "--clear-tag"},
         {1, 1, 0x00, 0x00, "ab"},
         "4E 45 53 1A 01 01 13 00 00 00 00 00 00 00 00 00",
         "mapper 0 -> 1, mirroring horizontal -> vertical, battery off -> on, leftovers in bytes 8 to 15 \"ab\" -> none"},
    };
    for (const auto& c : cases) {
        std::string options;
        for (const std::string& o : c.options) options += o + " ";
        SCOPED_TRACE(options);
        // Built from the shape and not from a header string, so the old header in the expected
        // line is read back from these bytes with spaced_hex.
        bytes data = make_image(c.shape);
        append(data, repeat(0xEE, 33));  // bytes after the banks stay too
        file("GAME.NES", data);
        // The journal has tests of its own.
        std::vector<std::string> args = {"set", "--no-journal"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("GAME.NES");
        const run_result r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Exact, unlike the check in expect_set: this is where the words for the changed fields
        // are pinned down, along with the "; " that parts them from the bytes.
        EXPECT_EQ(r.out, "GAME.NES: " + c.fields + "; " + spaced_hex(data) + " -> " + c.after + "\n");
        bytes expected = data;
        const bytes header = hex(c.after);
        std::copy(header.begin(), header.end(), expected.begin());
        EXPECT_EQ(read("GAME.NES"), expected);
    }
}

// The good files stand first and last with the four refused ones between them, so last.nes is
// changed only if the run goes on after each refusal. The exit code is 1 even though two files
// were saved.
TEST_F(Set, RefusedFilesAreLeftAsTheyWereWhileTheOthersGoOn) {
    const bytes first = image("first.nes", {2, 1, 0, 0, ""});
    const bytes text = file("text.nes", {'h', 'e', 'l', 'l', 'o'});
    const bytes locked = image("locked.nes", {1, 1, 0, 0, ""});
    const bytes last = image("last.nes", {1, 0, 0x01, 0, ""});
    // A FIFO with nothing at its other end makes an ordinary blocking open wait. If the program
    // opened it that way before looking at its type, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(dir.file("fifo.nes").c_str(), 0600), 0);
    // Root passes ordinary permission bits, so the locked.nes row means something only when the
    // guard really took hold. Hence the skip before the run, and not a failure after it.
    read_only_file read_only(dir.file("locked.nes"));
    if (!read_only.in_force()) GTEST_SKIP() << "this file system cannot make a file read-only for root";

    const run_result r = run({"set", "--no-journal", "--battery", "on", "first.nes", "text.nes", "missing.nes",
                              "fifo.nes", "locked.nes", "last.nes"});
    EXPECT_EQ(r.exit_code, 1);
    // Refusals come in the order of the command line and the summary follows them. Its counts, 2
    // and 4, add up to the six files named.
    EXPECT_EQ(r.err,
              "tolvane: text.nes: not an iNES image; left as it is\n"
              "tolvane: missing.nes: cannot open: No such file or directory; left as it is\n"
              "tolvane: fifo.nes: not a regular file; left as it is\n"
              "tolvane: locked.nes: read-only file; left as it is\n"
              "set: 2 changed, 4 refused\n");
    // Standard output holds a line for each changed file only, so a script reading it meets no
    // refused names.
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_TRUE(out[0].starts_with("first.nes: ")) << out[0];
    EXPECT_TRUE(out[1].starts_with("last.nes: ")) << out[1];
    // Battery is bit 1 of byte 6. It is added to what was there: 0x00 becomes 0x02, and 0x01
    // becomes 0x03 with vertical mirroring kept.
    EXPECT_EQ(read("first.nes")[6], 0x02);
    EXPECT_EQ(read("last.nes")[6], 0x03);
    EXPECT_EQ(read("text.nes"), text);
    EXPECT_EQ(read("locked.nes"), locked);
    EXPECT_FALSE(exists("missing.nes")) << "a save never creates a file";
}

TEST_F(Set, EditsFollowTheRulesOfEachHeaderForm) {
    // Each header with enough banks behind it for its form (NES 2.0 needs its sizes in the file).
    const std::string nes2 = "4E 45 53 1A 01 01 41 09 10 00 07 00 00 00 00 00";     // mapper 4.1, Vs. System
    const std::string ines_vs = "4E 45 53 1A 01 01 10 01 00 00 00 00 00 00 00 00";  // mapper 1, Vs. System
    // The mapper here is 0x12: 2 from byte 6 and 1 from the top of byte 7. Setting mapper 5 must
    // clear that 1 and still leave the low half, so 1C becomes 0C.
    const std::string ines_07 = "4E 45 53 1A 01 01 20 1C 00 00 00 00 00 00 00 00";  // byte 7 bits 2-3 set
    // The NES 2.0 identifier, but 257 PRG banks claimed: read as iNES 0.7, its bytes 8 to 15 kept.
    const std::string short_nes2 = "4E 45 53 1A 01 01 20 18 00 01 00 00 00 00 00 00";
    // With leftovers in bytes 12 to 15 the top of byte 7 does not count, so this header reads as
    // mapper 1 and not 0x41. That is why --mapper 1 changes nothing, while mapper 17 needs byte 7
    // cleaned before it can read back.
    const std::string dirty = "4E 45 53 1A 01 01 10 40 00 00 00 00 72 69 70 00";    // leftovers in 12 to 15
    const std::string archaic = "4E 45 53 1A 01 01 40 44 69 73 6B 44 75 64 65 21";  // "DiskDude!"
    // Mapper 300 is 0x12C: C goes to the top of byte 6, 2 to the top of byte 7 and 1 to the low
    // half of byte 8. A new mapper drops the old submapper, so byte 8 goes from 10 to 01, while
    // giving the mapper it already has keeps it. For mapper 256 with submapper 1, byte 8 is 11,
    // and the 07 in byte 10 is the 8K of PRG-RAM that iNES implied.
    const set_case cases[] = {
        {"NES 2.0 keeps its fields from F1", nes2, {"--clear-tag"}, "",
         "--clear-tag refused: on NES 2.0, bytes 8 to 15 hold its fields"},
        {"NES 2.0 twelve-bit mapper", nes2, {"--mapper", "300"}, "4E 45 53 1A 01 01 C1 29 01 00 07 00 00 00 00 00",
         ""},
        {"NES 2.0 submapper alone", nes2, {"--submapper", "9"}, "4E 45 53 1A 01 01 41 09 90 00 07 00 00 00 00 00", ""},
        {"NES 2.0 both", nes2, {"--mapper", "5", "--submapper", "2"},
         "4E 45 53 1A 01 01 51 09 20 00 07 00 00 00 00 00", ""},
        {"iNES keeps the Vs. System bit", ines_vs, {"--mapper", "33"},
         "4E 45 53 1A 01 01 10 21 00 00 00 00 00 00 00 00", ""},
        {"iNES holds no mapper above 255", ines_vs, {"--mapper", "256"}, "",
         "--mapper refused: iNES holds 0 to 255 (give --form nes2 first)"},
        {"iNES has no submapper", ines_vs, {"--submapper", "1"}, "",
         "--submapper refused: NES 2.0 only (give --form nes2 first)"},
        {"--form nes2 lifts both", ines_vs, {"--mapper", "256", "--submapper", "1", "--form", "nes2"},
         "4E 45 53 1A 01 01 00 09 11 00 07 00 00 00 00 00", ""},
        {"NES 2.0: its own mapper keeps the submapper", nes2, {"--mapper", "4"}, c_unchanged(nes2), ""},
        {"iNES 0.7 keeps byte 7's low bits", ines_07, {"--mapper", "5"},
         "4E 45 53 1A 01 01 50 0C 00 00 00 00 00 00 00 00", ""},
        {"iNES 0.7: F1 leaves clean iNES", ines_07, {"--clear-tag"}, "4E 45 53 1A 01 01 20 10 00 00 00 00 00 00 00 00",
         ""},
        {"short NES 2.0 keeps bytes 8 to 15", short_nes2, {"--mapper", "5"},
         "4E 45 53 1A 01 01 50 08 00 01 00 00 00 00 00 00", ""},
        {"short NES 2.0 keeps its fields from F1", short_nes2, {"--clear-tag"}, "",
         "--clear-tag refused: bytes 8-15 hold NES 2.0 fields; short file"},
        {"dirty: F1 cleans byte 7 too", dirty, {"--clear-tag"}, "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00", ""},
        {"dirty: a mapper cleans the leftovers first", dirty, {"--mapper", "17"},
         "4E 45 53 1A 01 01 10 10 00 00 00 00 00 00 00 00",
         "note: bytes 7 to 15 cleaned of leftovers: the mapper reads back"},
        {"dirty: cleaned by F1, then the mapper", dirty, {"--mapper", "17", "--clear-tag"},
         "4E 45 53 1A 01 01 10 10 00 00 00 00 00 00 00 00", ""},
        {"dirty: its own mapper changes nothing", dirty, {"--mapper", "1"}, c_unchanged(dirty), ""},
        {"archaic: F1 cleans bytes 7 to 15", archaic, {"--clear-tag", "--battery", "on"},
         "4E 45 53 1A 01 01 42 00 00 00 00 00 00 00 00 00", ""},
    };
    for (const set_case& c : cases) expect_set(c);
}

// The NES 2.0 identifier in a file shorter than its sizes (257 PRG banks claimed), read as iNES
// 0.7 or, with byte 12 set, as dirty: its bytes 8 to 15 stay NES 2.0 fields. Beside them, a
// genuinely dirty header and an NES 2.0 header that fits.
TEST_F(Set, ShortNes2KeepsItsFieldsEvenWhereItReadsAsDirty) {
    // The low half of byte 9 is the high part of the PRG count: 0x1 and 0x01 make 0x101, or 257
    // banks, against the one bank expect_set writes. Byte 8 holds submapper 1 and bytes 10 and 11
    // RAM sizes, which a cleaning would destroy.
    const std::string short_nes2 = "4E 45 53 1A 01 01 40 08 10 01 07 07 00 00 00 00";
    const std::string short_dirty = "4E 45 53 1A 01 01 40 08 10 01 07 07 01 00 00 00";  // and PAL
    const std::string dirty = "4E 45 53 1A 01 01 10 40 00 00 00 00 72 69 70 00";
    const std::string nes2 = "4E 45 53 1A 01 01 41 09 10 00 07 00 00 00 00 00";
    // 0x48 has the NES 2.0 identifier in bits 2 and 3, and 'C' in byte 9 makes the PRG count
    // 0x301, or 769 banks. By those two signs it looks just like the short headers above, yet it
    // is text and must be cleared.
    const std::string hacked_by = "4E 45 53 1A 01 01 00 48 41 43 4B 45 44 20 42 59";  // 'H' is 0x48
    const std::string short_tag = "--clear-tag refused: bytes 8-15 hold NES 2.0 fields; short file";
    // A note and not a refusal: the rows that use it also give a header in after, so expect_set
    // wants exit code 0 and the file written.
    const std::string cleaned = "note: bytes 7 to 15 cleaned of leftovers: the mapper reads back";
    // The same edits run over each kind of header, so the rows are best read against each other.
    // Mapper 5 on the short header leaves submapper 1 in byte 8, but on the NES 2.0 header that
    // fits it resets it. Mapper 200 is refused only on the short header read as dirty: the top of
    // byte 7 would not be read back there, and cleaning, which solves this for the real leftovers,
    // would cost its fields.
    const set_case cases[] = {
        {"short NES 2.0: F1", short_nes2, {"--clear-tag"}, "", short_tag},
        {"short NES 2.0: a low mapper", short_nes2, {"--mapper", "5"}, "4E 45 53 1A 01 01 50 08 10 01 07 07 00 00 00 00",
         ""},
        {"short NES 2.0: a high mapper", short_nes2, {"--mapper", "200"},
         "4E 45 53 1A 01 01 80 C8 10 01 07 07 00 00 00 00", ""},
        {"short NES 2.0 read as dirty: F1", short_dirty, {"--clear-tag"}, "", short_tag},
        {"short NES 2.0 read as dirty: a low mapper", short_dirty, {"--mapper", "5"},
         "4E 45 53 1A 01 01 50 08 10 01 07 07 01 00 00 00", ""},
        {"short NES 2.0 read as dirty: a high mapper", short_dirty, {"--mapper", "200"}, "",
         "--mapper refused: a dirty header reads back only mappers 0-15"},
        {"short NES 2.0 read as dirty: F1 before the mapper", short_dirty, {"--mapper", "5", "--clear-tag"}, "",
         short_tag},
        {"short NES 2.0 read as dirty: no iNES from its fields", short_dirty, {"--form", "ines"}, "",
         "--form refused: too short to read as NES 2.0"},
        {"\"HACKED BY\": leftovers, which F1 clears", hacked_by, {"--clear-tag"},
         "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00", ""},
        {"dirty: F1", dirty, {"--clear-tag"}, "4E 45 53 1A 01 01 10 00 00 00 00 00 00 00 00 00", ""},
        {"dirty: a low mapper", dirty, {"--mapper", "5"}, "4E 45 53 1A 01 01 50 00 00 00 00 00 00 00 00 00", cleaned},
        {"dirty: a high mapper", dirty, {"--mapper", "200"}, "4E 45 53 1A 01 01 80 C0 00 00 00 00 00 00 00 00",
         cleaned},
        {"NES 2.0: F1", nes2, {"--clear-tag"}, "",
         "--clear-tag refused: on NES 2.0, bytes 8 to 15 hold its fields"},
        {"NES 2.0: a low mapper", nes2, {"--mapper", "5"}, "4E 45 53 1A 01 01 51 09 00 00 07 00 00 00 00 00", ""},
        {"NES 2.0: a high mapper", nes2, {"--mapper", "200"}, "4E 45 53 1A 01 01 81 C9 00 00 07 00 00 00 00 00", ""},
    };
    for (const set_case& c : cases) expect_set(c);
}

// --form says the header again in the other form, from what it says: the RAM iNES implies
// written out as NES 2.0, and NES 2.0 as iNES only where iNES has a place for everything.
TEST_F(Set, TheFormIsSaidAgainFromWhatTheHeaderSays) {
    const std::string ines_battery = "4E 45 53 1A 01 01 43 00 00 00 00 00 00 00 00 00";
    // RAM sizes are 64 << n, with n for PRG-NVRAM in the high half of byte 10: 7 gives 64 << 7 =
    // 8192. Without a battery the same 7 stands in the low half, as PRG-RAM.
    const std::string nes2_battery = "4E 45 53 1A 01 01 43 08 00 00 70 00 00 00 00 00";  // PRG-NVRAM 8K
    const std::string ines_plain = "4E 45 53 1A 01 01 01 00 00 00 00 00 00 00 00 00";
    const std::string archaic = "4E 45 53 1A 01 01 41 44 69 73 6B 44 75 64 65 21";  // "DiskDude!"
    // The place of --form depends on its value: nes2 comes before the other edits, so --prg-ram
    // 2048 (64 << 5) replaces the implied 07 with 05, and ines comes after them. The last two rows
    // claim 2 PRG banks while the image holds one, which makes them the short files they speak of.
    const set_case cases[] = {
        {"iNES with a battery: PRG-NVRAM 8K", ines_battery, {"--form", "nes2"}, nes2_battery, ""},
        {"iNES without: PRG-RAM 8K", ines_plain, {"--form", "nes2"},
         "4E 45 53 1A 01 01 01 08 00 00 07 00 00 00 00 00", ""},
        {"NES 2.0 that iNES says", nes2_battery, {"--form", "ines"}, ines_battery, ""},
        {"NES 2.0 that iNES cannot say", "4E 45 53 1A 01 01 10 08 10 00 00 00 00 00 00 00", {"--form", "ines"}, "",
         "--form ines refused: iNES cannot hold submapper 1"},
        {"NES 2.0 stays", nes2_battery, {"--form", "nes2"}, c_unchanged(nes2_battery), ""},
        {"iNES stays", ines_plain, {"--form", "ines"}, c_unchanged(ines_plain), ""},
        {"leftovers go", archaic, {"--form", "ines"}, "4E 45 53 1A 01 01 41 00 00 00 00 00 00 00 00 00", ""},
        {"NES 2.0 first, then its fields", ines_plain, {"--form", "nes2", "--prg-ram", "2048"},
         "4E 45 53 1A 01 01 01 08 00 00 05 00 00 00 00 00", ""},
        {"iNES last, after the others", "4E 45 53 1A 01 01 10 08 00 00 00 00 00 00 00 00",
         {"--form", "ines", "--mapper", "4"}, "4E 45 53 1A 01 01 40 00 00 00 00 00 00 00 00 00", ""},
        {"short NES 2.0 is refused: its fields are not read", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00",
         {"--form", "ines"}, "",
         "--form refused: too short to read as NES 2.0"},
        // It would read as iNES 0.7 with a mapper of its bytes 8 to 15, and no edit could touch it.
        {"a truncated image would not read as NES 2.0", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00",
         {"--form", "nes2"}, "", "--form nes2 refused: the file is shorter than its header says"},
    };
    for (const set_case& c : cases) expect_set(c);
}

// iNES implies a PlayChoice-10's INST-ROM after CHR; NES 2.0 counts it as a misc ROM, so that
// it is not read as extra bytes.
TEST_F(Set, APlayChoiceImagesInstRomBecomesItsMiscRom) {
    bytes data = hex("4E 45 53 1A 01 01 00 02 00 00 00 00 00 00 00 00");
    append(data, prg_bank(0));
    append(data, chr_bank(0));
    // iNES has no count for these 8192 bytes; the PlayChoice bit in byte 7 implies them. NES 2.0
    // gives misc ROMs a count and no size, so the 32 bytes of PROM after them fall under the same
    // one misc ROM.
    append(data, repeat(0x1A, 8192));  // INST-ROM
    append(data, repeat(0x2B, 32));    // PROM
    file("PC10.NES", data);
    const run_result r = run({"set", "--no-journal", "--form", "nes2", "PC10.NES"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Byte 7 joins the identifier 08 with the console type 02, byte 10 gets the implied 8K of
    // PRG-RAM, and byte 14 counts one misc ROM.
    const std::string nes2 = "4E 45 53 1A 01 01 00 0A 00 00 07 00 00 00 01 00";
    bytes expected = data;
    const bytes header = hex(nes2);
    std::copy(header.begin(), header.end(), expected.begin());
    EXPECT_EQ(read("PC10.NES"), expected);
    // Reads the saved file back through a second command, which shows that the new header accounts
    // for the data after CHR, beyond having the expected bytes.
    const run_result info = run({"info", "--json", "PC10.NES"});
    EXPECT_EQ(info.out.find("extra bytes"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"misc_roms\":1"), std::string::npos) << info.out;
}

TEST_F(Set, ARefusedEditWritesNoneOfTheOthers) {
    const bytes game = image("GAME.NES", {2, 1, 0, 0, ""});
    // The battery and mirroring edits would succeed alone and stand on both sides of the one
    // refused. Had they been written, byte 6 would be 0x03 instead of 0x00, so the file is taken
    // as a whole: all of its edits or none.
    const run_result r = run({"set", "--battery", "on", "--mapper", "256", "--mirroring", "vertical", "GAME.NES"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "tolvane: GAME.NES: --mapper refused: iNES holds 0 to 255 (give --form nes2 first)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read("GAME.NES"), game);
}

TEST_F(Set, DryRunAndUnchangedFilesWriteNothing) {
    const bytes game = image("GAME.NES", {2, 1, 0x01, 0, ""});
    // A dry run shows the line of a real one with a remark at its end: byte 6 goes from 01 to 21
    // in the text only. Its exit code is 0, as for a saved change.
    const run_result dry = run({"set", "--dry-run", "--mapper", "2", "GAME.NES"});
    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(dry.out, "GAME.NES: mapper 0 -> 2; " + spaced_hex(game) +
                           " -> 4E 45 53 1A 02 01 21 00 00 00 00 00 00 00 00 00 (dry run: not written)\n");
    EXPECT_EQ(read("GAME.NES"), game);

    // Nothing to change: not even opened for writing, so a read-only image is fine.
    read_only_file read_only(dir.file("GAME.NES"));
    // Byte 6 is 0x01 already, so vertical changes nothing. The guard is not asked whether it took
    // hold, since this run must succeed on a writable file as well; no skip is needed.
    const run_result same = run({"set", "--mirroring", "vertical", "GAME.NES"});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, "GAME.NES: " + spaced_hex(game) + " -> " + spaced_hex(game) + " (unchanged)\n");
    EXPECT_EQ(read("GAME.NES"), game);
}

// Exit code 2 marks a command line that is wrong for any file, where a refusal of one file gives
// 1. Mapper 4096 fits no header's twelve bits and is an error here, while 256 is a valid number
// that only an iNES header refuses.
TEST_F(Set, UsageErrorsTouchNoFile) {
    const bytes game = image("GAME.NES", {2, 1, 0, 0, ""});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"set", "GAME.NES"},
         "tolvane: nothing to change: give at least one edit (try 'tolvane set --help')\n"},
        {{"set", "--mapper", "4096", "GAME.NES"},
         "tolvane: --mapper: '4096' is not a number 0 to 4095 (try 'tolvane set --help')\n"},
        {{"set", "--mapper", "0x10", "GAME.NES"},
         "tolvane: --mapper: '0x10' is not a number 0 to 4095 (try 'tolvane set --help')\n"},
        {{"set", "--submapper", "16", "GAME.NES"},
         "tolvane: --submapper: '16' is not a number 0 to 15 (try 'tolvane set --help')\n"},
        {{"set", "--battery", "yes", "GAME.NES"},
         "tolvane: --battery: 'yes': on or off (try 'tolvane set --help')\n"},
        {{"set", "--mirroring", "diagonal", "GAME.NES"},
         "tolvane: --mirroring: 'diagonal' is no mirroring (try 'tolvane set --help')\n"},
        {{"set", "--form", "keep", "GAME.NES"}, "tolvane: --form: 'keep': nes2 or ines (try 'tolvane set --help')\n"},
        {{"set", "--battery", "on", "--frobnicate", "GAME.NES"},
         "tolvane: unexpected argument '--frobnicate' (try 'tolvane set --help')\n"},
        {{"set", "GAME.NES", "--mapper"}, "tolvane: --mapper needs a value (try 'tolvane set --help')\n"},
        {{"set", "--mapper", "-1", "GAME.NES"},
         "tolvane: --mapper: '-1' is not a number 0 to 4095 (try 'tolvane set --help')\n"},
        {{"set", "--clear-tag=yes", "GAME.NES"},
         "tolvane: unexpected argument '--clear-tag=yes' (try 'tolvane set --help')\n"},
        {{"set", "-x", "--battery", "on", "GAME.NES"}, "tolvane: unexpected argument '-x' (try 'tolvane set --help')\n"},
        {{"set", "--battery", "on"}, "tolvane: give at least one FILE (try 'tolvane set --help')\n"},
    };
    for (const auto& c : cases) {
        // Needs at least two arguments in each row; the shortest rows have just "set" and one
        // more.
        SCOPED_TRACE(c.args[1]);
        const run_result r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Compared once after all rows. No row is expected to write, so the image need not be made
    // again for each, and a write by any of them would still show here.
    EXPECT_EQ(read("GAME.NES"), game);
}

// The NES 2.0 fields: each value in each of its forms, each refusal, and the notes, through the
// real binary; each image holds one PRG and one CHR bank, as its header says.
TEST_F(Set, TheNes2FieldsTakeEachValueAndRefuseEveryOtherForm) {
    const std::string nes2 = "4E 45 53 1A 01 01 00 08 00 00 00 00 00 00 00 00";
    // Byte 10 holds 7 in both halves, 8K of PRG-NVRAM and 8K of PRG-RAM, so setting one shows
    // whether the other is kept: --prg-nvram 0 turns 77 into 07.
    const std::string nes2_vs = "4E 45 53 1A 01 01 00 09 00 00 77 00 00 00 00 00";
    const std::string ines = "4E 45 53 1A 01 01 00 00 00 00 00 00 00 00 00 00";
    const std::string dirty = "4E 45 53 1A 01 01 10 40 00 00 00 00 72 69 70 00";
    const std::string short_nes2 = "4E 45 53 1A 01 01 20 18 00 01 00 00 00 00 00 00";  // claims 257 PRG banks
    // Tied to an edit that sets NVRAM, not to the state of the header: nes2_vs has NVRAM and no
    // battery from the start, and its rows expect no note. Giving --battery on in the same run
    // also leaves it out.
    const std::string no_battery =
        "note: NVRAM is set but the battery bit is off (--battery on)";
    // The sizes follow 64 << n: 32768 gives n = 9 and byte 10 = 90, and 2097152 gives n = 15 and
    // byte 11 = F0. In byte 13 the Vs. hardware is the high half and the PPU the low one, so 5 and
    // 8 make 58. Console types above 2 put 3 in byte 7 and their number in byte 13. The Vs.
    // options are judged by the console after the run's edits, so --console 1 may follow them, and
    // --console 0 makes them refused.
    const struct {
        std::string before;
        std::vector<std::string> options;
        std::string after;    // empty: refused
        std::string message;  // after the name on standard error: the refusal, or a note
    } cases[] = {
        {nes2, {"--prg-ram", "8192"}, "4E 45 53 1A 01 01 00 08 00 00 07 00 00 00 00 00", ""},
        {nes2_vs, {"--prg-nvram", "0"}, "4E 45 53 1A 01 01 00 09 00 00 07 00 00 00 00 00", ""},
        {nes2, {"--prg-nvram", "32768"}, "4E 45 53 1A 01 01 00 08 00 00 90 00 00 00 00 00", no_battery},
        {nes2, {"--prg-nvram", "8192", "--battery", "on"}, "4E 45 53 1A 01 01 02 08 00 00 70 00 00 00 00 00", ""},
        {nes2, {"--chr-ram", "128"}, "4E 45 53 1A 01 01 00 08 00 00 00 01 00 00 00 00", ""},
        {nes2, {"--chr-nvram", "2097152", "--battery", "on"}, "4E 45 53 1A 01 01 02 08 00 00 00 F0 00 00 00 00", ""},
        {nes2, {"--timing", "pal"}, "4E 45 53 1A 01 01 00 08 00 00 00 00 01 00 00 00", ""},
        {nes2, {"--timing", "MULTI"}, "4E 45 53 1A 01 01 00 08 00 00 00 00 02 00 00 00", ""},
        {nes2, {"--timing", "dendy"}, "4E 45 53 1A 01 01 00 08 00 00 00 00 03 00 00 00", ""},
        {nes2, {"--timing", "ntsc"}, c_unchanged(nes2), ""},
        {nes2, {"--console", "1"}, "4E 45 53 1A 01 01 00 09 00 00 00 00 00 00 00 00", ""},
        {nes2, {"--console", "vs. system"}, "4E 45 53 1A 01 01 00 09 00 00 00 00 00 00 00 00", ""},
        {nes2, {"--console", "PlayChoice-10"}, "4E 45 53 1A 01 01 00 0A 00 00 00 00 00 00 00 00", ""},
        {nes2, {"--console", "Famicom Network System"}, "4E 45 53 1A 01 01 00 0B 00 00 00 00 00 0C 00 00", ""},
        {nes2, {"--console", "5"}, "4E 45 53 1A 01 01 00 0B 00 00 00 00 00 05 00 00", ""},
        {nes2_vs, {"--console", "NES/Famicom"}, "4E 45 53 1A 01 01 00 08 00 00 77 00 00 00 00 00", ""},
        {nes2_vs, {"--console", "0"}, "4E 45 53 1A 01 01 00 08 00 00 77 00 00 00 00 00", ""},
        {nes2_vs, {"--vs-ppu", "rc2c05-01", "--vs-hardware", "5"},
         "4E 45 53 1A 01 01 00 09 00 00 77 00 00 58 00 00", ""},
        {nes2, {"--vs-hardware", "Dual System (Bungeling Bay)", "--console", "1", "--vs-ppu", "3"},
         "4E 45 53 1A 01 01 00 09 00 00 00 00 00 63 00 00", ""},
        {nes2, {"--expansion", "42"}, "4E 45 53 1A 01 01 00 08 00 00 00 00 00 00 00 2A", ""},
        {nes2, {"--expansion", "64"}, "4E 45 53 1A 01 01 00 08 00 00 00 00 00 00 00 40", ""},
        {nes2, {"--mapper", "4", "--submapper", "1", "--prg-ram", "8192", "--chr-ram", "8192", "--timing", "pal"},
         "4E 45 53 1A 01 01 40 08 10 00 07 07 01 00 00 00", ""},
        {ines, {"--prg-ram", "8192"}, "", "--prg-ram refused: iNES header (give --form nes2 first)"},
        {ines, {"--battery", "on", "--timing", "pal"}, "", "--timing refused: iNES header (give --form nes2 first)"},
        {dirty, {"--console", "1"}, "", "--console refused: dirty header (give --form nes2 first)"},
        // What the refusals name lifts them.
        {ines, {"--prg-ram", "8192", "--form", "nes2"}, "4E 45 53 1A 01 01 00 08 00 00 07 00 00 00 00 00", ""},
        {dirty, {"--console", "1", "--form", "nes2"}, "4E 45 53 1A 01 01 10 09 00 00 07 00 00 00 00 00", ""},
        {nes2, {"--vs-ppu", "0", "--console", "1"}, "4E 45 53 1A 01 01 00 09 00 00 00 00 00 00 00 00", ""},
        {short_nes2, {"--expansion", "1"}, "",
         "--expansion refused: too short to read as NES 2.0"},
        {nes2, {"--vs-ppu", "0"}, "",
         "--vs-ppu refused: no Vs. System (give --console 1 first)"},
        {nes2_vs, {"--console", "0", "--vs-hardware", "1"}, "",
         "--vs-hardware refused: no Vs. System (give --console 1 first)"},
    };
    for (const auto& c : cases) {
        std::string options;
        for (const std::string& o : c.options) options += o + " ";
        // Stands in for the label this table lacks. The header is part of it because the same
        // options appear with different headers.
        SCOPED_TRACE(c.before + ": " + options);
        expect_set(c.before, c.options, c.after, c.message);
    }
}

TEST_F(Set, Nes2ValuesThatNoHeaderHoldsAreUsageErrors) {
    const bytes game = image("GAME.NES", {2, 1, 0, 0, ""});
    // The range behind these rows is that of a four-bit n where 0 means no RAM: 64 is refused
    // although it is 64 << 0, 128 is the smallest size, and 4194304 would need n = 16.
    const std::string ram = " is not 0 or 64 << n bytes";
    // Several rows sit just past a value accepted in the test above: expansion 65 after 64,
    // console 13 after 12. Names may differ in letter case but not in spelling, so "Vs System"
    // without its dot is refused where "vs. system" is taken.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--prg-ram", "64"}, "--prg-ram: '64'" + ram},
        {{"--prg-nvram", "100"}, "--prg-nvram: '100'" + ram},
        {{"--chr-ram", "4194304"}, "--chr-ram: '4194304'" + ram},
        {{"--chr-nvram", "8K"}, "--chr-nvram: '8K'" + ram},
        {{"--prg-ram", "-128"}, "--prg-ram: '-128'" + ram},
        {{"--timing", "fast"}, "--timing: 'fast' is no timing"},
        {{"--console", "13"}, "--console: '13' is no console type"},
        {{"--console", "Vs System"}, "--console: 'Vs System' is no console type"},
        {{"--vs-ppu", "1"}, "--vs-ppu: '1' is no Vs. PPU type"},
        {{"--vs-hardware", "7"}, "--vs-hardware: '7' is no Vs. hardware type"},
        {{"--expansion", "65"}, "--expansion: '65' is no expansion device"},
        {{"--expansion", "127"}, "--expansion: '127' is no expansion device"},
        {{"--expansion", "128"}, "--expansion: '128' is no expansion device"},
        {{"--expansion", "0x2A"}, "--expansion: '0x2A' is no expansion device"},
        {{"--battery", "on", "--journal", "j", "--no-journal"}, "give --journal or --no-journal, not both"},
        {{"--battery", "on", "--journal="}, "--journal needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("GAME.NES");
        const run_result r = run(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, "tolvane: " + c.err + " (try 'tolvane set --help')\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read("GAME.NES"), game);
    // One row names j as its journal and gives --no-journal too. The conflict must be found before
    // a journal is created, or the file would be left behind by a run that did nothing.
    EXPECT_FALSE(exists("j"));
}

}  // namespace
}  // namespace tolvane::testing
