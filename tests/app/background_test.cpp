// The subcommands as background jobs of an interactive shell (`tolvane info GAME.NES &`): a
// program that needs no terminal modes never sets them, so SIGTTOU never stops it, not at its
// end and not in a signal's handler, which removes its temporary files first; nor does it draw
// its progress counter over the shell's line.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

class Background : public terminal_test {
protected:
    run_options in_background(const std::vector<std::string>& args) const {
        run_options o = options();
        o.job_control = true;
        o.background = true;
        o.args = args;
        return o;
    }
    // Hidden files beside the images: a conversion's temporaries.
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir.path(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".")) names.push_back(name);
        }
        return names;
    }
};

TEST_F(Background, ASubcommandRunsToItsEndWithoutTouchingTheTerminal) {
    image("GAME.NES", {2, 1, 0, 0, ""});
    image("MORE.NES", {1, 1, 0, 0, ""});
    const std::vector<std::string> commands[] = {
        {"info", "GAME.NES"},
        {"info", "--json", "GAME.NES", "MORE.NES"},
        {"set", "--no-journal", "--battery", "on", "GAME.NES", "MORE.NES"},
        {"fam", "GAME.NES"},
        {"pasofami", "MORE.NES"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        pty_session t(in_background(args));
        EXPECT_EQ(t.wait_exit(), 0) << "stopped by SIGTTOU?\n" << t.transcript();
        EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
        EXPECT_EQ(t.transcript().find(" files"), std::string::npos) << "no counter over the shell's line";
    }
}

// The counter of a run over many files stands on standard error only while the job is in the
// foreground: once bg sends it to the background, it is neither drawn nor cleared there.
TEST_F(Background, TheProgressCounterIsDrawnOnlyInTheForeground) {
    image("GAME.NES", {1, 1, 0, 0, ""});
    run_options o = options();
    o.job_control = true;
    o.output_to_pipe = true;
    // Far more than a pipe holds, a record at a time: the run waits on its output, between two
    // files, until the test reads it.
    o.args = {"info", "--json"};
    for (int i = 0; i < 2000; ++i) o.args.push_back("GAME.NES");
    pty_session t(o);
    ASSERT_TRUE(t.wait_for_output("GAME.NES"));
    ASSERT_TRUE(t.wait_for(" of 2000 files")) << "drawn in the foreground";
    t.kill(SIGTSTP);
    ASSERT_TRUE(t.wait_stopped());
    t.mark();
    t.continue_in_background();
    // Long enough after the last draw for the next one to be due.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(t.read_output_to_end());
    EXPECT_EQ(t.wait_exit(), 0) << "stopped in the background?\n" << t.since_mark();
    EXPECT_EQ(t.since_mark(), "") << "nothing written over the shell";
}

// SIGTERM to a conversion in the background: its temporaries are removed and it ends by the
// signal, instead of stopping in the handler with its temporaries left behind.
TEST_F(Background, SigtermToAConversionInTheBackgroundLeavesNoFile) {
    const bytes big = image("BIG.NES", {255, 255, 0, 0, ""});
    bool mid_copy = false;
    for (int attempt = 0; attempt < 20 && !mid_copy; ++attempt) {
        pty_session t(in_background({"pasofami", "BIG.NES"}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && hidden_files().empty()) {
        }
        t.kill(SIGTERM);
        const int status = t.wait_exit();
        mid_copy = status == -1;  // else it was done before the signal came
        if (mid_copy) {
            EXPECT_EQ(t.signal(), SIGTERM);
        } else {
            EXPECT_EQ(status, 0) << "stopped in the handler?\n" << t.transcript();
        }
        EXPECT_EQ(hidden_files(), std::vector<std::string>{}) << "no temporary is left";
        EXPECT_EQ(read("BIG.NES"), big);
        for (const char* output : {"BIG.PRM", "BIG.PRG", "BIG.CHR"}) fs::remove(dir.file(output));
        if (!hidden_files().empty()) break;
    }
    EXPECT_TRUE(mid_copy) << "the signal never found the conversion under way";
}

}  // namespace
}  // namespace tolvane::testing
