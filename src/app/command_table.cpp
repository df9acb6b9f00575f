#include "app/command_table.hpp"

#include <algorithm>
#include <string_view>

#include "app/command_line.hpp"
#include "app/texts/dat_text.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "ines/cartridge_fields.hpp"
#include "ines/forms.hpp"
#include "ines/tiles.hpp"

namespace tolvane {

namespace {

constexpr std::array<std::string_view, 1> image_endings = {".nes"};
constexpr std::array<std::string_view, 2> source_endings = {".prm", ".fam"};
constexpr std::array<std::string_view, 1> journal_endings = {".journal"};
constexpr std::array<std::string_view, 2> dat_endings = {".dat", ".xml"};
constexpr std::array<std::string_view, 1> picture_endings = {".png"};

word_list listed(std::span<const char* const> words) { return word_list(words.begin(), words.end()); }
word_list mirroring_words() { return listed(mirroring_values); }
word_list switch_words() { return listed(switch_values); }
word_list timing_words() { return listed(timing_values); }
word_list set_form_words() { return listed(std::span(form_values).first(set_form_count)); }
word_list fix_form_words() { return listed(form_values); }

// Every name of the tables, each once, in the order of their values.
word_list table_words(std::span<const table_name> tables) {
    word_list words;
    for (unsigned value = 0; value < table_size; ++value) {
        for (const table_name name_of : tables) {
            const char* name = name_of(value);
            if (name != nullptr && std::find(words.begin(), words.end(), name) == words.end()) words.push_back(name);
        }
    }
    return words;
}
word_list console_words() { return table_words(console_tables()); }
word_list vs_ppu_words() { return table_words(vs_ppu_tables()); }
word_list vs_hardware_words() { return table_words(vs_hardware_tables()); }

word_list palette_words() {
    word_list words;
    for (const named_palette& p : tile_palettes()) words.push_back(p.name);
    return words;
}

// The three console types of byte 7 by the names the header screen gives them.
const char* basic_console_name(unsigned type) {
    return type <= static_cast<unsigned>(console_type::playchoice) ? console_name(static_cast<console_type>(type))
                                                                   : nullptr;
}
constexpr std::array<table_name, 2> console_names = {extended_console_name, basic_console_name};
constexpr std::array<table_name, 1> vs_ppu_names = {vs_ppu_name};
constexpr std::array<table_name, 1> vs_hardware_names = {vs_hardware_name};

constexpr option_entry help{.name = "help", .letter = 'h', .code = opt_help, .help = "print this help and end", .in_usage = false};
constexpr option_entry database{.name = "db",
                                .code = opt_db,
                                .value = value_kind::file,
                                .label = "FILE",
                                .help = "the header database (else $TOLVANE_DB, else "
                                        "$XDG_DATA_HOME/tolvane/nes20db.xml)"};
constexpr option_entry json{.name = "json", .code = opt_json, .help = "one JSON object per line instead of the table"};
constexpr option_entry recursive{.name = "recursive",
                                 .letter = 'r',
                                 .code = opt_recursive,
                                 .help = "also the .NES files of every folder below (links to folders are not "
                                         "followed)"};
constexpr option_entry jobs{.name = "jobs",
                            .letter = 'j',
                            .code = opt_jobs,
                            .value = value_kind::number,
                            .label = "N",
                            .help = "read and hash N files at a time (0, the default: one for each processor online)"};
constexpr option_entry journal{.name = "journal",
                               .code = opt_journal,
                               .value = value_kind::file,
                               .files = file_kind::journal,
                               .label = "FILE",
                               .help = "the journal to record the run in (else a new one under "
                                       "$XDG_STATE_HOME/tolvane)",
                               .in_usage = false};
constexpr option_entry dat{.name = "dat",
                           .code = opt_dat,
                           .value = value_kind::file,
                           .files = file_kind::dat,
                           .label = "FILE",
                           .help = "a Logiqx XML DAT, such as No-Intro's, by the SHA-1 of the whole file and of what "
                                   "follows the header; repeatable"};
constexpr option_entry no_journal{.name = "no-journal", .code = opt_no_journal, .help = "keep no journal",
                                  .in_usage = false};
constexpr option_entry mapper{.name = set_option_of(cartridge_field::mapper), .code = opt_mapper, .value = value_kind::number, .label = "N",
                              .help = "the mapper (0 to 255; NES 2.0: 0 to 4095)", .in_usage = false};
constexpr option_entry mirroring{.name = "mirroring",
                                 .code = opt_mirroring,
                                 .value = value_kind::word,
                                 .words = mirroring_words,
                                 .label = "h|v|4|horizontal|vertical|four-screen",
                                 .help = "horizontal, vertical or four-screen (four-page VRAM) mirroring",
                                 .in_usage = false};
constexpr option_entry battery{.name = set_option_of(cartridge_field::battery), .code = opt_battery, .value = value_kind::word,
                               .words = switch_words, .label = "on|off", .help = "battery-backed RAM",
                               .in_usage = false};

constexpr std::array program_options = {
    help,
    option_entry{.name = "version", .code = opt_version, .help = "print the version and end", .in_usage = false},
    database,
};
constexpr std::array info_options = {help, json, recursive, jobs};
constexpr std::array set_options = {
    help,
    mapper,
    option_entry{.name = set_option_of(cartridge_field::submapper), .code = opt_submapper, .value = value_kind::number,
                 .label = "N", .help = "the submapper, 0 to 15 (NES 2.0 only)", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::mirroring),
                 .code = opt_mirroring,
                 .value = value_kind::word,
                 .words = mirroring_words,
                 .label = "h|v|4|horizontal|vertical|four-screen",
                 .help = "byte 6's mirroring bit (F3); 4 or four-screen sets four-page VRAM, as --four-screen on",
                 .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::mirroring, 1), .code = opt_four_screen, .value = value_kind::word, .words = switch_words,
                 .label = "on|off", .help = "four-page VRAM", .in_usage = false},
    battery,
    option_entry{.name = "clear-tag", .code = opt_clear_tag,
                 .help = "F1: clear the utility tag (refused on NES 2.0)", .in_usage = false},
    option_entry{.name = "dry-run", .code = opt_dry_run, .help = "show the bytes, write nothing",
                 .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::prg_ram), .code = opt_prg_ram, .value = value_kind::number, .label = "N",
                 .help = "PRG-RAM in bytes: 0, or 64 << n (128, ... 2097152); NES 2.0 only", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::prg_nvram), .code = opt_prg_nvram, .value = value_kind::number, .label = "N",
                 .help = "battery-backed PRG-NVRAM, as --prg-ram", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::chr_ram), .code = opt_chr_ram, .value = value_kind::number, .label = "N",
                 .help = "CHR-RAM, as --prg-ram", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::chr_nvram), .code = opt_chr_nvram, .value = value_kind::number, .label = "N",
                 .help = "battery-backed CHR-NVRAM, as --prg-ram", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::timing), .code = opt_timing, .value = value_kind::word, .words = timing_words,
                 .label = "ntsc|pal|multi|dendy", .help = "CPU/PPU timing; NES 2.0 only", .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::console),
                 .code = opt_console,
                 .value = value_kind::word,
                 .words = console_words,
                 .label = "N|NAME",
                 .help = "console type: 0 NES, 1 Vs. System, 2 PlayChoice-10, 3 to 12 the extended types (see "
                         "the manual); NES 2.0 only",
                 .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::vs_ppu),
                 .code = opt_vs_ppu,
                 .value = value_kind::word,
                 .words = vs_ppu_words,
                 .label = "N|NAME",
                 .help = "Vs. System PPU: 0 any 2C03, 2 to 5 RP2C04-0001 to -0004, 8 to 11 RC2C05-01 to -04; "
                         "NES 2.0 only",
                 .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::vs_hardware),
                 .code = opt_vs_hardware,
                 .value = value_kind::word,
                 .words = vs_hardware_words,
                 .label = "N|NAME",
                 .help = "Vs. System hardware: 0 to 6 (0 Unisystem, 5 Dual System); NES 2.0 only",
                 .in_usage = false},
    option_entry{.name = set_option_of(cartridge_field::expansion_device), .code = opt_expansion, .value = value_kind::number, .label = "N",
                 .help = "default expansion device, 0 to 64; NES 2.0 only", .in_usage = false},
    option_entry{.name = "form",
                 .code = opt_form,
                 .value = value_kind::word,
                 .words = set_form_words,
                 .label = "nes2|ines",
                 .help = "the header said again as NES 2.0 (the RAM iNES implies written out) or as iNES, where "
                         "it fits",
                 .in_usage = false},
    journal,
    no_journal,
};
// Each option of set that writes a field is named by the field's row (cartridge_fields), and every
// row's option is among set's options, once.
constexpr bool lists_every_field_option(std::span<const option_entry> options) {
    for (const field_row& row : cartridge_fields) {
        for (std::size_t part = 0; part < part_count(row); ++part) {
            const char* wanted = row.parts[part].set_option;
            if (wanted == nullptr) continue;
            std::size_t found = 0;
            for (const option_entry& o : options) found += std::string_view(o.name) == wanted ? 1 : 0;
            if (found != 1) return false;
        }
    }
    return true;
}
static_assert(lists_every_field_option(set_options));

// -o of the conversions: the output's name (pasofami: the base of its three).
constexpr std::array fam_options = {
    help,
    option_entry{.name = "output", .letter = 'o', .code = opt_output, .value = value_kind::file, .label = "OUT",
                 .help = "the one image's FAM file is OUT (- for standard output)"},
};
constexpr std::array pasofami_options = {
    help,
    option_entry{.name = "output", .letter = 'o', .code = opt_output, .value = value_kind::file, .label = "BASE",
                 .help = "the one image's set is BASE.PRM, BASE.PRG and BASE.CHR"},
};
constexpr std::array to_nes_options = {
    help,
    database,
    option_entry{.name = "mapper", .code = opt_mapper, .value = value_kind::number, .label = "N",
                 .help = "the mapper, 0 to 255", .in_usage = false},
    option_entry{.name = "submapper", .code = opt_submapper, .value = value_kind::number, .label = "N",
                 .help = "0 only: an iNES header holds no submapper", .in_usage = false},
    mirroring,
    battery,
    option_entry{.name = "force", .code = opt_force, .help = "replace an existing NAME.NES", .in_usage = false},
    option_entry{.name = "output",
                 .letter = 'o',
                 .code = opt_output,
                 .value = value_kind::file,
                 .files = file_kind::image,
                 .label = "OUT",
                 .help = "the one file's image is OUT (- for standard output), replaced if it exists"},
};
constexpr std::array undo_options = {
    help,
    option_entry{.name = "dry-run", .code = opt_dry_run, .help = "show what would be put back, write nothing"},
    option_entry{.name = "last", .code = opt_last, .help = "the newest journal of the user's runs, in place of FILE"},
};
constexpr std::array journals_options = {help};
constexpr std::array chr_options = {
    help,
    option_entry{.name = "output",
                 .letter = 'o',
                 .code = opt_output,
                 .value = value_kind::file,
                 .files = file_kind::picture,
                 .label = "OUT.png",
                 .help = "write the picture as a PNG of four colours instead"},
    option_entry{.name = "bank", .code = opt_bank, .value = value_kind::number, .label = "N",
                 .help = "only bank N (from 0)"},
    option_entry{.name = "prg", .code = opt_prg, .help = "the PRG ROM as tiles (where CHR-RAM games keep them)"},
    option_entry{.name = "palette",
                 .code = opt_palette,
                 .value = value_kind::word,
                 .words = palette_words,
                 .label = "P",
                 .help = "grey (the default), green, blue, red, or four colours RRGGBB,RRGGBB,RRGGBB,RRGGBB for "
                         "the indices 0 to 3"},
};
constexpr std::array check_options = {
    help,
    database,
    dat,
    option_entry{.name = "names", .code = opt_names, .help = "a name other than the DAT's also makes exit status 1"},
    json,
    recursive,
    jobs,
};
constexpr std::array fix_options = {
    help,
    database,
    option_entry{.name = "dat",
                 .code = opt_dat,
                 .value = value_kind::file,
                 .files = file_kind::dat,
                 .label = "FILE",
                 .help = "a Logiqx XML DAT (repeatable): the header its rom gives, or, with --db, the record's where "
                         "the headered DAT's SHA-1 of the whole file proves it"},
    option_entry{.name = "dry-run", .code = opt_dry_run, .help = "show the changes, write nothing"},
    option_entry{.name = "form",
                 .code = opt_form,
                 .value = value_kind::word,
                 .words = fix_form_words,
                 .label = "nes2|ines|keep",
                 .help = "nes2: the record's full NES 2.0 header (the default); ines: an iNES 1.0 header, where "
                         "the record fits one (else refused); keep: the file's form (NES 2.0 stays NES 2.0, any "
                         "other becomes iNES with what iNES holds of the record; a headerless image gets NES 2.0)"},
    journal,
    no_journal,
    recursive,
    jobs,
    option_entry{.name = "trim", .code = opt_trim, .help = "also remove the bytes after the ROM the database gives"},
    option_entry{.name = "strip",
                 .code = opt_strip,
                 .help = "with --dat: take each image's header off where what follows it is a headerless rom's, "
                         "by its SHA-1 (not with --db, --form or --trim)"},
};

constexpr std::array rename_options = {
    help,
    option_entry{.name = "dat",
                 .code = opt_dat,
                 .value = value_kind::file,
                 .files = file_kind::dat,
                 .label = "FILE",
                 .help = "a Logiqx XML DAT: each image found takes its rom's name; repeatable"},
    option_entry{.name = "db",
                 .code = opt_db,
                 .value = value_kind::file,
                 .label = "FILE",
                 .help = "the header database, in place of DATs: the file name of the record's entry"},
    option_entry{.name = "dry-run", .code = opt_dry_run, .help = "say what would be renamed, rename nothing"},
    journal,
    no_journal,
    recursive,
    jobs,
};

constexpr operand_entry one_image{file_kind::image, true, text::operand_image, "FILE"};
constexpr operand_entry images{file_kind::image, false, text::operand_images, "FILE..."};
constexpr operand_entry paths{file_kind::image, false, text::operand_paths, "PATH..."};

constexpr command_entry program{
    "", command_kind::interactive, "", "", program_options, {file_kind::image, true, text::operand_image, "[FILE]"},
    parse_interactive};
constexpr std::array<command_entry, 11> subcommands = {{
    {"info", command_kind::info, text::help_info, text::about_info, info_options, paths, parse_info},
    {"set", command_kind::set, text::help_set, text::about_set, set_options, images, parse_set},
    {"fam", command_kind::fam, text::help_fam, text::about_fam, fam_options, images, parse_fam},
    {"pasofami", command_kind::pasofami, text::help_pasofami, text::about_pasofami, pasofami_options, images,
     parse_pasofami},
    {"chr", command_kind::chr, text::help_chr, text::about_chr, chr_options, one_image, parse_chr},
    {"to-nes", command_kind::to_nes, text::help_to_nes, text::about_to_nes, to_nes_options,
     {file_kind::source, false, text::operand_sources, "FILE..."}, parse_to_nes},
    {"undo", command_kind::undo, text::help_undo, text::about_undo, undo_options,
     {file_kind::journal, true, text::operand_journal, "[FILE]"}, parse_undo},
    {"check", command_kind::check, text::help_check, text::about_check, check_options, paths, parse_check},
    {"fix", command_kind::fix, text::help_fix, text::about_fix, fix_options, paths, parse_fix},
    {"journals", command_kind::journals, text::help_journals, text::about_journals, journals_options,
     {file_kind::journal, true, text::operand_none, ""}, parse_journals},
    {"rename", command_kind::rename, text::help_rename, text::about_rename, rename_options, paths, parse_rename},
}};

}  // namespace

std::span<const std::string_view> endings_of(file_kind kind) {
    switch (kind) {
    case file_kind::image: return image_endings;
    case file_kind::source: return source_endings;
    case file_kind::journal: return journal_endings;
    case file_kind::dat: return dat_endings;
    case file_kind::picture: return picture_endings;
    case file_kind::any: break;
    }
    return {};
}

const command_entry& program_entry() { return program; }
std::span<const command_entry> subcommand_entries() { return subcommands; }

// ---- --help --------------------------------------------------------------------------------

namespace {

// The widest a line of --help is, and where an option's text begins at the most.
constexpr std::size_t help_width = 79;
constexpr std::size_t widest_term_column = 34;

// text in lines of at most width columns (a longer word alone on its line), each but the first
// after indent spaces.
std::string wrapped(std::string_view text, std::size_t first_width, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t room = first_width;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (line > 0 && line + 1 + word.size() > room) {
            out += '\n';
            out.append(indent, ' ');
            line = 0;
            room = width - indent;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
    return out;
}

std::string command_words(const command_entry& command) {
    return std::string(text::program_name) + (*command.name != '\0' ? std::string(" ") + command.name : "");
}

// The options --help lists for command: all of the program's, a subcommand's but its --help.
std::vector<const option_entry*> listed_options(const command_entry& command) {
    std::vector<const option_entry*> listed;
    for (const option_entry& o : command.options) {
        if (*command.name == '\0' || !answers_at_once(o)) listed.push_back(&o);
    }
    return listed;
}

std::string options_list(const command_entry& command) {
    const std::vector<const option_entry*> listed = listed_options(command);
    std::size_t column = 0;
    for (const option_entry* o : listed) {
        const std::size_t wanted = 2 + option_term(*o).size() + 2;
        if (wanted <= widest_term_column) column = std::max(column, wanted);
    }
    std::string list;
    for (const option_entry* o : listed) {
        std::string line = "  " + option_term(*o);
        if (line.size() + 2 > column) {
            list += line + "\n";
            line.clear();
        }
        line.resize(column, ' ');
        list += line + wrapped(o->help, help_width - column, column, help_width) + "\n";
    }
    return list;
}

}  // namespace

bool answers_at_once(const option_entry& option) { return option.code == opt_help || option.code == opt_version; }

std::vector<const option_entry*> usage_options(const command_entry& command) {
    std::vector<const option_entry*> spelled;
    for (const option_entry& o : command.options) {
        if (o.in_usage && !answers_at_once(o)) spelled.push_back(&o);
    }
    return spelled;
}

bool has_other_options(const command_entry& command) {
    return std::any_of(command.options.begin(), command.options.end(),
                       [](const option_entry& o) { return !o.in_usage && !answers_at_once(o); });
}

std::string option_term(const option_entry& option) {
    std::string term = option.letter != 0 ? std::string("-") + option.letter + ", " : "";
    term += std::string("--") + option.name;
    if (option.value != value_kind::none) term += std::string(" ") + option.label;
    return term;
}

std::string usage_of(const command_entry& command) {
    std::string line;
    for (const option_entry* o : usage_options(command)) {
        line += " [";
        line += o->letter != 0 ? std::string("-") + o->letter : std::string("--") + o->name;
        if (o->value != value_kind::none) line += std::string(" ") + o->label;
        line += "]";
    }
    if (has_other_options(command)) line += " [OPTIONS]";
    if (*command.operands.usage != '\0') line += std::string(" ") + command.operands.usage;
    if (line.empty()) return command_words(command);
    // The usage lines of the whole --help stand after "Usage: " or as many spaces.
    const std::string words = command_words(command);
    const std::size_t indent = std::string_view(text::usage_label).size() + words.size() + 1;
    return words + " " + wrapped(std::string_view(line).substr(1), help_width - indent, indent, help_width);
}

std::string help_of(const command_entry& command) {
    std::string shown(1, '\n');
    shown += usage_of(command) + "\n" + command.help + options_list(command);
    return shown;
}

std::string whole_help() {
    const command_entry& itself = program_entry();
    const std::string continued(std::string_view(text::usage_label).size(), ' ');
    std::string all = text::usage_label + usage_of(itself) + "\n";
    for (const command_entry& s : subcommand_entries()) all += continued + usage_of(s) + "\n";
    all += continued + text::help_answers + "\n";
    all += options_list(itself) + text::help_interactive;
    for (const command_entry& s : subcommand_entries()) all += help_of(s);
    return all;
}

std::span<const table_name> console_tables() { return console_names; }
std::span<const table_name> vs_ppu_tables() { return vs_ppu_names; }
std::span<const table_name> vs_hardware_tables() { return vs_hardware_names; }

}  // namespace tolvane
