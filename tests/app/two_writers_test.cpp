// Two writers of one image: two `tolvane set` at once, and the editor's save against a change
// made after it loaded the image. Neither may lose the other's edit: a save writes only while
// the header on disk is still the one it read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/collection.hpp"
#include "support/fixtures.hpp"
#include "support/keys.hpp"
#include "support/program.hpp"

namespace tolvane::testing {
namespace {

const std::string prompt_end = "or 'q' to quit.\r\n: ";
const std::string menu_end = "F12: Save and Open New\r\n";
const std::string refused = "Can't write image file: the file changed since it was opened";

class TwoWriters : public Collection {
protected:
    run_options in_folder(const std::vector<std::string>& args) const {
        run_options o;
        o.cwd = dir.path();
        o.args = args;
        return o;
    }
    // The editor on a plain prompt (no line editor), with the image open and F3 pressed.
    std::unique_ptr<pty_session> editor_with_an_edit(const std::string& name) const {
        run_options o = in_folder({});
        o.env["TERM"] = "dumb";
        auto t = std::make_unique<pty_session>(o);
        EXPECT_TRUE(t->wait_for(prompt_end));
        t->send(name + "\r");
        EXPECT_TRUE(t->wait_for(menu_end));
        t->mark();
        t->send(fkey(3));
        EXPECT_TRUE(t->wait_for("Mirroring:\tVertical"));
        EXPECT_TRUE(t->wait_for(menu_end));
        EXPECT_TRUE(t->wait_for_key_reading());
        t->mark();
        return t;
    }
};

// The bytes "before" and "after" of a set line, as written ("GAME.NES: 4E ... -> 4E ...").
struct set_line {
    std::string before;
    std::string after;
};

// "NAME: FIELDS; BEFORE -> AFTER".
set_line parsed(const std::string& out) {
    const std::size_t fields_end = out.find("; ");
    if (fields_end == std::string::npos) return {};
    const std::size_t arrow = out.find(" -> ", fields_end);
    if (arrow == std::string::npos) return {};
    return {out.substr(fields_end + 2, arrow - fields_end - 2), out.substr(arrow + 4, 47)};
}

TEST_F(TwoWriters, TwoSetsAtOnceBothLand) {
    constexpr int rounds = 200;
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        image("G.NES", {1, 1, 0x00, 0, ""});
        const std::vector<run_result> r = run_together(
            {in_folder({"set", "--no-journal", "--mapper", "4", "G.NES"}),
             in_folder({"set", "--no-journal", "--battery", "on", "G.NES"})});
        ASSERT_EQ(r[0].exit_code, 0) << r[0].err;
        ASSERT_EQ(r[1].exit_code, 0) << r[1].err;
        if (read("G.NES")[6] != 0x42) ++lost;
        // One went first; the other read what the first wrote.
        const set_line mapper = parsed(r[0].out), battery = parsed(r[1].out);
        EXPECT_TRUE(mapper.before == battery.after || battery.before == mapper.after) << r[0].out << r[1].out;
    }
    EXPECT_EQ(lost, 0) << "runs in " << rounds << " where byte 6 lost an edit";
}

// A change made after the editor loaded the image, by tolvane set or by a program that takes no
// lock and rewrites the header in place: the save is refused, nothing is written, and the edit
// stays on the screen to be made again or discarded.
TEST_F(TwoWriters, AnEditorSaveIsRefusedWhenTheHeaderChangedSinceLoading) {
    const struct {
        const char* what;
        void (*change)(const temp_dir& folder);
    } changes[] = {
        {"tolvane set",
         [](const temp_dir& folder) {
             EXPECT_EQ(run_args({"set", "--no-journal", "--battery", "on", "L.NES"}, folder.path()).exit_code, 0);
         }},
        {"another program, in place",
         [](const temp_dir& folder) {
             const int fd = open(folder.file("L.NES").c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             const std::uint8_t battery = 0x02;
             EXPECT_EQ(pwrite(fd, &battery, 1, 6), 1);
             close(fd);
         }},
    };
    for (const auto& c : changes) {
        for (const int key : {11, 12}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", F" << key);
            image("L.NES", {2, 1, 0x00, 0, ""});
            auto t = editor_with_an_edit("L.NES");
            c.change(dir);
            t->send(fkey(key));
            ASSERT_TRUE(t->wait_for("Press <Enter> to continue..."));
            t->send("\r");
            ASSERT_TRUE(t->wait_for(menu_end));
            const std::string shown = t->since_mark();
            EXPECT_NE(shown.find(refused), std::string::npos) << shown;
            EXPECT_EQ(shown.find("Changes saved."), std::string::npos);
            EXPECT_NE(shown.find("Mirroring:\tVertical"), std::string::npos) << "the edit is kept";
            t->send(fkey(9));
            EXPECT_EQ(t->wait_exit(), 0);
            EXPECT_EQ(read("L.NES")[6], 0x02) << "the other change stands, the refused save wrote nothing";
        }
    }
}

// The editor's save and a set started at nearly the same moment, many times: whichever comes
// first, no edit is lost. Either the save came first and the set added its bit to it, or the set
// came first and the save was refused.
TEST_F(TwoWriters, AnEditorSaveAndASetAtTheSameTimeNeverLoseAnEdit) {
    constexpr int rounds = 40;
    int saved = 0, refusals = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        image("L.NES", {2, 1, 0x00, 0, ""});
        auto t = editor_with_an_edit("L.NES");
        started_program set(in_folder({"set", "--no-journal", "--battery", "on", "L.NES"}));
        // From "set first" to "save first", spread over the rounds.
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 20)));
        t->send(fkey(11));
        const run_result r = set.finish();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The save ends the program; a refusal pauses.
        bool refused_now = false;
        for (int wait = 0; wait < 250 && !refused_now; ++wait) {
            refused_now = t->wait_for("Press <Enter> to continue...", 20);
            if (t->since_mark().find("Changes saved.") != std::string::npos) break;
        }
        if (refused_now) {
            ++refusals;
            EXPECT_NE(t->since_mark().find(refused), std::string::npos) << t->since_mark();
            t->send("\r");
            ASSERT_TRUE(t->wait_for(menu_end));
            t->send(fkey(9));
            EXPECT_EQ(t->wait_exit(), 0);
            EXPECT_EQ(read("L.NES")[6], 0x02) << "the set's bit, and the refused save wrote nothing";
        } else {
            ++saved;
            EXPECT_EQ(t->wait_exit(), 0);
            EXPECT_NE(t->since_mark().find("Changes saved."), std::string::npos) << t->since_mark();
            EXPECT_EQ(read("L.NES")[6], 0x03) << "the save's bit and the set's after it";
        }
    }
    RecordProperty("saves_first", saved);
    RecordProperty("sets_first", refusals);
}

}  // namespace
}  // namespace tolvane::testing
