#pragma once

// Keys as the program sees them: an ordinary key is its byte, an extended key (a function or
// cursor key) its PC scan code.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane {

namespace scan {
constexpr std::uint8_t f1 = 0x3B;
constexpr std::uint8_t f2 = 0x3C;
constexpr std::uint8_t f3 = 0x3D;
constexpr std::uint8_t f4 = 0x3E;
constexpr std::uint8_t f5 = 0x3F;
constexpr std::uint8_t f6 = 0x40;
constexpr std::uint8_t f7 = 0x41;
constexpr std::uint8_t f8 = 0x42;
constexpr std::uint8_t f9 = 0x43;
constexpr std::uint8_t f10 = 0x44;
constexpr std::uint8_t f11 = 0x85;
constexpr std::uint8_t f12 = 0x86;
constexpr std::uint8_t home = 0x47;
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t page_up = 0x49;
constexpr std::uint8_t left = 0x4B;
constexpr std::uint8_t right = 0x4D;
constexpr std::uint8_t end = 0x4F;
constexpr std::uint8_t down = 0x50;
constexpr std::uint8_t page_down = 0x51;
constexpr std::uint8_t insert = 0x52;
constexpr std::uint8_t del = 0x53;
// Shift, Ctrl and Alt with F1 to F10 start here, as on a PC keyboard.
constexpr std::uint8_t shift_f1 = 0x54;
constexpr std::uint8_t ctrl_f1 = 0x5E;
constexpr std::uint8_t alt_f1 = 0x68;
constexpr std::uint8_t shift_f11 = 0x87;
constexpr std::uint8_t ctrl_f11 = 0x89;
constexpr std::uint8_t alt_f11 = 0x8B;
// Any other sequence a terminal sends: a key that no command uses.
constexpr std::uint8_t unassigned = 0xFF;
// No key at all: the screen must be drawn again. The decoder never gives it.
constexpr std::uint8_t redraw = 0xFE;
// No key at all: input has ended. The decoder never gives it.
constexpr std::uint8_t end_of_input = 0xFD;
}  // namespace scan

constexpr std::uint8_t escape_byte = 0x1B;

struct key {
    bool extended = false;  // true: code is a scan code
    std::uint8_t code = 0;
    friend constexpr bool operator==(key, key) = default;
};

constexpr key ordinary_key(std::uint8_t byte) { return {false, byte}; }
constexpr key extended_key(std::uint8_t scan_code) { return {true, scan_code}; }

namespace keys {
constexpr key f1 = extended_key(scan::f1);
constexpr key f2 = extended_key(scan::f2);
constexpr key f3 = extended_key(scan::f3);
constexpr key f4 = extended_key(scan::f4);
constexpr key f5 = extended_key(scan::f5);
constexpr key f6 = extended_key(scan::f6);
constexpr key f7 = extended_key(scan::f7);
constexpr key f8 = extended_key(scan::f8);
constexpr key f9 = extended_key(scan::f9);
constexpr key f10 = extended_key(scan::f10);
constexpr key f11 = extended_key(scan::f11);
constexpr key f12 = extended_key(scan::f12);
constexpr key redraw = extended_key(scan::redraw);
constexpr key end_of_input = extended_key(scan::end_of_input);
}  // namespace keys

struct key_decoding {
    bool complete = false;  // false: the bytes may be the start of a longer sequence
    std::size_t used = 0;   // bytes that make up the key
    key pressed;
};

// Decodes the first key in bytes. more_may_follow says whether further bytes can still arrive
// (false after the lone-Esc timeout or at end of input): then the result is always complete
// unless bytes is empty.
key_decoding decode_key(std::span<const std::uint8_t> bytes, bool more_may_follow);

}  // namespace tolvane
