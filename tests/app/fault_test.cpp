// Faults injected while the real binary runs: files that vanish, change or turn into folders
// under it, a full disk, signals in the middle of a conversion. The image the program opened
// never changes, except by a save of bytes 0 to 15.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string menu_end = "F12: Save and Open New\r\n";
const std::string pause_text = "Press <Enter> to continue...";

class Fault : public program_test {
protected:
    // A plain prompt (no line editor), so that each step can wait for the program.
    std::unique_ptr<pty_session> open_image(const std::string& name) {
        run_options options;
        options.cwd = dir.path();
        options.env["TERM"] = "dumb";
        auto t = std::make_unique<pty_session>(options);
        EXPECT_TRUE(t->wait_for(prompt_end));
        t->send(name + "\r");
        EXPECT_TRUE(t->wait_for(menu_end));
        EXPECT_TRUE(t->wait_for_key_reading());
        t->mark();
        return t;
    }
    // Presses key at the menu and Enter at the pause that follows; what was shown in between,
    // or "" when the program did not get back to the menu.
    static std::string command_with_pause(pty_session& t, int key) {
        t.mark();
        t.send(fkey(key));
        if (!t.wait_for(pause_text)) return "";
        t.send("\r");
        if (!t.wait_for(menu_end)) return "";
        return t.since_mark();
    }
    static std::size_t count_of(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
    }

};

// A failed save, F12 or F11 alike, reports, pauses and brings the header screen back with the
// edits, so that the user can try again or discard them knowingly.
TEST_F(Fault, ASaveNeverCreatesAnImageThatWasDeleted) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    auto t = open_image("GAME.NES");
    fs::remove(dir.file("GAME.NES"));
    t->send(fkey(3));
    ASSERT_TRUE(t->wait_for(menu_end));
    for (const int key : {12, 11}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        const std::string shown = command_with_pause(*t, key);
        EXPECT_NE(shown.find("Can't open image file 'GAME.NES': No such file or directory"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Changes saved."), std::string::npos);
        EXPECT_NE(shown.find("Filename:\tGAME.NES"), std::string::npos) << "the same image";
        EXPECT_NE(shown.find("Mirroring:\tVertical"), std::string::npos) << "the edit is kept";
        EXPECT_FALSE(file_exists(dir.file("GAME.NES")));
    }
    t->send(fkey(9));
    EXPECT_EQ(t->wait_exit(), 0);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(Fault, AnImageReplacedByAFolderIsReportedBySaveAndConversions) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    auto t = open_image("GAME.NES");
    fs::remove(dir.file("GAME.NES"));
    fs::create_directory(dir.file("GAME.NES"));
    // Each conversion reports once, pauses once and goes back to the menu.
    for (const int key : {8, 7}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        const std::string shown = command_with_pause(*t, key);
        EXPECT_EQ(count_of(shown, "Can't open source file 'GAME.NES': Is a directory"), 1u) << shown;
        EXPECT_EQ(count_of(shown, pause_text), 1u);
        EXPECT_EQ(shown.find("Cannot convert image."), std::string::npos);
    }
    const std::string saved = command_with_pause(*t, 11);
    EXPECT_NE(saved.find("Can't write image file: the file changed since it was opened"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("Changes saved."), std::string::npos);
    t->send(fkey(9));
    EXPECT_EQ(t->wait_exit(), 0);
    EXPECT_EQ(entries(), 1u) << "no output was created";
}

// Whatever took the image's name after it was opened, a save writes nothing into it and keeps
// the edits.
TEST_F(Fault, ASaveWritesOnlyIntoTheFileThatWasOpened) {
    const bytes text = {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ' ', 'o', 'f', ' ', 'm', 'o',
                        'r', 'e', ' ', 't', 'h', 'a', 'n', ' ', '1', '6', ' ', 'b', 'y', 't', 'e', 's', '\n'};
    const struct {
        const char* what;
        void (*replace)(const temp_dir& d, const bytes& text);
        const char* untouched;
    } cases[] = {
        {"a symbolic link to a text file",
         [](const temp_dir& d, const bytes& t) {
             write_file(d.file("notes.txt"), t);
             fs::remove(d.file("GAME.NES"));
             fs::create_symlink("notes.txt", d.file("GAME.NES"));
         },
         "notes.txt"},
        {"another image put in its place",
         [](const temp_dir& d, const bytes&) {
             write_file(d.file("NEW.NES"), make_image({1, 0, 0x10, 0, "NEWONE"}));
             fs::rename(d.file("NEW.NES"), d.file("GAME.NES"));
         },
         "GAME.NES"},
        {"the same file, no image any more",
         [](const temp_dir& d, const bytes& t) { write_file(d.file("GAME.NES"), t); }, "GAME.NES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image("GAME.NES", {2, 1, 0, 0, ""});
        auto t = open_image("GAME.NES");
        c.replace(dir, text);
        const bytes before = read_file(dir.file(c.untouched));
        t->send(fkey(3));
        ASSERT_TRUE(t->wait_for(menu_end));
        const std::string shown = command_with_pause(*t, 11);
        EXPECT_NE(shown.find("Can't write image file: the file changed since it was opened"), std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("Changes saved."), std::string::npos);
        EXPECT_NE(shown.find("Mirroring:\tVertical"), std::string::npos) << "the edit is kept";
        t->send(fkey(9));
        EXPECT_EQ(t->wait_exit(), 0);
        EXPECT_EQ(read_file(dir.file(c.untouched)), before);
        fs::remove_all(dir.path() + "/GAME.NES");
        fs::remove(dir.file("notes.txt"));
    }
}

// A FIFO is never opened where an image, a source or a listed file is read: opening one to
// read waits for a writer that never comes.
TEST_F(Fault, AFifoInTheImagesPlaceIsRefusedWithoutWaiting) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    auto t = open_image("GAME.NES");
    fs::remove(dir.file("GAME.NES"));
    ASSERT_EQ(mkfifo(dir.file("GAME.NES").c_str(), 0600), 0);
    for (const int key : {8, 7}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        const std::string shown = command_with_pause(*t, key);
        EXPECT_EQ(count_of(shown, "Can't open source file 'GAME.NES': not a regular file"), 1u) << shown;
    }
    t->mark();
    t->send(fkey(10));
    ASSERT_TRUE(t->wait_for(pause_text));
    t->send("\r");
    ASSERT_TRUE(t->wait_for(prompt_end));
    t->mark();
    t->send("GAME.NES\r");
    ASSERT_TRUE(t->wait_for(pause_text)) << "typing a FIFO's name does not hang";
    EXPECT_NE(t->since_mark().find("Can't open image file 'GAME.NES': not a regular file"), std::string::npos)
        << t->since_mark();
    t->send("\rq\r");
    EXPECT_EQ(t->wait_exit(), 0);
}

// An earlier program may leave standard input non-blocking: a read then finds nothing yet, which
// is no end of input.
TEST_F(Fault, StandardInputLeftNonBlockingIsWaitedFor) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    run_options piped;
    piped.cwd = dir.path();
    piped.nonblocking_input = true;
    piped.input_delay_ms = 300;  // the program reads before anything is there
    const run_result r = run_program("GAME.NES\n" + fkey(9), piped);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Changes NOT saved."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Program aborted!"), std::string::npos);

    for (const char* term : {"dumb", "xterm"}) {  // a plain prompt, and the line editor
        SCOPED_TRACE(term);
        run_options options;
        options.cwd = dir.path();
        options.env["TERM"] = term;
        options.nonblocking_input = true;
        pty_session t(options);
        ASSERT_TRUE(t.wait_for(prompt_end));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it waits for a key by now
        t.send("GAME.NES\r");
        ASSERT_TRUE(t.wait_for(menu_end)) << t.transcript();
        t.send(fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_NE(t.transcript().find("Changes NOT saved."), std::string::npos);
    }
}

TEST_F(Fault, AHeaderThatCannotBeReadStopsAConversionBeforeAnyOutput) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    const bytes old_prg = {'o', 'l', 'd'};
    write_file(dir.file("GAME.PRG"), old_prg);
    auto t = open_image("GAME.NES");
    // The program's own memory opens, but reading its first bytes fails with an I/O error.
    fs::remove(dir.file("GAME.NES"));
    fs::create_symlink("/proc/self/mem", dir.file("GAME.NES"));
    for (const int key : {7, 8}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        const std::string shown = command_with_pause(*t, key);
        EXPECT_EQ(count_of(shown, "Can't read source file 'GAME.NES': Input/output error"), 1u) << shown;
        EXPECT_EQ(count_of(shown, pause_text), 1u);
        EXPECT_EQ(shown.find("File has been converted!"), std::string::npos);
    }
    t->send(fkey(9));
    EXPECT_EQ(t->wait_exit(), 0);
    EXPECT_EQ(entries(), 2u) << "no output was created";
    EXPECT_EQ(read_file(dir.file("GAME.PRG")), old_prg) << "an old output is not emptied";
}

TEST_F(Fault, ASourceShortenedAfterLoadingIsRefused) {
    bytes data = image("GAME.NES", {8, 0, 0x20, 0, ""});
    auto t = open_image("GAME.NES");
    data.resize(100000);
    write_file(dir.file("GAME.NES"), data);
    for (const int key : {8, 7}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        EXPECT_NE(command_with_pause(*t, key).find("The file is short: 100000 of 131088 bytes"),
                  std::string::npos);
    }
    t->send(fkey(9));
    EXPECT_EQ(t->wait_exit(), 0);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(read_file(dir.file("GAME.NES")), data);
}

TEST_F(Fault, AFullDiskDuringASaveIsReported) {
    // The limit is below the 16 bytes a save writes into this short file.
    write_file(dir.file("TINY.NES"), {'N', 'E', 'S', 0x1A});
    run_options options;
    options.cwd = dir.path();
    options.file_size_limit = 8;
    const run_result r = run_program("TINY.NES\n" + fkey(3) + fkey(11), options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "\nCan't write image file: File too large\n");
    EXPECT_EQ(r.out.find("Changes saved."), std::string::npos);
}

// A signal in the middle of a conversion ends the program with the terminal restored and leaves
// no file behind: no output, not even a temporary one.
TEST_F(Fault, SignalsInTheMiddleOfALargeConversionRestoreTheTerminalAndLeaveNoFile) {
    const bytes big = image("BIG.NES", {255, 255, 0, 0, ""});
    const bytes switched = image("L5.NES", {16, 0, 0x20, 0, ""});
    const struct {
        const char* name;
        int key;
        std::uintmax_t full_size;  // of the largest output
        const bytes& data;
    } conversions[] = {{"BIG.NES", 7, 255u * 16384, big}, {"L5.NES", 8, 524557, switched}};
    // The largest file in the folder besides the images: an output, or one under way.
    const auto largest_other_file = [&]() -> std::uintmax_t {
        std::uintmax_t largest = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir.path(), error)) {
            const std::string name = entry.path().filename().string();
            if (name == "BIG.NES" || name == "L5.NES") continue;
            const std::uintmax_t size = fs::file_size(entry.path(), error);
            if (!error) largest = std::max(largest, size);
        }
        return largest;
    };
    for (const int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        for (const auto& c : conversions) {
            SCOPED_TRACE(::testing::Message() << "signal " << sig << ", F" << c.key);
            // The program runs in short slices, stopped and looked at after each, until the largest
            // output has its first bytes, so that the signal finds the copy under way however busy
            // the machine is; a try that stopped it too late is made again.
            bool mid_copy = false;
            for (int attempt = 0; attempt < 60 && !mid_copy; ++attempt) {
                auto t = open_image(c.name);
                t->send(fkey(c.key));
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                constexpr std::chrono::microseconds slice(50);
                for (;;) {
                    t->kill(SIGSTOP);
                    ASSERT_TRUE(t->wait_held());
                    if (largest_other_file() >= 4096 || std::chrono::steady_clock::now() > deadline) break;
                    t->kill(SIGCONT);
                    std::this_thread::sleep_for(slice);
                }
                const std::uintmax_t written = largest_other_file();
                mid_copy = written >= 4096 && written < c.full_size;
                t->kill(sig);
                t->kill(SIGCONT);
                EXPECT_EQ(t->wait_exit(), -1);
                EXPECT_EQ(t->signal(), sig);
                EXPECT_TRUE(same_terminal_settings(t->current_settings(), t->settings_at_start()));
                EXPECT_EQ(read_file(dir.file(c.name)), c.data);
                if (mid_copy) {
                    EXPECT_EQ(entries(), 2u) << "nothing but the images is left";
                }
                for (const auto& entry : fs::directory_iterator(dir.path())) {
                    const std::string name = entry.path().filename().string();
                    if (name != "BIG.NES" && name != "L5.NES") fs::remove(entry.path());
                }
            }
            EXPECT_TRUE(mid_copy) << "the signal never found the copy under way";
        }
    }
}

TEST_F(Fault, EndOfInputAtEveryPauseLeavesEveryFileAsItWas) {
    const bytes data = image("GAME.NES", {2, 1, 0, 0, ""});
    const std::string inputs[] = {
        "GAME.NES\n" + fkey(8),                    // the pause after a conversion
        "GAME.NES\n" + fkey(7),                    // the same for the Pasofami set
        "GAME.NES\n" + fkey(2) + fkey(12),         // the pause after a save
        "MISSING.NES\n",                           // the pause after a failed load
        std::string(100, 'A') + "\n",              // the pause after a refused name
    };
    for (const std::string& input : inputs) {
        run_options options;
        options.cwd = dir.path();
        const run_result r = run_program(input, options);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.out.ends_with("Press <Enter> to continue...\nProgram aborted!\n")) << r.out;
    }
    bytes saved = data;
    saved[6] = 0x10;  // only the save changed the image, and only its header
    EXPECT_EQ(read_file(dir.file("GAME.NES")), saved);
}

}  // namespace
}  // namespace tolvane::testing
