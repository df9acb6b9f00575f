#pragma once

namespace tolvane {

// --help and --version print and give 0; any other argument is a usage error, 2. With no
// argument, -1: the program runs.
int handle_command_line(int argc, char** argv);

}  // namespace tolvane
