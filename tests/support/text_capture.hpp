#pragma once

// What the terminal layer renders, kept in a string.

#include <string>

#include "terminal/render.hpp"

namespace tolvane::testing {

class captured_text final : public text_sink {
public:
    void append(const char* data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

}  // namespace tolvane::testing
