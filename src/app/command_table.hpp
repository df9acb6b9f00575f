#pragma once

// The command line as one table: the program and each subcommand, their options with the values
// those take, and their operands. The parser builds getopt_long's tables from it, and the build
// writes the shells' completion scripts from it, so that the two never disagree.

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane {

// What a command line asks for; answered is --help, --version or a usage error.
enum class command_kind { answered, interactive, info, set, fam, pasofami, chr, to_nes, undo, check, fix, rename };

// What getopt_long gives for each option: its letter where it has one.
enum option_code : int {
    opt_help = 'h',
    opt_recursive = 'r',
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
    opt_dat,
    opt_names,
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
    char letter;       // the short form's letter, or 0
    option_code code;
    value_kind value = value_kind::none;
    file_kind files = file_kind::any;  // value file: which
    word_list (*words)() = nullptr;    // value word: what it takes
};

struct operand_entry {
    file_kind files;
    bool single;        // one operand rather than any number of them
    const char* label;  // what the operands are, in the shells' listings
};

struct command_entry {
    const char* name;  // the subcommand's word; empty for the program itself
    command_kind kind;
    const char* help;     // its part of --help
    const char* about;  // one line, for the shells' listings
    std::span<const option_entry> options;
    operand_entry operands;
};

// The program without a subcommand: the interactive editor.
const command_entry& program_entry();
std::span<const command_entry> subcommand_entries();

// The words of the options that take fixed ones, in the order of the values they stand for.
inline constexpr std::array<const char*, 2> mirroring_values = {"horizontal", "vertical"};
inline constexpr std::array<const char*, 3> to_nes_mirroring_values = {"h", "v", "4"};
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
