// tolvane chr and the Tab key through the real binary: the PNG read back pixel by pixel, the
// viewer on a pseudo-terminal, and every refusal and failure before or while the PNG is written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/png_reader.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"
#include "support/screens.hpp"
#include "support/cell_screen.hpp"
#include "support/tiles.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// PRG's tiles are numbered on from here, so that no PRG tile looks like a CHR tile.
constexpr unsigned prg_first_tile = 4096;
constexpr std::uint8_t trainer_byte = 0xFF;

using palette = std::vector<std::array<std::uint8_t, 3>>;
const palette grey = {{0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}};

// The nesdev wiki's example tile, and its two first rows as half-block cells (see the
// terminal layer's test).
const bytes note_tile = hex("41 C2 44 48 10 20 40 80 01 02 04 08 16 21 42 87");
const std::string block = "\u2580";
const std::string lower_block = "\u2584";
const std::string full_block = "\u2588";
// Each cell the glyph that changes the fewest colours: a blank on the background, full blocks in
// the foreground, a lower half block where both colours stand already.
const std::string note_cells_24_bit = "\x1b[38;2;0;0;0;48;2;85;85;85m" + block + " " + full_block + full_block + full_block + full_block +
                                      "\x1b[48;2;255;255;255m" + block + lower_block;
const std::string note_cells_256 =
    "\x1b[38;5;16;48;5;240m" + block + " " + full_block + full_block + full_block + full_block + "\x1b[48;5;231m" + block + lower_block;

const std::string keys_hint = "  Space next";
const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string menu_end = "F12: Save and Open New\r\n";
const std::string tiles_line = "   Tab: Show CHR Tiles  Ctrl-N: NES 2.0 Fields\tCtrl-R: Header from Database";

// An image of the shape, a trainer of 0xFF bytes when its flags say so, PRG and CHR of the
// test's tiles.
bytes tile_image(const image_shape& shape) {
    bytes image = header_bytes(shape);
    if (shape.flags & 0x04) append(image, repeat(trainer_byte, 512));
    append(image, tile_run(prg_first_tile, shape.prg * 1024));
    append(image, tile_run(0, shape.chr * 512));
    return image;
}

// Every pixel of png: the tiles of an area whose first is first_tile, from bank first_bank on;
// the tiles from tiles_in_file on hatched, those from tiles_in_area on blank.
void expect_tiles(const decoded_png& png, unsigned first_tile, unsigned first_bank, unsigned tiles_in_file,
                  unsigned tiles_in_area = UINT32_MAX) {
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 256u);
    EXPECT_EQ(png.bit_depth, 2u);
    EXPECT_EQ(png.colour_type, 3u) << "indexed colour";
    for (unsigned y = 0; y < png.height; ++y) {
        for (unsigned x = 0; x < png.width; ++x) {
            const unsigned tile = tile_at(first_bank, x, y);
            std::uint8_t expected = tile_pixel(first_tile + tile, x % 8, y % 8);
            if (tile >= tiles_in_area) {
                expected = 0;
            } else if (tile >= tiles_in_file) {
                expected = (x + y) % 4 == 0 ? 3 : 1;
            }
            ASSERT_EQ(png.at(x, y), expected) << "x " << x << " y " << y << " tile " << tile;
        }
    }
}

class Chr : public program_test {
protected:
    run_result chr(const std::vector<std::string>& args, run_options o = {}) const {
        if (o.cwd == ".") o = options();
        o.args = {"chr"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        return run_program("", o);
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        return names;
    }
    decoded_png png(const std::string& name) const { return decode_png(read(name)); }
};

TEST_F(Chr, APngHoldsEveryTileInItsPlace) {
    const struct {
        const char* what;
        std::uint8_t flags;
        std::vector<std::string> args;
        unsigned first_tile;
        unsigned first_bank;
        unsigned banks;
        palette colours;
    } cases[] = {
        {"every CHR bank", 0, {}, 0, 0, 3, grey},
        {"--bank 1", 0, {"--bank", "1"}, 0, 1, 1, grey},
        {"--prg: 32 KB of PRG in four 8 KB banks", 0, {"--prg"}, prg_first_tile, 0, 4, grey},
        {"--prg --bank 3", 0, {"--prg", "--bank", "3"}, prg_first_tile, 3, 1, grey},
        {"a trained image: the trainer is skipped", 0x04, {}, 0, 0, 3, grey},
        {"--palette green", 0, {"--palette", "green"}, 0, 0, 3,
         {{0x0A, 0x28, 0x10}, {0x2E, 0x6B, 0x30}, {0x7D, 0xB8, 0x3C}, {0xD4, 0xF0, 0xA0}}},
        {"four colours of its own", 0, {"--palette", "#102030,405060,708090,a0B0c0"}, 0, 0, 3,
         {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("GAME.NES"), tile_image({2, 3, c.flags, 0, ""}));
        std::vector<std::string> args = {"GAME.NES", "-o", "OUT.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = chr(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "GAME.NES -> OUT.png\n");
        EXPECT_EQ(r.err, "");
        const decoded_png p = png("OUT.png");
        EXPECT_EQ(p.height, c.banks * 128);
        EXPECT_EQ(p.palette, c.colours);
        expect_tiles(p, c.first_tile, c.first_bank, UINT32_MAX);
    }
}

// NES 2.0's exponent form: CHR of 2^10 x 3 = 3072 bytes, 192 tiles, in one bank whose other
// tiles are blank.
TEST_F(Chr, AnExponentFormSizeIsDrawnByItsByteCount) {
    bytes image = hex("4E 45 53 1A 02 29 00 08 00 F0 00 00 00 00 00 00");
    append(image, tile_run(prg_first_tile, 2048));
    append(image, tile_run(0, 192));
    write_file(dir.file("GAME.NES"), image);
    const run_result r = chr({"GAME.NES", "-o", "OUT.png"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const decoded_png p = png("OUT.png");
    EXPECT_EQ(p.height, 128u);
    expect_tiles(p, 0, 0, 192, 192);
}

TEST_F(Chr, ATruncatedImageDrawsWhatItHasAndHatchesTheRest) {
    bytes image = tile_image({2, 4, 0, 0, ""});
    const std::size_t chr_in_file = 8192 + 3000;  // bank 0, and bank 1 to the middle of tile 187
    image.resize(16 + 32768 + chr_in_file);
    write_file(dir.file("GAME.NES"), image);
    const std::string size = std::to_string(image.size());
    const run_result all = chr({"GAME.NES", "-o", "OUT.png"});
    EXPECT_EQ(all.exit_code, 0);
    EXPECT_EQ(all.out, "GAME.NES -> OUT.png (the file ends at byte " + size +
                           ": CHR banks 1 to 3 lack tiles, drawn hatched)\n");
    decoded_png p = png("OUT.png");
    EXPECT_EQ(p.height, 4 * 128u) << "every bank the header claims";
    expect_tiles(p, 0, 0, chr_in_file / 16);

    const run_result last = chr({"GAME.NES", "-o", "LAST.png", "--bank", "3"});
    EXPECT_EQ(last.out, "GAME.NES -> LAST.png (the file ends at byte " + size + ": CHR bank 3 lacks tiles, drawn hatched)\n");
    p = png("LAST.png");
    EXPECT_EQ(p.height, 128u);
    expect_tiles(p, 0, 3, 0);
}

// Each refusal comes before any file is created: the folder is as it was.
TEST_F(Chr, RefusalsWriteNothing) {
    const struct {
        const char* what;
        std::function<void(const temp_dir&)> make;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {"no CHR bank", [](const temp_dir& d) { write_file(d.file("GAME.NES"), tile_image({2, 0, 0, 0, ""})); },
         {"GAME.NES", "-o", "OUT.png"},
         "no CHR ROM: CHR-RAM games keep their tiles in PRG (try --prg)"},
        {"no such bank", nullptr, {"GAME.NES", "-o", "OUT.png", "--bank", "3"},
         "--bank 3: the image has 3 CHR banks of 8 KB (0 to 2)"},
        {"the output is the image", nullptr, {"GAME.NES", "-o", "GAME.NES"},
         "the output GAME.NES is the image itself; nothing was written"},
        {"a folder as output", [](const temp_dir& d) { fs::create_directory(d.file("OUT.png")); },
         {"GAME.NES", "-o", "OUT.png"}, "cannot write OUT.png: it is a folder; nothing was written"},
        {"a FIFO as output", [](const temp_dir& d) { mkfifo(d.file("OUT.png").c_str(), 0600); },
         {"GAME.NES", "-o", "OUT.png"}, "cannot write OUT.png: not a regular file; nothing was written"},
        {"an output in a folder that is not there", nullptr, {"GAME.NES", "-o", "none/OUT.png"},
         "cannot create none/OUT.png: No such file or directory"},
        {"an output that names a folder", nullptr, {"GAME.NES", "-o", "none/"},
         "cannot create none/: Is a directory"},
        {"no image", [](const temp_dir& d) { write_file(d.file("GAME.NES"), {'t', 'e', 'x', 't'}); },
         {"GAME.NES", "-o", "OUT.png"}, "not an iNES image"},
        {"no file", [](const temp_dir& d) { fs::remove(d.file("GAME.NES")); }, {"GAME.NES", "-o", "OUT.png"},
         "cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir fresh;
        write_file(fresh.file("GAME.NES"), tile_image({2, 3, 0, 0, ""}));
        if (c.make) c.make(fresh);
        std::set<std::string> before;
        for (const auto& e : fs::directory_iterator(fresh.path())) before.insert(e.path().filename().string());
        const bool had_image = file_exists(fresh.file("GAME.NES"));
        const bytes image = had_image ? read_file(fresh.file("GAME.NES")) : bytes{};
        run_options o;
        o.cwd = fresh.path();
        o.timeout_seconds = 10;  // opening a FIFO to write could wait for ever
        const run_result r = chr(c.args, o);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: GAME.NES: " + c.error + "\n");
        std::set<std::string> after;
        for (const auto& e : fs::directory_iterator(fresh.path())) after.insert(e.path().filename().string());
        EXPECT_EQ(after, before);
        if (after.count("OUT.png") != 0) {
            const fs::file_status kept = fs::symlink_status(fresh.file("OUT.png"));
            EXPECT_TRUE(fs::is_fifo(kept) || fs::is_directory(kept)) << "the FIFO or the folder stays what it was";
        }
        if (had_image) {
            EXPECT_EQ(read_file(fresh.file("GAME.NES")), image);
        }
    }
}

// An output named by the user that is a link: followed to the file it names, which is replaced
// in its own folder (the link stays a link), or created where the link names nothing; a link to
// a FIFO, a device or a folder refuses the output and stays as it is. A link to standard output
// (/dev/stdout is one) that is a pipe is such a FIFO.
TEST_F(Chr, ALinkNamedAsTheOutputIsFollowedNeverReplaced) {
    const struct {
        const char* what;
        std::string target;  // the link's text
        void (*make)(const temp_dir& d);
        std::string written;  // where the PNG goes, or "" for a refusal
        std::string error;
    } cases[] = {
        {"a link to a file elsewhere", "elsewhere/old.png",
         [](const temp_dir& d) { write_file(d.file("elsewhere/old.png"), {'o', 'l', 'd'}); }, "elsewhere/old.png", ""},
        {"a link to nothing", "elsewhere/new.png", nullptr, "elsewhere/new.png", ""},
        {"a link to a FIFO", "elsewhere/fifo", [](const temp_dir& d) { mkfifo(d.file("elsewhere/fifo").c_str(), 0600); },
         "", "cannot write OUT.png: not a regular file; nothing was written"},
        {"a link to a folder", "elsewhere", nullptr, "", "cannot write OUT.png: it is a folder; nothing was written"},
        {"a link to standard output, a pipe", "/proc/self/fd/1", nullptr, "",
         "cannot write OUT.png: not a regular file; nothing was written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir fresh;
        fs::create_directories(fresh.file("elsewhere"));
        write_file(fresh.file("GAME.NES"), tile_image({2, 3, 0, 0, ""}));
        if (c.make) c.make(fresh);
        fs::create_symlink(c.target, fresh.file("OUT.png"));
        run_options o;
        o.cwd = fresh.path();
        o.timeout_seconds = 10;  // opening a FIFO to write could wait for ever
        const run_result r = chr({"GAME.NES", "-o", "OUT.png"}, o);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fresh.file("OUT.png")))) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(fresh.file("OUT.png")).string(), c.target);
        if (c.written.empty()) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "tolvane: GAME.NES: " + c.error + "\n");
            continue;
        }
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "GAME.NES -> OUT.png\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fresh.file(c.written))));
        expect_tiles(decode_png(read_file(fresh.file(c.written))), 0, 0, UINT32_MAX);
        std::size_t in_elsewhere = 0;
        for (const auto& e : fs::directory_iterator(fresh.file("elsewhere"))) in_elsewhere += e.is_regular_file();
        EXPECT_EQ(in_elsewhere, 1u) << "no temporary file left beside it";
    }
}

// -o - writes the PNG to standard output, and nothing else there; a terminal is refused.
TEST_F(Chr, DashWritesThePngToStandardOutputButNeverToATerminal) {
    write_file(dir.file("GAME.NES"), tile_image({2, 3, 0, 0, ""}));
    const run_result r = chr({"GAME.NES", "-o", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_tiles(decode_png(bytes(r.out.begin(), r.out.end())), 0, 0, UINT32_MAX);
    EXPECT_EQ(entries(), (std::set<std::string>{"GAME.NES"})) << "no file named -";

    run_options o = options();
    o.args = {"chr", "GAME.NES", "-o", "-"};
    pty_session t(o);
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(t.transcript().find("tolvane: GAME.NES: cannot write -: standard output is a terminal"),
              std::string::npos)
        << t.transcript();
    EXPECT_EQ(t.transcript().find("PNG"), std::string::npos) << "no PNG bytes on the terminal";
}

// A full disk and a folder that cannot be written: reported, the old picture as it was, no
// temporary file left.
TEST_F(Chr, FailedWritesLeaveEveryFileAsItWas) {
    write_file(dir.file("GAME.NES"), tile_image({2, 3, 0, 0, ""}));
    const bytes old = {'o', 'l', 'd'};
    write_file(dir.file("OUT.png"), old);
    run_options full = options();
    full.file_size_limit = 300;  // the PNG's first chunks, not its pixels
    const run_result r = chr({"GAME.NES", "-o", "OUT.png"}, full);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvane: GAME.NES: cannot write OUT.png: File too large\n");
    EXPECT_EQ(read("OUT.png"), old);
    EXPECT_EQ(entries(), (std::set<std::string>{"GAME.NES", "OUT.png"}));

    // As the user nobody when the tests run as root, whom permissions do not stop.
    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.file("locked"), static_cast<fs::perms>(0555));
    run_options locked = options();
    if (geteuid() == 0) locked.user = 65534;
    const run_result denied = chr({"GAME.NES", "-o", "locked/OUT.png"}, locked);
    EXPECT_EQ(denied.exit_code, 1);
    EXPECT_EQ(denied.err, "tolvane: GAME.NES: cannot create locked/OUT.png: Permission denied\n");
    EXPECT_TRUE(fs::is_empty(dir.file("locked")));
}

TEST_F(Chr, UsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "give at least one FILE"},
        {{"A.NES", "B.NES"}, "unexpected argument 'B.NES'"},
        {{"--palette", "pink", "A.NES"},
         "--palette: 'pink' is no palette"},
        {{"--palette", "000000,111111,222222", "A.NES"},
         "--palette: '000000,111111,222222' is no palette"},
        {{"--palette", "000000,111111,222222,33333G", "A.NES"},
         "--palette: '000000,111111,222222,33333G' is no palette"},
        {{"--bank", "-1", "A.NES"}, "--bank: '-1' is not a number 0 to 4294967295"},
        {{"-o"}, "-o needs a value"},
        {{"-o", "", "A.NES"}, "--output needs a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const run_result r = chr(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tolvane: " + c.error + " (try 'tolvane chr --help')\n");
    }
}

// Through a pipe, and on a terminal with TERM=dumb, nothing is drawn: the program says to use -o.
TEST_F(Chr, WithoutATerminalNothingIsDrawn) {
    write_file(dir.file("GAME.NES"), tile_image({2, 1, 0, 0, ""}));
    const std::string message = "tolvane: GAME.NES: no terminal to draw on (or TERM=dumb); -o OUT.png writes a PNG";
    const run_result piped = chr({"GAME.NES"});
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, message + "\n");

    run_options dumb = options("C.UTF-8");
    dumb.env["TERM"] = "dumb";
    dumb.args = {"chr", "GAME.NES"};
    pty_session t(dumb);
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(t.transcript(), message + "\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"GAME.NES"}));
}

class ChrTerminal : public terminal_test {
protected:
    // The image's CHR: the example tile first, then zeros, in banks 8 KB banks.
    void note_image(unsigned banks) {
        bytes image = header_bytes({1, banks, 0, 0, ""});
        append(image, repeat(0, 16384));
        bytes chr = note_tile;
        chr.resize(banks * 8192);
        append(image, chr);
        write_file(dir.file("GAME.NES"), image);
    }
    run_options viewer(unsigned short rows, unsigned short columns, const std::string& lang = "C.UTF-8") const {
        run_options o = options(lang);
        o.args = {"chr", "GAME.NES"};
        o.rows = rows;
        o.columns = columns;
        return o;
    }
    // Sends keys and waits for the status line that should follow; false when it did not come.
    static bool step(pty_session& t, const std::string& keys, const std::string& status) {
        t.mark();
        t.send(keys);
        return t.wait_for(status + keys_hint);
    }
};

TEST_F(ChrTerminal, DrawsTheHalfBlockCellsOfAKnownTileIn24BitAnd256Colours) {
    note_image(1);
    const struct {
        const char* colorterm;
        std::string cells;
    } cases[] = {{"truecolor", note_cells_24_bit}, {"24bit", note_cells_24_bit}, {"", note_cells_256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorterm);
        run_options o = viewer(40, 130);
        o.env["COLORTERM"] = c.colorterm;
        pty_session t(o);
        ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 0), part 1 of 4" + keys_hint));
        EXPECT_NE(t.transcript().find("\x1b[H\x1b[2J" + c.cells), std::string::npos) << t.transcript().substr(0, 300);
        const terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_EQ(extent.columns, 128) << "one table across, unscaled";
        EXPECT_LE(extent.rows, 40);
        t.send("q");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    }
}

TEST_F(ChrTerminal, WithoutUtf8EachPixelIsAShadeCharacter) {
    note_image(1);
    pty_session t(viewer(40, 130, "C"));
    ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 0), part 1 of 8" + keys_hint));
    EXPECT_NE(t.transcript().find("\x1b[H\x1b[2J .     #" + std::string(120, ' ') + "\r\n..    # " +
                                  std::string(120, ' ') + "\r\n"),
              std::string::npos);
    EXPECT_EQ(t.transcript().find("\x1b[38"), std::string::npos) << "no colour";
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

// 130 x 40: one table across, a bank of 256 rows in four parts of 72 (39 lines of two rows,
// cut at a row of tiles).
TEST_F(ChrTerminal, TheKeysPageThroughTheBanks) {
    note_image(3);
    pty_session t(viewer(40, 130));
    ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 2), part 1 of 4" + keys_hint));
    ASSERT_TRUE(t.wait_for_key_reading());
    const struct {
        std::string keys;
        std::string status;
    } steps[] = {
        {" ", "CHR bank 0 (0 to 2), part 2 of 4"},
        {"\x1b[6~", "CHR bank 0 (0 to 2), part 3 of 4"},  // PageDown
        {"b", "CHR bank 0 (0 to 2), part 2 of 4"},
        {"\x1b[5~", "CHR bank 0 (0 to 2), part 1 of 4"},  // PageUp
        {"\x1b[F", "CHR bank 2 (0 to 2), part 4 of 4"},   // End
        {"b", "CHR bank 2 (0 to 2), part 3 of 4"},
        {"\x1b[H", "CHR bank 0 (0 to 2), part 1 of 4"},   // Home
        {"\x0c", "CHR bank 0 (0 to 2), part 1 of 4"},     // Ctrl-L draws it again
        {"\x1b[4~", "CHR bank 2 (0 to 2), part 4 of 4"},  // End as the Linux console sends it
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        ASSERT_TRUE(step(t, s.keys, s.status)) << t.since_mark().substr(t.since_mark().size() > 200 ? t.since_mark().size() - 200 : 0);
        const terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 40);
        EXPECT_LE(extent.columns, 130);
    }
    // Past the last page nothing moves, and other keys do nothing.
    t.mark();
    t.send(" x\x1b[6~");
    EXPECT_FALSE(t.wait_for("CHR bank", 700));
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

TEST_F(ChrTerminal, QOrShiftQQuits) {
    note_image(1);
    for (const std::string key : {"q", "Q"}) {
        SCOPED_TRACE(key);
        pty_session t(viewer(40, 130));
        ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 0)"));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send(key);
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    }
}

// Wider: a bank's two tables side by side and a whole bank on a page; narrower than a table:
// its tiles in rows of 7 whole tiles (56 pixels), each bank (74 rows of tiles) in 19 parts of 4
// rows of tiles. The page stays on its bank.
TEST_F(ChrTerminal, AResizeLaysTheTilesOutAnewAtTheSamePlace) {
    note_image(3);
    pty_session t(viewer(40, 130));
    ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 2), part 1 of 4" + keys_hint));
    ASSERT_TRUE(t.wait_for_key_reading());
    ASSERT_TRUE(step(t, "\x1b[F", "CHR bank 2 (0 to 2), part 4 of 4"));
    t.mark();
    t.resize(80, 270);
    ASSERT_TRUE(t.wait_for("CHR bank 2 (0 to 2)" + keys_hint));
    terminal_extent extent = extent_of_last_screen(t.transcript());
    EXPECT_EQ(extent.columns, 256);
    EXPECT_EQ(extent.rows, 64 + 1) << "the bank's 128 rows, and the status line";
    t.mark();
    t.resize(20, 60);
    ASSERT_TRUE(t.wait_for("CHR bank 2 (0 to 2), part 1 of 19, 7 tiles a row  Space"));
    extent = extent_of_last_screen(t.transcript());
    EXPECT_EQ(extent.columns, 59) << "the status line, cut before the last column; the tiles 56";
    EXPECT_LE(extent.columns, 60);
    EXPECT_LE(extent.rows, 20);
    t.mark();
    t.send("\x1b[H");
    ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 2), part 1 of 19, 7 tiles a row"));
    // A resize while a bank is typed after g gives the number up and lays the tiles out anew too.
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("g1");
    ASSERT_TRUE(t.wait_for("Go to bank (0 to 2), Enter: 1"));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.resize(40, 130);
    ASSERT_TRUE(t.wait_for("CHR bank 0 (0 to 2), part 1 of 4" + keys_hint)) << t.since_mark();
    extent = extent_of_last_screen(t.transcript());
    EXPECT_LE(extent.columns, 130);
    EXPECT_LE(extent.rows, 40);
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);

    // As narrow as a tile (the tiles one across, 8 columns): the question after g keeps to the
    // window too, its end (what was typed) in view.
    pty_session narrow(viewer(10, 8));
    ASSERT_TRUE(narrow.wait_for("CHR ban"));
    ASSERT_TRUE(narrow.wait_for_key_reading());
    narrow.send("g12");
    ASSERT_TRUE(narrow.wait_for(": 12"));
    extent = extent_of_last_screen(narrow.transcript());
    EXPECT_LE(extent.columns, 8) << narrow.transcript().substr(narrow.transcript().size() - 60);
    EXPECT_LE(extent.rows, 10);
    narrow.send("xq");  // x gives the number up
    EXPECT_EQ(narrow.wait_exit(), 0);
}

// The viewer's cells read back through a terminal emulator, against the tiles decoded on their
// own: at 80 columns the tiles again in rows of 10 whole tiles, every colour kept; at 132 a
// table's 16 across. g, digits and Enter go to a bank; one the image lacks is named, Esc gives up.
TEST_F(ChrTerminal, TheCellsHoldEveryPixelOfTheTilesAtEitherWidth) {
    write_file(dir.file("GAME.NES"), tile_image({1, 3, 0, 0, ""}));
    const struct {
        unsigned short rows;
        unsigned short columns;
        unsigned across;
        std::string part;  // of a bank's first page, and what follows it on the status line
    } sizes[] = {{24, 80, 10, "part 1 of 11, 10 tiles a row"}, {43, 132, 16, "part 1 of 4"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.columns);
        run_options o = viewer(size.rows, size.columns);
        o.env["COLORTERM"] = "truecolor";
        pty_session t(o);
        // The tiles of the page's first rows of tiles, from first_tile on, cell by cell.
        const auto check_page = [&](unsigned first_tile) {
            const cell_screen screen = read_cells(t.transcript());
            EXPECT_FALSE(screen.unknown);
            const unsigned lines = size.rows == 24 ? 20 : 40;  // whole rows of tiles: 5, and 10
            ASSERT_GE(screen.rows.size(), lines);
            for (unsigned line = 0; line < lines; ++line) {
                ASSERT_EQ(screen.rows[line].size(), size.across * 8) << line;
                for (unsigned x = 0; x < size.across * 8; ++x) {
                    for (unsigned half = 0; half < 2; ++half) {
                        const unsigned y = line * 2 + half;
                        const unsigned tile = first_tile + y / 8 * size.across + x / 8;
                        const auto& g = grey[tile_pixel(tile, x % 8, y % 8)];
                        const shown_colour& shown = half == 0 ? screen.rows[line][x].top : screen.rows[line][x].bottom;
                        ASSERT_EQ(shown, colour_of(g[0], g[1], g[2])) << "tile " << tile << " at " << x << "," << y;
                    }
                }
            }
        };
        const auto status = [&](unsigned bank) { return "CHR bank " + std::to_string(bank) + " (0 to 2), " + size.part; };
        ASSERT_TRUE(t.wait_for(status(0) + keys_hint));
        ASSERT_TRUE(t.wait_for_key_reading());
        check_page(0);
        ASSERT_TRUE(step(t, "g2\r", status(2)));
        check_page(2 * 512);
        ASSERT_TRUE(step(t, "g19\r", status(2) + ", no bank 19 here"));
        EXPECT_NE(t.since_mark().find("Go to bank (0 to 2), Enter: 19"), std::string::npos);
        ASSERT_TRUE(step(t, "g1\x1b", status(2)));
        ASSERT_TRUE(step(t, "g0\r", status(0)));
        check_page(0);
        t.send("q");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// T on the header screen shows the image's tiles; q brings the header screen back.
TEST_F(ChrTerminal, TheTabKeyShowsTheOpenImagesTilesAndComesBack) {
    note_image(2);
    write_file(dir.file("NOCHR.NES"), header_bytes({1, 0, 0, 0, ""}));
    run_options o = options();
    o.rows = 40;
    o.columns = 130;
    pty_session t(o);
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("game.nes\r");
    ASSERT_TRUE(t.wait_for(menu_end + tiles_line));
    ASSERT_TRUE(t.wait_for_key_reading());
    ASSERT_TRUE(step(t, "\t", "CHR bank 0 (0 to 1), part 1 of 4"));
    EXPECT_NE(t.since_mark().find(note_cells_256), std::string::npos);
    ASSERT_TRUE(step(t, " ", "CHR bank 0 (0 to 1), part 2 of 4"));
    t.mark();
    t.send("q");
    ASSERT_TRUE(t.wait_for(menu_end + tiles_line));
    EXPECT_NE(t.since_mark().find("Filename:\tGAME.NES"), std::string::npos);
    t.mark();
    t.send(fkey(10));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.send("NOCHR.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("\t");
    ASSERT_TRUE(t.wait_for(menu_end + "No CHR ROM: CHR-RAM games keep their tiles in PRG (tolvane chr --prg NAME)."));
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Chr, TheTabKeyThroughAPipeSaysTilesNeedATerminal) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    const run_result r = run("GAME.NES\n\t" + fkey(9));
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> s = screens(r.out);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[2].ends_with("F12: Save and Open New\n"
                               "Tab shows tiles on a terminal only; tolvane chr NAME -o OUT.png draws them.\n"
                               "Changes NOT saved.\n"))
        << s[2];
}

}  // namespace
}  // namespace tolvane::testing
