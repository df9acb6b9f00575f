/*
 * Fills a roff manual page from the tables the program itself uses, so the page cannot disagree
 * with them about options, subcommands or header fields. filled_manual walks the page line by line
 * and swaps each placeholder line for a block built by synopsis, options_section, fields_list or
 * heading. Those blocks end without a newline, because filled_manual adds the one that ended the
 * placeholder's line. Table text passes through roff_name or roff_line once on its way out; a
 * second pass would escape the backslashes the first one wrote.
 */
#include "manual_sections.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.hpp"
#include "app/texts/messages.hpp"
#include "app/version.hpp"
#include "ines/cartridge_fields.hpp"

namespace tolvane {

namespace {

// A name as roff prints it: a backslash is roff's escape, and a hyphen in an option's name is a
// minus sign (what one types), not a hyphen.
std::string roff_name(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// A line that roff cannot take for a request; an option it names ("--form nes2") in minus signs.
std::string roff_line(std::string_view text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a pair of hyphens becomes minus signs, so the hyphen of a compound word stays a
        // hyphen. The extra step skips the pair's second character.
        if (text.substr(i).starts_with("--")) {
            line += "\\-\\-";
            ++i;
        } else if (text[i] == '\\') {
            line += "\\e";
        } else {
            line += text[i];
        }
    }
    // The escape \& prints nothing, but it keeps a dot or apostrophe from being the first
    // character of the line.
    return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

std::string command_words(const command_entry& command) {
    // The program's own entry has an empty name and gives the program name alone, with no space
    // after it.
    return std::string(text::program_name) + (*command.name != '\0' ? std::string(" ") + command.name : "");
}

std::string option_name(const option_entry& o) {
    return o.letter != 0 ? std::string("-") + o.letter : std::string("--") + o.name;
}

// An operand's usage ("PATH...", "[FILE]", "FILE") as roff's font requests write it.
std::string roff_operand(std::string_view usage) {
    if (usage.empty()) return "";
    const bool optional = usage.starts_with('[');
    // Drops the first and last characters, so "[FILE]" becomes "FILE"; a usage that opens a
    // bracket must also close it.
    if (optional) usage = usage.substr(1, usage.size() - 2);
    const bool repeated = usage.ends_with("...");
    if (repeated) usage.remove_suffix(3);
    // .RI and .IR alternate fonts between their arguments and join them without spaces, so the
    // brackets and dots stay roman and touch the italic name.
    if (optional) return ".RI [ " + roff_name(usage) + " ]\n";
    if (repeated) return ".IR " + roff_name(usage) + " ...\n";
    return ".I " + roff_name(usage) + "\n";
}

// command's usage line: its words in bold, each option it spells out in brackets, its operands.
std::string roff_usage(const command_entry& command) {
    std::string lines = ".B " + roff_name(command_words(command)) + "\n";
    for (const option_entry* o : usage_options(command)) {
        if (o->value == value_kind::none) {
            lines += ".RB [ " + roff_name(option_name(*o)) + " ]\n";
        } else {
            // The bracket opened on the .RB line is closed on the .IR line. The line break between
            // them prints as the space between option and label.
            lines += ".RB [ " + roff_name(option_name(*o)) + "\n.IR " + roff_name(o->label) + " ]\n";
        }
    }
    if (has_other_options(command)) lines += ".RI [ OPTIONS ]\n";
    return lines + roff_operand(command.operands.usage);
}

std::string synopsis() {
    std::string lines = roff_usage(program_entry());
    for (const command_entry& c : subcommand_entries()) lines += ".br\n" + roff_usage(c);
    lines += ".br\n.B " + roff_name(text::program_name) + "\n";
    std::string answers;
    for (const option_entry& o : program_entry().options) {
        if (!answers_at_once(o)) continue;
        // .BR sets its arguments in bold and roman by turns, so each separator must be an argument
        // of its own for the names to stay bold. The quotes keep the spaces around the bar.
        answers += (answers.empty() ? "" : " \" | \" ") + roff_name(std::string("--") + o.name);
    }
    lines += ".BR " + answers + "\n";
    lines += ".br\n.B " + roff_name(text::program_name) + "\n.I SUBCOMMAND\n.B \\-\\-help";
    return lines;
}

std::string heading(const command_entry& command) {
    std::string words = command_words(command) + " ";
    for (const option_entry* o : usage_options(command)) {
        words += '[';
        words += option_name(*o);
        if (o->value != value_kind::none) words.append(" ").append(o->label);
        words += "] ";
    }
    if (has_other_options(command)) words += "[OPTIONS] ";
    // With no operands this adds nothing, and the loop below trims the space left by the part
    // before.
    words += command.operands.usage;
    while (words.ends_with(' ')) words.pop_back();
    return ".SS \"" + roff_name(words) + "\"";
}

std::string options_section() {
    std::string lines = ".SH OPTIONS";
    std::vector<const command_entry*> commands = {&program_entry()};
    for (const command_entry& c : subcommand_entries()) commands.push_back(&c);
    for (const command_entry* c : commands) {
        std::string entries;
        for (const option_entry& o : c->options) {
            if (*c->name != '\0' && answers_at_once(o)) continue;  // each subcommand's --help
            // Each entry starts with its newline instead of ending with one, so it can follow the
            // heading directly and the section ends without a blank line.
            entries += "\n.TP\n" + manual_term(o) + "\n" + roff_line(o.help);
        }
        if (entries.empty()) continue;
        lines += "\n.SS \"" + roff_name(command_words(*c)) + "\"" + entries;
    }
    return lines;
}

// A mask's bits in words: "bit 1", "bits 4-7", "bits 0 and 3"; a whole byte is no bits at all.
std::string bits_words(std::uint8_t mask) {
    // The words returned begin with a space, since they follow "byte N" directly.
    if (mask == 0xFF) return "";
    std::vector<unsigned> set;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((mask >> bit & 1) != 0) set.push_back(bit);
    }
    if (set.size() == 1) return " bit " + std::to_string(set[0]);
    // The bits were collected in ascending order, so they have no gap exactly when their span
    // equals their count. 0xF0 gives 7 - 4 + 1 = 4 for four bits, hence "bits 4-7"; 0x09 gives 4
    // for two bits and is listed as "bits 0 and 3".
    const bool run = set.back() - set.front() + 1 == set.size();
    if (run) return " bits " + std::to_string(set.front()) + "\\-" + std::to_string(set.back());
    std::string words = " bits ";
    for (std::size_t i = 0; i < set.size(); ++i) {
        words += i == 0 ? "" : i + 1 == set.size() ? " and " : ", ";
        words += std::to_string(set[i]);
    }
    return words;
}

// Where a form holds a field: "byte 10 bits 4-7, ..."; "none".
std::string places_words(const header_places& places) {
    if (has_no_place(places)) return "none";
    std::string words;
    for (const header_bits& b : places) {
        // An entry with an empty mask names no bits. bits_words must not be given one, as it reads
        // the first and last bit of its list.
        if (b.mask == 0) continue;
        if (!words.empty()) words += ", ";
        words += "byte " + std::to_string(b.byte) + bits_words(b.mask);
    }
    return words;
}

// The manual's list of the fields, one .TP each, from the field table: the name the lines give
// it and its JSON name, what it is, where NES 2.0 and iNES hold it, the database's element and
// attribute, set's options and info's keys.
std::string fields_list() {
    std::string lines;
    for (const field_row& row : cartridge_fields) {
        if (!lines.empty()) lines += "\n";
        lines += ".TP\n\\fB" + roff_name(row.name) + "\\fR (\\fI" + roff_name(row.json_name) + "\\fR)\n";
        std::string options;
        std::string keys;
        for (std::size_t i = 0; i < part_count(row); ++i) {
            const field_part& part = row.parts[i];
            // A part may have no option of set, but its info key is listed all the same.
            if (part.set_option != nullptr) {
                options += (options.empty() ? "" : ", ") + std::string("\\fB") +
                           roff_name(std::string("--") + part.set_option) + "\\fR";
            }
            keys += (keys.empty() ? "" : ", ") + std::string("\\fB") + roff_name(part.info_key) + "\\fR";
        }
        lines += roff_line(row.manual_words) + ". NES 2.0: " + places_words(row.nes2_bits) +
                 "; iNES: " + places_words(row.ines_bits) + ". The database: \\fI<" + roff_name(row.db_element) +
                 " " + roff_name(row.db_attribute) + ">\\fR. ";
        // The sentence goes on in the next line, so its "in" is capital only when no option of set
        // comes before it.
        lines += options.empty() ? std::string("In") : "Written by \\fBset\\fR " + options + "; in";
        lines += " info \\-\\-json: " + keys + ".";
    }
    return lines;
}

// The subcommand whose heading placeholder NAME is, or nullptr.
const command_entry* headed(std::string_view name) {
    for (const command_entry& c : subcommand_entries()) {
        std::string upper;
        for (const char ch : std::string_view(c.name)) {
            // Subcommand "ab-cd" is matched by AB_CD in the placeholder.
            upper += ch == '-' ? '_' : static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        }
        if (upper == name) return &c;
    }
    return nullptr;
}

std::string replaced_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. An empty search text would match forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Gives both forms, "-x, --name LABEL", where the usage lines show just the letter if there is
// one.
std::string manual_term(const option_entry& option) {
    std::string term;
    if (option.letter != 0) term = "\\fB" + roff_name(std::string("-") + option.letter) + "\\fR, ";
    term += "\\fB" + roff_name(std::string("--") + option.name) + "\\fR";
    if (option.value != value_kind::none) term += " \\fI" + roff_name(option.label) + "\\fR";
    return term;
}

std::optional<std::string> filled_manual(const std::string& page, std::string& unknown) {
    constexpr std::string_view heading_mark = "@TOLVANE_HEADING_";
    std::string out;
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        if (end == std::string::npos) end = page.size();
        const std::string_view line(page.data() + start, end - start);
        // A placeholder must fill its line exactly; even a space beside it sends the line to the
        // refusal below.
        if (line == "@TOLVANE_SYNOPSIS@") {
            out += synopsis();
        } else if (line == "@TOLVANE_OPTIONS@") {
            out += options_section();
        } else if (line == "@TOLVANE_FIELDS@") {
            out += fields_list();
        } else if (line.starts_with(heading_mark) && line.ends_with('@')) {
            // Cuts the 17 characters of the mark and the closing @. The mark ends in an
            // underscore, so that @ is never part of it and the length cannot go below zero.
            const command_entry* c = headed(line.substr(heading_mark.size(), line.size() - heading_mark.size() - 1));
            if (c == nullptr) {
                unknown = line;
                return std::nullopt;
            }
            out += heading(*c);
        } else if (line.find("@TOLVANE_") != std::string_view::npos) {
            // A misspelled placeholder, or one inside other text, fails the whole page and is
            // reported through unknown, instead of being printed in the manual.
            unknown = line;
            return std::nullopt;
        } else {
            out += line;
        }
        // A last line without a newline stays without one.
        if (end < page.size()) out += '\n';
        start = end + 1;
    }
    // The version is replaced last and over the whole text, so unlike the other placeholders it
    // may stand anywhere in a line.
    return replaced_all(out, "@PROJECT_VERSION@", program_version);
}

}  // namespace tolvane
