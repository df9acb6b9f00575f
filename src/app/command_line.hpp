#pragma once

// The command line: the interactive program (with an image to open first, or none), a
// subcommand with its options, or an answer straight away (--help, --version, a usage error).

#include <optional>
#include <string>
#include <vector>

#include "app/check_command.hpp"
#include "app/fix_command.hpp"
#include "app/info_command.hpp"
#include "app/set_command.hpp"

namespace tolvane {

struct parsed_command {
    enum class kind { answered, interactive, info, set, fam, pasofami, check, fix };
    kind which = kind::answered;
    int status = 0;                    // answered: the exit status
    std::optional<std::string> file;   // interactive: the image to open first
    info_options info;
    set_options set;
    std::vector<std::string> files;    // fam, pasofami
    check_options check;
    fix_options fix;
    std::optional<std::string> database;  // interactive: --db
};

// Prints the help, the version or a usage error itself (status 0, 0 or 2).
parsed_command parse_command_line(int argc, char** argv);

}  // namespace tolvane
