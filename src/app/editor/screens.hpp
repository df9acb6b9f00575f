#pragma once

// Everything the user sees of an image. Nothing is drawn in place: each screen starts afresh.
// Every value comes from the one decoded header.

#include <cstddef>
#include <string>

#include "ines/facts.hpp"
#include "ines/header.hpp"

namespace tolvane {

// What the header screen shows.
// The header database's line takes at most this many rows of the header screen.
inline constexpr std::size_t database_rows_most = 2;

struct header_view {
    const image_header& working;  // the header as edited
    const header_facts& facts;    // working, decoded
    const image_header& loaded;   // as read from the file: bytes that differ are marked
    const char* name;             // the name field, shown as it stands
    std::string database;  // the header database's lines apart by '\n', with a database configured; else empty
};

// The columns a field's value has on the header screen, in the window as it now is (no_limit
// without one).
std::size_t value_width();

void show_title();
// The title, the ten fields, the lines the header's form adds, and the sixteen bytes. On a
// terminal the blank lines under the title give way when the screen and the rows_below that
// follow it (the menu and its notice) would not fit the window.
void show_header_screen(const header_view& view, std::size_t rows_below = 0);
// The header-bytes line: working's sixteen bytes, each that differs from loaded marked.
void show_header_bytes(const image_header& working, const image_header& loaded);
// What a conversion reads from the image on disk.
void show_source_summary(const header_facts& f, const char* name);

}  // namespace tolvane
