#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/commands/image_check.hpp"
#include "files/file_descriptor.hpp"
#include "files/header_database.hpp"
#include "files/journal.hpp"
#include "files/names.hpp"
#include "ines/facts.hpp"
#include "ines/header.hpp"

namespace tolvane {

// One line shown under the menu after a command that changed less than asked, or nothing, or
// that the user should know more of: text is a message with at most one %d, number its value.
struct notice {
    const char* text = nullptr;
    long number = 0;
};

// The open image held against the header database, when one is configured.
struct database_lookup {
    std::string problem;  // why the database or the image could not be read
    database_match match;
    const header_record* record = nullptr;  // found, or the first of an ambiguous match
};

// The whole state of an interactive session, passed by reference to every command.
struct editor {
    image_header working;  // what the screen shows and the editing keys change
    header_facts facts;    // working, decoded: decoded again after every edit
    image_header loaded;   // as read from the file: what a save would change differs from it
    std::uint64_t file_size = 0;  // at load: the header's form depends on it
    file_name image;       // the open image
    file_identity opened;  // the file the image was read from: the only one a save writes
    name_field typed{};    // the name as typed, before upper-casing
    unsigned mapper_counter = 0;  // F2 steps it; it goes on across images
    notice pending;        // shown once, on the next screen
    std::optional<std::string> database;   // --db: the header database, else where it is found
    std::optional<database_lookup> lookup;  // the open image in it, with a database configured
    file_descriptor unlooked;  // the image as opened, until it has been looked up in the database
    journal_writer journal;    // the run's saves, so that tolvane undo puts them back: begun at the first
    // A headerless image the database knows, as opened: working is the record's header, which a
    // save writes in front of all of the file, the file written anew.
    std::optional<checked_image> headerless;
};

// The menu of the command loop's keys, drawn from the command table, and the rows it takes.
void show_command_menu();
std::size_t command_menu_rows();

// The whole interactive session; returns the exit status, 0. With first_name, that image is
// opened at once, as if its name had been typed at the prompt.
int run_editor(editor& session, const std::optional<std::string>& first_name = std::nullopt);

}  // namespace tolvane
