// The command-line table against the parser built from it: every option the table lists is one
// the parser takes, with a value where the table says it takes one, and every word the table
// offers for a value (which the completions offer) is one the parser accepts.

#include "app/command_table.hpp"

#include <getopt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace tolvane {
namespace {

parsed_command parsed(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    optind = 0;  // getopt_long starts afresh
    return parse_command_line(static_cast<int>(args.size()), argv.data());
}

// A command line of sub with option (and value, if any) and what else sub needs to be valid.
std::vector<std::string> line_with(const command_entry& sub, const option_entry& o, const std::string& value) {
    std::vector<std::string> args = {"tolvane", sub.name, std::string("--") + o.name};
    if (o.value != value_kind::none) args.push_back(value);
    // set refuses a run that changes nothing.
    if (sub.kind == command_kind::set && o.code != opt_mapper) args.insert(args.end(), {"--mapper", "0"});
    // rename needs its one source of names.
    if (sub.kind == command_kind::rename && o.code != opt_dat && o.code != opt_db) {
        args.insert(args.end(), {"--dat", "FILE"});
    }
    // fix --strip takes the DAT's proof.
    if (sub.kind == command_kind::fix && o.code == opt_strip) args.insert(args.end(), {"--dat", "FILE"});
    // undo --last takes the newest journal, never one named with it.
    if (!(sub.kind == command_kind::undo && o.code == opt_last)) args.push_back("GAME.NES");
    return args;
}

std::string sample_value(const option_entry& o) {
    switch (o.value) {
    case value_kind::number: return "0";
    case value_kind::word: return std::string(o.words().front());
    case value_kind::file: return "FILE";
    case value_kind::none: break;
    }
    return "";
}

TEST(CommandTable, TheParserTakesEveryOptionOfTheTable) {
    for (const command_entry& sub : subcommand_entries()) {
        for (const option_entry& o : sub.options) {
            if (o.code == opt_help) continue;  // answered at once: the help tests cover it
            EXPECT_EQ(parsed(line_with(sub, o, sample_value(o))).which, sub.kind) << sub.name << " --" << o.name;
        }
    }
    EXPECT_EQ(parsed({"tolvane", "--db", "FILE", "GAME.NES"}).which, command_kind::interactive);
}

TEST(CommandTable, EveryWordOfferedIsAValueTheParserAccepts) {
    for (const command_entry& sub : subcommand_entries()) {
        for (const option_entry& o : sub.options) {
            if (o.value != value_kind::word) continue;
            const word_list words = o.words();
            EXPECT_FALSE(words.empty()) << sub.name << " --" << o.name;
            for (const std::string_view word : words) {
                EXPECT_EQ(parsed(line_with(sub, o, std::string(word))).which, sub.kind)
                    << sub.name << " --" << o.name << " " << word;
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
