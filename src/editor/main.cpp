#include <csignal>

#include "console/console.hpp"
#include "editor/command_line.hpp"
#include "editor/editor.hpp"

int main(int argc, char** argv) {
    const int answered = tolvane::handle_command_line(argc, argv);
    if (answered >= 0) return answered;
    // A write past a file size limit must fail with an error we report, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    tolvane::open_console();
    return tolvane::run_editor();
}
