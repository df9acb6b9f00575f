// The README's ten commands, taken from README.md itself and run in order as a new user types
// them (through bash, in a home folder of their own with a collection and a header database),
// each with what it must do. A command the README changes, drops or adds fails here until this
// table follows it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/collection.hpp"
#include "support/database.hpp"
#include "support/fixtures.hpp"
#include "support/program.hpp"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// The indented lines under the README's heading, without their comments.
std::vector<std::string> commands_under(const std::string& heading) {
    std::ifstream readme(TOLVANE_README);
    std::vector<std::string> commands;
    std::string line;
    bool in_section = false;
    while (std::getline(readme, line)) {
        if (line.starts_with("## ")) {
            in_section = line == heading;
            continue;
        }
        if (!in_section || !line.starts_with("    ")) continue;
        commands.push_back(std::regex_replace(line, std::regex(R"(^\s+|\s+#\s.*$)"), ""));
    }
    return commands;
}

TEST(Readme, TheTenCommandsDoWhatTheReadmeSays) {
    const std::vector<std::string> commands = commands_under("## Ten commands a collector uses");
    ASSERT_EQ(commands.size(), 10u) << "the README's ten commands";

    temp_dir home;
    const std::string roms = home.file("roms");
    fs::create_directories(roms);
    const image_shape zelda{1, 1, 0x00, 0, ""};
    const image_shape game{2, 1, 0x00, 0, ""};  // horizontal; the database says vertical
    write_file(roms + "/Zelda (U).nes", make_image(zelda));
    const bytes game_image = make_image(game);
    write_file(roms + "/GAME.NES", game_image);
    // A Pasofami set of its own, as F7 writes it.
    write_file(roms + "/MARIO.NES", make_image({8, 0, 0x01, 0, ""}));
    ASSERT_EQ(run_args({"pasofami", "MARIO.NES"}, roms).exit_code, 0);
    fs::remove(roms + "/MARIO.NES");
    // The header database where the README puts it.
    fs::create_directories(home.file(".local/share/tolvane"));
    const std::string games =
        game_record({roms + "/Zelda (U).nes", 16, 16384, 8192}, "Licensed\\Zelda (USA).nes",
                    R"(mapper="0" submapper="0" mirroring="H" battery="0")") +
        game_record({roms + "/GAME.NES", 16, 2 * 16384, 8192}, "Licensed\\Game (USA).nes",
                    R"(mapper="0" submapper="0" mirroring="V" battery="0")");
    const std::string xml = database_xml(games);
    write_file(home.file(".local/share/tolvane/nes20db.xml"), bytes(xml.begin(), xml.end()));

    const std::string program_folder = fs::path(TOLVANE_BINARY).parent_path().string();
    std::string journal;
    const auto run_line = [&](std::string line) {
        // The README's journal is an example of the name fix gives; the one this run wrote.
        line = std::regex_replace(line, std::regex(R"(~/\.local/state/tolvane/fix-\S+\.journal)"), journal);
        run_options o;
        o.cwd = roms;
        o.env = {{"HOME", home.path()}, {"PATH", program_folder + ":/usr/bin:/bin"}};
        o.wrapper = {"/bin/bash", "-c", line, "bash"};
        return run_program("\n", o);  // Enter, then the end of input
    };

    const struct {
        const char* starts;  // the README's command begins so
        int status;
        const char* shows;   // in its standard output, or its standard error for a failure
    } expected[] = {
        {"tolvane \"Zelda (U).nes\"", 0, "\tFilename:\tZELDA (U).NES\n"},
        {"cd ~/roms && tolvane", 0, "Zelda (U).nes"},
        {"tolvane info -r ~/roms", 0, "/roms/GAME.NES"},
        {"tolvane check -r ~/roms", 1, "GAME.NES: differs: mirroring horizontal -> vertical"},
        {"tolvane fix --dry-run -r ~/roms", 0, "GAME.NES: mirroring horizontal -> vertical"},
        {"tolvane fix -r ~/roms", 0, "GAME.NES: mirroring horizontal -> vertical"},
        {"tolvane undo ~/.local/state/tolvane/fix-", 0, "GAME.NES: "},
        {"tolvane to-nes MARIO.PRM", 0, "MARIO.PRM -> "},
        {"tolvane chr GAME.NES", 1, "-o"},
        {"tolvane fam *.nes && tolvane pasofami GAME.NES", 0, "GAME.NES -> GAME.PRM GAME.PRG GAME.CHR"},
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i]);
        ASSERT_TRUE(commands[i].starts_with(expected[i].starts)) << "expected: " << expected[i].starts;
        const run_result r = run_line(commands[i]);
        EXPECT_EQ(r.exit_code, expected[i].status) << r.out << r.err;
        const std::string& shown = expected[i].status == 0 || i == 3 ? r.out : r.err;
        EXPECT_NE(shown.find(expected[i].shows), std::string::npos) << r.out << r.err;
        if (i == 4) {
            EXPECT_EQ(read_file(roms + "/GAME.NES"), game_image) << "the dry run wrote nothing";
        }
        if (i == 5) {
            EXPECT_EQ(read_file(roms + "/GAME.NES")[6] & 0x01, 0x01) << "fix wrote the vertical mirroring";
            std::smatch m;
            ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(tolvane undo (\S+\.journal))"))) << r.err;
            journal = m[1];
        }
        if (i == 6) {
            EXPECT_EQ(read_file(roms + "/GAME.NES"), game_image) << "undo put the run back";
        }
    }
    for (const char* made : {"MARIO.NES", "ZELDA (U).FAM", "GAME.PRM", "GAME.PRG", "GAME.CHR"}) {
        EXPECT_TRUE(file_exists(roms + "/" + made)) << made;
    }
}

}  // namespace
}  // namespace tolvane::testing
