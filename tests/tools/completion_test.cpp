// The completion scripts as each shell runs them, in a folder with a file of every kind they
// tell apart: bash through the function it registers (COMP_WORDS, COMP_CWORD), fish through
// complete -C, zsh on a pseudo-terminal as Tab completes; the quoting the scripts put words in;
// and that the build's scripts are what the writer makes of the table now.

#include "completion_scripts.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "support/fixtures.hpp"
#include "support/program.hpp"

namespace tolvane {
namespace {

using testing::command_output;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;

using names = std::set<std::string>;

// The build's scripts, the writer, and the zsh and bash drivers beside this file.
const std::string scripts = TOLVANE_COMPLETIONS;
const std::string bash_script = scripts + "/tolvane";
const std::string zsh_folder = scripts;
const std::string fish_script = scripts + "/tolvane.fish";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A name as the shell would read it: without the backslashes bash and zsh quote with.
std::string unquoted(const std::string& word) {
    std::string plain;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 1 < word.size()) ++i;
        plain += word[i];
    }
    return plain;
}

// The words of a command line as bash gives them to a completion function: split at blanks
// that no backslash escapes, "--option=value" as three words.
std::vector<std::string> bash_words(const std::string& line) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            words.back() += line.substr(i++, 2);
        } else if (line[i] == ' ') {
            words.emplace_back();
        } else if (line[i] == '=' && words.back().starts_with("--")) {
            words.push_back("=");
            words.emplace_back();
        } else {
            words.back() += line[i];
        }
    }
    if (words.back().empty() && words.size() > 1 && words[words.size() - 2] == "=") words.pop_back();
    return words;
}

// A folder with every kind of file the completions tell apart, and folders to walk into.
class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"roms", "roms/deep", "sub dir"}) ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
        for (const char* file : {"A.NES", "b.nes", "My Game.nes", "c.txt", "GAME.PRM", "other.fam", "x.PRG",
                                 "run.journal", "pic.png", "roms/D.nes", "roms/e.txt"}) {
            write_file(dir.file(file), {0x4E, 0x45, 0x53, 0x1A});
        }
    }

    // Each completion as a name: unquoted, and a folder with '/' after it.
    names as_names(const std::vector<std::string>& completions) const {
        names found;
        for (const std::string& completion : completions) {
            std::string name = unquoted(completion.substr(0, completion.find('\t')));
            struct stat st{};
            if (!name.ends_with("/") && stat(dir.file(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) name += "/";
            found.insert(name);
        }
        return found;
    }

    std::vector<std::string> bash_completions(const std::vector<std::string>& words) const {
        std::vector<std::string> argv = {"bash", "--norc", "--noprofile", TOLVANE_BASH_COMPLETE, bash_script,
                                         dir.path()};
        argv.insert(argv.end(), words.begin(), words.end());
        return lines_of(command_output(argv));
    }

    std::vector<std::string> fish_completions(const std::string& line) const {
        // fish keeps its history and variables under HOME: a folder of the test's, not the user's.
        return lines_of(command_output({"env", "HOME=" + fish_home.path(), "XDG_CONFIG_HOME=" + fish_home.path(),
                                        "XDG_DATA_HOME=" + fish_home.path(), "fish", "--no-config", "-c",
                                        "source $argv[1]; and cd $argv[2]; and complete -C $argv[3]", fish_script,
                                        dir.path(), line}));
    }

    // The matches of each line, zsh's driver printing "--" after each line's.
    std::vector<std::vector<std::string>> zsh_completions(const std::vector<std::string>& lines) const {
        std::vector<std::string> argv = {"zsh", "-f", TOLVANE_ZSH_COMPLETE, zsh_folder, dir.path()};
        argv.insert(argv.end(), lines.begin(), lines.end());
        std::vector<std::vector<std::string>> each(1);
        for (const std::string& line : lines_of(command_output(argv))) {
            if (line == "--") {
                each.emplace_back();
            } else {
                each.back().push_back(line);
            }
        }
        each.pop_back();
        return each;
    }

    temp_dir dir;
    temp_dir fish_home;
};

const names subcommands = {"info", "set", "fam", "pasofami", "chr", "to-nes", "undo", "check", "fix", "journals", "rename"};
const names images = {"A.NES", "b.nes", "My Game.nes", "roms/", "sub dir/"};
const names every_file = {"A.NES", "b.nes", "My Game.nes", "c.txt", "GAME.PRM", "other.fam", "x.PRG",
                          "run.journal", "pic.png", "roms/", "sub dir/"};

names with(names some, const names& more) {
    some.insert(more.begin(), more.end());
    return some;
}

struct completion_case {
    const char* line;
    names expected;
    // Where zsh differs, as its own functions do: it offers the options where no operand is left
    // (the others offer nothing), every file where none is of the kind asked for (_files), and a
    // match in a folder without the folder.
    std::optional<names> in_zsh = std::nullopt;
};

const std::vector<completion_case>& cases() {
    static const std::vector<completion_case> all = {
        {"tolvane ", with(subcommands, images)},
        {"tolvane c", {"check", "chr"}, names{"check", "chr", "c.txt"}},
        {"tolvane set --mi", {"--mirroring"}},
        // One spelling of --mirroring in both subcommands that have it.
        {"tolvane set --mirroring ", {"4", "four-screen", "h", "horizontal", "v", "vertical"}},
        {"tolvane to-nes --mirroring ", {"4", "four-screen", "h", "horizontal", "v", "vertical"}},
        {"tolvane set --form ", {"nes2", "ines"}},
        {"tolvane fix --form ", {"nes2", "ines", "keep"}},
        {"tolvane set --timing ", {"ntsc", "pal", "multi", "dendy"}},
        {"tolvane chr --palette ", {"grey", "green", "blue", "red"}},
        {"tolvane set --vs-ppu RP", {"RP2C04-0001", "RP2C04-0002", "RP2C04-0003", "RP2C04-0004"}},
        {"tolvane set --console V",
         {"Vs. System", "V.R. Technology VT01, red/cyan STN", "V.R. Technology VT02", "V.R. Technology VT03",
          "V.R. Technology VT09", "V.R. Technology VT32", "V.R. Technology VT369"}},
        {"tolvane set --mapper ", {}},
        {"tolvane info ", images},
        {"tolvane set -- ", images},
        {"tolvane info roms/", {"roms/D.nes", "roms/deep/"}, names{"D.nes", "deep"}},
        {"tolvane My\\ ", {"My Game.nes"}},
        {"tolvane to-nes ", {"GAME.PRM", "other.fam", "roms/", "sub dir/"}},
        {"tolvane undo ", {"run.journal", "roms/", "sub dir/"}},
        {"tolvane set --journal ", {"run.journal", "roms/", "sub dir/"}},
        {"tolvane --db ", every_file},
        {"tolvane check --db ", every_file},
        {"tolvane chr -o ", {"pic.png", "roms/", "sub dir/"}},
        {"tolvane chr --bank 3 ", images},
        {"tolvane chr A.NES ", {}, names{"-h", "--help", "-o", "--output", "--bank", "--prg", "--palette"}},
        {"tolvane undo run.journal ", {}, names{"-h", "--help", "--dry-run", "--last"}},
        {"tolvane --db run.journal ", images},
        {"tolvane A.NES ", {}, names{"-h", "--help", "--version", "--db"}},
    };
    return all;
}

TEST_F(Completion, BashCompletesSubcommandsOptionsValuesAndFilesByKind) {
    for (const completion_case& c : cases()) {
        EXPECT_EQ(as_names(bash_completions(bash_words(c.line))), c.expected) << c.line;
    }
}

TEST_F(Completion, FishCompletesTheSame) {
    for (const completion_case& c : cases()) EXPECT_EQ(as_names(fish_completions(c.line)), c.expected) << c.line;
}

// fish says beside each option what it does, in the words of --help.
TEST_F(Completion, FishDescribesEachOptionAsTheHelpDoes) {
    for (const command_entry& c : subcommand_entries()) {
        for (const option_entry& o : c.options) {
            const std::string line = std::string("tolvane ") + c.name + " --" + o.name;
            const std::vector<std::string> offered = fish_completions(line);
            EXPECT_NE(std::find(offered.begin(), offered.end(), std::string("--") + o.name + "\t" + o.help),
                      offered.end())
                << line;
        }
    }
}

TEST_F(Completion, ZshCompletesTheSameOnATerminal) {
    std::vector<std::string> lines;
    for (const completion_case& c : cases()) lines.emplace_back(c.line);
    const auto each = zsh_completions(lines);
    ASSERT_EQ(each.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(as_names(each[i]), cases()[i].in_zsh.value_or(cases()[i].expected)) << lines[i];
    }
}

TEST_F(Completion, BashRegistersItsFunctionAndQuotesWhatItOffers) {
    EXPECT_EQ(command_output({"bash", "--norc", "--noprofile", TOLVANE_BASH_COMPLETE, bash_script, dir.path()}),
              "complete -F _tolvane tolvane\n");
    // A value with blanks comes quoted for the command line; so does the part already typed.
    EXPECT_EQ(bash_completions({"tolvane", "set", "--console", "Vs"}), std::vector<std::string>{"Vs.\\ System"});
    EXPECT_EQ(bash_completions({"tolvane", "set", "--console", "Vs.\\ S"}), std::vector<std::string>{"Vs.\\ System"});
    // A value begun in quotes is completed in the same quotes.
    EXPECT_EQ(bash_completions({"tolvane", "set", "--console", "\"Vs"}), std::vector<std::string>{"\"Vs. System\""});
    EXPECT_EQ(bash_completions({"tolvane", "set", "--console", "'Famicom N"}),
              std::vector<std::string>{"'Famicom Network System'"});
    EXPECT_EQ(bash_completions({"tolvane", "set", "--vs-hardware", "'Dual"}),
              (std::vector<std::string>{"'Dual System'", "'Dual System (Bungeling Bay)'"}));
    EXPECT_EQ(as_names(bash_completions({"tolvane", "info", "\"My"})), names{"My Game.nes"});
    // "--option=value" and "--option=" are three and two words to bash.
    EXPECT_EQ(as_names(bash_completions({"tolvane", "set", "--mirroring", "=", "ve"})), names{"vertical"});
    EXPECT_EQ(as_names(bash_completions({"tolvane", "check", "--db", "="})), every_file);
}

TEST_F(Completion, ValuesAfterAnEqualsSign) {
    EXPECT_EQ(as_names(fish_completions("tolvane set --mirroring=")),
              (names{"--mirroring=4", "--mirroring=four-screen", "--mirroring=h", "--mirroring=horizontal",
                     "--mirroring=v", "--mirroring=vertical"}));
    const auto each = zsh_completions({"tolvane set --mirroring=", "tolvane chr --output="});
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(as_names(each[0]), (names{"4", "four-screen", "h", "horizontal", "v", "vertical"}));
    EXPECT_EQ(as_names(each[1]), (names{"pic.png", "roms/", "sub dir/"}));
}

TEST(CompletionQuoting, EveryShellReadsAQuotedWordBackAsItWas) {
    const std::vector<std::string> words = {"plain", "it's", "a b", "$HOME", "`id`", "$(id)", "back\\slash",
                                            "new\nline", "'", "\\'", "*?[x]", "semi;colon", ""};
    for (const std::string& word : words) {
        EXPECT_EQ(command_output({"bash", "--norc", "-c", "printf %s " + single_quoted(word)}), word) << word;
        EXPECT_EQ(command_output({"zsh", "-f", "-c", "printf %s " + single_quoted(word)}), word) << word;
        EXPECT_EQ(command_output({"env", "HOME=/nonexistent", "fish", "--no-config", "-c",
                                  "printf %s " + fish_quoted(word)}),
                  word)
            << word;
    }
}

TEST(CompletionScripts, TheBuildsScriptsAreTheWritersOutputForTheTableNow) {
    const temp_dir fresh;
    command_output({TOLVANE_MAKE_COMPLETIONS, fresh.path()});
    for (const char* name : {"tolvane", "_tolvane", "tolvane.fish"}) {
        EXPECT_EQ(read_file(fresh.file(name)), read_file(scripts + "/" + name)) << name;
    }
    const std::string bash = bash_completion();
    EXPECT_EQ(read_file(fresh.file("tolvane")), testing::bytes(bash.begin(), bash.end()));
}

}  // namespace
}  // namespace tolvane
