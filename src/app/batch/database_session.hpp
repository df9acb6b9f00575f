#pragma once

// The header database of one run: found and read once, when first asked for (check and fix at
// their start, the editor when it opens its first image), and kept for the rest of the run.

#include <optional>
#include <string>

#include "files/header_database.hpp"

namespace tolvane {

struct session_database {
    bool configured = false;  // a path was given, or one is set or found (database_path)
    const header_database* database = nullptr;  // when read
    std::string problem;       // why it could not be read, for "tolvane: "
    std::string skipped_note;  // records skipped, for "tolvane: "
};

// Reads the database at database_path(given) on the first call; later calls give the same.
const session_database& database_of_session(const std::optional<std::string>& given);

// Whether the first call has been made: the database read, or found to be none or unusable.
bool database_read_yet();

// "tolvane: message" on standard error, for what is said of the database rather than of a file.
void tell_database_problem(const std::string& message);

// The database of a subcommand's run, or null after its problem was told; a note of the records
// skipped is told too.
const header_database* database_for_command(const std::optional<std::string>& given);

}  // namespace tolvane
