#pragma once

// The name prompt on a terminal: editing keys as in a shell, Tab completion of file and folder
// names (ignoring case, like the name lookup), and a history of this run's names in memory.

#include "header/file_names.hpp"

namespace tolvane {

// True when standard input and output are a terminal that can edit a line (TERM is set and is
// not "dumb").
bool line_editing_available();

enum class edited_line { ok, too_long, end_of_input };

// Reads one line after prompt; a line of more than 79 characters leaves field as it was.
edited_line edit_line(const char* prompt, name_field& field);

}  // namespace tolvane
