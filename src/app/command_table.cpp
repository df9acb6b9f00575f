#include "app/command_table.hpp"

#include <algorithm>
#include <string_view>

#include "app/dat_text.hpp"
#include "app/messages.hpp"
#include "ines/forms.hpp"
#include "ines/tiles.hpp"

namespace tolvane {

namespace {

constexpr std::array<std::string_view, 1> image_endings = {".nes"};
constexpr std::array<std::string_view, 2> source_endings = {".prm", ".fam"};
constexpr std::array<std::string_view, 1> journal_endings = {".journal"};
constexpr std::array<std::string_view, 1> picture_endings = {".png"};
constexpr std::array<std::string_view, 2> dat_endings = {".dat", ".xml"};

word_list listed(std::span<const char* const> words) { return word_list(words.begin(), words.end()); }
word_list mirroring_words() { return listed(mirroring_values); }
word_list to_nes_mirroring_words() { return listed(to_nes_mirroring_values); }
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

constexpr option_entry help{"help", 'h', opt_help};
constexpr option_entry database{"db", 0, opt_db, value_kind::file};
constexpr option_entry dat{"dat", 0, opt_dat, value_kind::file, file_kind::dat};
constexpr option_entry dry_run{"dry-run", 0, opt_dry_run};
constexpr option_entry json{"json", 0, opt_json};
constexpr option_entry recursive{"recursive", 'r', opt_recursive};
constexpr option_entry journal{"journal", 0, opt_journal, value_kind::file, file_kind::journal};
constexpr option_entry no_journal{"no-journal", 0, opt_no_journal};
constexpr option_entry mapper{"mapper", 0, opt_mapper, value_kind::number};
constexpr option_entry submapper{"submapper", 0, opt_submapper, value_kind::number};
constexpr option_entry battery{"battery", 0, opt_battery, value_kind::word, file_kind::any, switch_words};

constexpr std::array program_options = {
    help,
    option_entry{"version", 0, opt_version},
    database,
};
constexpr std::array info_options = {help, json, recursive};
constexpr std::array set_options = {
    help,
    mapper,
    submapper,
    option_entry{"mirroring", 0, opt_mirroring, value_kind::word, file_kind::any, mirroring_words},
    option_entry{"four-screen", 0, opt_four_screen, value_kind::word, file_kind::any, switch_words},
    battery,
    option_entry{"clear-tag", 0, opt_clear_tag},
    dry_run,
    option_entry{"prg-ram", 0, opt_prg_ram, value_kind::number},
    option_entry{"prg-nvram", 0, opt_prg_nvram, value_kind::number},
    option_entry{"chr-ram", 0, opt_chr_ram, value_kind::number},
    option_entry{"chr-nvram", 0, opt_chr_nvram, value_kind::number},
    option_entry{"timing", 0, opt_timing, value_kind::word, file_kind::any, timing_words},
    option_entry{"console", 0, opt_console, value_kind::word, file_kind::any, console_words},
    option_entry{"vs-ppu", 0, opt_vs_ppu, value_kind::word, file_kind::any, vs_ppu_words},
    option_entry{"vs-hardware", 0, opt_vs_hardware, value_kind::word, file_kind::any, vs_hardware_words},
    option_entry{"expansion", 0, opt_expansion, value_kind::number},
    option_entry{"form", 0, opt_form, value_kind::word, file_kind::any, set_form_words},
    journal,
    no_journal,
};
constexpr std::array convert_options = {help};
constexpr std::array to_nes_options = {
    help,
    database,
    mapper,
    submapper,
    option_entry{"mirroring", 0, opt_mirroring, value_kind::word, file_kind::any, to_nes_mirroring_words},
    battery,
    option_entry{"force", 0, opt_force},
};
constexpr std::array undo_options = {help, dry_run};
constexpr std::array chr_options = {
    help,
    option_entry{"output", 'o', opt_output, value_kind::file, file_kind::picture},
    option_entry{"bank", 0, opt_bank, value_kind::number},
    option_entry{"prg", 0, opt_prg},
    option_entry{"palette", 0, opt_palette, value_kind::word, file_kind::any, palette_words},
};
constexpr std::array check_options = {help, database, dat, option_entry{"names", 0, opt_names}, json, recursive};
constexpr std::array fix_options = {
    help,
    database,
    dat,
    dry_run,
    option_entry{"form", 0, opt_form, value_kind::word, file_kind::any, fix_form_words},
    journal,
    no_journal,
    recursive,
    option_entry{"trim", 0, opt_trim},
};

constexpr std::array rename_options = {help, dat, database, dry_run, journal, no_journal, recursive};

constexpr operand_entry one_image{file_kind::image, true, text::operand_image};
constexpr operand_entry images{file_kind::image, false, text::operand_images};
constexpr operand_entry paths{file_kind::image, false, text::operand_paths};

constexpr command_entry program{"", command_kind::interactive, "", "", program_options, one_image};
constexpr std::array<command_entry, 10> subcommands = {{
    {"info", command_kind::info, text::help_info, text::about_info, info_options, paths},
    {"set", command_kind::set, text::help_set, text::about_set, set_options, images},
    {"fam", command_kind::fam, text::help_fam, text::about_fam, convert_options, images},
    {"pasofami", command_kind::pasofami, text::help_pasofami, text::about_pasofami, convert_options, images},
    {"chr", command_kind::chr, text::help_chr, text::about_chr, chr_options, one_image},
    {"to-nes", command_kind::to_nes, text::help_to_nes, text::about_to_nes, to_nes_options,
     {file_kind::source, false, text::operand_sources}},
    {"undo", command_kind::undo, text::help_undo, text::about_undo, undo_options,
     {file_kind::journal, true, text::operand_journal}},
    {"check", command_kind::check, text::help_check, text::about_check, check_options, paths},
    {"fix", command_kind::fix, text::help_fix, text::about_fix, fix_options, paths},
    {"rename", command_kind::rename, text::help_rename, text::about_rename, rename_options, paths},
}};

}  // namespace

std::span<const std::string_view> endings_of(file_kind kind) {
    switch (kind) {
    case file_kind::image: return image_endings;
    case file_kind::source: return source_endings;
    case file_kind::journal: return journal_endings;
    case file_kind::picture: return picture_endings;
    case file_kind::dat: return dat_endings;
    case file_kind::any: break;
    }
    return {};
}

const command_entry& program_entry() { return program; }
std::span<const command_entry> subcommand_entries() { return subcommands; }

std::span<const table_name> console_tables() { return console_names; }
std::span<const table_name> vs_ppu_tables() { return vs_ppu_names; }
std::span<const table_name> vs_hardware_tables() { return vs_hardware_names; }

}  // namespace tolvane
