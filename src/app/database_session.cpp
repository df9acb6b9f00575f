#include "app/database_session.hpp"

#include "app/database_text.hpp"
#include "app/messages.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

bool read_already = false;

}  // namespace

bool database_read_yet() { return read_already; }

const session_database& database_of_session(const std::optional<std::string>& given) {
    static session_database session;
    static database_load load;
    if (read_already) return session;
    read_already = true;
    const std::optional<std::string> path = database_path(given);
    if (!path) return session;
    session.configured = true;
    load = load_database(*path);
    if (load.outcome != database_outcome::ok) {
        session.problem = database_problem(load, *path);
        return session;
    }
    session.database = &load.database;
    session.skipped_note = skipped_text(load, *path);
    return session;
}

void tell_database_problem(const std::string& message) {
    print_error(std::string(text::program_name) + ": " + message + "\n");
}

const header_database* database_for_command(const std::optional<std::string>& given) {
    const session_database& session = database_of_session(given);
    if (session.database == nullptr) {
        tell_database_problem(session.configured ? session.problem : text::db_none);
        return nullptr;
    }
    if (!session.skipped_note.empty()) tell_database_problem(session.skipped_note);
    return session.database;
}

}  // namespace tolvane
