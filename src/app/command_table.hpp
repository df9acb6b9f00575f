#pragma once

// The command line as one table: the program and each subcommand, their options with the values
// those take and what each does, their operands, and the handler that reads a subcommand's
// options into its own value. The parser builds getopt_long's tables from it, main runs what the
// handler gives, --help and SUBCOMMAND --help are written from it, and the build writes the
// shells' completion scripts and the manual's SYNOPSIS and OPTIONS from it, so that none of them
// disagree. A new option is a row in its subcommand's list (and a case in its handler).

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// What a command line asks for; answered is --help, --version or a usage error.
enum class command_kind { answered, interactive, info, set, fam, pasofami, chr, to_nes, undo, check, fix, journals, rename };

// What getopt_long gives for each option: its letter where it has one.
enum option_code : int {
    opt_help = 'h',
    opt_recursive = 'r',
    opt_jobs = 'j',
    opt_output = 'o',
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
    opt_last,
    opt_dat,
    opt_names,
    opt_strip,
};

// The files a value or an operand names, told by their endings in any letter case.
enum class file_kind { any, image, source, journal, picture, dat };
std::span<const std::string_view> endings_of(file_kind kind);

// What an option's value is: none (a flag), a decimal number, one of its words (the options of
// the NES 2.0 tables also take the number, --palette also four colours), or a file.
enum class value_kind { none, number, word, file };

using word_list = std::vector<std::string_view>;

struct option_entry {
    const char* name;  // the long name, without "--"
    char letter = 0;   // the short form's letter, or 0
    option_code code;
    value_kind value = value_kind::none;
    file_kind files = file_kind::any;  // value file: which
    word_list (*words)() = nullptr;    // value word: what it takes
    const char* label = "";            // the value as --help and the manual name it: "N", "FILE", "on|off"
    const char* help = "";             // what it does, for --help and the manual's OPTIONS
    bool in_usage = true;              // spelled out in the usage line, else one of its [OPTIONS]
};

struct operand_entry {
    file_kind files;
    bool single;        // one operand rather than any number of them
    const char* label;  // what the operands are, in the shells' listings
    const char* usage;  // and in the usage line: "PATH...", "[FILE]"; "" for a command that takes none
};

// What a command line comes to: an answer already given (--help, --version, a usage error: its
// exit status), or a run of the program or of one subcommand with the options it was given.
struct parsed_command {
    command_kind which = command_kind::answered;
    int status = 0;             // answered: the exit status
    std::function<int()> run;   // otherwise: the run, its options bound; its exit status
};

struct command_entry;
// A subcommand's handler: reads the subcommand's own arguments (argv[0] its name) into its own
// options value, or answers (a usage error, --help).
using command_handler = parsed_command (*)(const command_entry& command, int argc, char** argv);

struct command_entry {
    const char* name;  // the subcommand's word; empty for the program itself
    command_kind kind;
    const char* help;   // its part of --help below the usage line, the options' list left out
    const char* about;  // one line, for the shells' listings
    std::span<const option_entry> options;
    operand_entry operands;
    command_handler handler;
};

// The program without a subcommand: the interactive editor.
const command_entry& program_entry();
std::span<const command_entry> subcommand_entries();

// The usage line of a command ("tolvane info [--json] [-r] PATH..."), each option of it in the
// form the lists give ("-r, --recursive", "--db FILE"), its part of --help, and the whole --help.
std::string usage_of(const command_entry& command);
std::string option_term(const option_entry& option);
std::string help_of(const command_entry& command);
std::string whole_help();
// The options of command that its usage line spells out, in order; whether it has others,
// which the line gives as [OPTIONS]. --help and --version are never among them.
std::vector<const option_entry*> usage_options(const command_entry& command);
bool has_other_options(const command_entry& command);
// Whether option only answers (--help, --version) rather than changing what a run does.
bool answers_at_once(const option_entry& option);

// The words of the options that take fixed ones, in the order of the values they stand for.
// --mirroring, wherever it is, takes each of h, v and 4 and its long word, in any letter case.
inline constexpr std::array<const char*, 6> mirroring_values = {"h", "v", "4", "horizontal", "vertical",
                                                                "four-screen"};
inline constexpr std::array<const char*, 2> switch_values = {"on", "off"};
inline constexpr std::array<const char*, 4> timing_values = {"ntsc", "pal", "multi", "dendy"};
// fix takes all three, in the order of fix_form; set the first two, in the order of set_form.
inline constexpr std::array<const char*, 3> form_values = {"nes2", "ines", "keep"};
inline constexpr std::size_t set_form_count = 2;

// The NES 2.0 tables an option's names come from: each gives a value's name, or nullptr for a
// reserved value.
using table_name = const char* (*)(unsigned);
inline constexpr unsigned table_size = 16;
std::span<const table_name> console_tables();
std::span<const table_name> vs_ppu_tables();
std::span<const table_name> vs_hardware_tables();

}  // namespace tolvane
