#pragma once

// The command line: the interactive program (with an image to open first, or none), a
// subcommand with its options, or an answer straight away (--help, --version, a usage error).

#include <optional>
#include <string>
#include <vector>

#include "app/chr_command.hpp"
#include "app/command_table.hpp"
#include "app/check_command.hpp"
#include "app/fix_command.hpp"
#include "app/info_command.hpp"
#include "app/rename_command.hpp"
#include "app/set_command.hpp"
#include "app/to_nes_command.hpp"
#include "app/undo_command.hpp"

namespace tolvane {

struct parsed_command {
    using kind = command_kind;
    kind which = kind::answered;
    int status = 0;                    // answered: the exit status
    std::optional<std::string> file;   // interactive: the image to open first
    info_options info;
    set_options set;
    std::vector<std::string> files;    // fam, pasofami
    chr_options chr;
    to_nes_options to_nes;
    undo_options undo;
    check_options check;
    fix_options fix;
    rename_options rename;
    std::optional<std::string> database;  // interactive: --db
};

// Prints the help, the version or a usage error itself (status 0, 0 or 2).
parsed_command parse_command_line(int argc, char** argv);

}  // namespace tolvane
