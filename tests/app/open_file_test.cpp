// tolvane FILE: the image opened at once, then the prompt as after F10 or F12; through a pipe
// and through a pseudo-terminal. Interactive runs end with status 0 whatever happened.

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"
#include "support/program_test.hpp"

namespace tolvane::testing {
namespace {

const std::string prompt_text = "type filename, <Enter> alone to list .NES files, or 'q' to quit.";
const std::string menu_end = "F12: Save and Open New";

class OpenFile : public program_test {
protected:
    run_result run(const std::string& name, const std::string& input) const {
        run_options o = options();
        o.args = {name};
        return run_program(input, o);
    }
};

TEST_F(OpenFile, OpensTheImageAtOnceAndThenPromptsAsAfterF12) {
    write_file(dir.file("GAME.NES"), make_image({2, 1, 0x00, 0, ""}));
    const run_result r = run("game.nes", fkey(3) + fkey(12) + "\nq\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::size_t header_screen = r.out.find("\tFilename:\tGAME.NES\n");
    const std::size_t prompt = r.out.find(prompt_text);
    ASSERT_NE(header_screen, std::string::npos) << r.out;
    ASSERT_NE(prompt, std::string::npos) << r.out;
    EXPECT_LT(header_screen, prompt) << "no prompt before the image";
    EXPECT_LT(r.out.find("\nChanges saved.\nPress <Enter> to continue..."), prompt);
    EXPECT_TRUE(r.out.ends_with("\nProgram aborted!\n"));
    EXPECT_EQ(read_file(dir.file("GAME.NES"))[6], 0x01) << "F3 was saved";
}

TEST_F(OpenFile, AnImageThatCannotBeOpenedIsReportedThenThePromptComes) {
    write_file(dir.file("TEXT.NES"), {'h', 'i'});
    const struct {
        std::string name;
        std::string err;
        std::string out;
    } cases[] = {
        {"MISSING.NES", "\nCan't open image file 'MISSING.NES': No such file or directory\n", ""},
        {"TEXT.NES", "", "\nFile is not a NES image- cannot continue.\n"},
        {std::string(80, 'A'), "", "\nName too long: a name has at most 79 bytes. Nothing was opened.\n"},
        {"q", "\nCan't open image file 'Q': No such file or directory\n", ""},  // a file's name, not the command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result r = run(c.name, "\nq\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, c.err);
        const std::size_t pause = r.out.find("\nPress <Enter> to continue...");
        ASSERT_NE(pause, std::string::npos) << r.out;
        EXPECT_LT(pause, r.out.find(prompt_text));
        if (!c.out.empty()) {
            EXPECT_NE(r.out.find(c.out + "\nPress <Enter>"), std::string::npos) << r.out;
        }
        EXPECT_TRUE(r.out.ends_with("\nProgram aborted!\n"));
    }
}

TEST_F(OpenFile, OnATerminalTheHeaderScreenComesFirst) {
    const bytes data = make_image({1, 1, 0x00, 0, ""});
    write_file(dir.file("GAME.NES"), data);
    run_options options;
    options.cwd = dir.path();
    options.args = {"GAME.NES"};
    options.env["LANG"] = "C.UTF-8";
    pty_session t(options);
    ASSERT_TRUE(t.wait_for(menu_end));
    EXPECT_EQ(t.transcript().find(prompt_text), std::string::npos);
    EXPECT_NE(t.transcript().find("Filename:\tGAME.NES"), std::string::npos);
    ASSERT_TRUE(t.wait_for_key_reading());
    t.mark();
    t.send(fkey(10));
    ASSERT_TRUE(t.wait_for("Press <Enter> to continue..."));
    t.send("\r");
    ASSERT_TRUE(t.wait_for(prompt_text));
    ASSERT_TRUE(t.wait_for_key_reading());
    t.send("q\r");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(same_terminal_settings(t.current_settings(), t.settings_at_start()));
    EXPECT_EQ(read_file(dir.file("GAME.NES")), data);
}

}  // namespace
}  // namespace tolvane::testing
