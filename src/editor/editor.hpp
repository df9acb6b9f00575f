#pragma once

namespace tolvane {

// The whole interactive session; returns the exit status, 0.
int run_editor();

// Reads a name into the name field: its length, or -1 when the line was refused (too long).
int prompt_for_filename();

// The scan code of the next extended key; ordinary keys are dropped unseen.
int read_command_key();

}  // namespace tolvane
