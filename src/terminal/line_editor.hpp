#pragma once

// The name prompt on a terminal: editing keys as in a shell, Tab completion from the caller's
// choices, and a history of this run's lines in memory.

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/keys.hpp"
#include "terminal/render.hpp"

namespace tolvane {

// Loads the line editor, once; false when it cannot be had (then names are read as plain lines).
bool line_editor_loaded();

enum class edited_line { ok, too_long, end_of_input };

// What Tab offers for the typed text: the text that replaces it, and the choices a second Tab
// lists (none when there is only one, or none at all).
struct completion {
    std::string replacement;
    std::vector<std::string> choices;
};
using completion_source = completion (*)(const std::string& typed);

// One key as it came from the keyboard, for the editor.
struct typed_key {
    enum class kind { key, end, screen_changed } what = kind::key;
    key pressed;
    std::string bytes;  // as typed: an ordinary key's byte, or the whole sequence
};

// Where the editor's keys come from, and how the screen above the prompt's line is drawn again
// when it changes.
struct line_input {
    typed_key (*next_key)();
    void (*redraw)();
};

// Reads one line after prompt; a line of more than longest characters is refused. The choices a
// second Tab lists are shown as mode shows text from outside.
edited_line edit_line(const char* prompt, std::string& line, std::size_t longest, completion_source choices,
                      const line_input& input, render_mode mode);

}  // namespace tolvane
