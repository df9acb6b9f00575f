#include <csignal>

#include "app/command_line.hpp"
#include "files/temporary_files.hpp"
#include "terminal/console.hpp"

int main(int argc, char** argv) {
    const tolvane::parsed_command command = tolvane::parse_command_line(argc, argv);
    if (!command.run) return command.status;
    // A write past a file size limit must fail with an error we report, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The terminal as found is put back when this ends, whatever ends the run.
    const tolvane::console_session console;
    // A signal that ends the program in the middle of a conversion leaves no file behind.
    tolvane::set_signal_cleanup(tolvane::remove_temporaries_now);
    return command.run();
}
