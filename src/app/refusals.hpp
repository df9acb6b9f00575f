#pragma once

// The words for why a conversion was refused and for what its output leaves out: written once,
// framed by each presenter (a line on the screen, or a message after the file's name).

#include <string>
#include <vector>

#include "app/conversions.hpp"

namespace tolvane {

// "the file is shorter than its header claims (100 of 40976 bytes)".
std::string refusal_reason(const refusal_details& d);

// "mapper 1, battery-backed RAM", and "unsaved edits" when there are any; empty
// when the output keeps everything.
std::string losses_text(const std::vector<loss>& lost, const header_facts& f, bool unsaved_edits);

// text with its first letter in upper case: a reason as a sentence of its own.
std::string sentence(std::string text);

}  // namespace tolvane
