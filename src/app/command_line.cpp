#include "app/command_line.hpp"

#include <getopt.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "app/batch.hpp"
#include "app/command_table.hpp"
#include "app/dat_text.hpp"
#include "app/dialogue.hpp"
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

// getopt_long's view of a command's options: its letters (a leading ':' makes a missing value
// ':' rather than '?', so that the two errors differ) and its table, ended by a zero entry.
struct getopt_tables {
    std::string letters = ":";
    std::vector<option> options;
};

getopt_tables getopt_tables_of(const command_entry& command) {
    getopt_tables tables;
    for (const option_entry& o : command.options) {
        const int argument = o.value == value_kind::none ? no_argument : required_argument;
        tables.options.push_back({o.name, argument, nullptr, o.code});
        if (o.letter == 0) continue;
        tables.letters += o.letter;
        if (argument == required_argument) tables.letters += ':';
    }
    tables.options.push_back({nullptr, 0, nullptr, 0});
    return tables;
}

// Banks are counted in 32 bits: more than any file holds.
constexpr unsigned highest_bank = 0xFFFFFFFF;

// The index of value among words, or words.size() when it is none of them.
std::size_t word_index(const char* value, std::span<const char* const> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (std::strcmp(value, words[i]) == 0) return i;
    }
    return words.size();
}

// The same, in any letter case.
std::size_t word_index_ignoring_case(const char* value, std::span<const char* const> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (equal_ignoring_case(value, words[i])) return i;
    }
    return words.size();
}

parsed_command answered(int status) {
    parsed_command c;
    c.status = status;
    return c;
}

// An answer on standard output; one that cannot be written there (a full disk) is a failure.
parsed_command printed(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return answered(status_all_handled);
    }
    std::fputs(output_failure_line(errno).c_str(), stderr);
    return answered(status_some_failed);
}

std::string whole_help() {
    std::string all = std::string(text::help_usage) + text::help_interactive;
    for (const command_entry& s : subcommand_entries()) all += s.help;
    return all;
}

// A usage error: the message and where to look (the subcommand's help, if any), on standard error.
parsed_command usage_error(const command_entry& sub, const std::string& message) {
    const std::string where = *sub.name != '\0' ? std::string(" ") + sub.name : "";
    std::fprintf(stderr, "%s: %s\n", text::program_name,
                 formatted(text::usage_error, message.c_str(), where.c_str()).c_str());
    return answered(status_usage_error);
}

// What getopt_long returned for an option it could not take.
parsed_command option_error(const command_entry& sub, int returned, char** argv) {
    const char* given = argv[optind - 1];
    if (returned == ':') return usage_error(sub, formatted(text::needs_value, given));
    if (optopt != 0 && std::strncmp(given, "--", 2) != 0) {
        const char letter[] = {'-', static_cast<char>(optopt), '\0'};
        return usage_error(sub, formatted(text::unexpected_argument, letter));
    }
    return usage_error(sub, formatted(text::unexpected_argument, given));
}

// on or off; false for anything else.
bool read_switch(const char* value, bool& on) {
    const std::size_t i = word_index(value, switch_values);
    if (i == switch_values.size()) return false;
    on = i == 0;  // switch_values: on, off
    return true;
}

// A value of an NES 2.0 table: its number (a reserved one is no value) or its name, in any
// letter case; false for anything else.
bool read_table_value(const char* value, std::span<const table_name> names, unsigned& number) {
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

// "--" and the long name of the option of command that getopt_long gives as code.
std::string option_name(const command_entry& command, int code) {
    for (const option_entry& o : command.options) {
        if (o.code == code) return std::string("--") + o.name;
    }
    return "";
}

// The value of one of the NES 2.0 options into options; an empty string, or the usage error.
std::string take_nes2_value(const command_entry& sub, int which, const char* value, set_options& options) {
    const std::string option_name_text = option_name(sub, which);
    const char* option = option_name_text.c_str();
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
    case opt_timing: {
        const std::size_t i = word_index_ignoring_case(value, timing_values);
        if (i == timing_values.size()) return formatted(text::not_a_table_value, option, value, text::timing_words);
        options.timing = static_cast<timing_mode>(i);
        return "";
    }
    case opt_console:
        if (!read_table_value(value, console_tables(), number)) {
            return formatted(text::not_a_table_value, option, value, text::console_words);
        }
        options.console = number;
        return "";
    case opt_vs_ppu:
        if (!read_table_value(value, vs_ppu_tables(), number)) {
            return formatted(text::not_a_table_value, option, value, text::vs_ppu_words);
        }
        options.vs_ppu = number;
        return "";
    case opt_vs_hardware:
        if (!read_table_value(value, vs_hardware_tables(), number)) {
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
std::string take_set_value(const command_entry& sub, int which, const char* value, set_options& options) {
    bool chosen = false;
    switch (which) {
    case opt_mapper: return read_number("--mapper", value, highest_any_mapper, options.mapper);
    case opt_submapper: return read_number("--submapper", value, highest_any_submapper, options.submapper);
    case opt_mirroring: {
        const std::size_t i = word_index(value, mirroring_values);
        if (i == mirroring_values.size()) {
            return formatted(text::not_a_choice, "--mirroring", value, mirroring_values[0], mirroring_values[1]);
        }
        options.vertical_mirroring = i == 1;  // mirroring_values: horizontal, vertical
        return "";
    }
    case opt_four_screen:
    case opt_battery:
        if (!read_switch(value, chosen)) {
            return formatted(text::not_a_choice, which == opt_battery ? "--battery" : "--four-screen", value,
                             switch_values[0], switch_values[1]);
        }
        (which == opt_battery ? options.battery : options.four_screen) = chosen;
        return "";
    default: return take_nes2_value(sub, which, value, options);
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
        // What each of to_nes_mirroring_values stands for.
        constexpr std::array<mirroring_kind, to_nes_mirroring_values.size()> kinds = {
            mirroring_kind::horizontal, mirroring_kind::vertical, mirroring_kind::four_screen};
        const std::size_t i = word_index_ignoring_case(value, to_nes_mirroring_values);
        if (i == kinds.size()) return formatted(text::not_a_mirroring, value);
        options.mirroring = kinds[i];
        return "";
    }
    case opt_battery:
        if (!read_switch(value, chosen)) {
            return formatted(text::not_a_choice, "--battery", value, switch_values[0], switch_values[1]);
        }
        options.battery = chosen;
        return "";
    }
    return "";
}

// A value option of the subcommand being read.
std::string take_value(const command_entry& sub, parsed_command& c, int which, const char* value) {
    if (c.which == parsed_command::kind::to_nes) return take_to_nes_value(which, value, c.to_nes);
    return take_set_value(sub, which, value, c.set);
}

// The first argument that is not the option just read (getopt_long's optind is past it).
const char* other_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i != optind - 1) return argv[i];
    }
    return "";
}

parsed_command parse_subcommand(const command_entry& sub, int argc, char** argv) {
    parsed_command c;
    c.which = sub.kind;
    opterr = 0;  // the messages are the program's own
    const getopt_tables tables = getopt_tables_of(sub);
    int got;
    while ((got = getopt_long(argc, argv, tables.letters.c_str(), tables.options.data(), nullptr)) != -1) {
        switch (got) {
        case opt_help:
            if (argc > 2) return usage_error(sub, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return printed(std::string(text::usage_label) + (sub.help + 1));
        case opt_json: c.info.json = true; break;
        case opt_recursive: c.info.recursive = true; break;
        case opt_clear_tag: c.set.clear_tag = true; break;
        case opt_dry_run:
            (c.which == parsed_command::kind::undo ? c.undo.dry_run : c.set.dry_run) = true;
            break;
        case opt_journal:
            if (*optarg == '\0') return usage_error(sub, formatted(text::needs_value, "--journal"));
            c.set.journal.file = c.fix.journal.file = std::string(optarg);
            break;
        case opt_no_journal: c.set.journal.skip = c.fix.journal.skip = true; break;
        case opt_force: c.to_nes.force = true; break;
        case opt_db:
            if (*optarg == '\0') return usage_error(sub, formatted(text::needs_value, "--db"));
            c.check.database = c.fix.database = c.to_nes.database = std::string(optarg);
            break;
        case opt_trim: c.fix.trim = true; break;
        case opt_dat:
            if (*optarg == '\0') return usage_error(sub, formatted(text::needs_value, "--dat"));
            c.check.dats.emplace_back(optarg);
            break;
        case opt_names: c.check.names = true; break;
        case opt_form: {
            const bool for_set = c.which == parsed_command::kind::set;
            const std::size_t count = for_set ? set_form_count : form_values.size();
            const std::size_t i = word_index(optarg, std::span(form_values).first(count));
            if (i == count) {
                return usage_error(sub, formatted(for_set ? text::not_a_set_form : text::not_a_form, optarg));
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
            const std::string refused = take_value(sub, c, got, optarg);
            if (!refused.empty()) return usage_error(sub, refused);
            break;
        }
        case opt_output:
            if (*optarg == '\0') return usage_error(sub, formatted(text::needs_value, "--output"));
            c.chr.output = optarg;
            break;
        case opt_prg: c.chr.prg = true; break;
        case opt_bank: {
            unsigned bank = 0;
            if (!parse_decimal(optarg, highest_bank, bank)) {
                return usage_error(sub, formatted(text::not_a_number, "--bank", optarg, static_cast<long>(highest_bank)));
            }
            c.chr.bank = bank;
            break;
        }
        case opt_palette:
            if (!read_tile_palette(optarg, c.chr.palette)) return usage_error(sub, formatted(text::tiles_bad_palette, optarg));
            break;
        default: return option_error(sub, got, argv);
        }
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (operands.empty()) {
        if (c.which == parsed_command::kind::undo) return usage_error(sub, text::needs_one_journal);
        const bool takes_paths = c.which == parsed_command::kind::info || c.which == parsed_command::kind::check ||
                                 c.which == parsed_command::kind::fix || c.which == parsed_command::kind::rename;
        return usage_error(sub, takes_paths ? text::needs_paths : text::needs_files);
    }
    switch (c.which) {
    case parsed_command::kind::info: c.info.paths = std::move(operands); break;
    case parsed_command::kind::set:
        if (!c.set.edits_anything()) return usage_error(sub, text::set_nothing_to_change);
        if (c.set.journal.file && c.set.journal.skip) return usage_error(sub, text::journal_both_choices);
        c.set.files = std::move(operands);
        break;
    case parsed_command::kind::chr:
        if (operands.size() > 1) return usage_error(sub, formatted(text::unexpected_argument, operands[1].c_str()));
        c.chr.file = operands[0];
        break;
    case parsed_command::kind::to_nes: c.to_nes.files = std::move(operands); break;
    case parsed_command::kind::undo:
        if (operands.size() > 1) return usage_error(sub, formatted(text::unexpected_argument, operands[1].c_str()));
        c.undo.journal = operands.front();
        break;
    case parsed_command::kind::check:
        c.check.json = c.info.json;
        c.check.recursive = c.info.recursive;
        c.check.paths = std::move(operands);
        break;
    case parsed_command::kind::fix:
        if (c.fix.journal.file && c.fix.journal.skip) return usage_error(sub, text::journal_both_choices);
        c.fix.dry_run = c.set.dry_run;
        c.fix.dats = c.check.dats;
        c.fix.recursive = c.info.recursive;
        c.fix.paths = std::move(operands);
        break;
    case parsed_command::kind::rename:
        if (c.fix.journal.file && c.fix.journal.skip) return usage_error(sub, text::journal_both_choices);
        if (!c.check.dats.empty() && c.check.database) return usage_error(sub, text::rename_both_sources);
        if (c.check.dats.empty() && !c.check.database) return usage_error(sub, text::rename_no_source);
        c.rename.dats = std::move(c.check.dats);
        c.rename.database = c.check.database;
        c.rename.dry_run = c.set.dry_run;
        c.rename.recursive = c.info.recursive;
        c.rename.journal = c.fix.journal;
        c.rename.paths = std::move(operands);
        break;
    default: c.files = std::move(operands); break;
    }
    return c;
}

}  // namespace

parsed_command parse_command_line(int argc, char** argv) {
    if (argc > 1) {
        for (const command_entry& sub : subcommand_entries()) {
            if (std::strcmp(argv[1], sub.name) == 0) return parse_subcommand(sub, argc - 1, argv + 1);
        }
    }
    // No subcommand: the interactive program, with at most one image to open ("--" before a
    // name such as "info" opens that file).
    opterr = 0;
    std::optional<std::string> database;
    const command_entry& program = program_entry();
    const getopt_tables tables = getopt_tables_of(program);
    int got;
    while ((got = getopt_long(argc, argv, tables.letters.c_str(), tables.options.data(), nullptr)) != -1) {
        switch (got) {
        case opt_help:
        case opt_version:
            // An answer straight away takes nothing else: an argument after it is a mistake.
            if (argc > 2) return usage_error(program, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return got == opt_help ? printed(whole_help())
                              : printed(std::string(text::program_name) + " " + program_version + "\n");
        case opt_db:
            if (*optarg == '\0') return usage_error(program, formatted(text::needs_value, "--db"));
            database = std::string(optarg);
            break;
        default: return option_error(program, got, argv);
        }
    }
    parsed_command c;
    c.which = parsed_command::kind::interactive;
    c.database = database;
    if (optind < argc) c.file = argv[optind];
    if (optind + 1 < argc) return usage_error(program, formatted(text::unexpected_argument, argv[optind + 1]));
    return c;
}

}  // namespace tolvane
