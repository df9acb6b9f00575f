#pragma once

// Everything the user sees of an image. Nothing is drawn in place: each screen starts afresh.

namespace tolvane {

void show_title();
// The summary of working_header; path is the name field, shown as it stands.
void show_header_screen(const char* path);
void show_command_menu();

}  // namespace tolvane
