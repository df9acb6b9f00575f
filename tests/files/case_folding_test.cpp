// Names compared ignoring case by Unicode simple case folding: the table against the Unicode
// data itself, the comparisons on names in several scripts, and names found on disk.

#include "files/case_folding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "files/names.hpp"
#include "support/fixtures.hpp"

namespace tolvane {
namespace {

using testing::temp_dir;
using testing::write_file;
namespace fs = std::filesystem;

// The simple case folding of CaseFolding.txt (Debian's unicode-data, installed for the tests):
// status C and S, not F (full folding) nor T (Turkic).
std::map<char32_t, char32_t> simple_folding(const std::string& path) {
    std::map<char32_t, char32_t> folding;
    std::ifstream data(path);
    const std::regex line_form(R"(^([0-9A-F]{4,6}); ([CFST]); ([0-9A-F]{4,6});)");
    std::string line;
    while (std::getline(data, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, line_form) || (m[2] != "C" && m[2] != "S")) continue;
        folding[static_cast<char32_t>(std::stoul(m[1], nullptr, 16))] = static_cast<char32_t>(std::stoul(m[3], nullptr, 16));
    }
    return folding;
}

TEST(CaseFolding, EveryCodePointFoldsAsTheUnicodeDataSays) {
    const std::string path = "/usr/share/unicode/CaseFolding.txt";
    const std::map<char32_t, char32_t> folding = simple_folding(path);
    if (folding.empty()) GTEST_SKIP() << path << " is not there (package unicode-data)";
    EXPECT_GT(folding.size(), 1000u);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto it = folding.find(c);
        const char32_t expected = it != folding.end() ? it->second : c;
        ASSERT_EQ(fold_code_point(c), expected) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CaseFolding, NamesMeetIgnoringCaseInEveryScript) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"POK\u00c9MON CAF\u00c9 (F).NES", "Pok\u00e9mon Caf\u00e9 (F).nes", true},  // É, é
        {"GAME.NES", "game.nes", true},
        {"STRA\u00dfE.NES", "stra\u00dfe.nes", true},   // ß is its own folding
        {"STRASSE.NES", "stra\u00dfe.nes", false},      // only full folding makes it "ss"
        {"\u1e9e.nes", "\u00df.NES", true},             // capital sharp s folds to ß: 3 bytes against 2
        {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3.NES", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2.nes", true},  // final sigma
        {"\u0394\u0395\u041d", "\u03b4\u03b5\u043d", true},  // Greek with a Cyrillic en
        {"\u0414\u0415\u041d\u0414\u0418.NES", "\u0434\u0435\u043d\u0434\u0438.nes", true},
        {"\u0414\u0415\u041d\u0414\u0418.NES", "\u0434\u0435\u043d\u0434\u0439.nes", false},  // и is not й
        {"\u212aELVIN", "kelvin", true},  // the Kelvin sign folds to k: 3 bytes against 1
        {"I.NES", "\u0131.nes", false},   // the dotless i has a Turkic folding only
        {"\u0130.NES", "i.nes", false},   // and so has the capital dotted I
        {"CAF\u00c9", "CAFE", false},
        {"CAF\u00c9", "CAF\u00c9S", false},
        {"d\xff.NES", "D\xff.nes", true},   // a byte that is no UTF-8 is compared as itself
        {"d\xff.NES", "D\xfe.nes", false},
        {"\xc3", "\xc3\xa9", false},        // a cut character is not the whole one
        {"\xc3\x89", "\xc3\xa9", true},
        {"\xc0\x89", "\xc0\xa9", false},    // an overlong form is no character: bytes compared
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal);
        EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal);
        if (c.equal) {
            EXPECT_FALSE(before_ignoring_case(c.a, c.b) && before_ignoring_case(c.b, c.a));
            EXPECT_TRUE(starts_with_ignoring_case(c.a, c.b));
        }
    }
}

TEST(CaseFolding, StartsOrderAndCommonStartsFoldEachCharacter) {
    EXPECT_TRUE(starts_with_ignoring_case("\u00c9T\u00c9.NES", "\u00e9t"));
    EXPECT_TRUE(starts_with_ignoring_case("\u0416\u0423\u041a.nes", "\u0436\u0443"));
    EXPECT_FALSE(starts_with_ignoring_case("\u00e9t", "\u00c9T\u00c9"));
    EXPECT_TRUE(starts_with_ignoring_case("\u212aey.nes", "KE"));

    // Name order ignoring case: a folded character sorts where its lower case does, after ASCII.
    std::vector<std::string> names = {"\u00e9t\u00e9.nes", "Zelda.nes", "\u00c9CRAN.nes", "abc.nes", "\u0414.nes",
                                      "\u0430.nes", "\u00c9t\u00e9.nes"};
    std::sort(names.begin(), names.end(), before_ignoring_case);
    const std::vector<std::string> expected = {"abc.nes", "Zelda.nes", "\u00c9CRAN.nes", "\u00c9t\u00e9.nes",
                                               "\u00e9t\u00e9.nes", "\u0430.nes", "\u0414.nes"};
    EXPECT_EQ(names, expected);

    // The longest shared start, spelled as the first name, ending on a whole character.
    const struct {
        std::vector<std::string> names;
        std::string common;
    } starts[] = {
        {{"Pok\u00e9mon Red.nes", "POK\u00c9MON BLUE.nes"}, "Pok\u00e9mon "},
        {{"\u00c9t\u00e9", "\u00e9ta"}, "\u00c9t"},
        {{"\u00e9t\u00e9", "\u00e9t\u00e8"}, "\u00e9t"},  // é and è share their first byte, not a character
        {{"\u212aoala.nes", "KOI.nes"}, "\u212ao"},
        {{"\u0414\u0415\u041d", "\u0434\u0435\u043b"}, "\u0414\u0415"},
    };
    for (const auto& s : starts) EXPECT_EQ(common_prefix_ignoring_case(s.names), s.common) << s.names[0];
}

// Resolves relative names against the current folder, as the program does.
class in_directory {
public:
    explicit in_directory(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~in_directory() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(CaseFolding, NamesOnDiskAreFoundInAnyCase) {
    temp_dir dir;
    fs::create_directories(dir.file("\u0399\u03c3\u03c4\u03bf\u03c1\u03af\u03b1"));  // Ιστορία
    fs::create_directories(dir.file("\u212aolder"));                               // with the Kelvin sign
    write_file(dir.file("Pok\u00e9mon Caf\u00e9 (F).nes"), {1});
    write_file(dir.file("\u0399\u03c3\u03c4\u03bf\u03c1\u03af\u03b1/\u0414\u0435\u043d\u0434\u0438.nes"), {1});
    write_file(dir.file("\u212aolder/x.nes"), {1});
    write_file(dir.file("stra\u00dfe.nes"), {1});
    const std::string long_kelvin = [] {
        std::string name;
        for (int i = 0; i < 26; ++i) name += "\u212a";
        return name + ".nes";  // 82 bytes: more than a name holds
    }();
    write_file(dir.file(long_kelvin), {1});
    in_directory here(dir.path());

    const struct {
        std::string typed;
        std::string found;
    } cases[] = {
        {"POK\u00c9MON CAF\u00c9 (F).NES", "Pok\u00e9mon Caf\u00e9 (F).nes"},
        {"pok\u00e9mon caf\u00e9 (f).nes", "Pok\u00e9mon Caf\u00e9 (F).nes"},
        {"\u0399\u03a3\u03a4\u039f\u03a1\u0399\u0391/\u0434\u0415\u041d\u0414\u0418.NES",   // ΙΣΤΟΡΙΑ: no tonos, not the same
         "\u0399\u03a3\u03a4\u039f\u03a1\u0399\u0391/\u0434\u0415\u041d\u0414\u0418.NES"},
        {"\u0399\u03a3\u03a4\u039f\u03a1\u038a\u0391/\u0434\u0415\u041d\u0414\u0418.NES",   // ΙΣΤΟΡΊΑ
         "\u0399\u03c3\u03c4\u03bf\u03c1\u03af\u03b1/\u0414\u0435\u043d\u0434\u0438.nes"},
        {"KOLDER/X.NES", "\u212aolder/x.nes"},     // the folder's name is two bytes longer than typed
        {"STRASSE.NES", "STRASSE.NES"},           // not found: the typed spelling stays
        {"STRA\u1e9eE.NES", "stra\u00dfe.nes"},
        {std::string(26, 'k') + ".NES", std::string(26, 'k') + ".NES"},  // found, but too long to hold
    };
    for (const auto& c : cases) {
        name_field out;
        resolve_name_case(c.typed.c_str(), out);
        EXPECT_EQ(std::string(out.data()), c.found) << c.typed;
    }

    // The name shown, and every new output's name, are upper-cased in ASCII letters only.
    name_field typed{};
    ASSERT_TRUE(copy_name(typed, "pok\u00e9mon caf\u00e9 (f).nes"));
    const file_name image = image_name_for(typed.data());
    EXPECT_STREQ(image.shown.data(), "POK\u00e9MON CAF\u00e9 (F).NES");
    EXPECT_STREQ(image.path.data(), "Pok\u00e9mon Caf\u00e9 (F).nes");
}

TEST(CaseFolding, CompletionFindsNamesInAnyCase) {
    temp_dir dir;
    write_file(dir.file("\u00c9t\u00e9.nes"), {1});
    write_file(dir.file("\u00e9tude.nes"), {1});
    write_file(dir.file("\u0414\u0435\u043d\u0434\u0438.nes"), {1});
    in_directory here(dir.path());
    EXPECT_EQ(names_starting_with("\u00c9T"), (std::vector<std::string>{"\u00e9tude.nes", "\u00c9t\u00e9.nes"}));
    EXPECT_EQ(names_starting_with("\u0434\u0415"), std::vector<std::string>{"\u0414\u0435\u043d\u0434\u0438.nes"});
}

}  // namespace
}  // namespace tolvane
