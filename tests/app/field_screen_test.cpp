// The editor's field screen (Ctrl-N): every field of the header edited as tolvane set edits it,
// through a pipe and on a pseudo-terminal.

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

const std::string ctrl_n = "\x0e";
const std::string heading = "Header fields of GAME.NES: ";
const std::string keys_line = "Up/Down j/k: choose  Enter: edit  Esc or Ctrl-N: back  F11/F12: save";
// The end of the field screen on a terminal: its keys line, the newline after it included. The
// text alone can arrive before that newline (the last row), which a measure of the screen counts.
const std::string screen_end = keys_line + "\r\n";

// The rows from the top: j moves down, k up (from the top, k reaches the last).
std::string down(int rows) { return std::string(static_cast<std::size_t>(rows), 'j'); }

// NES 2.0: mapper 1, PRG-RAM 8K (byte 10 = 0x07), the other fields clear; 32K PRG, 8K CHR.
const std::string nes2_tag("\x00\x00\x07\x00\x00\x00\x00\x00", 8);
image_shape nes2_shape() { return {2, 1, 0x10, 0x08, nes2_tag}; }

class FieldScreen : public program_test {
protected:
    // The image's header after the keys, which end with F11 (save and quit).
    bytes header_after(const image_shape& shape, const std::string& keys, std::string* out = nullptr) {
        image("GAME.NES", shape);
        const run_result r = run("GAME.NES\n" + ctrl_n + keys + fkey(11));
        EXPECT_EQ(r.exit_code, 0);
        if (out != nullptr) *out = r.out;
        const bytes saved = read("GAME.NES");
        return bytes(saved.begin(), saved.begin() + 16);
    }
};

// Each edit changes only its own bits: the header is the loaded one with those bytes alone.
TEST_F(FieldScreen, EachEditChangesOnlyItsBitsAndSaves) {
    const bytes loaded = header_bytes(nes2_shape());
    const struct {
        const char* what;
        std::string keys;
        std::vector<std::pair<std::size_t, std::uint8_t>> changed;
    } cases[] = {
        {"mapper typed", down(2) + "\n4\n", {{6, 0x40}}},
        {"submapper typed", down(3) + "\n2\n", {{8, 0x20}}},
        {"mirroring cycles", down(4) + "\n", {{6, 0x11}}},
        {"mirroring twice is back", down(4) + "\n\n", {}},
        {"four-screen cycles", down(5) + "\n", {{6, 0x18}}},
        {"battery cycles", down(6) + "\n", {{6, 0x12}}},
        {"console by its name", down(8) + "\nvs. system\n", {{7, 0x09}}},
        {"console by its number", down(8) + "\n3\n", {{7, 0x0B}, {13, 0x03}}},
        {"PRG-RAM typed", down(9) + "\n0\n", {{10, 0x00}}},
        {"PRG-NVRAM typed", down(10) + "\n32768\n", {{10, 0x97}}},
        {"CHR-RAM typed", down(11) + "\n8192\n", {{11, 0x07}}},
        {"CHR-NVRAM typed", down(12) + "\n128\n", {{11, 0x10}}},
        {"timing cycles", down(13) + "\n", {{12, 0x01}}},
        {"timing cycles on", down(13) + "\n\n\n", {{12, 0x03}}},
        {"timing all the way round", down(13) + "\n\n\n\n", {}},
        {"expansion, k from the top", "k\n42\n", {{15, 42}}},
        {"Vs. PPU once the console is a Vs. System", down(8) + "\n1\n" + down(6) + "\n5\n", {{7, 0x09}, {13, 0x05}}},
        {"Vs. hardware", down(8) + "\n1\n" + down(7) + "\n2\n", {{7, 0x09}, {13, 0x20}}},
        {"Enter alone changes nothing", down(9) + "\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes expected(loaded.begin(), loaded.begin() + 16);
        for (const auto& [offset, value] : c.changed) expected[offset] = value;
        EXPECT_EQ(header_after(nes2_shape(), c.keys), expected);
    }
}

// What set refuses, the screen refuses with set's words, and the header stays.
TEST_F(FieldScreen, ValuesAreCheckedAsSetChecksThem) {
    const bytes loaded = header_bytes(nes2_shape());
    const struct {
        std::string keys;
        std::string notice;
    } cases[] = {
        {down(9) + "\n3000\n", "--prg-ram: '3000' is not 0 or 64 << n bytes"},
        {down(9) + "\n64\n", "--prg-ram: '64' is not 0 or 64 << n bytes"},
        {down(2) + "\n4096\n", "--mapper: '4096' is not a number 0 to 4095"},
        {down(3) + "\n16\n", "--submapper: '16' is not a number 0 to 15"},
        {down(8) + "\nwii\n", "--console: 'wii' is no console type"},
        {down(14) + "\n1\n", "--vs-ppu: '1' is no Vs. PPU type"},  // reserved
        {down(14) + "\n0\n", "--vs-ppu refused: no Vs. System (give --console 1 first)"},
        {down(15) + "\n1\n", "--vs-hardware refused: no Vs. System (give --console 1 first)"},
        {"k\n128\n", "--expansion: '128' is no expansion device"},
        {down(2) + "\n" + std::string(40, '1') + "\n", "--mapper: no value is that long; nothing changed."},
        {"\n", "PRG-ROM is the file's own: no header edit changes it."},
        {down(7) + "\n", "Trainer is the file's own: no header edit changes it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        std::string out;
        EXPECT_EQ(header_after(nes2_shape(), c.keys, &out), bytes(loaded.begin(), loaded.begin() + 16));
        // The notice is the screen's last line, which F11 (nothing to save) follows.
        EXPECT_NE(out.find(keys_line + "\n" + c.notice + "\nChanges saved."), std::string::npos)
            << out.substr(out.size() - 300);
    }
}

// A field iNES cannot hold offers set --form nes2, which writes what set writes.
TEST_F(FieldScreen, AFieldTheFormCannotHoldOffersNes2) {
    const image_shape ines{2, 1, 0x13, 0x10, ""};  // mapper 17, vertical, battery, trainer-free
    std::string out;
    const bytes declined = header_after(ines, down(9) + "\nn", &out);
    EXPECT_EQ(declined, header_bytes(ines));
    EXPECT_NE(out.find("  PRG-RAM           (iNES has none)\n"), std::string::npos);
    EXPECT_NE(out.find("No PRG-RAM in iNES: convert to NES 2.0 (as set --form nes2)? (y/n) "), std::string::npos);

    const bytes converted = header_after(ines, down(9) + "\ny" + "\n8192\n", &out);
    EXPECT_NE(out.find("The header is NES 2.0 now, as set --form nes2 writes it."), std::string::npos);
    image("SET.NES", ines);
    const run_result set = run_args({"set", "--no-journal", "--form", "nes2", "--prg-ram", "8192", "SET.NES"}, dir.path());
    ASSERT_EQ(set.exit_code, 0) << set.err;
    const bytes by_set = read("SET.NES");
    EXPECT_EQ(converted, bytes(by_set.begin(), by_set.begin() + 16));
    EXPECT_EQ(converted[7] & 0x0C, 0x08);
    EXPECT_EQ(converted[10], 0x77) << "PRG-NVRAM 8K for the battery, as set reads iNES; PRG-RAM 8K typed";
}

// A mapper typed on a dirty header cleans bytes 7 to 15, as set and F6 do, and says so as F6 does.
TEST_F(FieldScreen, AMapperOnADirtyHeaderSaysItCleanedBytes7To15) {
    const image_shape dirty{2, 1, 0x10, 0x00, "DiskDude"};
    std::string out;
    const bytes edited = header_after(dirty, down(2) + "\n2\n", &out);
    EXPECT_NE(out.find(keys_line + "\nBytes 7 to 15 held leftovers: cleaned, so that the mapper reads back.\n"),
              std::string::npos)
        << out.substr(out.size() - 300);
    image("SET.NES", dirty);
    const run_result set = run_args({"set", "--no-journal", "--mapper", "2", "SET.NES"}, dir.path());
    ASSERT_EQ(set.exit_code, 0) << set.err;
    const bytes by_set = read("SET.NES");
    EXPECT_EQ(edited, bytes(by_set.begin(), by_set.begin() + 16));
}

// The edit shows at once on the header-bytes line, marked; Ctrl-N goes back to the header screen
// through a pipe, where it shows too, and F9 leaves the file as it was.
TEST_F(FieldScreen, AnEditIsMarkedInTheHeaderBytesLineAndKeptUntilSaved) {
    image("GAME.NES", nes2_shape());
    const bytes before = read("GAME.NES");
    const run_result r = run("GAME.NES\n" + ctrl_n + down(13) + "\n" + ctrl_n + fkey(9));
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> shown = screens(r.out);
    ASSERT_GE(shown.size(), 5U);
    const std::string& after_edit = shown[shown.size() - 2];
    EXPECT_NE(after_edit.find("> Timing            PAL\n"), std::string::npos) << after_edit;
    EXPECT_EQ(field(after_edit, "Header bytes"), "4E 45 53 1A 02 01 10 08 00 00 07 00 01*00 00 00");
    const std::string& header_screen = shown.back();
    EXPECT_NE(header_screen.find("RAM, timing:\tPRG 8K + NV 0, CHR 0 + NV 0, PAL"), std::string::npos) << header_screen;
    EXPECT_EQ(read("GAME.NES"), before);
}

// The whole screen through a pipe, as the note shows it.
TEST_F(FieldScreen, ShowsEveryFieldWithItsValue) {
    image("GAME.NES", nes2_shape());
    const run_result r = run("GAME.NES\n" + ctrl_n + fkey(9));
    const std::vector<std::string> shown = screens(r.out);
    ASSERT_GE(shown.size(), 3U);
    EXPECT_EQ(shown[2],
              "\fHeader fields of GAME.NES: NES 2.0 header\n"
              "\n"
              "> PRG-ROM           32768 bytes\n"
              "  CHR-ROM           8192 bytes\n"
              "  Mapper            1 - Nintendo MMC1\n"
              "  Submapper         0\n"
              "  Mirroring         Horizontal\n"
              "  4-Page VRAM       (none)\n"
              "  Battery           (none)\n"
              "  Trainer           (none)\n"
              "  Console type      0 - NES/Famicom\n"
              "  PRG-RAM           8192 bytes (8K)\n"
              "  PRG-NVRAM         0 (none)\n"
              "  CHR-RAM           0 (none)\n"
              "  CHR-NVRAM         0 (none)\n"
              "  Timing            NTSC\n"
              "  Vs. PPU           (Vs. System only)\n"
              "  Vs. hardware      (Vs. System only)\n"
              "  Misc. ROMs        0\n"
              "  Expansion device  0\n"
              "\n"
              "\tHeader bytes:\t4E 45 53 1A 02 01 10 08 00 00 07 00 00 00 00 00\n" +
                  keys_line + "\n" + "\nChanges NOT saved.\n");
}

class FieldScreenTerminal : public terminal_test {
protected:
    run_options sized(unsigned short rows, unsigned short columns) const {
        run_options o = options();
        o.args = {"GAME.NES"};
        o.rows = rows;
        o.columns = columns;
        return o;
    }
    // Ctrl-N once the header screen waits for a key; false when the field screen did not come.
    static bool open_fields(pty_session& t) {
        if (!t.wait_for("Ctrl-N: NES 2.0 Fields") || !t.wait_for_key_reading()) return false;
        t.mark();
        t.send(ctrl_n);
        return t.wait_for(screen_end);
    }
};

// Arrow keys and Esc as a terminal sends them; the screen fits 80x24 and 132x43, and is drawn
// again, fitting, after a resize; F12 there saves as on the header screen.
TEST_F(FieldScreenTerminal, ArrowsEnterAndEscOnTerminalsOfBothSizes) {
    const struct {
        unsigned short rows;
        unsigned short columns;
    } sizes[] = {{24, 80}, {43, 132}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.rows);
        image("GAME.NES", nes2_shape());
        pty_session t(sized(s.rows, s.columns));
        ASSERT_TRUE(open_fields(t));
        terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_EQ(extent.rows, 24);
        EXPECT_LE(extent.columns, 79);
        // Down ten times (xterm's and the application mode's arrows), up once: PRG-NVRAM.
        t.mark();
        t.send(repeat_text("\x1b[B", 5) + repeat_text("\x1bOB", 6) + "\x1b[A\r");
        ASSERT_TRUE(t.wait_for("PRG-NVRAM, as set --prg-nvram takes it: "));
        t.send("2048\r");
        ASSERT_TRUE(t.wait_for("(--battery on)"));
        EXPECT_NE(t.since_mark().find("> PRG-NVRAM         2048 bytes (2K)"), std::string::npos);
        t.mark();
        t.resize(s.rows == 24 ? 43 : 24, s.columns == 80 ? 132 : 80);
        ASSERT_TRUE(t.wait_for(screen_end));
        extent = extent_of_last_screen(t.transcript());
        EXPECT_EQ(extent.rows, 24);
        EXPECT_LE(extent.columns, 79);
        t.mark();
        t.send("\x1b");  // Esc alone: back to the header screen, the edit on it
        ASSERT_TRUE(t.wait_for("Ctrl-N: NES 2.0 Fields"));
        EXPECT_NE(t.since_mark().find("PRG 8K + NV 2K"), std::string::npos);
        t.send(ctrl_n);
        ASSERT_TRUE(t.wait_for(keys_line));
        t.send(fkey(12));
        ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
        t.send("\r");
        // The name prompt, once its line is read: q typed before could meet another mode.
        ASSERT_TRUE(t.wait_for("or 'q' to quit.\r\n: "));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send("q\r");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(read("GAME.NES")[10], 0x57);
    }
}

// A window too short for every field shows those it has room for, the chosen one among them.
TEST_F(FieldScreenTerminal, AShortWindowShowsTheChosenField) {
    image("GAME.NES", nes2_shape());
    pty_session t(sized(12, 80));
    ASSERT_TRUE(t.wait_for("Ctrl-N: NES 2.0 Fields"));
    ASSERT_TRUE(t.wait_for_key_reading());
    const struct {
        std::string keys;
        std::string chosen;
    } steps[] = {
        {ctrl_n, "> PRG-ROM           32768 bytes"},
        {"\x1b[F", "> Expansion device  0"},  // End
        {"k", "> Misc. ROMs        0"},
        {"\x1b[H", "> PRG-ROM"},  // Home
        {"k", "> Expansion device  0"},  // up from the first wraps to the last
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chosen);
        t.mark();
        t.send(step.keys);
        ASSERT_TRUE(t.wait_for(screen_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        const std::string shown = t.since_mark();
        EXPECT_NE(shown.find(step.chosen), std::string::npos) << shown;
        EXPECT_NE(shown.find("Header fields of GAME.NES"), std::string::npos) << shown;
        const terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 12);
    }
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

// A name as long as the prompt takes (79 bytes) and the longest value typed at the widest
// prompt: the screen still keeps to 80 columns, so that nothing scrolls its heading away.
TEST_F(FieldScreenTerminal, ALongNameAndALongValueKeepTo80Columns) {
    const std::string name = repeat_text("LONGNAME", 8) + "LONGNAM1234.NES";
    ASSERT_EQ(name.size(), 80U - 1);
    image(name, nes2_shape());
    run_options o = sized(24, 80);
    o.args = {name};
    pty_session t(o);
    ASSERT_TRUE(open_fields(t));
    terminal_extent extent = extent_of_last_screen(t.transcript());
    EXPECT_EQ(extent.rows, 24);
    EXPECT_LE(extent.columns, 79);
    EXPECT_NE(t.since_mark().find("Header fields of LONGNAME"), std::string::npos) << "its start stays";
    EXPECT_NE(t.since_mark().find("1234.NES: NES 2.0 header"), std::string::npos) << "and its end";
    ASSERT_TRUE(t.wait_for_key_reading());
    const std::string value = repeat_text("9", 32);
    t.send("\x1b[F\r");  // End: Expansion device
    ASSERT_TRUE(t.wait_for("Expansion device, as set --expansion takes it: "));
    t.send(value);
    ASSERT_TRUE(t.wait_for(value));
    extent = extent_of_last_screen(t.transcript());
    EXPECT_LE(extent.columns, 79);
    t.send("\r\x1b");
    ASSERT_TRUE(t.wait_for("Ctrl-N: NES 2.0 Fields"));
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace tolvane::testing
