#pragma once

// tolvane journals: the journals of the user's runs, newest first, each with its time, its
// command, whether it is undone and the files it wrote; and the newest of them, for undo --last.

#include <string>

namespace tolvane {

// The exit status: 0 when the folder of journals could be read (empty or missing too), 1 when
// it could not.
int run_journals();

// The newest journal in the user's folder of journals into path; else false, the reason in
// problem.
bool newest_journal(std::string& path, std::string& problem);

}  // namespace tolvane
