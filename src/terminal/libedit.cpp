#include "terminal/libedit.hpp"

#include "base/loaded_library.hpp"

namespace tolvane {

namespace {

// The library's soname: the interface the header above describes.
constexpr const char* libedit_name = "libedit.so.2";

bool load(libedit_api& api) {
    void* library = open_library(libedit_name);
    if (library == nullptr) return false;
    // The library stays loaded for the rest of the run: the line editor keeps its state there.
    return find_symbol(library, "readline", api.readline) && find_symbol(library, "add_history", api.add_history) &&
           find_symbol(library, "rl_initialize", api.rl_initialize) &&
           find_symbol(library, "rl_parse_and_bind", api.rl_parse_and_bind) &&
           find_symbol(library, "rl_forced_update_display", api.rl_forced_update_display) &&
           find_symbol(library, "rl_resize_terminal", api.rl_resize_terminal) &&
           find_symbol(library, "rl_line_buffer", api.rl_line_buffer) && find_symbol(library, "rl_point", api.rl_point) &&
           find_symbol(library, "rl_attempted_completion_over", api.rl_attempted_completion_over) &&
           find_symbol(library, "rl_attempted_completion_function", api.rl_attempted_completion_function) &&
           find_symbol(library, "rl_catch_signals", api.rl_catch_signals) &&
           find_symbol(library, "rl_readline_name", api.rl_readline_name) &&
           find_symbol(library, "rl_instream", api.rl_instream) && find_symbol(library, "rl_outstream", api.rl_outstream) &&
           find_symbol(library, "rl_basic_word_break_characters", api.rl_basic_word_break_characters) &&
           find_symbol(library, "rl_completer_word_break_characters", api.rl_completer_word_break_characters) &&
           find_symbol(library, "rl_completion_append_character", api.rl_completion_append_character) &&
           find_symbol(library, "rl_getc_function", api.rl_getc_function);
}

}  // namespace

const libedit_api* libedit() { return loaded_once<libedit_api, load>(); }

}  // namespace tolvane
