/*
 * These tests pin how file names are matched to what is on disk and how output names are derived
 * from them. The lookup tests build a small tree in a temporary folder, pass names in another
 * case, and compare the spelling that comes back. Names travel in a fixed-size name_field, so the
 * helpers convert between it and std::string. The later tests touch no disk: they check the
 * 79-byte limit, upper-casing and the change of extension. The trees hold names that differ only
 * in case, so they need a case-sensitive file system.
 */
#include "files/names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::temp_dir;
using testing::write_file;
namespace fs = std::filesystem;

// Resolves relative names the way the program does: against the current directory.
class in_directory {
public:
    // The old folder is stored before the change, because the current directory belongs to the
    // whole process and later tests would inherit it.
    explicit in_directory(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~in_directory() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Returns a copy, since the field is local.
std::string resolved(const char* name) {
    name_field out;
    resolve_name_case(name, out);
    return out.data();
}

TEST(FileNames, ResolvesEachComponentIgnoringCaseAndPrefersTheExactSpelling) {
    temp_dir dir;
    fs::create_directories(dir.file("Roms/Mixed"));
    write_file(dir.file("Roms/Mixed/game.nes"), {1});
    write_file(dir.file("Roms/Mixed/Other.NES"), {1});
    write_file(dir.file("Roms/twin.nes"), {1});
    write_file(dir.file("Roms/TWIN.NES"), {1});
    // Declared after dir, so it is destroyed first and the process has left the folder before dir
    // goes.
    in_directory here(dir.path());

    struct name_case {
        const char* name;
        const char* expected;
    };
    // A component with no match keeps the given spelling, and "." and doubled slashes pass
    // through. For "ROMS/Twin.Nes" neither file is an exact match, so TWIN.NES wins: 'W' (0x57)
    // sorts before 'w' (0x77).
    const name_case cases[] = {
        {"ROMS/MIXED/GAME.NES", "Roms/Mixed/game.nes"},
        {"roms/mixed/other.nes", "Roms/Mixed/Other.NES"},
        {"Roms/Mixed/game.nes", "Roms/Mixed/game.nes"},
        {"roms/twin.nes", "Roms/twin.nes"},     // exact spelling of the file wins
        {"ROMS/TWIN.NES", "Roms/TWIN.NES"},
        {"ROMS/Twin.Nes", "Roms/TWIN.NES"},     // several match: the first in byte order
        {"ROMS/MIXED/GAME.FAM", "Roms/Mixed/GAME.FAM"},  // new file: the program's spelling
        {"NOWHERE/GAME.NES", "NOWHERE/GAME.NES"},
        {"./roms//MIXED/game.NES", "./Roms//Mixed/game.nes"},
    };
    for (const name_case& c : cases) EXPECT_EQ(resolved(c.name), c.expected) << c.name;
}

// Both roms and Roms exist, and Roms holds an exact GAME.FAM. Asking for roms/GAME.FAM must still
// give roms/game.fam: only the last component is looked up, inside the folder as spelled.
TEST(FileNames, ResolvesTheLastComponentAloneWhereTheFolderIs) {
    temp_dir dir;
    fs::create_directories(dir.file("roms"));
    fs::create_directories(dir.file("Roms"));
    write_file(dir.file("roms/game.fam"), {1});
    write_file(dir.file("Roms/GAME.FAM"), {1});
    write_file(dir.file("roms/Twin.prg"), {1});
    write_file(dir.file("roms/twin.PRG"), {1});
    const auto entry = [&](const std::string& path) {
        name_field field{};
        copy_name(field, dir.file(path).c_str());
        resolve_entry_case(field);
        // Drops the temporary folder and its slash, leaving the part the test spelled.
        return std::string(field.data()).substr(dir.path().size() + 1);
    };
    EXPECT_EQ(entry("roms/GAME.FAM"), "roms/game.fam") << "the folder stays as given";
    EXPECT_EQ(entry("roms/TWIN.PRG"), "roms/Twin.prg") << "the first in byte order";
    EXPECT_EQ(entry("roms/NEW.CHR"), "roms/NEW.CHR");
}

TEST(FileNames, ResolvesAbsoluteNames) {
    temp_dir dir;
    fs::create_directories(dir.file("Sub"));
    write_file(dir.file("Sub/Game.nes"), {1});
    const std::string upper = dir.path() + "/SUB/GAME.NES";
    EXPECT_EQ(resolved(upper.c_str()), dir.path() + "/Sub/Game.nes");
}

TEST(FileNames, SameFileSeesThroughLinksAndCase) {
    temp_dir dir;
    write_file(dir.file("game.nes"), {1});
    write_file(dir.file("other.nes"), {1});
    // The link's target is relative to the folder that holds the link, so it works from whatever
    // directory the test runs in.
    fs::create_symlink("game.nes", dir.file("GAME.FAM"));
    EXPECT_TRUE(same_file(dir.file("game.nes").c_str(), dir.file("GAME.FAM").c_str()));
    EXPECT_FALSE(same_file(dir.file("game.nes").c_str(), dir.file("other.nes").c_str()));
    // A name with no file behind it compares as different.
    EXPECT_FALSE(same_file(dir.file("game.nes").c_str(), dir.file("missing").c_str()));
}

TEST(FileNames, CopyAndUpperCase) {
    name_field field{};
    // 79 characters is the longest name a field takes, and one more is refused.
    const std::string longest(79, 'a');
    EXPECT_TRUE(copy_name(field, longest.c_str()));
    EXPECT_FALSE(copy_name(field, (longest + "b").c_str()));
    EXPECT_EQ(std::string(field.data()), longest) << "a refused copy leaves the field";

    // \xe9 is a lone byte outside ASCII; the '.' after it ends the hex escape.
    ASSERT_TRUE(copy_name(field, "roms/Game (v1.1) \xe9.nes"));
    to_upper_ascii(field);
    EXPECT_STREQ(field.data(), "ROMS/GAME (V1.1) \xe9.NES") << "only ASCII letters change";
}

// Returns the field even after a refusal, so a caller sees the untouched name; fits, where given,
// tells the two outcomes apart.
std::string replaced(const std::string& name, const char* ext, bool* fits = nullptr) {
    name_field field{};
    copy_name(field, name.c_str());
    const bool ok = replace_extension(field, ext);
    if (fits != nullptr) *fits = ok;
    return field.data();
}

TEST(OutputNames, ReplaceExtensionWorksOnTheFilesOwnName) {
    struct name_case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    // The extension runs from the last dot after the last '/'. In "..\ROMS\GAME" there is no '/',
    // so the second dot counts: the first dot stays and ".FAM" follows, giving "..FAM". A leading
    // dot counts too, so ".NES" becomes ".PRG" with nothing before it.
    const name_case cases[] = {
        {"GAME.NES", ".FAM", "GAME.FAM"},
        {"GAME", ".FAM", "GAME.FAM"},
        {"..\\ROMS\\GAME", ".FAM", "..FAM"},  // a backslash is part of the name here
        {"../GAME", ".FAM", "../GAME.FAM"},       // a dot in a folder's name is no extension
        {"ROMS.V2/GAME", ".PRG", "ROMS.V2/GAME.PRG"},
        {"ROMS.V2/GAME.NES", ".PRG", "ROMS.V2/GAME.PRG"},
        {"A.B.NES", ".FAM", "A.B.FAM"},
        {"ROMS/GAME.NES", ".PRM", "ROMS/GAME.PRM"},
        {"GAME.", ".CHR", "GAME.CHR"},
        {".NES", ".PRG", ".PRG"},
        {"", ".FAM", ".FAM"},
    };
    for (const name_case& c : cases) EXPECT_EQ(replaced(c.name, c.ext), c.expected) << c.name;
}

TEST(OutputNames, ReplaceExtensionRefusesAResultThatDoesNotFit) {
    bool fits = false;
    EXPECT_EQ(replaced(std::string(75, 'A'), ".FAM", &fits), std::string(75, 'A') + ".FAM");
    EXPECT_TRUE(fits) << "79 bytes fit";
    // 76 + 4 = 80 bytes, one too many, although the name itself fits.
    const std::string no_dot(76, 'A');
    EXPECT_EQ(replaced(no_dot, ".FAM", &fits), no_dot);
    EXPECT_FALSE(fits);
    const std::string late_dot = std::string(76, 'A') + ".N";  // the dot is character 77
    EXPECT_EQ(replaced(late_dot, ".FAM", &fits), late_dot);
    EXPECT_FALSE(fits);
    // What counts is the length of the result: the old name has 79 bytes, the new one 73 + 4 = 77.
    EXPECT_EQ(replaced(std::string(73, 'A') + ".NESXX", ".FAM", &fits), std::string(73, 'A') + ".FAM");
    EXPECT_TRUE(fits) << "a long old extension makes room";
}

}  // namespace
}  // namespace tolvane
