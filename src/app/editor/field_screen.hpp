#pragma once

// The field screen of the editor (Ctrl-N): every field a header can hold, NES 2.0's included,
// with its value; the chosen one edited by the rules and with the checks of tolvane set.

#include <cstdint>

#include "ines/header.hpp"
#include "terminal/keys.hpp"

namespace tolvane {

// What the screen edits: the working header of the open image.
struct field_screen_image {
    image_header& working;       // changed by the edits
    const image_header& loaded;  // as read: the header-bytes line marks what differs
    std::uint64_t file_size;
    const char* name;  // the name field, shown as it stands
};

// How the screen was left: back to the header screen, by a key of the header screen's that
// leaves the image (F9 to F12, for it to run), or at the end of input.
enum class field_screen_end { back, command_key, input_ended };
struct field_screen_result {
    field_screen_end end = field_screen_end::back;
    key pressed;  // command_key: which
};

// The key that shows the screen, and leaves it as Esc does: Ctrl-N, the same on every terminal
// and through a pipe.
inline constexpr key field_screen_key = ordinary_key(0x0E);

field_screen_result run_field_screen(const field_screen_image& image);

}  // namespace tolvane
