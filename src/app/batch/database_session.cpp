/*
 * Finds and reads the header database at most once per process and keeps the outcome, good or bad,
 * in static storage. database_of_session does the search and the load, and database_for_command
 * turns its outcome into messages and a pointer that is null on failure. The pointer handed out
 * leads into that static storage, so callers do not own it.
 */
#include "app/batch/database_session.hpp"

#include <cstdlib>
#include <string_view>

#include "app/texts/database_text.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "files/database_cache.hpp"
#include "terminal/console.hpp"

namespace tolvane {

namespace {

// Set before the search begins, so a run whose database is missing or unreadable does not try
// again.
bool read_already = false;

// Where the database's parsed records are cached: none when TOLVANE_NO_CACHE is set and not
// empty, or when neither XDG_CACHE_HOME nor HOME gives a folder.
std::optional<std::string> cache_folder() {
    const char* off = std::getenv("TOLVANE_NO_CACHE");
    if (off != nullptr && *off != '\0') return std::nullopt;
    return database_cache_folder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

// No database configured: what to give, and where one is looked for without it (HOME as ~).
std::string no_database_text() {
    std::optional<std::string> place = default_database_path();
    if (!place) return text::db_none;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        // The closing slash keeps the match to whole folder names: with HOME=/home/u, /home/u/x
        // becomes ~/x, while /home/u2/x stays as it is.
        const std::string folder = std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/");
        if (place->starts_with(folder)) place = "~/" + place->substr(folder.size());
    }
    return std::string(text::db_none) + "\n" + text::program_name + ": " + formatted(text::db_none_at, place->c_str());
}

}  // namespace

bool database_read_yet() { return read_already; }

const session_database& database_of_session(const std::optional<std::string>& given) {
    static session_database session;
    // Static because session.database points into it. Once the first call has been made, a
    // different given has no effect.
    static database_load load;
    if (read_already) return session;
    read_already = true;
    const std::optional<std::string> path = database_path(given);
    if (!path) return session;
    session.configured = true;
    load = load_database(*path, cache_folder());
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
        // A null database has two causes, and configured tells them apart: false means no path was
        // found at all, so problem is empty.
        tell_database_problem(session.configured ? session.problem : no_database_text());
        return nullptr;
    }
    if (!session.skipped_note.empty()) tell_database_problem(session.skipped_note);
    return session.database;
}

}  // namespace tolvane
