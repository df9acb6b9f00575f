#pragma once

// Unicode simple case folding, the rule by which names are compared ignoring case: each
// character of a UTF-8 name is folded by itself (É and é, Σ, σ and ς, Д and д meet; ß stays
// ß, since only full folding makes it "ss"). A byte that is not part of a valid UTF-8 character
// is compared as itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane {

// The simple case folding of a code point: itself where the Unicode data folds it to nothing else.
char32_t fold_code_point(char32_t c);

// One character of text after i, folded: its code point folded, or for a byte that begins no
// valid UTF-8 character, invalid_byte_unit + that byte (after every code point, never equal to
// one). i moves past what was read; i must be below text.size().
constexpr std::uint32_t invalid_byte_unit = 0x110000;
std::uint32_t next_folded_unit(std::string_view text, std::size_t& i);

}  // namespace tolvane
