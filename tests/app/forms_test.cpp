// Today's header forms through the real binary: what the header screen and the listing say of
// each, the edits by each form's rules byte for byte, F6's prompts and refusals, and the line of
// raw bytes with its marks; through a pipe and through a pseudo-terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

// Only the pseudo-terminal tests wait for this text and for menu_end, so both carry the CR LF that
// a terminal puts out. The pipe tests compare with menu_last_line, whose line ends in a plain LF.
const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string menu_end = "F12: Save and Open New\r\n";
const std::string menu_last_line = "    F5: Toggle Battery RAM on/off\tF12: Save and Open New\n";
// The line under the menu names the keys of its row, unless a notice stands there.
const std::string tiles_line = "   Tab: Show CHR Tiles  Ctrl-N: NES 2.0 Fields\tCtrl-R: Header from Database";
// An empty notice stands for "no notice", in which case the row must hold the keys' line. A test
// therefore checks this row even where a case expects nothing to be said.
std::string line_under_menu(const std::string& notice) { return notice.empty() ? tiles_line : notice; }
// The leading newline ends the line on which the unanswered prompt stands, so this text follows
// directly on a prompt's last blank.
const std::string aborted = "\nProgram aborted!\n";

// An image: the header given in hex, then size bytes of data, a pattern of its own.
bytes image_of(const std::string& header, std::size_t size) {
    // The header must be 16 bytes of hex: the tests count the data from offset 16, and the size
    // given here does not include the header.
    bytes data = hex(header);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 5, while byte
    // 256 is 3328 + 1 + 5, which is 6 in eight bits. A save that moved the data by a whole page
    // would therefore show up in the comparison.
    for (std::size_t i = 0; i < size; ++i) data.push_back(static_cast<std::uint8_t>(i * 13 + i / 251 + 5));
    return data;
}

// With the 16 bytes of header this makes a file of 40976 bytes, the logical length that the screen
// tests expect for such an image.
constexpr std::size_t two_and_one = 32768 + 8192;  // 2 PRG banks and 1 CHR bank

// The lines the header's form adds between the ten fields and the raw bytes.
std::string form_lines(const std::string& screen) {
    // The battery line is the last of the fixed fields, so the text from the line after it up to
    // the raw bytes is what the form added. If the two lines are adjacent the result is empty,
    // which is what clean iNES must give.
    const std::size_t battery = screen.find("\tBattery RAM:\t");
    const std::size_t from = screen.find('\n', battery) + 1;
    const std::size_t to = screen.find("\tHeader bytes:\t");
    // A marker and not "" is returned here, because "" is a valid expectation and a screen without
    // these lines would otherwise pass as clean iNES. The check also comes before substr, which
    // must not be given a start beyond the text's end.
    if (battery == std::string::npos || to == std::string::npos) return "<missing>";
    return screen.substr(from, to - from);
}

// One run of expect_edit. The header and saved pointers often come from c_str() of a test's local
// strings, so those strings must outlive the array of cases and stay unchanged.
struct edit_case {
    const char* what;
    const char* header;
    std::size_t data;
    // Keys and typed answers go in one string, in the order in which they are pressed. A case that
    // answers F6 on NES 2.0 needs two line ends, one for the mapper and one for the submapper.
    std::string keys;    // after the name, before F11
    const char* saved;   // bytes 0 to 15 after F11
    std::string notice;  // the notice under the menu of the last screen, or "" (the tiles key's line)
};

// The notices of F1 and the mapper keys that more than one test expects.
const std::string short_nes2_refused = "F1 changed nothing: byte 7 marks NES 2.0, so bytes 8 to 15 are its fields.";
const std::string leftovers_cleaned = "Bytes 7 to 15 held leftovers: cleaned, so that the mapper reads back.";

class Forms : public program_test {
protected:
    // Shared by the tests that start a pty_session, so that they all run under the same UTF-8
    // locale.
    run_options terminal_options() const { return options("C.UTF-8"); }
    void write(const std::string& name, const bytes& data) const { write_file(dir.file(name), data); }

    // The image opened, the keys pressed and F11: the file holds the header saved and the rest
    // as it was, the last screen marks the bytes that changed and ends with the notice.
    void expect_edit(const edit_case& c) const {
        // The cases run in loops, so the trace is what tells which of them a failure belongs to. A
        // failed ASSERT below leaves only this function, and the caller's loop goes on with the
        // next case.
        SCOPED_TRACE(c.what);
        const bytes original = image_of(c.header, c.data);
        // The file is written anew for each case under the same name, so an edit saved by one case
        // cannot become the start of the next.
        write("GAME.NES", original);
        const run_result r = run("GAME.NES\n" + c.keys + fkey(11));
        ASSERT_EQ(r.exit_code, 0);
        bytes expected = hex(c.saved);
        // The expected file takes its first 16 bytes from the case and the rest from the original.
        // The comparison covers the whole file, so a change in length or in the ROM data fails as
        // well as a wrong header byte.
        expected.insert(expected.end(), original.begin() + 16, original.end());
        EXPECT_EQ(read("GAME.NES"), expected);
        const std::vector<std::string> s = screens(r.out);
        const std::string& last = s.back();
        // Two truth values are compared, so the test fails both when a changed header has no mark
        // and when an unchanged one has a mark. The headers are compared as text, so both must be
        // spelled alike: upper case, one blank between bytes.
        EXPECT_EQ(field(last, "Header bytes").find('*') == std::string::npos, std::string(c.saved) == c.header);
        EXPECT_TRUE(last.ends_with(menu_last_line + line_under_menu(c.notice) + "\nChanges saved.\n")) << last;
    }
};

// Each member but the first three is the exact text of a field on the image's screen. The data
// size is given apart from the header, so that a case can make the file shorter or longer than its
// header says.
struct screen_case {
    const char* what;
    const char* header;
    std::size_t data;
    const char* length;
    std::string tag;
    const char* prg;
    const char* chr;
    const char* mapper;
    std::string added;  // the lines the form adds
};

// The cases pair headers that look alike but read differently. With 40 4F, iNES 0.7 takes 4 from
// byte 6 and 4 from byte 7: 0x44, mapper 68. With 40 48 and byte 12 set, the image reads as dirty,
// byte 7 is left out and the mapper is 4.
TEST_F(Forms, TheHeaderScreenTellsEachFormsTruth) {
    // The exponent form works so: byte 9 has F as its low digit, and byte 4 is 0x36, which is
    // exponent 13 and multiplier 2, so 8192 x (2 x 2 + 1) = 40960 bytes. Where byte 9 is 01
    // instead, the count is 0x102, or 258 banks, far beyond the file, and the screen falls back to
    // 2 banks.
    const screen_case cases[] = {
        {"clean iNES", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", two_and_one, "40976 bytes", "(none)",
         "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "0 - No mapper", ""},
        {"VS System, mapper 0: not MMC1", "4E 45 53 1A 02 01 00 01 00 00 00 00 00 00 00 00", two_and_one,
         "40976 bytes", "(none)", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "0 - No mapper",
         "\tConsole type:\tVs. System\n"},
        {"PlayChoice-10", "4E 45 53 1A 02 01 10 02 00 00 00 00 00 00 00 00", two_and_one + 8192, "49168 bytes",
         "(none)", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "1 - Nintendo MMC1",
         "\tConsole type:\tPlayChoice-10, 8 KB INST-ROM after CHR\n"},
        {"iNES 0.7 with both console bits", "4E 45 53 1A 02 01 40 4F 00 00 00 00 00 00 00 00", two_and_one + 8192,
         "49168 bytes", "(none)", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "68 - Sunsoft-4",
         "\tHeader form:\tiNES 0.7: byte 7 bits 2-3 set, read as iNES\n"
         "\tConsole type:\tVs. System and PlayChoice-10, 8 KB INST-ROM after CHR\n"},
        {"NES 2.0 mapper 4: not FFE F6xxx", "4E 45 53 1A 02 01 40 08 00 00 07 07 00 00 00 00", two_and_one,
         "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "4.0 - Nintendo MMC3",
         "\tHeader form:\tNES 2.0, NES/Famicom\n"
         "\tRAM, timing:\tPRG 8K + NV 0, CHR 8K + NV 0, NTSC\n"},
        {"NES 2.0 mapper 0: not FFE F3xxx", "4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", two_and_one,
         "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "0.0 - No mapper",
         "\tHeader form:\tNES 2.0, NES/Famicom\n"
         "\tRAM, timing:\tPRG 0 + NV 0, CHR 0 + NV 0, NTSC\n"},
        {"NES 2.0 Vs. System, submapper", "4E 45 53 1A 02 01 12 49 10 00 70 00 01 52 00 00", two_and_one,
         "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "65.1 - Irem H3001",
         "\tHeader form:\tNES 2.0, Vs. Dual System, RP2C04-0001\n"
         "\tRAM, timing:\tPRG 0 + NV 8K, CHR 0 + NV 0, PAL\n"},
        {"NES 2.0 Vs. System of reserved types, Dendy", "4E 45 53 1A 02 01 00 09 00 00 0E 0E 03 7D 00 00",
         two_and_one, "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)",
         "8192 bytes (1 8K banks)", "0.0 - No mapper",
         "\tHeader form:\tNES 2.0, Vs. reserved hardware, reserved PPU\n"
         "\tRAM, timing:\tPRG 1M + NV 0, CHR 1M + NV 0, Dendy\n"},
        {"NES 2.0 extended console, exponent form", "4E 45 53 1A 36 00 00 0B 00 0F 00 07 02 06 00 00", 40960,
         "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "40960 bytes (2^13 x 5)", "0 bytes (0 8K banks)",
         "0.0 - No mapper",
         "\tHeader form:\tNES 2.0, V.R. Technology VT02\n"
         "\tRAM, timing:\tPRG 0 + NV 0, CHR 8K + NV 0, multi-region\n"},
        {"NES 2.0 whose sizes exceed the file", "4E 45 53 1A 02 01 40 08 00 01 00 00 00 00 00 00", two_and_one,
         "40976 bytes", "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "4 - Nintendo MMC3", "\tHeader form:\tNES 2.0, but its sizes exceed the file: read as iNES\n"},
        {"NES 2.0 whose sizes exceed the file, byte 12 set: read as dirty",
         "4E 45 53 1A 02 01 40 48 00 01 00 00 01 00 00 00", two_and_one, "40976 bytes",
         "bytes 8 to 15 hold NES 2.0 fields", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "4 - Nintendo MMC3", "\tHeader form:\tNES 2.0, but its sizes exceed the file: read as dirty\n"},
        {"\"HACKED BY\" from byte 7: leftovers, though 'H' looks like the NES 2.0 identifier",
         "4E 45 53 1A 02 01 00 48 41 43 4B 45 44 20 42 59", two_and_one, "40976 bytes", "\"HACKED BY\"",
         "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "0 - No mapper",
         "\tHeader form:\tdirty: bytes 12 to 15 are not zero\n\tLeftovers:\tbytes 7 to 15 are not read; F1 clears them\n"},
        {"truncated", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", two_and_one - 100, "40976 bytes", "(none)",
         "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "0 - No mapper",
         "\tFile size:\t40876 bytes: truncated\n"},
        {"extra bytes", "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", two_and_one + 100, "40976 bytes", "(none)",
         "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "0 - No mapper",
         "\tFile size:\t41076 bytes: extra bytes\n"},
        {"dirty: the leftovers as they stand", "4E 45 53 1A 02 01 10 52 49 50 50 45 52 20 56 31", two_and_one,
         "40976 bytes", "\"RIPPER V1\"",
         "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)", "1 - Nintendo MMC1",
         "\tHeader form:\tdirty: bytes 12 to 15 are not zero\n"
         "\tLeftovers:\tbytes 7 to 15 are not read; F1 clears them\n"},
        {"archaic DiskDude!: not 72", "4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21", two_and_one,
         "40976 bytes", "\"DiskDude!\"", "32768 bytes (2 16K banks)", "8192 bytes (1 8K banks)",
         "4 - Nintendo MMC3",
         "\tHeader form:\tarchaic: byte 7 bits 2-3 are 01\n"
         "\tLeftovers:\tbytes 7 to 15 are not read; F1 clears them\n"},
    };
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.what);
        write("GAME.NES", image_of(c.header, c.data));
        // F9 leaves without saving, so the run ends after two screens: the prompt for the name and
        // the image. The second is the header as it was read, before any edit.
        const run_result r = run("GAME.NES\n" + fkey(9));
        ASSERT_EQ(r.exit_code, 0);
        const std::vector<std::string> s = screens(r.out);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(field(s[1], "Logical Length"), c.length);
        EXPECT_EQ(field(s[1], "Utility tag"), c.tag);
        EXPECT_EQ(field(s[1], "ROM Size"), c.prg);
        EXPECT_EQ(field(s[1], "VROM Size"), c.chr);
        EXPECT_EQ(field(s[1], "Memory Mapper"), c.mapper);
        // The added lines are compared as a whole, so a line too many fails as well as a wrong
        // one. Thus a clean header is also checked for saying nothing about its form.
        EXPECT_EQ(form_lines(s[1]), c.added);
        EXPECT_EQ(field(s[1], "Header bytes"), c.header) << "no byte marked before an edit";
    }
}

TEST_F(Forms, TheRawBytesMarkWhatASaveWouldWriteThroughAPipe) {
    write("GAME.NES", image_of("4E 45 53 1A 02 01 10 52 49 50 50 45 52 20 56 31", two_and_one));
    // F3, F3 again, F1 on the dirty header, then save and open it again.
    const run_result r = run("GAME.NES\n" + fkey(3) + fkey(3) + fkey(5) + fkey(1) + fkey(12) + "\nGAME.NES\n" + fkey(9));
    ASSERT_EQ(r.exit_code, 0);
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 8u);
    // The star takes the place of the blank after a changed byte, so the columns stay where they
    // were. F3 toggles bit 0 of byte 6, here from 10 to 11.
    EXPECT_EQ(field(s[2], "Header bytes"), "4E 45 53 1A 02 01 11*52 49 50 50 45 52 20 56 31");
    EXPECT_EQ(field(s[3], "Header bytes"), "4E 45 53 1A 02 01 10 52 49 50 50 45 52 20 56 31") << "back as stored";
    EXPECT_EQ(field(s[4], "Header bytes"), "4E 45 53 1A 02 01 12*52 49 50 50 45 52 20 56 31");
    // Marks compare with the file as stored, not with the screen before: byte 6 keeps its star
    // from F5 although F1 left it alone. Bytes 7 to 15 are all marked because none of them was
    // zero in the file.
    EXPECT_EQ(field(s[5], "Header bytes"), "4E 45 53 1A 02 01 12*00*00*00*00*00*00*00*00*00*");
    EXPECT_EQ(form_lines(s[5]), "") << "F1 made it clean iNES";
    // After F12 the saved header is the new base of comparison, so the same bytes stand there
    // without a star.
    EXPECT_EQ(field(s[7], "Header bytes"), "4E 45 53 1A 02 01 12 00 00 00 00 00 00 00 00 00") << "as saved";
}

// Every edit key on every form, saved, byte for byte; nothing but bytes 0 to 15 changes.
TEST_F(Forms, EditsFollowTheFormsRulesByteForByte) {
    // Mapper 3139, submapper 5: the digits of 0xC43 lie in byte 8 (C), byte 7 (4) and byte 6 (3),
    // and the high digit of byte 8 is the submapper. All three bytes are in use, so an edit that
    // forgets one shows.
    const std::string nes2 = "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01";
    const std::string ines = "4E 45 53 1A 02 01 31 41 52 49 50 50 00 00 00 00";
    const std::string ines_07 = "4E 45 53 1A 02 01 31 4C 00 00 00 00 00 00 00 00";
    const std::string dirty = "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31";
    const std::string archaic = "4E 45 53 1A 02 01 31 44 69 73 6B 44 75 64 65 21";
    const std::string ines_07_vs = "4E 45 53 1A 02 01 41 4D 00 00 00 00 00 00 00 00";
    // Sixteen banks of each kind need 16 x 16384 + 16 x 8192 = 393216 bytes. The cases give the
    // file 100000 bytes of data, so the NES 2.0 sizes exceed it.
    const std::string short_nes2 = "4E 45 53 1A 10 10 40 08 10 00 07 00 00 00 00 00";
    // Each key toggles one bit: F3 takes 31 to 30, F4 sets bit 3 and gives 38, and F5 sets bit 1
    // and gives 3A. The mapper digit in the high half must stay 3.
    const std::string flags = fkey(3) + fkey(4) + fkey(5);  // byte 6: 31 becomes 3A
    const std::string tag_refused = "F1 changed nothing: on NES 2.0, bytes 8 to 15 hold NES 2.0 fields.";
    // The last case shows why a mapper key cleans a dirty header. Mapper 17 is 0x11 and needs byte
    // 7, which is not read while bytes 12 to 15 are set. The first press clears them, so the
    // seventeenth can write 11 10 and have it read back; by then the notice of the first press is
    // gone.
    const edit_case cases[] = {
        {"iNES F1", ines.c_str(), two_and_one, fkey(1), "4E 45 53 1A 02 01 31 41 00 00 00 00 00 00 00 00", ""},
        {"iNES F2", ines.c_str(), two_and_one, fkey(2), "4E 45 53 1A 02 01 11 01 52 49 50 50 00 00 00 00", ""},
        {"iNES F3 F4 F5", ines.c_str(), two_and_one, flags, "4E 45 53 1A 02 01 3A 41 52 49 50 50 00 00 00 00", ""},
        {"iNES 0.7 F1: clean iNES, the same mapper", ines_07.c_str(), two_and_one, fkey(1),
         "4E 45 53 1A 02 01 31 40 00 00 00 00 00 00 00 00", ""},
        {"iNES 0.7 F2", ines_07.c_str(), two_and_one, fkey(2), "4E 45 53 1A 02 01 11 0C 00 00 00 00 00 00 00 00",
         ""},
        {"iNES 0.7 F3 F4 F5", ines_07.c_str(), two_and_one, flags,
         "4E 45 53 1A 02 01 3A 4C 00 00 00 00 00 00 00 00", ""},
        {"iNES 0.7 VS System F2: still VS", ines_07_vs.c_str(), two_and_one, fkey(2),
         "4E 45 53 1A 02 01 11 0D 00 00 00 00 00 00 00 00", ""},
        {"iNES 0.7 VS System F1: clean iNES, still VS", ines_07_vs.c_str(), two_and_one, fkey(1),
         "4E 45 53 1A 02 01 41 41 00 00 00 00 00 00 00 00", ""},
        {"NES 2.0 F1", nes2.c_str(), two_and_one, fkey(1), nes2.c_str(), tag_refused},
        {"NES 2.0 F2", nes2.c_str(), two_and_one, fkey(2), "4E 45 53 1A 02 01 11 09 00 00 07 07 01 00 00 01", ""},
        {"NES 2.0 F3 F4 F5", nes2.c_str(), two_and_one, flags, "4E 45 53 1A 02 01 3A 49 5C 00 07 07 01 00 00 01",
         ""},
        {"short NES 2.0 F1: refused", short_nes2.c_str(), 100000, fkey(1), short_nes2.c_str(), short_nes2_refused},
        {"short NES 2.0 F2: bytes 8 to 15 kept", short_nes2.c_str(), 100000, fkey(2),
         "4E 45 53 1A 10 10 10 08 10 00 07 00 00 00 00 00", ""},
        {"dirty F1", dirty.c_str(), two_and_one, fkey(1), "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00", ""},
        {"dirty F2", dirty.c_str(), two_and_one, fkey(2), "4E 45 53 1A 02 01 11 00 00 00 00 00 00 00 00 00",
         leftovers_cleaned},
        {"dirty F3 F4 F5", dirty.c_str(), two_and_one, flags, "4E 45 53 1A 02 01 3A 52 49 50 50 45 52 20 56 31",
         ""},
        {"archaic F1", archaic.c_str(), two_and_one, fkey(1), "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00",
         ""},
        {"archaic F2", archaic.c_str(), two_and_one, fkey(2), "4E 45 53 1A 02 01 11 00 00 00 00 00 00 00 00 00",
         leftovers_cleaned},
        {"archaic F3 F4 F5", archaic.c_str(), two_and_one, flags,
         "4E 45 53 1A 02 01 3A 44 69 73 6B 44 75 64 65 21", ""},
        {"dirty F2 to 17: cleaned at the first, then read back", dirty.c_str(), two_and_one,
         repeat_text(fkey(2), 17), "4E 45 53 1A 02 01 11 10 00 00 00 00 00 00 00 00", ""},
    };
    for (const edit_case& c : cases) expect_edit(c);
}

// The NES 2.0 identifier in a file shorter than its sizes, read as iNES 0.7 or, with byte 12
// set, as dirty: F1 and the mapper keys keep its bytes 8 to 15. Beside them, a genuinely dirty
// header and an NES 2.0 header that fits.
TEST_F(Forms, ShortNes2KeepsItsFieldsEvenWhereItReadsAsDirty) {
    const std::string short_nes2 = "4E 45 53 1A 10 10 40 08 10 00 07 00 00 00 00 00";
    // Byte 12 is set, so byte 7 is not read for the mapper and only the digit in byte 6 counts:
    // mappers 0 to 15. Its bytes 8 to 15 are still fields and not leftovers, so they may not be
    // cleared to make room for a larger mapper.
    const std::string short_dirty = "4E 45 53 1A 10 10 40 08 10 00 07 07 01 00 00 00";  // and PAL
    const std::string dirty = "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31";
    const std::string nes2 = "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01";
    const std::string hacked_by = "4E 45 53 1A 02 01 00 48 41 43 4B 45 44 20 42 59";  // 'H' is 0x48
    const std::string sub_0 = "No submapper given: submapper 0.";
    // Where the mapper does not fit, the edit is refused whole. F2 pressed 16 times on the short
    // header that reads as dirty goes from 1 to 15, giving F0 in byte 6, and the sixteenth press
    // changes nothing. The same mapper 200 is written as 80 C8 where byte 7 is read, with the NES
    // 2.0 mark kept in the low digit.
    const edit_case cases[] = {
        {"short NES 2.0 F1", short_nes2.c_str(), 100000, fkey(1), short_nes2.c_str(), short_nes2_refused},
        {"short NES 2.0 F6 5", short_nes2.c_str(), 100000, fkey(6) + "5\n",
         "4E 45 53 1A 10 10 50 08 10 00 07 00 00 00 00 00", ""},
        {"short NES 2.0 F6 200", short_nes2.c_str(), 100000, fkey(6) + "200\n",
         "4E 45 53 1A 10 10 80 C8 10 00 07 00 00 00 00 00", ""},
        {"short NES 2.0 read as dirty F1", short_dirty.c_str(), 100000, fkey(1), short_dirty.c_str(), short_nes2_refused},
        {"short NES 2.0 read as dirty F6 5", short_dirty.c_str(), 100000, fkey(6) + "5\n",
         "4E 45 53 1A 10 10 50 08 10 00 07 07 01 00 00 00", ""},
        {"short NES 2.0 read as dirty F6 200", short_dirty.c_str(), 100000, fkey(6) + "200\n", short_dirty.c_str(),
         "Mapper not changed: bytes 12 to 15 are set, so only mappers 0 to 15 read back."},
        {"short NES 2.0 read as dirty F2 to 16", short_dirty.c_str(), 100000, repeat_text(fkey(2), 16),
         "4E 45 53 1A 10 10 F0 08 10 00 07 07 01 00 00 00",
         "Mapper not changed: bytes 12 to 15 are set, so only mappers 0 to 15 read back."},
        {"\"HACKED BY\" F1", hacked_by.c_str(), two_and_one, fkey(1), "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00",
         ""},
        {"dirty F1", dirty.c_str(), two_and_one, fkey(1), "4E 45 53 1A 02 01 31 00 00 00 00 00 00 00 00 00", ""},
        {"dirty F6 5", dirty.c_str(), two_and_one, fkey(6) + "5\n", "4E 45 53 1A 02 01 51 00 00 00 00 00 00 00 00 00",
         leftovers_cleaned},
        {"dirty F6 200", dirty.c_str(), two_and_one, fkey(6) + "200\n",
         "4E 45 53 1A 02 01 81 C0 00 00 00 00 00 00 00 00", leftovers_cleaned},
        {"NES 2.0 F1", nes2.c_str(), two_and_one, fkey(1), nes2.c_str(),
         "F1 changed nothing: on NES 2.0, bytes 8 to 15 hold NES 2.0 fields."},
        {"NES 2.0 F6 5", nes2.c_str(), two_and_one, fkey(6) + "5\n\n",
         "4E 45 53 1A 02 01 51 09 00 00 07 07 01 00 00 01", sub_0},
        {"NES 2.0 F6 200", nes2.c_str(), two_and_one, fkey(6) + "200\n\n",
         "4E 45 53 1A 02 01 81 C9 00 00 07 07 01 00 00 01", sub_0},
    };
    for (const edit_case& c : cases) expect_edit(c);
}

// The notice of F1 must stand on the screen drawn for F1 and be gone from the one drawn for F3.
// The first has no line end after the notice; the second ends with the message of F9, as F3's
// change is dropped.
TEST_F(Forms, TheNoticeIsShownOnceAndTheNextCommandClearsIt) {
    write("GAME.NES", image_of("4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", two_and_one));
    const run_result r = run("GAME.NES\n" + fkey(1) + fkey(3) + fkey(9));
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[2].ends_with(menu_last_line + "F1 changed nothing: on NES 2.0, bytes 8 to 15 hold NES 2.0 fields."));
    EXPECT_TRUE(s[3].ends_with(menu_last_line + tiles_line + "\nChanges NOT saved.\n"));
}

// Differs from edit_case in that it also holds the screen of the prompts and the mapper shown
// after them. On a refusal, mapper and saved are those of the header before F6, so a partly
// applied answer would fail.
struct mapper_prompt_case {
    const char* what;
    const char* header;
    std::string answers;
    const char* prompts;  // as they stand at the end of F6's screen
    const char* mapper;  // as shown afterwards
    const char* saved;   // bytes 0 to 15 after F11
    std::string notice;
};

TEST_F(Forms, F6AsksForTheMapperAndRefusesWhatIsNoNumberInRange) {
    const std::string ines = "4E 45 53 1A 02 01 31 41 52 49 50 50 00 00 00 00";
    const std::string nes2 = "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01";
    const std::string dirty = "4E 45 53 1A 02 01 31 52 49 50 50 45 52 20 56 31";
    const std::string one = "\nMapper number (0 to 255): ";
    // Through a pipe the answer is not echoed, so the second prompt follows the first on the same
    // line. At a terminal the typed number and its line end stand between them.
    const std::string both = "\nMapper number (0 to 4095): Submapper number (0 to 15): ";
    // Expected where the mapper number itself is refused: the submapper is then not asked for, and
    // the case must give one answer only.
    const std::string first = "\nMapper number (0 to 4095): ";
    const std::string range = "Mapper not changed: the mapper number must be 0 to 255.";
    // Digits are spread as in the header: 300 is 0x12C, so C goes to byte 6, 2 to byte 7 and 1 to
    // byte 8, beside submapper 5 as 51. Blanks around a number and a CR are accepted, but a sign,
    // a letter or a second number is refused. Forty nines must be refused as out of range and not
    // wrap to a small number.
    const mapper_prompt_case cases[] = {
        {"iNES 65", ines.c_str(), "65\n", one.c_str(), "65 - Irem H3001",
         "4E 45 53 1A 02 01 11 41 52 49 50 50 00 00 00 00", ""},
        {"iNES 255 with blanks", ines.c_str(), "  255 \r\n", one.c_str(), "255 - Unknown",
         "4E 45 53 1A 02 01 F1 F1 52 49 50 50 00 00 00 00", ""},
        {"iNES 0", ines.c_str(), "0\n", one.c_str(), "0 - No mapper", "4E 45 53 1A 02 01 01 01 52 49 50 50 00 00 00 00",
         ""},
        {"iNES Enter alone", ines.c_str(), "\n", one.c_str(), "67 - Sunsoft-3", ines.c_str(),
         "Mapper not changed: no number was given."},
        {"iNES 256", ines.c_str(), "256\n", one.c_str(), "67 - Sunsoft-3", ines.c_str(), range},
        {"iNES -1", ines.c_str(), "-1\n", one.c_str(), "67 - Sunsoft-3", ines.c_str(), range},
        {"iNES 12a", ines.c_str(), "12a\n", one.c_str(), "67 - Sunsoft-3", ines.c_str(), range},
        {"iNES 1 2", ines.c_str(), "1 2\n", one.c_str(), "67 - Sunsoft-3", ines.c_str(), range},
        {"iNES a very long number", ines.c_str(), std::string(40, '9') + "\n", one.c_str(), "67 - Sunsoft-3",
         ines.c_str(), range},
        {"NES 2.0 300.5", nes2.c_str(), "300\n5\n", both.c_str(), "300.5 - Unknown",
         "4E 45 53 1A 02 01 C1 29 51 00 07 07 01 00 00 01", ""},
        {"NES 2.0 4095.15", nes2.c_str(), "4095\n15\n", both.c_str(), "4095.15 - Unknown",
         "4E 45 53 1A 02 01 F1 F9 FF 00 07 07 01 00 00 01", ""},
        {"NES 2.0 4.0", nes2.c_str(), "4\n0\n", both.c_str(), "4.0 - Nintendo MMC3",
         "4E 45 53 1A 02 01 41 09 00 00 07 07 01 00 00 01", ""},
        {"NES 2.0 4096", nes2.c_str(), "4096\n", first.c_str(), "3139.5 - Unknown", nes2.c_str(),
         "Mapper not changed: the mapper number must be 0 to 4095."},
        {"NES 2.0 submapper 16", nes2.c_str(), "300\n16\n", both.c_str(), "3139.5 - Unknown", nes2.c_str(),
         "Mapper not changed: the submapper number must be 0 to 15."},
        {"NES 2.0 submapper Enter alone: 0", nes2.c_str(), "300\n\n", both.c_str(), "300.0 - Unknown",
         "4E 45 53 1A 02 01 C1 29 01 00 07 07 01 00 00 01", "No submapper given: submapper 0."},
        {"dirty 4: cleaned", dirty.c_str(), "4\n", one.c_str(), "4 - Nintendo MMC3",
         "4E 45 53 1A 02 01 41 00 00 00 00 00 00 00 00 00",
         leftovers_cleaned},
        {"dirty 200: cleaned, and it reads back", dirty.c_str(), "200\n", one.c_str(), "200 - Unknown",
         "4E 45 53 1A 02 01 81 C0 00 00 00 00 00 00 00 00",
         leftovers_cleaned},
    };
    for (const mapper_prompt_case& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes original = image_of(c.header, two_and_one);
        write("GAME.NES", original);
        const run_result r = run("GAME.NES\n" + fkey(6) + c.answers + fkey(11));
        ASSERT_EQ(r.exit_code, 0);
        const std::vector<std::string> s = screens(r.out);
        ASSERT_EQ(s.size(), 4u) << "the prompt, the image, F6's prompt, the image again";
        // The screen must end right at the prompts, with the header still as stored above them: F6
        // writes nothing before it has its answers.
        EXPECT_TRUE(s[2].ends_with(std::string("\tHeader bytes:\t") + c.header + "\n" + c.prompts)) << s[2];
        EXPECT_EQ(s[2].find("F12: Save"), std::string::npos) << "the prompt comes without the menu";
        EXPECT_EQ(field(s[3], "Memory Mapper"), c.mapper);
        EXPECT_TRUE(s[3].ends_with(menu_last_line + line_under_menu(c.notice) + "\nChanges saved.\n")) << s[3];
        bytes expected = hex(c.saved);
        expected.insert(expected.end(), original.begin() + 16, original.end());
        EXPECT_EQ(read("GAME.NES"), expected);
    }
}

// The input ends once at each prompt. F2 comes first so that there is a change to lose: if end of
// input saved anything, the file would differ from the original. It also counts as a normal end,
// with exit code 0.
TEST_F(Forms, EndOfInputAtF6sPromptsEndsTheProgram) {
    const std::string nes2 = "4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01";
    const bytes original = image_of(nes2, two_and_one);
    write("GAME.NES", original);
    const struct {
        std::string answers;
        std::string last_prompt;
    } cases[] = {
        {"", "\nMapper number (0 to 4095): "},
        {"300\n", "Submapper number (0 to 15): "},
    };
    // The image is written once, before the loop, because no case may change it. In the second
    // case 300 was already accepted as the mapper when the input ended, and it must not reach the
    // file either.
    for (const auto& c : cases) {
        const run_result r = run("GAME.NES\n" + fkey(2) + fkey(6) + c.answers);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.out.ends_with(c.last_prompt + aborted)) << r.out;
        EXPECT_EQ(read("GAME.NES"), original);
    }
}

// The same header can list differently by the file's size: byte 9 of 01 gives 258 banks where the
// data is there, and 2 banks with "short NES 2.0" where it is not. PlayChoice-10 counts another
// 8192 bytes as its own, so the image without them is truncated, while 32 bytes more draw no
// remark.
TEST_F(Forms, TheListingReadsEachHeaderByItsForm) {
    write("a-clean.nes", image_of("4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00", two_and_one));
    write("b-nes2.nes", image_of("4E 45 53 1A 02 01 40 08 10 00 00 00 00 00 00 00", two_and_one));
    write("c-nes2-big.nes", image_of("4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00", 258 * 16384 + 8192));
    write("d-nes2-exp.nes", image_of("4E 45 53 1A 36 01 00 08 00 0F 00 00 00 00 00 00", 40960 + 8192));
    write("e-demoted.nes", image_of("4E 45 53 1A 02 01 00 08 00 01 00 00 00 00 00 00", two_and_one));
    write("f-dirty.nes", image_of("4E 45 53 1A 02 01 10 52 49 50 50 45 52 20 56 31", two_and_one));
    write("g-archaic.nes", image_of("4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21", two_and_one));
    write("h-vs.nes", image_of("4E 45 53 1A 02 01 00 01 00 00 00 00 00 00 00 00", two_and_one));
    write("i-pc10.nes", image_of("4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00", two_and_one + 8192 + 32));
    write("j-pc10-short.nes", image_of("4E 45 53 1A 02 01 00 02 00 00 00 00 00 00 00 00", two_and_one));
    write("k-nes2-misc.nes", image_of("4E 45 53 1A 02 01 00 09 00 00 00 00 00 00 01 00", two_and_one + 5000));
    write("l-short-dirty.nes", image_of("4E 45 53 1A 02 01 40 08 00 01 00 00 01 00 00 00", two_and_one));
    const run_result r = run("\nq\n");
    ASSERT_EQ(r.exit_code, 0);
    // Lines are looked up by file name, so the order of the table below need not be that of the
    // listing.
    const auto line_of = [&](const std::string& name) { return listing_line(r.out, name); };
    const struct {
        const char* name;
        const char* details;
    } lines[] = {
        {"a-clean.nes", "  2   1      0"},
        {"b-nes2.nes", "  2   1    4.1  NES 2.0"},
        {"c-nes2-big.nes", "258   1    0.0  NES 2.0"},
        {"d-nes2-exp.nes", "40K   1    0.0  NES 2.0"},
        {"e-demoted.nes", "  2   1      0  short NES 2.0"},  // byte 9 holds NES 2.0 fields still
        {"l-short-dirty.nes", "  2   1      4  short NES 2.0"},  // and not dirty
        {"f-dirty.nes", "  2   1      1  dirty"},
        {"g-archaic.nes", "  2   1      4  archaic"},
        {"h-vs.nes", "  2   1      0  VS"},
        {"i-pc10.nes", "  2   1      0  PlayChoice"},
        {"j-pc10-short.nes", "  2   1      0  truncated, PlayChoice"},
        {"k-nes2-misc.nes", "  2   1    0.0  NES 2.0, VS"},
    };
    // Only the end of the line is compared: the two bank counts, the mapper and the remarks. A
    // remark too many at the end fails, while the columns before the counts are left to other
    // checks.
    for (const auto& l : lines) EXPECT_TRUE(line_of(l.name).ends_with(l.details)) << line_of(l.name);
}

// The screens of every form, with the menu, a notice and F6's prompts, through a terminal of 24
// rows and 80 columns: nothing scrolls, nothing wraps.
TEST_F(Forms, EveryScreenFitsTheTerminal) {
    // Chosen for long screens: the second header shows both console types, the third has mapper
    // 3919.15 and large RAM fields, and the last two add the lines on form and leftovers.
    const char* const headers[] = {
        "4E 45 53 1A 02 01 00 00 00 00 00 00 00 00 00 00",
        "4E 45 53 1A 02 01 40 4F 00 00 00 00 00 00 00 00",
        "4E 45 53 1A 02 01 F1 49 FF 00 FF FF 02 44 03 01",
        "4E 45 53 1A 02 01 10 52 49 50 50 45 52 20 56 31",
        "4E 45 53 1A 02 01 40 44 69 73 6B 44 75 64 65 21",
    };
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        // The 8192 bytes beyond two_and_one are the INST-ROM that the second header asks for. The
        // clean iNES header has no use for them, so for it the file is longer than its header
        // says.
        write("GAME.NES", image_of(header, two_and_one + 8192));
        pty_session t(terminal_options());
        ASSERT_TRUE(t.wait_for(prompt_end));
        // The prompt's text alone does not show that the program is ready. A key sent before it
        // reads keys could be handled by the terminal as part of a line, so each wait for text is
        // followed by this one before keys are sent.
        ASSERT_TRUE(t.wait_for_key_reading());
        // The mark is set before the key is sent; set afterwards, it could fall behind output that
        // has already begun to arrive.
        t.mark();
        t.send("GAME.NES\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 24);
        EXPECT_LE(extent.columns, 80);
        // Without a lower bound an empty or half-drawn screen would pass the two checks above.
        EXPECT_GE(extent.rows, 22) << "the whole screen was seen";

        t.mark();
        t.send(fkey(1));  // on NES 2.0 a notice on the last row; elsewhere the cleaned header
        ASSERT_TRUE(t.wait_for(menu_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 24);
        EXPECT_LE(extent.columns, 80);

        t.mark();
        t.send(fkey(6));
        // The upper limit in the prompt is 255 or 4095 by the header's form, so the text is
        // awaited in two parts around it.
        ASSERT_TRUE(t.wait_for("Mapper number (0 to "));
        ASSERT_TRUE(t.wait_for("): "));
        extent = extent_of_last_screen(t.transcript());
        // Enter moves the cursor to the next row. With the prompt on row 24 that would scroll the
        // top of the screen away, so the prompt must stand on row 23 at the latest.
        EXPECT_LE(extent.rows, 23) << "room for the answer's newline";
        EXPECT_LE(extent.columns, 80);
        t.send("\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        ASSERT_TRUE(t.wait_for("Mapper not changed: no number was given."));
        ASSERT_TRUE(t.wait_for_key_reading());
        extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 24);
        EXPECT_LE(extent.columns, 80);
        // On a full screen the notice stands on row 24, where a line end after it would scroll.
        // The transcript must therefore stop at its last character.
        EXPECT_TRUE(t.transcript().ends_with(menu_end + "Mapper not changed: no number was given."))
            << "the notice on the row under the menu, with no newline to scroll";
        t.send(fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// At a terminal, F1 on a short NES 2.0 image that reads as dirty: refused, with the reason on the
// row under the menu, and nothing to save.
TEST_F(Forms, ATerminalRefusesF1OnAShortNes2ImageThatReadsAsDirty) {
    const bytes original = image_of("4E 45 53 1A 10 10 40 08 10 00 07 07 01 00 00 00", 100000);
    write("GAME.NES", original);
    pty_session t(terminal_options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    // Checks the premise first: the image must really be read as dirty, or the refusal below would
    // only repeat the case of an ordinary short header.
    EXPECT_NE(t.transcript().find("Header form:\tNES 2.0, but its sizes exceed the file: read as dirty\r\n"),
              std::string::npos)
        << t.transcript();
    t.mark();
    t.send(fkey(1));
    ASSERT_TRUE(t.wait_for(menu_end + short_nes2_refused));
    ASSERT_TRUE(t.wait_for_key_reading());
    EXPECT_NE(t.since_mark().find("Utility tag:\tbytes 8 to 15 hold NES 2.0 fields\r\n"), std::string::npos)
        << t.since_mark();
    // The escape sequence turns on reverse video, which a terminal gets in place of the star. Its
    // absence shows that the refused F1 left the header in memory as it was, before the file
    // itself is compared.
    EXPECT_EQ(t.since_mark().find("\x1b[7m"), std::string::npos) << "no byte differs from the file";
    t.send(fkey(11));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(read("GAME.NES"), original);
}

TEST_F(Forms, ATerminalShowsChangedBytesInReverseVideo) {
    write("GAME.NES", image_of("4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00", two_and_one));
    pty_session t(terminal_options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.transcript().find("Header bytes:\t4E 45 53 1A 02 01 00 08 00 00 00 00 00 00 00 00\r\n"),
              std::string::npos);
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send(fkey(3));
    ASSERT_TRUE(t.wait_for(menu_end));
    // Reverse video begins right before the two digits of byte 6 and ends right after them, so the
    // blank that follows is not reversed and the neighbouring bytes carry no sequence at all.
    EXPECT_NE(t.since_mark().find("Header bytes:\t4E 45 53 1A 02 01 \x1b[7m01\x1b[27m 08 00 00 00 00 00 00 00 00\r\n"),
              std::string::npos)
        << t.since_mark();
    EXPECT_EQ(t.since_mark().find('*'), std::string::npos) << "no marks on a terminal";
    t.mark();
    t.send(fkey(3));
    ASSERT_TRUE(t.wait_for(menu_end));
    // The second F3 brings byte 6 back to 00. The screen compares with the file and does not
    // remember that a key was pressed, so no byte may be highlighted.
    EXPECT_EQ(t.since_mark().find("\x1b[7m"), std::string::npos) << "toggled back: nothing differs";
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Forms, F6AtATerminalReadsTheMapperAndSubmapper) {
    const bytes original = image_of("4E 45 53 1A 02 01 31 49 5C 00 07 07 01 00 00 01", two_and_one);
    write("GAME.NES", original);
    run_options options = terminal_options();
    pty_session t(options);
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    ASSERT_TRUE(t.wait_for_key_reading());

    t.mark();
    t.send(fkey(6));
    ASSERT_TRUE(t.wait_for("Mapper number (0 to 4095): "));
    EXPECT_EQ(t.since_mark().find("F12: Save"), std::string::npos);
    t.send("300\r");
    // While a number is typed the terminal works by lines and echoes them. The CR sent as Enter
    // comes back as CR LF, which puts the submapper prompt on a line of its own.
    ASSERT_TRUE(t.wait_for("300\r\nSubmapper number (0 to 15): ")) << "the answer is echoed";
    t.send("5\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.since_mark().find("Memory Mapper:\t300.5 - Unknown"), std::string::npos);
    // After the answers the program must leave line input again, or the next F6 would not arrive
    // as a key.
    ASSERT_TRUE(t.wait_for_key_reading()) << "back to keys";

    t.mark();
    t.send(fkey(6));
    ASSERT_TRUE(t.wait_for("Mapper number (0 to 4095): "));
    // An answer that is no number is refused at the first prompt, with the limit for NES 2.0 in
    // the notice and no question about the submapper.
    t.send("x\r");
    ASSERT_TRUE(t.wait_for("Mapper not changed: the mapper number must be 0 to 4095."));
    ASSERT_TRUE(t.wait_for_key_reading());

    t.mark();
    t.send(fkey(6));
    ASSERT_TRUE(t.wait_for("Mapper number (0 to 4095): "));
    // Works as end of input only because the prompt reads by lines and nothing has been typed on
    // this one yet.
    t.send("\x04");  // Ctrl-D: end of input
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.since_mark().find("Program aborted!"), std::string::npos);
    // The program switches between reading keys and reading lines and here ends in the middle of a
    // prompt. The settings found at its start must be back even so, or the shell would be left in
    // the wrong mode.
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    // Mapper 300.5 from the first F6 was still unsaved, so this also shows that end of input drops
    // an accepted edit.
    EXPECT_EQ(read("GAME.NES"), original) << "nothing was saved";
}

}  // namespace
}  // namespace tolvane::testing
