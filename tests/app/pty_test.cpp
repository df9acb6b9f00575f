// The program on a pseudo-terminal, as a person at a terminal uses it.

#include <gtest/gtest.h>
#include <signal.h>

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

const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string menu_end = "F12: Save and Open New\r\n";

class Pty : public terminal_test {};

TEST_F(Pty, FunctionKeysFromRealTerminalsEditAndSave) {
    image("GAME.NES", {2, 1, 0x00, 0x00, ""});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("game.nes\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.transcript().find("\x1b[H\x1b[2J"), std::string::npos) << "screens clear with ANSI";

    // xterm F3, Linux console F5, rxvt F4, Esc-digit F2: each redraws with its edit
    const struct {
        std::string keys;
        std::string shows;
    } steps[] = {
        {fkey(3), "Mirroring:\tVertical"},
        {"\x1b[[E", "Battery RAM:\tIn Use"},
        {"\x1b[14~", "4-Page VRAM:\tIn Use"},
        {"\x1b" "2", "Memory Mapper:\t1 - Nintendo MMC1"},
    };
    for (const auto& step : steps) {
        t.mark();
        t.send(step.keys);
        ASSERT_TRUE(t.wait_for(menu_end)) << step.shows;
        EXPECT_NE(t.since_mark().find(step.shows), std::string::npos) << t.since_mark();
    }
    t.mark();
    t.send("\x1b-");  // Esc - is F11: save and quit
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.since_mark().find("Changes saved."), std::string::npos);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    const bytes saved = read_file(dir.file("GAME.NES"));
    EXPECT_EQ(saved[6], 0x01 | 0x02 | 0x08 | 0x10);
}

TEST_F(Pty, WaitsForKeysWithoutEchoAndReadsNamesWithIt) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    run_options dumb = options();
    dumb.env["TERM"] = "dumb";  // no line editing: the prompt is an ordinary line
    pty_session t(dumb);
    ASSERT_TRUE(t.wait_for(prompt_end));
    EXPECT_TRUE(t.current_settings().c_lflag & ICANON);
    t.send("GAME.NES\r");
    // The keys row comes after F12's line: wait for all of the menu, and for the key mode, so
    // that nothing the screen still had to show can arrive after the mark below.
    ASSERT_TRUE(t.wait_for(menu_end));
    ASSERT_TRUE(t.wait_for("Ctrl-R: Header from Database"));
    ASSERT_TRUE(t.wait_for_key_reading());
    const termios waiting = t.current_settings();
    EXPECT_FALSE(waiting.c_lflag & ICANON);
    EXPECT_FALSE(waiting.c_lflag & ECHO);
    EXPECT_TRUE(waiting.c_lflag & ISIG) << "Ctrl-C still interrupts";

    t.mark();
    t.send("hello");  // ordinary keys: no echo, no redraw
    t.send("\x1b");   // a lone Esc: an ordinary key as well, after its timeout
    EXPECT_FALSE(t.wait_for("Filename", 1500));
    EXPECT_EQ(t.since_mark(), "");
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

TEST_F(Pty, ShowsCodePage437GlyphsInUtf8AndStandInsElsewhere) {
    image("GAME.NES", {1, 1, 0x00, 0x00, std::string("\x01\x10\xfa\x00", 4)});
    {
        pty_session t(options("C.UTF-8"));
        ASSERT_TRUE(t.wait_for(prompt_end));
        EXPECT_NE(t.transcript().find("\u25C4 Tolvane version 0.7 -=- iNES editor \u00B7 FAM/Pasofami \u00B7 POSIX \u25BA"),
                  std::string::npos);
        t.send("GAME.NES\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        EXPECT_NE(t.transcript().find("Utility tag:\t\"\u263A\u25BA\u00B7     \"\r\n"), std::string::npos);
        t.send(fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
    }
    {
        pty_session t(options("C"));
        ASSERT_TRUE(t.wait_for(prompt_end));
        EXPECT_NE(t.transcript().find("< Tolvane version 0.7 -=- iNES editor . FAM/Pasofami . POSIX >"),
                  std::string::npos);
        t.send("GAME.NES\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        EXPECT_NE(t.transcript().find("Utility tag:\t\"?>.     \"\r\n"), std::string::npos);
        t.send(fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST_F(Pty, ATagOfEscapeSequencesCannotDriveTheTerminal) {
    image("EVIL.NES", {1, 1, 0x00, 0x00, "\x1b]0;X\x07\x1b" "c"});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("EVIL.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    const std::string& shown = t.transcript();
    const std::size_t tag = shown.find("Utility tag:\t\"");
    ASSERT_NE(tag, std::string::npos);
    const std::string line = shown.substr(tag, shown.find('\n', tag) - tag);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(line.find('\x07'), std::string::npos);
    EXPECT_NE(line.find("\u2190]0;X\u2022\u2190c"), std::string::npos) << line;
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

// Wherever a signal strikes, in key mode at the command loop or while the line editor holds
// the terminal, the program ends by it and the terminal is as it was: every signal whose
// default action ends a process, from the keyboard or from kill.
TEST_F(Pty, TheTerminalIsRestoredWhenTheProgramIsEndedBySignals) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    const struct {
        const char* where;
        std::string keys;   // sent once the prompt reads keys
        std::string until;  // shown when the program waits again
    } places[] = {
        {"the command loop", "GAME.NES\r", menu_end},
        {"the line editor", "half a na", "half a na"},
    };
    for (const auto& place : places) {
        for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                              SIGABRT, SIGVTALRM, SIGPROF}) {
            SCOPED_TRACE(::testing::Message() << place.where << ", signal " << sig);
            pty_session t(options());
            ASSERT_TRUE(t.wait_for(prompt_end));
            ASSERT_TRUE(t.wait_for_key_reading());
            t.send(place.keys);
            ASSERT_TRUE(t.wait_for(place.until));
            ASSERT_TRUE(t.wait_for_key_reading()) << "keys are read one by one when the signal comes";
            if (sig == SIGINT) {
                t.send("\x03");  // Ctrl-C at the keyboard
            } else if (sig == SIGQUIT) {
                t.send("\x1c");  // Ctrl-\ at the keyboard
            } else {
                t.kill(sig);
            }
            EXPECT_EQ(t.wait_exit(), -1);
            EXPECT_EQ(t.signal(), sig);
            EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
        }
    }
}

// tolvane info ... | less: less sets the terminal's modes while the program runs. A program that
// never took the terminal leaves them as less set them: at its end, when a signal ends it, and
// around Ctrl-Z and fg.
TEST_F(Pty, ModesSetByAnotherProgramStayWhenTheProgramNeverTookTheTerminal) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    enum class ending { exit, signal, stop_and_continue };
    const struct {
        const char* what;
        ending how;
    } cases[] = {
        {"its end", ending::exit},
        {"a signal", ending::signal},
        {"Ctrl-Z and fg", ending::stop_and_continue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_options o = options();
        o.output_to_pipe = true;
        o.job_control = c.how == ending::stop_and_continue;
        // Far more than a pipe holds: the program waits on its output until the test reads it.
        o.args = {"info"};
        for (int i = 0; i < 2000; ++i) o.args.push_back("GAME.NES");
        pty_session t(o);
        ASSERT_TRUE(t.wait_for_output("GAME.NES"));
        termios less_mode = t.current_settings();
        less_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        less_mode.c_cc[VMIN] = 1;
        less_mode.c_cc[VTIME] = 0;
        t.change_settings(less_mode);
        switch (c.how) {
        case ending::exit:
            ASSERT_TRUE(t.read_output_to_end());
            EXPECT_EQ(t.wait_exit(), 0);
            break;
        case ending::signal:
            t.kill(SIGTERM);
            EXPECT_EQ(t.wait_exit(), -1);
            EXPECT_EQ(t.signal(), SIGTERM);
            break;
        case ending::stop_and_continue:
            t.kill(SIGTSTP);
            ASSERT_TRUE(t.wait_stopped());
            EXPECT_TRUE(same_terminal_settings(t.current_settings(), less_mode)) << "while stopped";
            t.continue_in_foreground();
            ASSERT_TRUE(t.read_output_to_end());
            EXPECT_EQ(t.wait_exit(), 0);
            break;
        }
        EXPECT_TRUE(same_terminal_settings(t.current_settings(), less_mode));
    }
}

// tolvane | head -c 10: the reader is gone when the program next writes, in key mode; SIGPIPE
// ends it, with the terminal as it was.
TEST_F(Pty, AnOutputPipeClosedByItsReaderEndsTheProgramWithTheTerminalRestored) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    run_options o = options();
    o.output_to_pipe = true;
    pty_session t(o);
    ASSERT_TRUE(t.wait_for_output("to quit.\n: "));
    t.close_output();
    t.send("GAME.NES\r");
    EXPECT_EQ(t.wait_exit(), -1);
    EXPECT_EQ(t.signal(), SIGPIPE);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

// libedit's quoted insert (Ctrl-V, Ctrl-Space, Insert) turns the terminal's signals off for the
// next key: none of them may turn Ctrl-C into a character.
TEST_F(Pty, CtrlCAtThePromptEndsTheProgramAfterAnyKey) {
    for (const std::string& key : {std::string("\x16"), std::string("\0", 1), std::string("\x1b[2~")}) {
        SCOPED_TRACE(::testing::Message() << "after " << ::testing::PrintToString(key));
        pty_session t(options());
        ASSERT_TRUE(t.wait_for(prompt_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send("ab");
        ASSERT_TRUE(t.wait_for("ab"));
        t.send(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the editor has taken it
        t.send("\x03");
        EXPECT_EQ(t.wait_exit(2000), -1);
        EXPECT_EQ(t.signal(), SIGINT);
        EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    }
}

// The second Tab lists the choices as the listing shows names: control bytes and bytes that are
// not UTF-8 as '?'.
TEST_F(Pty, CompletionListsCannotDriveTheTerminal) {
    write_file(dir.file("X\x1b]2;PWNED\x07.nes"), {1});
    write_file(dir.file("X\x1b[31mRED.nes"), {1});
    write_file(dir.file("X\x9b" "31mC1.nes"), {1});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("X\t\t");
    ASSERT_TRUE(t.wait_for("C1.nes")) << t.since_mark();
    ASSERT_TRUE(t.wait_for("RED.nes"));
    const std::string shown = t.since_mark();
    EXPECT_NE(shown.find("X?]2;PWNED?.nes"), std::string::npos) << shown;
    EXPECT_NE(shown.find("X?[31mRED.nes"), std::string::npos);
    EXPECT_NE(shown.find("X?31mC1.nes"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b]2;"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[31m"), std::string::npos);
    EXPECT_EQ(shown.find('\x9b'), std::string::npos);
    t.send("\x15q\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// After Ctrl-Z and fg, after a resize, and on Ctrl-L at the menu, the screen the program waits
// on is drawn again: the header screen, the prompt with the line typed so far, a listing page.
TEST_F(Pty, TheScreenIsDrawnAgainAfterCtrlZAResizeOrCtrlL) {
    for (int i = 0; i < 30; ++i) image("GAME" + std::to_string(100 + i) + ".NES", {1, 1, 0, 0, ""});
    const struct {
        const char* where;
        std::string keys;                   // sent at the prompt
        std::string until;                  // shown when the program waits there
        std::vector<std::string> redrawn;   // shown again
        std::string leave;                  // ends the program from there
    } places[] = {
        {"the header screen", "GAME100.NES\r", menu_end, {"Filename:\tGAME100.NES", menu_end}, fkey(9)},
        {"the prompt", "half a na", "half a na", {"type filename", prompt_end + "half a na"}, "\x15q\r"},
        {"a listing page", "\r", "Press any key to continue . . .",
         {"GAME100.NES", "GAME115.NES", "Press any key to continue . . ."}, "q\x03"},
        // A plain line is read there, so Ctrl-L is a character of the answer.
        {"the F6 prompt", "GAME100.NES\r" + fkey(6), "Mapper number (0 to 255): ",
         {"Filename:\tGAME100.NES", "Mapper number (0 to 255): "}, "7\r" + fkey(9)},
    };
    enum class way { stop_and_fg, resize, ctrl_l };
    for (const auto& place : places) {
        for (const way how : {way::stop_and_fg, way::resize, way::ctrl_l}) {
            const bool plain_line = std::string(place.where) == "the F6 prompt";
            if (how == way::ctrl_l && (std::string(place.where) == "the prompt" || plain_line)) continue;
            SCOPED_TRACE(::testing::Message() << place.where << ", way " << static_cast<int>(how));
            run_options o = options();
            o.job_control = how == way::stop_and_fg;
            pty_session t(o);
            ASSERT_TRUE(t.wait_for(prompt_end));
            ASSERT_TRUE(t.wait_for_key_reading());
            t.send(place.keys);
            ASSERT_TRUE(t.wait_for(place.until));
            if (!plain_line) {
                ASSERT_TRUE(t.wait_for_key_reading());
            }
            switch (how) {
            case way::stop_and_fg:
                t.send("\x1a");
                ASSERT_TRUE(t.wait_stopped());
                EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()))
                    << "the shell has the terminal as it was";
                t.mark();
                t.continue_in_foreground();
                break;
            case way::resize:
                t.mark();
                t.resize(30, 100);
                break;
            case way::ctrl_l:
                t.mark();
                t.send("\x0c");
                break;
            }
            for (const std::string& part : place.redrawn) EXPECT_TRUE(t.wait_for(part, 3000)) << part;
            if (!plain_line) {
                ASSERT_TRUE(t.wait_for_key_reading());
            }
            t.send(place.leave);
            t.wait_exit();
        }
    }
}

// TERM=dumb: a terminal that takes no escape sequence gets none; a form feed clears.
TEST_F(Pty, WithTermDumbNoEscapeSequenceIsWritten) {
    for (int i = 0; i < 30; ++i) image("GAME" + std::to_string(100 + i) + ".NES", {1, 1, 0, 0, ""});
    run_options o = options();
    o.env["TERM"] = "dumb";
    pty_session t(o);
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.send("\r");
    ASSERT_TRUE(t.wait_for("Press any key to continue . . ."));
    t.mark();
    t.send(" ");
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.send("GAME100.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    t.mark();
    t.send(fkey(8));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    // A changed byte of the header line is marked as through a pipe.
    t.mark();
    t.send(fkey(3));
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.since_mark().find("01 01 01*00"), std::string::npos) << t.since_mark();
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.transcript().find('\x1b'), std::string::npos) << t.transcript();
    EXPECT_NE(t.transcript().find('\f'), std::string::npos);
}

TEST_F(Pty, EndOfInputAtThePromptEndsTheProgram) {
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("\x04");  // Ctrl-D
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.transcript().find("Program aborted!"), std::string::npos);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

TEST_F(Pty, TheListingPausesAtEveryFullScreen) {
    for (int i = 0; i < 30; ++i) image("GAME" + std::to_string(100 + i) + ".NES", {1, 1, 0, 0, ""});
    write_file(dir.file("\x1b[2JBAD.nes"), {1});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    t.mark();
    t.send("\r");
    ASSERT_TRUE(t.wait_for("Press any key to continue . . ."));
    EXPECT_NE(t.since_mark().find("?[2JBAD.nes"), std::string::npos) << "a name cannot drive the terminal";
    EXPECT_EQ(t.since_mark().find("GAME129.NES"), std::string::npos) << "the rest waits for a key";
    t.mark();
    t.send("x");
    ASSERT_TRUE(t.wait_for("GAME129.NES"));
    ASSERT_TRUE(t.wait_for("31 File(s)"));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\rq\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(Pty, TabCompletesNamesIgnoringCaseAndUpRecallsThem) {
    std::filesystem::create_directories(dir.file("Roms"));
    image("Roms/Adventure Quest II (Rev 1) [!].nes", {2, 1, 0x00, 0x00, ""});
    image("Roms/Bomber.NES", {1, 1, 0x00, 0x00, ""});
    image("Roms/bonus.nes", {1, 1, 0x00, 0x00, ""});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading()) << "the line editor has the terminal";

    t.send("roms/adv\t");
    ASSERT_TRUE(t.wait_for("Roms/Adventure Quest II (Rev 1) [!].nes")) << t.transcript();
    t.send("\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.transcript().find("Filename:\tROMS/ADVENTURE QUEST II (REV 1) [!].NES"), std::string::npos);

    t.mark();
    t.send(fkey(10));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send("roms/bo\t\t");  // ambiguous: the second Tab lists the choices
    ASSERT_TRUE(t.wait_for("bonus.nes"));
    EXPECT_NE(t.since_mark().find("Bomber.NES"), std::string::npos);
    t.send("\x15\x1b[A\r");  // Ctrl-U, then Up recalls the name typed before
    t.mark();
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_NE(t.since_mark().find("Filename:\tROMS/ADVENTURE QUEST II (REV 1) [!].NES"), std::string::npos);
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

TEST_F(Pty, TheLineEditorKeepsTheLimitAndEndOfInput) {
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send(std::string(80, 'A') + "\r");
    ASSERT_TRUE(t.wait_for("Name too long"));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    t.mark();
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("\x04");  // Ctrl-D on an empty line
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.since_mark().find("Program aborted!"), std::string::npos);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

// A pause shows nothing of what is typed and waits for Enter: keys, function keys and Ctrl-L go
// unseen.
TEST_F(Pty, APauseShowsNothingTypedAndWaitsForEnter) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("GAME.NES\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    t.send(fkey(10));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    ASSERT_TRUE(t.wait_for_key_reading());
    EXPECT_FALSE(t.current_settings().c_lflag & ECHO);
    t.mark();
    t.send("zq" + fkey(5) + "\x0c\x1b[23~ ");
    EXPECT_FALSE(t.wait_for("type filename", 1500)) << "no key but Enter ends the pause";
    EXPECT_EQ(t.since_mark(), "") << "nothing typed is shown";
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("q\r");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
}

// Function keys and other sequences the line editor does not bind are dropped whole at the name
// prompt, in every terminal family's form, while the editing keys still edit.
TEST_F(Pty, TheNamePromptDropsKeysItDoesNotUseWhole) {
    image("GAME.NES", {1, 1, 0x00, 0x00, ""});
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    const std::string unbound[] = {
        fkey(1), fkey(5), fkey(12), "\x1b[3;5~" /* Ctrl-Del */, "\x1b[1;2R" /* Shift-F3 */,
        "\x1b[[C" /* Linux console F3 */, "\x1b" "7" /* Esc 7: F7 */, "\x1b[2~" /* Insert */,
    };
    t.send("GAME");
    for (const std::string& key : unbound) t.send(key);
    // Then an X to take out again: Left (xterm and application mode), Backspace, End.
    t.send("X.NES\x1b[D\x1bOD\x1b[D\x1b[D\x7f\x1b[F\r");
    ASSERT_TRUE(t.wait_for(menu_end)) << t.transcript();
    EXPECT_NE(t.transcript().find("Filename:\tGAME.NES\r\n"), std::string::npos) << t.transcript();
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

// F7 and F8 on a 24-row terminal: the header screen leaves room for what the conversion prints
// under it (destination, source summary, what is not kept, the pause), so its title stays.
TEST_F(Pty, AConversionKeepsTheTitleOnATwentyFourRowScreen) {
    image("VS.NES", {2, 1, 0x12, 0x01, ""});  // MMC1 with a battery, on a Vs. System: one more line
    for (const int key : {7, 8}) {
        SCOPED_TRACE(::testing::Message() << "F" << key);
        pty_session t(options());
        ASSERT_TRUE(t.wait_for(prompt_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send("VS.NES\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        t.mark();
        t.send(fkey(key));
        ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
        ASSERT_NE(t.since_mark().find("Not kept in the output: mapper 1"), std::string::npos) << t.since_mark();
        const terminal_extent extent = extent_of_last_screen(t.transcript());
        EXPECT_LE(extent.rows, 24) << t.since_mark();
        EXPECT_NE(t.since_mark().find("Tolvane version"), std::string::npos);
        t.send("\r");
        ASSERT_TRUE(t.wait_for(menu_end));
        t.send(fkey(9));
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// Alt with a key reaches the line editor only for the word keys: Alt-b and Alt-f move by a word,
// Alt-d deletes the next one, Alt-Backspace the one before (as DEL or as Ctrl-H), in either case
// of the letter. Any other is dropped whole: Alt-x would open libedit's command prompt.
TEST_F(Pty, AtTheNamePromptAltKeysEditByWordsAndNothingElse) {
    image("MY GAME.NES", {1, 1, 0x00, 0x00, ""});
    const struct {
        const char* what;
        std::string keys;  // typed at the prompt before Enter: each gives MY GAME.NES
    } cases[] = {
        {"Alt-x", "MY \x1bxGAME.NES"},
        {"Alt-b", "GAME.NES\x1b" "bMY "},
        {"Alt-B", "GAME.NES\x1b" "BMY "},
        {"Alt-f and Alt-d", "MY XY GAME.NES\x1b" "b\x1b" "b\x1b" "b\x1b" "f\x1b" "d"},
        {"Alt-F and Alt-D", "MY XY GAME.NES\x1b" "B\x1b" "B\x1b" "B\x1b" "F\x1b" "D"},
        {"Alt-Backspace", "MY XY\x1b\x7fGAME.NES"},
        {"Alt-Backspace as Ctrl-H", "MY XY\x1b\x08GAME.NES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pty_session t(options());
        ASSERT_TRUE(t.wait_for(prompt_end));
        ASSERT_TRUE(t.wait_for_key_reading());
        t.send(c.keys + "\r");
        EXPECT_TRUE(t.wait_for("Filename:\tMY GAME.NES\r\n")) << t.transcript();
    }
}

// A name as long as a name can be stays on its line: the title stays on the 24-row screen.
TEST_F(Pty, ALongNameKeepsTheScreenOnTheTerminal) {
    const std::string name = std::string(36, 'A') + "MIDDLE" + std::string(33, 'Z') + ".NES";
    ASSERT_EQ(name.size(), 79u);
    image(name, {2, 1, 0x02, 0x09, ""});  // NES 2.0 with a Vs. System: two more lines
    pty_session t(options());
    ASSERT_TRUE(t.wait_for(prompt_end));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send(name + "\r");
    ASSERT_TRUE(t.wait_for(menu_end));
    t.mark();
    t.send(fkey(1));  // refused on NES 2.0: a notice on the last row as well
    ASSERT_TRUE(t.wait_for("F1 changed nothing"));
    const terminal_extent extent = extent_of_last_screen(t.transcript());
    EXPECT_LE(extent.rows, 24);
    EXPECT_LE(extent.columns, 80);
    EXPECT_NE(t.since_mark().find("Tolvane version"), std::string::npos);
    EXPECT_NE(t.since_mark().find("Filename:\t" + std::string(27, 'A') + "~" + std::string(23, 'Z') + ".NES"),
              std::string::npos)
        << t.since_mark();
    t.send(fkey(9));
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace tolvane::testing
