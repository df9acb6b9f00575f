#include <csignal>

#include "console/console.hpp"
#include "editor/editor.hpp"

int main() {
    // A write past a file size limit must fail with an error we report, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    tolvane::open_console();
    return tolvane::run_editor();
}
