#include "app/command_line.hpp"

#include <getopt.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/batch.hpp"
#include "app/messages.hpp"
#include "app/text_layout.hpp"
#include "app/version.hpp"
#include "ines/forms.hpp"

// The options are read with getopt_long, the C library's own parser, rather than CLI11: linked
// in, CLI11 (with the iostreams and locale parts of the C++ runtime it needs) made every start of
// the program 0.55 ms slower, 28% of its whole start-up, also when it was given no argument.

namespace tolvane {

namespace {

// The most any header holds (NES 2.0's); what a file's form allows is checked per file.
const unsigned highest_any_mapper = highest_mapper(header_form::nes2);
const unsigned highest_any_submapper = highest_submapper(header_form::nes2);

// The values getopt_long gives for options without a one-letter form.
enum long_only : int {
    opt_version = 256,
    opt_json,
    opt_mapper,
    opt_submapper,
    opt_mirroring,
    opt_four_screen,
    opt_battery,
    opt_clear_tag,
    opt_dry_run,
    opt_db,
    opt_form,
    opt_trim,
};

// A leading ':' makes a missing value ':' rather than '?', so that the two errors differ.
constexpr const char* top_letters = ":h";
constexpr std::array<option, 4> top_options = {{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, opt_version},
    {"db", required_argument, nullptr, opt_db},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* info_letters = ":hr";
constexpr std::array<option, 4> info_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"json", no_argument, nullptr, opt_json},
    {"recursive", no_argument, nullptr, 'r'},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* set_letters = ":h";
constexpr std::array<option, 9> set_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"mapper", required_argument, nullptr, opt_mapper},
    {"submapper", required_argument, nullptr, opt_submapper},
    {"mirroring", required_argument, nullptr, opt_mirroring},
    {"four-screen", required_argument, nullptr, opt_four_screen},
    {"battery", required_argument, nullptr, opt_battery},
    {"clear-tag", no_argument, nullptr, opt_clear_tag},
    {"dry-run", no_argument, nullptr, opt_dry_run},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* convert_letters = ":h";
constexpr std::array<option, 2> convert_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
}};

constexpr const char* check_letters = ":hr";
constexpr std::array<option, 5> check_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"db", required_argument, nullptr, opt_db},
    {"json", no_argument, nullptr, opt_json},
    {"recursive", no_argument, nullptr, 'r'},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* fix_letters = ":hr";
constexpr std::array<option, 7> fix_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"db", required_argument, nullptr, opt_db},
    {"dry-run", no_argument, nullptr, opt_dry_run},
    {"form", required_argument, nullptr, opt_form},
    {"recursive", no_argument, nullptr, 'r'},
    {"trim", no_argument, nullptr, opt_trim},
    {nullptr, 0, nullptr, 0},
}};

struct subcommand {
    const char* name;
    parsed_command::kind which;
    const char* help;
    const char* letters;
    const option* options;
};
constexpr std::array<subcommand, 6> subcommands = {{
    {"info", parsed_command::kind::info, text::help_info, info_letters, info_options_table.data()},
    {"set", parsed_command::kind::set, text::help_set, set_letters, set_options_table.data()},
    {"fam", parsed_command::kind::fam, text::help_fam, convert_letters, convert_options_table.data()},
    {"pasofami", parsed_command::kind::pasofami, text::help_pasofami, convert_letters, convert_options_table.data()},
    {"check", parsed_command::kind::check, text::help_check, check_letters, check_options_table.data()},
    {"fix", parsed_command::kind::fix, text::help_fix, fix_letters, fix_options_table.data()},
}};

// --form's words, in the order of fix_form.
constexpr std::array<const char*, 3> form_words = {"nes2", "ines", "keep"};

bool read_form(const char* value, fix_form& form) {
    for (std::size_t i = 0; i < form_words.size(); ++i) {
        if (std::strcmp(value, form_words[i]) == 0) {
            form = static_cast<fix_form>(i);
            return true;
        }
    }
    return false;
}

parsed_command answered(int status) {
    parsed_command c;
    c.status = status;
    return c;
}

parsed_command printed(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return answered(std::fflush(stdout) == 0 ? status_all_handled : status_some_failed);
}

std::string whole_help() {
    std::string all = std::string(text::help_usage) + text::help_interactive;
    for (const subcommand& s : subcommands) all += s.help;
    return all;
}

// A usage error: the message and where to look, on standard error.
parsed_command usage_error(const subcommand* sub, const std::string& message) {
    const std::string where = sub != nullptr ? std::string(" ") + sub->name : "";
    std::fprintf(stderr, "%s: %s\n", text::program_name,
                 formatted(text::usage_error, message.c_str(), where.c_str()).c_str());
    return answered(status_usage_error);
}

// What getopt_long returned for an option it could not take.
parsed_command option_error(const subcommand* sub, int returned, char** argv) {
    const char* given = argv[optind - 1];
    if (returned == ':') return usage_error(sub, formatted(text::needs_value, given));
    if (optopt != 0 && std::strncmp(given, "--", 2) != 0) {
        const char letter[] = {'-', static_cast<char>(optopt), '\0'};
        return usage_error(sub, formatted(text::unexpected_argument, letter));
    }
    return usage_error(sub, formatted(text::unexpected_argument, given));
}

// One of two words; false for anything else.
bool read_choice(const char* value, const char* yes, const char* no, bool& chosen) {
    if (std::strcmp(value, yes) == 0 || std::strcmp(value, no) == 0) {
        chosen = std::strcmp(value, yes) == 0;
        return true;
    }
    return false;
}

// The value of one of set's options into options; an empty string, or the usage error.
std::string take_set_value(int which, const char* value, set_options& options) {
    unsigned number = 0;
    bool chosen = false;
    switch (which) {
    case opt_mapper:
        if (!parse_decimal(value, highest_any_mapper, number)) {
            return formatted(text::not_a_number, "--mapper", value, static_cast<long>(highest_any_mapper));
        }
        options.mapper = number;
        return "";
    case opt_submapper:
        if (!parse_decimal(value, highest_any_submapper, number)) {
            return formatted(text::not_a_number, "--submapper", value, static_cast<long>(highest_any_submapper));
        }
        options.submapper = number;
        return "";
    case opt_mirroring:
        if (!read_choice(value, "vertical", "horizontal", chosen)) {
            return formatted(text::not_a_choice, "--mirroring", value, "horizontal", "vertical");
        }
        options.vertical_mirroring = chosen;
        return "";
    case opt_four_screen:
    case opt_battery:
        if (!read_choice(value, "on", "off", chosen)) {
            return formatted(text::not_a_choice, which == opt_battery ? "--battery" : "--four-screen", value, "on",
                             "off");
        }
        (which == opt_battery ? options.battery : options.four_screen) = chosen;
        return "";
    }
    return "";
}

// The first argument that is not the option just read (getopt_long's optind is past it).
const char* other_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i != optind - 1) return argv[i];
    }
    return "";
}

parsed_command parse_subcommand(const subcommand& sub, int argc, char** argv) {
    parsed_command c;
    c.which = sub.which;
    opterr = 0;  // the messages are the program's own
    int got;
    while ((got = getopt_long(argc, argv, sub.letters, sub.options, nullptr)) != -1) {
        switch (got) {
        case 'h':
            if (argc > 2) return usage_error(&sub, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return printed(std::string("Usage: ") + (sub.help + 1));
        case opt_json: c.info.json = true; break;
        case 'r': c.info.recursive = true; break;
        case opt_clear_tag: c.set.clear_tag = true; break;
        case opt_db: c.check.database = c.fix.database = std::string(optarg); break;
        case opt_trim: c.fix.trim = true; break;
        case opt_form:
            if (!read_form(optarg, c.fix.form)) return usage_error(&sub, formatted(text::not_a_form, optarg));
            break;
        case opt_dry_run: c.set.dry_run = true; break;
        case opt_mapper:
        case opt_submapper:
        case opt_mirroring:
        case opt_four_screen:
        case opt_battery: {
            const std::string refused = take_set_value(got, optarg, c.set);
            if (!refused.empty()) return usage_error(&sub, refused);
            break;
        }
        default: return option_error(&sub, got, argv);
        }
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (operands.empty()) {
        const bool takes_paths = c.which == parsed_command::kind::info || c.which == parsed_command::kind::check ||
                                 c.which == parsed_command::kind::fix;
        return usage_error(&sub, takes_paths ? text::needs_paths : text::needs_files);
    }
    switch (c.which) {
    case parsed_command::kind::info: c.info.paths = std::move(operands); break;
    case parsed_command::kind::set:
        if (!c.set.edits_anything()) return usage_error(&sub, text::set_nothing_to_change);
        c.set.files = std::move(operands);
        break;
    case parsed_command::kind::check:
        c.check.json = c.info.json;
        c.check.recursive = c.info.recursive;
        c.check.paths = std::move(operands);
        break;
    case parsed_command::kind::fix:
        c.fix.dry_run = c.set.dry_run;
        c.fix.recursive = c.info.recursive;
        c.fix.paths = std::move(operands);
        break;
    default: c.files = std::move(operands); break;
    }
    return c;
}

}  // namespace

parsed_command parse_command_line(int argc, char** argv) {
    if (argc > 1) {
        for (const subcommand& sub : subcommands) {
            if (std::strcmp(argv[1], sub.name) == 0) return parse_subcommand(sub, argc - 1, argv + 1);
        }
    }
    // No subcommand: the interactive program, with at most one image to open ("--" before a
    // name such as "info" opens that file).
    opterr = 0;
    std::optional<std::string> database;
    int got;
    while ((got = getopt_long(argc, argv, top_letters, top_options.data(), nullptr)) != -1) {
        switch (got) {
        case 'h':
        case opt_version:
            // An answer straight away takes nothing else: an argument after it is a mistake.
            if (argc > 2) return usage_error(nullptr, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return got == 'h' ? printed(whole_help())
                              : printed(std::string(text::program_name) + " " + program_version + "\n");
        case opt_db: database = std::string(optarg); break;
        default: return option_error(nullptr, got, argv);
        }
    }
    parsed_command c;
    c.which = parsed_command::kind::interactive;
    c.database = database;
    if (optind < argc) c.file = argv[optind];
    if (optind + 1 < argc) return usage_error(nullptr, formatted(text::unexpected_argument, argv[optind + 1]));
    return c;
}

}  // namespace tolvane
