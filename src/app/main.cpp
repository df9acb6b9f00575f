#include <csignal>

#include "app/chr_command.hpp"
#include "app/check_command.hpp"
#include "app/command_line.hpp"
#include "app/convert_command.hpp"
#include "app/editor.hpp"
#include "app/fix_command.hpp"
#include "app/info_command.hpp"
#include "app/set_command.hpp"
#include "app/to_nes_command.hpp"
#include "app/undo_command.hpp"
#include "files/temporary_files.hpp"
#include "terminal/console.hpp"

namespace {

int run(const tolvane::parsed_command& command) {
    using tolvane::parsed_command;
    switch (command.which) {
    case parsed_command::kind::answered: return command.status;
    case parsed_command::kind::info: return tolvane::run_info(command.info);
    case parsed_command::kind::set: return tolvane::run_set(command.set);
    case parsed_command::kind::fam: return tolvane::run_convert(tolvane::conversion_kind::fam, command.files);
    case parsed_command::kind::pasofami:
        return tolvane::run_convert(tolvane::conversion_kind::pasofami, command.files);
    case parsed_command::kind::chr: return tolvane::run_chr(command.chr);
    case parsed_command::kind::to_nes: return tolvane::run_to_nes(command.to_nes);
    case parsed_command::kind::undo: return tolvane::run_undo(command.undo);
    case parsed_command::kind::check: return tolvane::run_check(command.check);
    case parsed_command::kind::rename: return tolvane::run_rename(command.rename);
    case parsed_command::kind::fix: return tolvane::run_fix(command.fix);
    case parsed_command::kind::interactive: break;
    }
    tolvane::editor session;
    session.database = command.database;
    return tolvane::run_editor(session, command.file);
}

}  // namespace

int main(int argc, char** argv) {
    const tolvane::parsed_command command = tolvane::parse_command_line(argc, argv);
    if (command.which == tolvane::parsed_command::kind::answered) return command.status;
    // A write past a file size limit must fail with an error we report, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The terminal as found is put back when this ends, whatever ends the run.
    const tolvane::console_session console;
    // A signal that ends the program in the middle of a conversion leaves no file behind.
    tolvane::set_signal_cleanup(tolvane::remove_temporaries_now);
    return run(command);
}
