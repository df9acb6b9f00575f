#pragma once

// The command line: the interactive program (with an image to open first, or none), a
// subcommand with its options, or an answer straight away (--help, --version, a usage error).

#include "app/command_table.hpp"
#include "app/commands/set_command.hpp"

namespace tolvane {

// Prints the help, the version or a usage error itself (status 0, 0 or 2).
parsed_command parse_command_line(int argc, char** argv);

// The handlers of the command table: each reads its command's arguments (argv[0] the program's
// or the subcommand's name) into that command's own options value.
parsed_command parse_interactive(const command_entry& command, int argc, char** argv);
parsed_command parse_info(const command_entry& command, int argc, char** argv);
parsed_command parse_set(const command_entry& command, int argc, char** argv);
parsed_command parse_fam(const command_entry& command, int argc, char** argv);
parsed_command parse_pasofami(const command_entry& command, int argc, char** argv);
parsed_command parse_chr(const command_entry& command, int argc, char** argv);
parsed_command parse_to_nes(const command_entry& command, int argc, char** argv);
parsed_command parse_undo(const command_entry& command, int argc, char** argv);
parsed_command parse_check(const command_entry& command, int argc, char** argv);
parsed_command parse_fix(const command_entry& command, int argc, char** argv);
parsed_command parse_rename(const command_entry& command, int argc, char** argv);
parsed_command parse_journals(const command_entry& command, int argc, char** argv);

// The value of one of set's options read into options as the command line reads it: empty, or
// the usage error's text. The editor's field screen reads what is typed through it.
std::string read_set_value(option_code code, const char* value, set_options& options);

}  // namespace tolvane
