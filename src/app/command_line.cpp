#include "app/command_line.hpp"

#include <getopt.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <string>
#include <string_view>

#include "app/batch.hpp"
#include "app/messages.hpp"
#include "app/text_layout.hpp"
#include "app/version.hpp"
#include "files/names.hpp"
#include "ines/edits.hpp"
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
    opt_bank,
    opt_prg,
    opt_palette,
    opt_prg_ram,
    opt_prg_nvram,
    opt_chr_ram,
    opt_chr_nvram,
    opt_timing,
    opt_console,
    opt_vs_ppu,
    opt_vs_hardware,
    opt_expansion,
    opt_journal,
    opt_no_journal,
    opt_force,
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
constexpr std::array<option, 21> set_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"mapper", required_argument, nullptr, opt_mapper},
    {"submapper", required_argument, nullptr, opt_submapper},
    {"mirroring", required_argument, nullptr, opt_mirroring},
    {"four-screen", required_argument, nullptr, opt_four_screen},
    {"battery", required_argument, nullptr, opt_battery},
    {"clear-tag", no_argument, nullptr, opt_clear_tag},
    {"dry-run", no_argument, nullptr, opt_dry_run},
    {"prg-ram", required_argument, nullptr, opt_prg_ram},
    {"prg-nvram", required_argument, nullptr, opt_prg_nvram},
    {"chr-ram", required_argument, nullptr, opt_chr_ram},
    {"chr-nvram", required_argument, nullptr, opt_chr_nvram},
    {"timing", required_argument, nullptr, opt_timing},
    {"console", required_argument, nullptr, opt_console},
    {"vs-ppu", required_argument, nullptr, opt_vs_ppu},
    {"vs-hardware", required_argument, nullptr, opt_vs_hardware},
    {"expansion", required_argument, nullptr, opt_expansion},
    {"form", required_argument, nullptr, opt_form},
    {"journal", required_argument, nullptr, opt_journal},
    {"no-journal", no_argument, nullptr, opt_no_journal},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* convert_letters = ":h";
constexpr std::array<option, 2> convert_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* to_nes_letters = ":h";
constexpr std::array<option, 8> to_nes_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"db", required_argument, nullptr, opt_db},
    {"mapper", required_argument, nullptr, opt_mapper},
    {"submapper", required_argument, nullptr, opt_submapper},
    {"mirroring", required_argument, nullptr, opt_mirroring},
    {"battery", required_argument, nullptr, opt_battery},
    {"force", no_argument, nullptr, opt_force},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* undo_letters = ":h";
constexpr std::array<option, 3> undo_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"dry-run", no_argument, nullptr, opt_dry_run},
    {nullptr, 0, nullptr, 0},
}};

constexpr const char* chr_letters = ":ho:";
constexpr std::array<option, 6> chr_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"output", required_argument, nullptr, 'o'},
    {"bank", required_argument, nullptr, opt_bank},
    {"prg", no_argument, nullptr, opt_prg},
    {"palette", required_argument, nullptr, opt_palette},
    {nullptr, 0, nullptr, 0},
}};
// Banks are counted in 32 bits: more than any file holds.
constexpr unsigned highest_bank = 0xFFFFFFFF;

constexpr const char* check_letters = ":hr";
constexpr std::array<option, 5> check_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"db", required_argument, nullptr, opt_db},
    {"json", no_argument, nullptr, opt_json},
    {"recursive", no_argument, nullptr, 'r'},
    {nullptr, 0, nullptr, 0},
}};
constexpr const char* fix_letters = ":hr";
constexpr std::array<option, 9> fix_options_table = {{
    {"help", no_argument, nullptr, 'h'},
    {"db", required_argument, nullptr, opt_db},
    {"dry-run", no_argument, nullptr, opt_dry_run},
    {"form", required_argument, nullptr, opt_form},
    {"journal", required_argument, nullptr, opt_journal},
    {"no-journal", no_argument, nullptr, opt_no_journal},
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
constexpr std::array<subcommand, 9> subcommands = {{
    {"info", parsed_command::kind::info, text::help_info, info_letters, info_options_table.data()},
    {"set", parsed_command::kind::set, text::help_set, set_letters, set_options_table.data()},
    {"fam", parsed_command::kind::fam, text::help_fam, convert_letters, convert_options_table.data()},
    {"pasofami", parsed_command::kind::pasofami, text::help_pasofami, convert_letters, convert_options_table.data()},
    {"chr", parsed_command::kind::chr, text::help_chr, chr_letters, chr_options_table.data()},
    {"to-nes", parsed_command::kind::to_nes, text::help_to_nes, to_nes_letters, to_nes_options_table.data()},
    {"undo", parsed_command::kind::undo, text::help_undo, undo_letters, undo_options_table.data()},
    {"check", parsed_command::kind::check, text::help_check, check_letters, check_options_table.data()},
    {"fix", parsed_command::kind::fix, text::help_fix, fix_letters, fix_options_table.data()},
}};

// --form's words, in the order of fix_form; set takes the first two, in the order of set_form.
constexpr std::array<const char*, 3> form_words = {"nes2", "ines", "keep"};
constexpr std::size_t set_form_words = 2;

// The index of value in the first count of form_words, or count when it is none of them.
std::size_t form_index(const char* value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(value, form_words[i]) == 0) return i;
    }
    return count;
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

// A value of an NES 2.0 table: its number (a reserved one is no value) or its name, in any
// letter case; false for anything else.
using table_name = const char* (*)(unsigned);
bool read_table_value(const char* value, std::initializer_list<table_name> names, unsigned& number) {
    constexpr unsigned table_size = 16;
    unsigned given = 0;
    if (parse_decimal(value, table_size - 1, given)) {
        for (const table_name name_of : names) {
            if (name_of(given) != nullptr) {
                number = given;
                return true;
            }
        }
        return false;
    }
    for (unsigned i = 0; i < table_size; ++i) {
        for (const table_name name_of : names) {
            const char* name = name_of(i);
            if (name != nullptr && equal_ignoring_case(name, value)) {
                number = i;
                return true;
            }
        }
    }
    return false;
}

// The three console types of byte 7 by the names the header screen gives them.
const char* basic_console_name(unsigned type) {
    return type <= static_cast<unsigned>(console_type::playchoice) ? console_name(static_cast<console_type>(type))
                                                                   : nullptr;
}

// --timing's words, in the order of timing_mode.
constexpr std::array<const char*, 4> timing_words = {"ntsc", "pal", "multi", "dendy"};

// The value of one of the NES 2.0 options into options; an empty string, or the usage error.
std::string take_nes2_value(int which, const char* value, set_options& options) {
    std::string option_name;
    for (const option& o : set_options_table) {
        if (o.val == which && o.name != nullptr) option_name = std::string("--") + o.name;
    }
    const char* option = option_name.c_str();
    unsigned number = 0;
    switch (which) {
    case opt_prg_ram:
    case opt_prg_nvram:
    case opt_chr_ram:
    case opt_chr_nvram: {
        if (!parse_decimal(value, std::numeric_limits<unsigned>::max(), number) || !ram_shift_for(number)) {
            return formatted(text::not_a_ram_size, option, value);
        }
        std::optional<std::uint32_t>* sizes[] = {&options.prg_ram, &options.prg_nvram, &options.chr_ram,
                                                 &options.chr_nvram};
        *sizes[which - opt_prg_ram] = number;
        return "";
    }
    case opt_timing:
        for (std::size_t i = 0; i < timing_words.size(); ++i) {
            if (equal_ignoring_case(value, timing_words[i])) {
                options.timing = static_cast<timing_mode>(i);
                return "";
            }
        }
        return formatted(text::not_a_table_value, option, value, text::timing_words);
    case opt_console:
        if (!read_table_value(value, {extended_console_name, basic_console_name}, number)) {
            return formatted(text::not_a_table_value, option, value, text::console_words);
        }
        options.console = number;
        return "";
    case opt_vs_ppu:
        if (!read_table_value(value, {vs_ppu_name}, number)) {
            return formatted(text::not_a_table_value, option, value, text::vs_ppu_words);
        }
        options.vs_ppu = number;
        return "";
    case opt_vs_hardware:
        if (!read_table_value(value, {vs_hardware_name}, number)) {
            return formatted(text::not_a_table_value, option, value, text::vs_hardware_words);
        }
        options.vs_hardware = number;
        return "";
    case opt_expansion:
        if (!parse_decimal(value, highest_expansion_device, number)) {
            return formatted(text::not_a_table_value, option, value, text::expansion_words);
        }
        options.expansion = number;
        return "";
    }
    return "";
}

// A decimal number from 0 to highest into number; an empty string, or the usage error.
std::string read_number(const char* option, const char* value, unsigned highest, std::optional<unsigned>& number) {
    unsigned read = 0;
    if (!parse_decimal(value, highest, read)) return formatted(text::not_a_number, option, value, static_cast<long>(highest));
    number = read;
    return "";
}

// The value of one of set's options into options; an empty string, or the usage error.
std::string take_set_value(int which, const char* value, set_options& options) {
    bool chosen = false;
    switch (which) {
    case opt_mapper: return read_number("--mapper", value, highest_any_mapper, options.mapper);
    case opt_submapper: return read_number("--submapper", value, highest_any_submapper, options.submapper);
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
    default: return take_nes2_value(which, value, options);
    }
}

// The value of one of to-nes's options into options; an empty string, or the usage error.
std::string take_to_nes_value(int which, const char* value, to_nes_options& options) {
    unsigned number = 0;
    bool chosen = false;
    switch (which) {
    case opt_mapper: return read_number("--mapper", value, highest_rebuilt_mapper, options.mapper);
    case opt_submapper:
        // What an iNES header implies: only submapper 0 can be given.
        if (!parse_decimal(value, 0, number)) return formatted(text::to_nes_submapper, value);
        return "";
    case opt_mirroring: {
        constexpr std::array<std::pair<const char*, mirroring_kind>, 3> words = {{
            {"h", mirroring_kind::horizontal}, {"v", mirroring_kind::vertical}, {"4", mirroring_kind::four_screen},
        }};
        for (const auto& [word, kind] : words) {
            if (equal_ignoring_case(value, word)) {
                options.mirroring = kind;
                return "";
            }
        }
        return formatted(text::not_a_mirroring, value);
    }
    case opt_battery:
        if (!read_choice(value, "on", "off", chosen)) return formatted(text::not_a_choice, "--battery", value, "on", "off");
        options.battery = chosen;
        return "";
    }
    return "";
}

// A value option of the subcommand being read.
std::string take_value(parsed_command& c, int which, const char* value) {
    if (c.which == parsed_command::kind::to_nes) return take_to_nes_value(which, value, c.to_nes);
    return take_set_value(which, value, c.set);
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
        case opt_dry_run:
            (c.which == parsed_command::kind::undo ? c.undo.dry_run : c.set.dry_run) = true;
            break;
        case opt_journal:
            if (*optarg == '\0') return usage_error(&sub, formatted(text::needs_value, "--journal"));
            c.set.journal.file = c.fix.journal.file = std::string(optarg);
            break;
        case opt_no_journal: c.set.journal.skip = c.fix.journal.skip = true; break;
        case opt_force: c.to_nes.force = true; break;
        case opt_db: c.check.database = c.fix.database = c.to_nes.database = std::string(optarg); break;
        case opt_trim: c.fix.trim = true; break;
        case opt_form: {
            const bool for_set = c.which == parsed_command::kind::set;
            const std::size_t count = for_set ? set_form_words : form_words.size();
            const std::size_t i = form_index(optarg, count);
            if (i == count) {
                return usage_error(&sub, formatted(for_set ? text::not_a_set_form : text::not_a_form, optarg));
            }
            if (for_set) {
                c.set.form = static_cast<set_form>(i);
            } else {
                c.fix.form = static_cast<fix_form>(i);
            }
            break;
        }
        case opt_mapper:
        case opt_submapper:
        case opt_mirroring:
        case opt_four_screen:
        case opt_battery:
        case opt_prg_ram:
        case opt_prg_nvram:
        case opt_chr_ram:
        case opt_chr_nvram:
        case opt_timing:
        case opt_console:
        case opt_vs_ppu:
        case opt_vs_hardware:
        case opt_expansion: {
            const std::string refused = take_value(c, got, optarg);
            if (!refused.empty()) return usage_error(&sub, refused);
            break;
        }
        case 'o':
            if (*optarg == '\0') return usage_error(&sub, formatted(text::needs_value, "--output"));
            c.chr.output = optarg;
            break;
        case opt_prg: c.chr.prg = true; break;
        case opt_bank: {
            unsigned bank = 0;
            if (!parse_decimal(optarg, highest_bank, bank)) {
                return usage_error(&sub, formatted(text::not_a_number, "--bank", optarg, static_cast<long>(highest_bank)));
            }
            c.chr.bank = bank;
            break;
        }
        case opt_palette:
            if (!read_tile_palette(optarg, c.chr.palette)) return usage_error(&sub, formatted(text::tiles_bad_palette, optarg));
            break;
        default: return option_error(&sub, got, argv);
        }
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (operands.empty()) {
        if (c.which == parsed_command::kind::undo) return usage_error(&sub, text::needs_one_journal);
        const bool takes_paths = c.which == parsed_command::kind::info || c.which == parsed_command::kind::check ||
                                 c.which == parsed_command::kind::fix;
        return usage_error(&sub, takes_paths ? text::needs_paths : text::needs_files);
    }
    switch (c.which) {
    case parsed_command::kind::info: c.info.paths = std::move(operands); break;
    case parsed_command::kind::set:
        if (!c.set.edits_anything()) return usage_error(&sub, text::set_nothing_to_change);
        if (c.set.journal.file && c.set.journal.skip) return usage_error(&sub, text::journal_both_choices);
        c.set.files = std::move(operands);
        break;
    case parsed_command::kind::chr:
        if (operands.size() > 1) return usage_error(&sub, formatted(text::unexpected_argument, operands[1].c_str()));
        c.chr.file = operands[0];
        break;
    case parsed_command::kind::to_nes: c.to_nes.files = std::move(operands); break;
    case parsed_command::kind::undo:
        if (operands.size() > 1) return usage_error(&sub, formatted(text::unexpected_argument, operands[1].c_str()));
        c.undo.journal = operands.front();
        break;
    case parsed_command::kind::check:
        c.check.json = c.info.json;
        c.check.recursive = c.info.recursive;
        c.check.paths = std::move(operands);
        break;
    case parsed_command::kind::fix:
        if (c.fix.journal.file && c.fix.journal.skip) return usage_error(&sub, text::journal_both_choices);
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
