#include "app/database_session.hpp"

#include <cstdlib>
#include <string_view>

#include "app/database_text.hpp"
#include "app/messages.hpp"
#include "app/text_layout.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

bool read_already = false;

// No database configured: what to give, and where one is looked for without it (HOME as ~).
std::string no_database_text() {
    std::optional<std::string> place = default_database_path();
    if (!place) return text::db_none;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        const std::string folder = std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/");
        if (place->starts_with(folder)) place = "~/" + place->substr(folder.size());
    }
    return std::string(text::db_none) + "\n" + text::program_name + ": " + formatted(text::db_none_at, place->c_str());
}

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
        tell_database_problem(session.configured ? session.problem : no_database_text());
        return nullptr;
    }
    if (!session.skipped_note.empty()) tell_database_problem(session.skipped_note);
    return session.database;
}

}  // namespace tolvane
