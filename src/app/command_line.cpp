#include "app/command_line.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/commands/check_command.hpp"
#include "app/commands/chr_command.hpp"
#include "app/command_table.hpp"
#include "app/commands/convert_command.hpp"
#include "app/texts/dialogue.hpp"
#include "app/editor/editor.hpp"
#include "app/commands/fix_command.hpp"
#include "app/texts/dat_text.hpp"
#include "app/commands/rename_command.hpp"
#include "app/commands/info_command.hpp"
#include "app/commands/journals_command.hpp"
#include "app/texts/messages.hpp"
#include "app/commands/set_command.hpp"
#include "app/texts/text_layout.hpp"
#include "app/commands/to_nes_command.hpp"
#include "app/commands/undo_command.hpp"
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
// Threads for -j: more than any machine this runs on has processors.
constexpr unsigned highest_jobs = 1024;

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

// "--" and the long name of an option.
std::string dashed(const option_entry& entry) { return std::string("--") + entry.name; }

// The first argument that is not the option just read (getopt_long's optind is past it).
const char* other_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i != optind - 1) return argv[i];
    }
    return "";
}

// The value of one of the NES 2.0 options into options; an empty string, or the usage error.
std::string take_nes2_value(const option_entry& entry, const char* value, set_options& options) {
    const std::string option_name_text = dashed(entry);
    const char* option = option_name_text.c_str();
    unsigned number = 0;
    switch (entry.code) {
    case opt_prg_ram:
    case opt_prg_nvram:
    case opt_chr_ram:
    case opt_chr_nvram: {
        if (!parse_decimal(value, std::numeric_limits<unsigned>::max(), number) || !ram_shift_for(number)) {
            return formatted(text::not_a_ram_size, option, value);
        }
        // By the option's place after --prg-ram, in this order.
        static_assert(opt_prg_nvram == opt_prg_ram + 1 && opt_chr_ram == opt_prg_ram + 2 &&
                      opt_chr_nvram == opt_prg_ram + 3);
        std::optional<std::uint32_t>* sizes[] = {&options.prg_ram, &options.prg_nvram, &options.chr_ram,
                                                 &options.chr_nvram};
        *sizes[entry.code - opt_prg_ram] = number;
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
        if (!parse_decimal(value, highest_expansion_device, number) || !expansion_device_defined(number)) {
            return formatted(text::not_a_table_value, option, value, text::expansion_words);
        }
        options.expansion = number;
        return "";
    default: break;
    }
    return "";
}

// A decimal number from 0 to highest into number; an empty string, or the usage error.
std::string read_number(const option_entry& entry, const char* value, unsigned highest,
                        std::optional<unsigned>& number) {
    unsigned read = 0;
    if (!parse_decimal(value, highest, read)) {
        return formatted(text::not_a_number, dashed(entry).c_str(), value, static_cast<long>(highest));
    }
    number = read;
    return "";
}

// on or off into on; an empty string, or the usage error.
std::string read_switch_value(const option_entry& entry, const char* value, std::optional<bool>& on) {
    bool chosen = false;
    if (!read_switch(value, chosen)) {
        return formatted(text::not_a_choice, dashed(entry).c_str(), value, switch_values[0], switch_values[1]);
    }
    on = chosen;
    return "";
}

// What each of mirroring_values stands for.
constexpr std::array<mirroring_kind, mirroring_values.size()> mirroring_kinds = {
    mirroring_kind::horizontal,   mirroring_kind::vertical, mirroring_kind::four_screen,
    mirroring_kind::horizontal, mirroring_kind::vertical, mirroring_kind::four_screen};

// --mirroring's value, in any letter case; an empty string, or the usage error.
std::string read_mirroring(const char* value, std::optional<mirroring_kind>& kind) {
    const std::size_t i = word_index_ignoring_case(value, mirroring_values);
    if (i == mirroring_values.size()) return formatted(text::not_a_mirroring, value);
    kind = mirroring_kinds[i];
    return "";
}

// A file's name, which may not be empty; an empty string, or the usage error.
std::string read_name(const option_entry& entry, const char* value, std::optional<std::string>& name) {
    if (*value == '\0') return formatted(text::needs_value, dashed(entry).c_str());
    name = std::string(value);
    return "";
}

// --form's value among the first count of form_values; its index, or count.
std::size_t form_index(const char* value, std::size_t count) {
    return word_index(value, std::span(form_values).first(count));
}

// What a subcommand without its operands is told.
const char* operands_needed(const command_entry& command) {
    if (command.operands.files == file_kind::journal) return text::needs_one_journal;
    return std::string_view(command.operands.usage) == "PATH..." ? text::needs_paths : text::needs_files;
}

// The option of command that getopt_long gives as code; nullptr for none (an error it found).
const option_entry* option_of(const command_entry& command, int code) {
    for (const option_entry& o : command.options) {
        if (o.code == code) return &o;
    }
    return nullptr;
}

// The edits between a and b (a letter put in, taken out, changed, or two neighbours swapped),
// ASCII letters in any case.
std::size_t edits_between(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = lower_ascii(a[i - 1]) == lower_ascii(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && lower_ascii(a[i - 1]) == lower_ascii(b[j - 2]) &&
                lower_ascii(a[i - 2]) == lower_ascii(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The most edits by which a first argument is taken for a mistyped subcommand.
constexpr std::size_t most_edits_of_a_typo = 2;

// The subcommand word is a mistyping of (the nearest, the first of equals), or nullptr.
const command_entry* mistyped_subcommand(std::string_view word) {
    const command_entry* nearest = nullptr;
    std::size_t fewest = most_edits_of_a_typo + 1;
    for (const command_entry& sub : subcommand_entries()) {
        const std::size_t edits = edits_between(word, sub.name);
        if (edits < fewest) {
            nearest = &sub;
            fewest = edits;
        }
    }
    return nearest;
}

// Whether the editor would find an image by the name given on the command line: as spelled, or
// as the prompt finds a typed name (ignoring case).
bool names_a_file(const std::string& given) {
    if (name_is_taken(given.c_str())) return true;
    if (given.size() >= name_field_size) return false;
    name_field typed{};
    copy_name(typed, given.c_str());
    return name_is_taken(image_name_for(typed.data()).path.data());
}

// The usage error of operands where sub takes them as its table says (one, or at least one, or
// none), or an empty string.
std::string operands_error(const command_entry& sub, const std::vector<std::string>& operands) {
    if (*sub.operands.usage == '\0' || (sub.operands.single && operands.size() > 1)) {
        if (!operands.empty()) {
            return formatted(text::unexpected_argument, operands[*sub.operands.usage == '\0' ? 0 : 1].c_str());
        }
        return "";
    }
    return operands.empty() ? operands_needed(sub) : "";
}

// How a subcommand's handler reads its own options value: each option given to take (its value,
// or nullptr for a flag), then the operands to finish, which checks them (operands_error, or a
// rule of its own); each gives an empty string, or the usage error. run is what main calls with
// the value.
template <typename Options>
struct subcommand_reader {
    std::string (*take)(const option_entry& entry, const char* value, Options& options);
    std::string (*finish)(const command_entry& sub, std::vector<std::string>& operands, Options& options);
    int (*run)(const Options& options);
};

template <typename Options>
parsed_command read_subcommand(const command_entry& sub, int argc, char** argv, const subcommand_reader<Options>& reader,
                               Options options = {}) {
    opterr = 0;  // the messages are the program's own
    const getopt_tables tables = getopt_tables_of(sub);
    int got;
    while ((got = getopt_long(argc, argv, tables.letters.c_str(), tables.options.data(), nullptr)) != -1) {
        const option_entry* entry = option_of(sub, got);
        if (entry == nullptr) return option_error(sub, got, argv);
        if (entry->code == opt_help) {
            if (argc > 2) return usage_error(sub, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return printed(text::usage_label + help_of(sub).substr(1));
        }
        const std::string refused = reader.take(*entry, optarg, options);
        if (!refused.empty()) return usage_error(sub, refused);
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    const std::string refused = reader.finish(sub, operands, options);
    if (!refused.empty()) return usage_error(sub, refused);
    parsed_command c;
    c.which = sub.kind;
    c.run = [options = std::move(options), run = reader.run] { return run(options); };
    return c;
}

// ---- each subcommand's options ------------------------------------------------------------------

// -j N into jobs; an empty string, or the usage error.
std::string read_jobs(const option_entry& entry, const char* value, unsigned& jobs) {
    std::optional<unsigned> read;
    std::string refused = read_number(entry, value, highest_jobs, read);
    if (read) jobs = *read;
    return refused;
}

std::string take_info(const option_entry& entry, const char* value, info_options& options) {
    switch (entry.code) {
    case opt_json: options.json = true; break;
    case opt_recursive: options.recursive = true; break;
    case opt_jobs: return read_jobs(entry, value, options.jobs);
    default: break;
    }
    return "";
}

std::string finish_info(const command_entry& sub, std::vector<std::string>& operands, info_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    options.paths = std::move(operands);
    return "";
}

std::string take_set(const option_entry& entry, const char* value, set_options& options) {
    switch (entry.code) {
    case opt_mapper: return read_number(entry, value, highest_any_mapper, options.mapper);
    case opt_submapper: return read_number(entry, value, highest_any_submapper, options.submapper);
    case opt_mirroring: {
        std::optional<mirroring_kind> kind;
        const std::string refused = read_mirroring(value, kind);
        if (kind == mirroring_kind::four_screen) {
            options.four_screen = true;
        } else if (kind) {
            options.vertical_mirroring = kind == mirroring_kind::vertical;
        }
        return refused;
    }
    case opt_four_screen: return read_switch_value(entry, value, options.four_screen);
    case opt_battery: return read_switch_value(entry, value, options.battery);
    case opt_clear_tag: options.clear_tag = true; return "";
    case opt_dry_run: options.dry_run = true; return "";
    case opt_form: {
        const std::size_t i = form_index(value, set_form_count);
        if (i == set_form_count) return formatted(text::not_a_set_form, value);
        options.form = static_cast<set_form>(i);
        return "";
    }
    case opt_journal: return read_name(entry, value, options.journal.file);
    case opt_no_journal: options.journal.skip = true; return "";
    default: return take_nes2_value(entry, value, options);
    }
}

std::string finish_set(const command_entry& sub, std::vector<std::string>& operands, set_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    if (!options.edits_anything()) return text::set_nothing_to_change;
    if (options.journal.file && options.journal.skip) return text::journal_both_choices;
    options.files = std::move(operands);
    return "";
}

// -o names the output of one file only.
std::string one_output_error(const std::optional<std::string>& output, const std::vector<std::string>& operands) {
    if (!output || operands.size() <= 1) return "";
    return formatted(text::output_many_images, std::to_string(operands.size()).c_str());
}

// fam and pasofami: the images, and -o for the one image's output (pasofami: the base of its
// three, which never go to standard output).
struct convert_options {
    std::vector<std::string> files;
    std::optional<std::string> output;
};
std::string take_convert(const option_entry& entry, const char* value, convert_options& options) {
    return entry.code == opt_output ? read_name(entry, value, options.output) : "";
}
std::string finish_convert(const command_entry& sub, std::vector<std::string>& operands, convert_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    if (const std::string wrong = one_output_error(options.output, operands); !wrong.empty()) return wrong;
    if (sub.kind == command_kind::pasofami && options.output == "-") return formatted(text::output_not_standard, sub.name);
    options.files = std::move(operands);
    return "";
}
int run_fam(const convert_options& options) { return run_convert(conversion_kind::fam, options.files, options.output); }
int run_pasofami(const convert_options& options) {
    return run_convert(conversion_kind::pasofami, options.files, options.output);
}

std::string take_chr(const option_entry& entry, const char* value, chr_options& options) {
    switch (entry.code) {
    case opt_output: return read_name(entry, value, options.output);
    case opt_prg: options.prg = true; return "";
    case opt_bank: {
        unsigned bank = 0;
        if (!parse_decimal(value, highest_bank, bank)) {
            return formatted(text::not_a_number, dashed(entry).c_str(), value, static_cast<long>(highest_bank));
        }
        options.bank = bank;
        return "";
    }
    case opt_palette:
        if (!read_tile_palette(value, options.palette)) return formatted(text::tiles_bad_palette, value);
        return "";
    default: return "";
    }
}

std::string finish_chr(const command_entry& sub, std::vector<std::string>& operands, chr_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    options.file = operands.front();
    return "";
}

std::string take_to_nes(const option_entry& entry, const char* value, to_nes_options& options) {
    switch (entry.code) {
    case opt_db: return read_name(entry, value, options.database);
    case opt_mapper: return read_number(entry, value, highest_rebuilt_mapper, options.mapper);
    case opt_submapper: {
        // What an iNES header implies: only submapper 0 can be given.
        unsigned number = 0;
        if (!parse_decimal(value, 0, number)) return formatted(text::to_nes_submapper, value);
        return "";
    }
    case opt_mirroring: return read_mirroring(value, options.mirroring);
    case opt_battery: return read_switch_value(entry, value, options.battery);
    case opt_force: options.force = true; return "";
    case opt_output: return read_name(entry, value, options.output);
    default: return "";
    }
}

std::string finish_to_nes(const command_entry& sub, std::vector<std::string>& operands, to_nes_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    if (const std::string wrong = one_output_error(options.output, operands); !wrong.empty()) return wrong;
    options.files = std::move(operands);
    return "";
}

std::string take_undo(const option_entry& entry, const char*, undo_options& options) {
    if (entry.code == opt_dry_run) options.dry_run = true;
    if (entry.code == opt_last) options.last = true;
    return "";
}

std::string finish_undo(const command_entry& sub, std::vector<std::string>& operands, undo_options& options) {
    if (options.last) return operands.empty() ? "" : text::undo_last_and_file;
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    options.journal = operands.front();
    return "";
}

std::string take_check(const option_entry& entry, const char* value, check_options& options) {
    switch (entry.code) {
    case opt_db: return read_name(entry, value, options.database);
    case opt_dat: {
        std::optional<std::string> dat;
        const std::string wrong = read_name(entry, value, dat);
        if (dat) options.dats.push_back(*dat);
        return wrong;
    }
    case opt_names: options.names = true; return "";
    case opt_json: options.json = true; return "";
    case opt_recursive: options.recursive = true; return "";
    case opt_jobs: return read_jobs(entry, value, options.jobs);
    default: return "";
    }
}

std::string finish_check(const command_entry& sub, std::vector<std::string>& operands, check_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    options.paths = std::move(operands);
    return "";
}

std::string take_fix(const option_entry& entry, const char* value, fix_options& options) {
    switch (entry.code) {
    case opt_db: return read_name(entry, value, options.database);
    case opt_dry_run: options.dry_run = true; return "";
    case opt_form: {
        const std::size_t i = form_index(value, form_values.size());
        if (i == form_values.size()) return formatted(text::not_a_form, value);
        options.form = static_cast<fix_form>(i);
        options.form_given = true;
        return "";
    }
    case opt_journal: return read_name(entry, value, options.journal.file);
    case opt_no_journal: options.journal.skip = true; return "";
    case opt_recursive: options.recursive = true; return "";
    case opt_jobs: return read_jobs(entry, value, options.jobs);
    case opt_trim: options.trim = true; return "";
    case opt_strip: options.strip = true; return "";
    case opt_dat: {
        std::optional<std::string> dat;
        const std::string wrong = read_name(entry, value, dat);
        if (dat) options.dats.push_back(*dat);
        return wrong;
    }
    default: return "";
    }
}

std::string take_rename(const option_entry& entry, const char* value, rename_options& options) {
    switch (entry.code) {
    case opt_dat: {
        std::optional<std::string> dat;
        const std::string wrong = read_name(entry, value, dat);
        if (dat) options.dats.push_back(*dat);
        return wrong;
    }
    case opt_db: return read_name(entry, value, options.database);
    case opt_dry_run: options.dry_run = true; return "";
    case opt_journal: return read_name(entry, value, options.journal.file);
    case opt_no_journal: options.journal.skip = true; return "";
    case opt_recursive: options.recursive = true; return "";
    case opt_jobs: return read_jobs(entry, value, options.jobs);
    default: return "";
    }
}

std::string finish_rename(const command_entry& sub, std::vector<std::string>& operands, rename_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    if (options.journal.file && options.journal.skip) return text::journal_both_choices;
    if (!options.dats.empty() && options.database) return text::rename_both_sources;
    if (options.dats.empty() && !options.database) return text::rename_no_source;
    options.paths = std::move(operands);
    return "";
}

std::string finish_fix(const command_entry& sub, std::vector<std::string>& operands, fix_options& options) {
    if (const std::string wrong = operands_error(sub, operands); !wrong.empty()) return wrong;
    if (options.journal.file && options.journal.skip) return text::journal_both_choices;
    if (options.strip) {
        // The DAT alone proves what a strip leaves; nothing of a header is chosen or built.
        if (options.dats.empty()) return text::fix_strip_needs_dat;
        if (options.database) return formatted(text::fix_strip_and, "--db");
        if (options.form_given) return formatted(text::fix_strip_and, "--form");
        if (options.trim) return formatted(text::fix_strip_and, "--trim");
    }
    options.paths = std::move(operands);
    return "";
}

// journals: no option but --help, no operand.
struct journals_options {};
std::string take_no_journals_option(const option_entry&, const char*, journals_options&) { return ""; }
std::string finish_journals(const command_entry& sub, std::vector<std::string>& operands, journals_options&) {
    return operands_error(sub, operands);
}
int run_journals_of(const journals_options&) { return run_journals(); }

}  // namespace

parsed_command parse_info(const command_entry& c, int argc, char** argv) {
    return read_subcommand<info_options>(c, argc, argv, {take_info, finish_info, run_info});
}
parsed_command parse_set(const command_entry& c, int argc, char** argv) {
    return read_subcommand<set_options>(c, argc, argv, {take_set, finish_set, run_set});
}
parsed_command parse_fam(const command_entry& c, int argc, char** argv) {
    return read_subcommand<convert_options>(c, argc, argv, {take_convert, finish_convert, run_fam});
}
parsed_command parse_pasofami(const command_entry& c, int argc, char** argv) {
    return read_subcommand<convert_options>(c, argc, argv, {take_convert, finish_convert, run_pasofami});
}
parsed_command parse_chr(const command_entry& c, int argc, char** argv) {
    return read_subcommand<chr_options>(c, argc, argv, {take_chr, finish_chr, run_chr});
}
parsed_command parse_to_nes(const command_entry& c, int argc, char** argv) {
    return read_subcommand<to_nes_options>(c, argc, argv, {take_to_nes, finish_to_nes, run_to_nes});
}
parsed_command parse_undo(const command_entry& c, int argc, char** argv) {
    return read_subcommand<undo_options>(c, argc, argv, {take_undo, finish_undo, run_undo});
}
parsed_command parse_check(const command_entry& c, int argc, char** argv) {
    return read_subcommand<check_options>(c, argc, argv, {take_check, finish_check, run_check});
}
parsed_command parse_fix(const command_entry& c, int argc, char** argv) {
    return read_subcommand<fix_options>(c, argc, argv, {take_fix, finish_fix, run_fix});
}
parsed_command parse_rename(const command_entry& c, int argc, char** argv) {
    return read_subcommand<rename_options>(c, argc, argv, {take_rename, finish_rename, run_rename});
}
parsed_command parse_journals(const command_entry& c, int argc, char** argv) {
    return read_subcommand<journals_options>(c, argc, argv, {take_no_journals_option, finish_journals, run_journals_of});
}

std::string read_set_value(option_code code, const char* value, set_options& options) {
    for (const command_entry& sub : subcommand_entries()) {
        if (sub.kind != command_kind::set) continue;
        const option_entry* entry = option_of(sub, code);
        return entry != nullptr ? take_set(*entry, value, options) : "";
    }
    return "";
}

// The interactive program, with at most one image to open ("--" before a name such as "info"
// opens that file).
parsed_command parse_interactive(const command_entry& program, int argc, char** argv) {
    opterr = 0;
    std::optional<std::string> database;
    const getopt_tables tables = getopt_tables_of(program);
    int got;
    while ((got = getopt_long(argc, argv, tables.letters.c_str(), tables.options.data(), nullptr)) != -1) {
        const option_entry* entry = option_of(program, got);
        if (entry == nullptr) return option_error(program, got, argv);
        switch (entry->code) {
        case opt_help:
        case opt_version:
            // An answer straight away takes nothing else: an argument after it is a mistake.
            if (argc > 2) return usage_error(program, formatted(text::unexpected_argument, other_argument(argc, argv)));
            return got == opt_help ? printed(whole_help())
                                   : printed(std::string(text::program_name) + " " + program_version + "\n");
        default: {
            const std::string refused = read_name(*entry, optarg, database);
            if (!refused.empty()) return usage_error(program, refused);
        }
        }
    }
    if (optind + 1 < argc) return usage_error(program, formatted(text::unexpected_argument, argv[optind + 1]));
    std::optional<std::string> file;
    if (optind < argc) file = argv[optind];
    // A subcommand's name mistyped is no file to open, unless "--" said it is a file's name.
    const bool said_file = optind > 1 && std::strcmp(argv[optind - 1], "--") == 0;
    if (file && !said_file) {
        const command_entry* meant = mistyped_subcommand(*file);
        if (meant != nullptr && !names_a_file(*file)) {
            std::fprintf(stderr, "%s: %s\n", text::program_name,
                         formatted(text::mistyped_subcommand, file->c_str(), meant->name).c_str());
            return answered(status_usage_error);
        }
    }
    parsed_command c;
    c.which = command_kind::interactive;
    c.run = [database, file] {
        editor session;
        session.database = database;
        return run_editor(session, file);
    };
    return c;
}

parsed_command parse_command_line(int argc, char** argv) {
    if (argc > 1) {
        for (const command_entry& sub : subcommand_entries()) {
            if (std::strcmp(argv[1], sub.name) == 0) return sub.handler(sub, argc - 1, argv + 1);
        }
    }
    const command_entry& program = program_entry();
    return program.handler(program, argc, argv);
}

}  // namespace tolvane
