#pragma once

// The shells' completion scripts, written from the program's table of its command line: each
// subcommand, its options, the values they take and the files its operands name.

#include <string>
#include <string_view>

namespace tolvane {

// For bash: the function _tolvane, registered with complete -F.
std::string bash_completion();
// For zsh: the file _tolvane, a #compdef function for compinit.
std::string zsh_completion();
// For fish: complete -c tolvane lines.
std::string fish_completion();

// A word quoted so that it stands for itself whatever it holds: in the single quotes of bash
// and zsh, and in fish's.
std::string single_quoted(std::string_view word);
std::string fish_quoted(std::string_view word);

}  // namespace tolvane
