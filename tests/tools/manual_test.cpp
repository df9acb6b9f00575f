// --help and the built manual page against the command table: every option of every command is
// listed in its command's --help and under its command in the manual's OPTIONS, with its value
// and its text; every subcommand has its usage line in both and its heading in SUBCOMMANDS; and
// the build's page has no placeholder left.

#include "manual_sections.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "support/fixtures.hpp"
#include "support/program.hpp"

namespace tolvane {
namespace {

using testing::read_file;
using testing::run_args;
using testing::run_result;

const std::string page_path = TOLVANE_MANUAL;

std::string page() {
    const testing::bytes b = read_file(page_path);
    return std::string(b.begin(), b.end());
}

// What roff takes for text typed with hyphens in options' names: minus signs.
std::string minus_signs(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The part of text from the line that is heading to the next section or subsection.
std::string part_under(const std::string& text, const std::string& heading) {
    const std::size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    const std::size_t from = at + heading.size() + 2;
    std::size_t end = text.find("\n.S", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

std::string words_of(const command_entry& c) { return *c.name != '\0' ? std::string("tolvane ") + c.name : "tolvane"; }

std::vector<const command_entry*> every_command() {
    std::vector<const command_entry*> all = {&program_entry()};
    for (const command_entry& c : subcommand_entries()) all.push_back(&c);
    return all;
}

TEST(Manual, TheBuiltPageHasNoPlaceholderLeft) {
    const std::string text = page();
    ASSERT_FALSE(text.empty()) << page_path;
    EXPECT_EQ(text.find("@TOLVANE_"), std::string::npos);
    EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos);
    EXPECT_NE(text.find(".TH TOLVANE 1 "), std::string::npos);
}

TEST(Manual, EveryOptionOfTheTableIsInTheHelpAndInTheManual) {
    const std::string text = page();
    const std::string options = text.substr(text.find("\n.SH OPTIONS\n"));
    const std::string synopsis = part_under(text, ".SH SYNOPSIS");
    const std::string subcommands = text.substr(text.find("\n.SH SUBCOMMANDS\n"));
    const run_result whole = run_args({"--help"}, ".");
    ASSERT_EQ(whole.exit_code, 0);
    for (const command_entry* c : every_command()) {
        SCOPED_TRACE(words_of(*c));
        const bool program = *c->name == '\0';
        const run_result own = program ? whole : run_args({c->name, "--help"}, ".");
        EXPECT_EQ(own.exit_code, 0);
        // Its usage line: the words, then its options and operands, if any.
        const std::string usage = "Usage: " + words_of(*c);
        EXPECT_TRUE(own.out.starts_with(usage + " ") || own.out.starts_with(usage + "\n")) << own.out;
        EXPECT_NE(synopsis.find(".B " + minus_signs(words_of(*c)) + "\n"), std::string::npos);
        if (!program) {
            const std::string line = "\n       " + words_of(*c);
            EXPECT_TRUE(whole.out.find(line + " ") != std::string::npos ||
                        whole.out.find(line + "\n") != std::string::npos)
                << "its usage line";
            const std::string heading = "\n.SS \"" + minus_signs(words_of(*c));
            EXPECT_TRUE(subcommands.find(heading + " ") != std::string::npos ||
                        subcommands.find(heading + "\"\n") != std::string::npos)
                << "its heading";
        }
        const std::string manual = part_under(options, ".SS \"" + minus_signs(words_of(*c)) + "\"");
        for (const option_entry& o : c->options) {
            SCOPED_TRACE(o.name);
            EXPECT_NE(std::string(o.help), "") << "every option says what it does";
            if (!program && answers_at_once(o)) {
                // A subcommand's --help is the text above, in each of its forms.
                if (o.letter != 0) {
                    EXPECT_EQ(run_args({c->name, std::string("-") + o.letter}, ".").out, own.out);
                }
                continue;
            }
            std::string term = o.letter != 0 ? std::string("-") + o.letter + ", " : "";
            term += std::string("--") + o.name;
            if (o.value != value_kind::none) term += std::string(" ") + o.label;
            const std::size_t line = own.out.find("\n  " + term + " ");
            const std::size_t alone = own.out.find("\n  " + term + "\n");
            EXPECT_TRUE(line != std::string::npos || alone != std::string::npos) << own.out;
            std::string manual_term = o.letter != 0 ? "\\fB\\-" + std::string(1, o.letter) + "\\fR, " : "";
            manual_term += "\\fB" + minus_signs(std::string("--") + o.name) + "\\fR";
            if (o.value != value_kind::none) manual_term += " \\fI" + minus_signs(o.label) + "\\fR";
            // Its text whole, with the options it names in minus signs.
            std::string said;
            const std::string help = o.help;
            for (std::size_t i = 0; i < help.size(); ++i) {
                if (help.compare(i, 2, "--") == 0) {
                    said += "\\-\\-";
                    ++i;
                } else {
                    said += help[i];
                }
            }
            EXPECT_NE(manual.find(".TP\n" + manual_term + "\n" + said + "\n"), std::string::npos) << manual;
        }
    }
}

TEST(Manual, APlaceholderThatIsNoneIsRefused) {
    const struct {
        std::string page;
        std::string unknown;
    } refused[] = {
        {".TH X\n@TOLVANE_SYNOPSYS@\n", "@TOLVANE_SYNOPSYS@"},
        {"@TOLVANE_HEADING_FROB@\n", "@TOLVANE_HEADING_FROB@"},
        {"text @TOLVANE_OPTIONS@\n", "text @TOLVANE_OPTIONS@"},  // only alone on its line
    };
    for (const auto& r : refused) {
        std::string unknown;
        EXPECT_FALSE(filled_manual(r.page, unknown)) << r.page;
        EXPECT_EQ(unknown, r.unknown);
    }
    std::string unknown;
    const std::optional<std::string> filled = filled_manual("a\n@TOLVANE_HEADING_TO_NES@\nb @PROJECT_VERSION@\n", unknown);
    ASSERT_TRUE(filled);
    EXPECT_TRUE(filled->starts_with("a\n.SS \"tolvane to\\-nes ")) << *filled;
    EXPECT_TRUE(filled->ends_with("\nb 0.7\n")) << *filled;
}

}  // namespace
}  // namespace tolvane
