// The listing as a person at an 80-column terminal reads it, and as a script reads it through a
// pipe: every row fits the window, nothing scrolls away unseen, q ends it, names cannot drive
// the terminal and keep their columns aligned, and only regular files count.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"
#include "support/screens.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string listing_pause = "Press any key to continue . . .";
const std::string enter_pause = "Press <Enter> to continue...";

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

class Listing : public terminal_test {
protected:
    // A truncated, trained image with a tag and a NES 2.0 header: four marks.
    static void marked_image_at(const std::string& path) {
        bytes data = header_bytes({2, 1, 0x04, 0x08, "TAGGED"});
        append(data, repeat(0x55, 1000));
        write_file(path, data);
    }
    void marked_image(const std::string& name) const { marked_image_at(dir.file(name)); }
    // Enter alone at the prompt, once it reads keys; what it shows is since the mark.
    static void ask_for_the_listing(pty_session& t) {
        ASSERT_TRUE(t.wait_for(prompt_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.mark();
        t.send("\r");
    }
};

// 30 long names with many marks on 80 x 12: each row fits in 79 columns and the first page,
// heading included, fits above the pause.
TEST_F(Listing, EveryRowFitsTheWindowAndThePagerCountsScreenRows) {
    for (int i = 0; i < 30; ++i) {
        marked_image("A long name for image number " + std::to_string(100 + i) + ".nes");
    }
    run_options o = options();
    o.rows = 12;
    pty_session t(o);
    ask_for_the_listing(t);
    ASSERT_TRUE(t.wait_for(listing_pause));
    const std::string first = t.since_mark();
    const std::size_t heading = first.find(" Directory of ");
    ASSERT_NE(heading, std::string::npos) << first;
    const std::vector<std::string> lines = split(first.substr(heading, first.find(listing_pause) - heading), "\r\n");
    int rows = 1;  // the blank row above the heading
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 79u) << lines[i];
        rows += static_cast<int>((lines[i].size() + 79) / 80);
    }
    EXPECT_LE(rows, 11) << "all of the first page shows above the pause on the 12th row\n" << first;
    EXPECT_NE(first.find("\nA long name for image number 100.nes  "), std::string::npos)
        << "the date and the marks after the first give way before the name";
    EXPECT_NE(first.find("  truncated, ~\r\n"), std::string::npos) << "the first mark stays whole: " << first;

    // The following pages, to the end.
    std::string rest;
    for (int page = 0; page < 10 && rest.find(enter_pause) == std::string::npos; ++page) {
        t.mark();
        t.send(" ");
        if (!t.wait_for(listing_pause, 500)) {
            ASSERT_TRUE(t.wait_for(enter_pause, 1)) << page;
        }
        rest += t.since_mark();
    }
    for (const std::string& line : split(rest, "\r\n")) {
        const std::size_t erased = line.rfind("\x1b[2K");
        const std::string shown = erased == std::string::npos ? line : line.substr(erased + 4);
        EXPECT_LE(shown.size(), 79u) << shown;
    }
    EXPECT_NE(rest.find("30 File(s)"), std::string::npos);
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Listing, QAtAPauseEndsTheListing) {
    for (int i = 0; i < 40; ++i) image("GAME" + std::to_string(100 + i) + ".NES", {1, 1, 0, 0, ""});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("\r");
    ASSERT_TRUE(t.wait_for(listing_pause));
    t.mark();
    t.send("q");
    ASSERT_TRUE(t.wait_for(prompt_end)) << "straight back to the prompt";
    const std::string after = t.since_mark();
    EXPECT_EQ(after.find("GAME139.NES"), std::string::npos) << after;
    EXPECT_EQ(after.find("File(s)"), std::string::npos);
    EXPECT_EQ(after.find(enter_pause), std::string::npos);
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("q\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Listing, OnlyRegularFilesCount) {
    image("good.nes", {2, 1, 0, 0, ""});
    ASSERT_EQ(mkfifo(dir.file("fifo.nes").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.nes"));
    fs::create_symlink("nowhere", dir.file("dangling.nes"));
    run_options o = options("C");
    const run_result r = run_program("\n\nq\n", o);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(std::string(15, ' ') + "1 File(s) " + std::string(8, ' ') + "40,976 bytes\n"),
              std::string::npos)
        << r.out;
}

// A folder the program may enter but not read (mode 311): the listing says why it cannot, as
// the user nobody when the tests run as root, whom permissions do not stop.
TEST_F(Listing, AFolderThatCannotBeReadSaysWhy) {
    fs::create_directory(dir.file("locked"));
    image("locked/GAME.NES", {1, 1, 0, 0, ""});
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.file("locked"), static_cast<fs::perms>(0311));
    run_options o = options("C");
    o.cwd = dir.file("locked");
    if (geteuid() == 0) o.user = 65534;
    const run_result r = run_program("\n\nq\n", o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "\nCan't read the folder: Permission denied\n") << r.out;
    EXPECT_EQ(r.out.find("File not found"), std::string::npos);
}

// Names of every width: CJK characters take two columns, a combining mark none. Each name below
// takes 10 columns, so every row continues alike after it.
TEST_F(Listing, ColumnsCountDisplayWidth) {
    const std::string names[] = {"ABCDEF.nes", "\u30b2\u30fc\u30e0.nes", "ABCDE\u0301F.nes", "\u00c9BCDEF.nes"};
    for (const std::string& name : names) {
        image(name, {1, 1, 0, 0, ""});
        fs::last_write_time(dir.file(name), fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    const auto same_time = fs::last_write_time(dir.file(names[0]));
    for (const std::string& name : names) fs::last_write_time(dir.file(name), same_time);
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("\r");
    ASSERT_TRUE(t.wait_for("File(s)"));
    const std::string shown = t.since_mark();
    std::vector<std::string> rests;
    for (const std::string& name : names) {
        const std::size_t at = shown.find("\n" + name);
        ASSERT_NE(at, std::string::npos) << name << "\n" << shown;
        const std::size_t from = at + 1 + name.size();
        rests.push_back(shown.substr(from, shown.find("\r\n", from) - from));
    }
    for (const std::string& rest : rests) EXPECT_EQ(rest, rests[0]) << "the columns line up";
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Bytes that would drive a terminal, in the names of the listing and the header screen: control
// bytes, and bytes that are not UTF-8 (a raw 0x9B is CSI to 8-bit terminals, 0x9D OSC).
// Through a pipe too: a terminal often reads it (tolvane | tee log). Bytes that are no UTF-8
// go out as they are there, since the reader's character set is unknown.
TEST_F(Listing, NamesCannotDriveATerminalAtTheEndOfAPipe) {
    image("X\x1b]2;PWNED\x07.nes", {1, 1, 0, 0, ""});
    image("R\xe2\x80\xaeSEN.nes", {1, 1, 0, 0, ""});  // a right-to-left override
    image("\xe9t\xe9.nes", {1, 1, 0, 0, ""});
    const run_result r = run_program("\n\nR\xe2\x80\xaeSEN.nes\n" + fkey(9), options());
    EXPECT_EQ(r.exit_code, 0);
    for (const char* shown : {"X?]2;PWNED?.nes", "R?SEN.nes", "\xe9t\xe9.nes", "Filename:\tR?SEN.NES"}) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos);
}

TEST_F(Listing, NamesCannotDriveTheTerminal) {
    image("X\x1b]2;PWNED\x07.nes", {1, 1, 0, 0, ""});
    image("Y\x9b" "31mC1.nes", {1, 1, 0, 0, ""});
    image("Z\x9d" "2;C1\x9c.nes", {1, 1, 0, 0, ""});
    image("\xe9t\xe9.nes", {1, 1, 0, 0, ""});  // Latin-1, not UTF-8
    run_options o = options();
    o.env["TERM"] = "dumb";  // the name is typed on a plain line below
    pty_session t(o);
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.mark();
    t.send("\r");
    ASSERT_TRUE(t.wait_for("File(s)"));
    const std::string listing = t.since_mark();
    for (const char* shown : {"X?]2;PWNED?.nes", "Y?31mC1.nes", "Z?2;C1?.nes", "?t?.nes"}) {
        EXPECT_NE(listing.find(shown), std::string::npos) << shown << "\n" << listing;
    }
    for (const char raw : {'\x1b', '\x07', '\x9b', '\x9d', '\x9c', '\xe9'}) {
        EXPECT_EQ(listing.find(raw), std::string::npos) << int(static_cast<unsigned char>(raw));
    }
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.mark();
    t.send("Y\x9b" "31mC1.nes\r");
    ASSERT_TRUE(t.wait_for("F12: Save and Open New"));
    const std::string screen = t.since_mark();
    const std::size_t filename = screen.find("Filename:\t");
    ASSERT_NE(filename, std::string::npos);
    EXPECT_EQ(screen.substr(filename, screen.find('\n', filename) - filename), "Filename:\tY?31MC1.NES\r");
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

// A listed file turns into a FIFO between the look at the folder and the read of its header:
// the listing goes on. Many listings in one run, while another thread swaps a file and a FIFO.
TEST_F(Listing, AFileThatTurnsIntoAFifoDoesNotHangIt) {
    image("A.nes", {1, 1, 0, 0, ""});
    image("X.nes", {1, 1, 0, 0, ""});
    ASSERT_EQ(mkfifo(dir.file("swap").c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done) renameat2(AT_FDCWD, dir.file("X.nes").c_str(), AT_FDCWD, dir.file("swap").c_str(), RENAME_EXCHANGE);
    });
    constexpr int listings = 100;
    run_options o = options("C");
    o.timeout_seconds = 20;
    std::string input;
    for (int i = 0; i < listings; ++i) input += "\n\n";
    const run_result r = run_program(input + "q\n", o);
    done = true;
    swapper.join();
    EXPECT_EQ(r.exit_code, 0) << "the program was killed: a listing hung";
    std::size_t complete = 0;
    for (std::size_t at = r.out.find("File(s)"); at != std::string::npos; at = r.out.find("File(s)", at + 1)) ++complete;
    EXPECT_EQ(complete, static_cast<std::size_t>(listings));
}

// The lines a listing wrote: from the end of the Enter typed at the prompt to the pause after it.
std::string listing_part(const std::string& shown) {
    const std::size_t end = shown.find(enter_pause);
    return shown.substr(0, end);
}

// The name matters most. On 80 columns the date gives way first, then the marks; names that
// differ in the middle stay whole while they fit, and a name cut still keeps its start and its end,
// so that no two look alike.
TEST_F(Listing, OnEightyColumnsTheDateGivesWayFirstThenTheMarksThenTheMiddleOfTheName) {
    const struct {
        const char* what;
        std::string (*name)(int i);
        bool whole;
    } cases[] = {
        {"names that fit with the date gone",
         [](int i) { return "THE SAME START, " + std::to_string(100 + i) + ", THE SAME END.nes"; }, true},
        {"names that must be cut",
         [](int i) {
             return "A VERY LONG NAME THAT GOES ON AND ON " + std::to_string(100 + i) +
                    " AND ON AND ON UNTIL IT ENDS HERE.nes";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir folder;
        for (int i = 0; i < 5; ++i) marked_image_at(folder.file(c.name(i)));
        run_options o = options();
        o.cwd = folder.path();
        pty_session t(o);
        ask_for_the_listing(t);
        ASSERT_TRUE(t.wait_for(enter_pause));
        const std::string shown = listing_part(t.since_mark());
        EXPECT_LE(extent_of_last_screen(shown).columns, 79) << shown;
        const std::size_t heading = shown.find("Name ");
        ASSERT_NE(heading, std::string::npos) << shown;
        EXPECT_EQ(shown.substr(heading, shown.find('\r', heading) - heading).find("Date"), std::string::npos)
            << "no room for the date";
        std::vector<std::string> rows;  // in name order, as the names were made
        for (const std::string& line : split(shown, "\r\n")) {
            if (line.starts_with(c.name(0).substr(0, 12))) rows.push_back(line);
        }
        ASSERT_EQ(rows.size(), 5u) << shown;
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) {
            const std::string name = c.name(i);
            const std::string& line = rows[i];
            const std::string shown_name = line.substr(0, line.find("  "));
            if (c.whole) {
                EXPECT_EQ(shown_name, name);
            } else {
                EXPECT_LT(shown_name.size(), name.size());
                EXPECT_NE(shown_name.find('~'), std::string::npos) << shown_name;
                EXPECT_TRUE(shown_name.starts_with("A VERY LONG")) << shown_name;
                EXPECT_TRUE(shown_name.ends_with("RE.nes")) << shown_name;
                EXPECT_NE(shown_name.find(std::to_string(100 + i)), std::string::npos)
                    << shown_name << ": the part where the names differ stays";
            }
            EXPECT_NE(line.find("  2   1      0  truncated"), std::string::npos)
                << "the banks, the mapper and the first mark stay: " << line;
            names.push_back(shown_name);
        }
        for (std::size_t i = 1; i < names.size(); ++i) EXPECT_NE(names[i], names[i - 1]);
        t.send("\rq\r");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// One long name among short ones on 80 columns: it is cut, and the other lines keep every mark;
// each line keeps its first mark whole.
TEST_F(Listing, OneLongNameIsCutAndTheOtherLinesKeepTheirMarks) {
    for (int i = 0; i < 4; ++i) marked_image("short" + std::to_string(i) + ".nes");
    const std::string long_name =
        "A name as long as a name can be in a folder of short ones, on and on (Rev 1).nes";
    marked_image(long_name);
    pty_session t(options());
    ask_for_the_listing(t);
    ASSERT_TRUE(t.wait_for(enter_pause));
    const std::string shown = listing_part(t.since_mark());
    EXPECT_LE(extent_of_last_screen(shown).columns, 79) << shown;
    std::size_t short_lines = 0;
    for (const std::string& line : split(shown, "\r\n")) {
        if (line.starts_with("short")) {
            ++short_lines;
            EXPECT_TRUE(line.ends_with("  truncated, trainer, dirty")) << "every mark: " << line;
        } else if (line.starts_with("A name")) {
            EXPECT_NE(line.find('~'), std::string::npos) << "the long name is cut: " << line;
            EXPECT_NE(line.find("  truncated"), std::string::npos) << "its first mark stays: " << line;
        }
    }
    EXPECT_EQ(short_lines, 4u) << shown;
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// On 40 columns a marked line has no room for its name, the size and its first mark together:
// the Size column gives way, whole (its heading too), so that the first mark stays whole and the
// name is cut rather than lost.
TEST_F(Listing, OnFortyColumnsTheSizeGivesWayBeforeTheFirstMarkOrTheName) {
    marked_image("short0.nes");
    marked_image("A name as long as a name can be in a folder of short ones (Rev 1).nes");
    run_options o = options();
    o.columns = 40;
    pty_session t(o);
    ask_for_the_listing(t);
    ASSERT_TRUE(t.wait_for(enter_pause));
    const std::string shown = listing_part(t.since_mark());
    EXPECT_LE(extent_of_last_screen(shown).columns, 39) << shown;
    std::size_t lines = 0;
    for (const std::string& line : split(shown, "\r\n")) {
        if (line.starts_with("Name")) {
            EXPECT_EQ(line.find("Size"), std::string::npos) << line;
        }
        if (line.find("  2   1") == std::string::npos) continue;
        ++lines;
        EXPECT_NE(line.find("  truncated"), std::string::npos) << "the first mark stays whole: " << line;
        EXPECT_EQ(line.find("1,016"), std::string::npos) << "the size gives way: " << line;
        EXPECT_TRUE(line.starts_with("short0.nes") || line.starts_with("A na")) << "the name stays: " << line;
    }
    EXPECT_EQ(lines, 2u) << shown;
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// On 40 columns names are cut to 16: names that share a long start and a long end keep the part
// in the middle where they differ, between a second pair of '~'.
TEST_F(Listing, OnFortyColumnsNamesThatDifferInTheMiddleStayApart) {
    const std::string names[] = {
        "Final Fantasy I - The Warriors of Light (J).nes",
        "Final Fantasy II - The Warriors of Light (J).nes",
        "Final Fantasy III - The Warriors of Light (J).nes",
    };
    for (const std::string& name : names) image(name, {1, 1, 0, 0, ""});
    run_options o = options();
    o.columns = 40;
    pty_session t(o);
    ask_for_the_listing(t);
    ASSERT_TRUE(t.wait_for(enter_pause));
    const std::string shown = listing_part(t.since_mark());
    EXPECT_LE(extent_of_last_screen(shown).columns, 39) << shown;
    std::vector<std::string> cut;
    for (const std::string& line : split(shown, "\r\n")) {
        if (line.starts_with("Fina")) cut.push_back(line.substr(0, 16));
    }
    EXPECT_EQ(cut, (std::vector<std::string>{"Fina~asy I ~.nes", "Fina~sy II ~.nes", "Fina~sy III~.nes"}))
        << shown;
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Every line the listing writes fits the window it is written to: the folder line (cut from the
// left), the summary, and every line after a resize at a pause, down to one column.
TEST_F(Listing, EveryLineFitsTheWindowItIsWrittenToAfterAnyResize) {
    // A current folder of more than 140 characters, whose end is what tells it apart.
    const std::string deep = "/" + std::string(70, 'a') + "/" + std::string(60, 'b') + "/the end of the path";
    std::filesystem::create_directories(dir.path() + deep);
    const std::string folder = dir.path() + deep;
    for (int i = 0; i < 30; ++i) marked_image_at(folder + "/GAME NUMBER " + std::to_string(100 + i) + ".nes");
    run_options o = options();
    o.cwd = folder;
    o.rows = 12;
    pty_session t(o);
    ask_for_the_listing(t);
    ASSERT_TRUE(t.wait_for(listing_pause));
    const std::string first = t.since_mark();
    EXPECT_LE(extent_of_last_screen(first).columns, 79) << first;
    const std::size_t heading = first.find(" Directory of ~");
    ASSERT_NE(heading, std::string::npos) << "the folder line is cut from the left\n" << first;
    EXPECT_NE(first.find("b/the end of the path\r\n", heading), std::string::npos) << first;

    // A resize at the pause: the page is drawn again for 40 columns, and so is every page after it.
    t.mark();
    t.resize(12, 40);
    ASSERT_TRUE(t.wait_for(listing_pause));
    ASSERT_TRUE(t.wait_for_key_reading());
    std::string rest = t.since_mark();
    for (int page = 0; page < 10 && rest.find("File(s)") == std::string::npos; ++page) {
        t.mark();
        t.send(" ");
        ASSERT_TRUE(t.wait_for(listing_pause, 3000) || t.wait_for(enter_pause, 1)) << page;
        rest += t.since_mark();
    }
    ASSERT_TRUE(t.wait_for(enter_pause));
    EXPECT_LE(extent_of_last_screen(listing_part(rest)).columns, 39) << rest;
    EXPECT_NE(rest.find("30 File(s)"), std::string::npos) << "the summary, shortened to fit\n" << rest;
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Listing, EveryLineFitsAWindowOfOneColumn) {
    for (int i = 0; i < 3; ++i) image("GAME" + std::to_string(100 + i) + ".NES", {1, 1, 0, 0, ""});
    run_options o = options();
    o.env["TERM"] = "dumb";  // a plain prompt: nothing but the listing draws on the window
    o.rows = 1;
    o.columns = 1;
    pty_session t(o);
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.mark();
    t.send("\r");
    // A pause after every line: any key goes on.
    for (int key = 0; key < 100 && !t.wait_for(enter_pause, 50); ++key) t.send(" ");
    ASSERT_TRUE(t.wait_for(enter_pause));
    const std::string shown = listing_part(t.since_mark());
    EXPECT_LE(extent_of_last_screen(shown).columns, 1) << shown;
    EXPECT_NE(shown.find('~'), std::string::npos) << shown;
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Through a pipe there is no window: names stay whole, however long.
TEST_F(Listing, ThroughAPipeNamesStayWhole) {
    const std::string name = "A NAME OF MORE THAN FORTY CHARACTERS, NUMBER 1 OF 2.nes";
    image(name, {1, 1, 0, 0, ""});
    image("B.nes", {1, 1, 0, 0, ""});
    const run_result r = run_program("\n\nq\n", options("C"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("\n" + name + "  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nB.nes" + std::string(name.size() - 5, ' ') + "  "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tolvane::testing
