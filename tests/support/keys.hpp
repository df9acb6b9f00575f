#pragma once

#include <string>

namespace tolvane::testing {

// What xterm sends for F1 to F12.
inline std::string fkey(int n) {
    static const char* const sequences[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                            "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                            "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    return sequences[n - 1];
}

inline std::string repeat_text(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

}  // namespace tolvane::testing
