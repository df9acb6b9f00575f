#pragma once

// The journals in the user's folder of journals, newest first: what tolvane journals lists and
// tolvane undo --last takes.

#include <string>
#include <vector>

#include "files/file_descriptor.hpp"

namespace tolvane {

struct journal_file {
    std::string path;  // folder/name
    std::string name;
    file_time modified;  // the last write of the runs that wrote it
};

struct journal_listing {
    bool missing = false;  // the folder does not exist: no run has made a journal there yet
    int error = 0;         // the system's error when the folder could not be read
    std::vector<journal_file> journals;  // the newest (last written) first; equal times by name, later first
};

// The regular files of folder whose names end in ".journal" and that are the user's own (the
// effective user's; symbolic links are not followed).
journal_listing list_journals(const std::string& folder);

// "editor", "set", "fix": the command at the start of a name the runs give their journals,
// "COMMAND-YYYYMMDDTHHMMSSZ-PID.journal"; empty for any other name.
std::string journal_command(const std::string& name);

}  // namespace tolvane
