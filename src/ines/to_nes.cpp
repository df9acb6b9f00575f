#include "ines/to_nes.hpp"

#include <algorithm>

namespace tolvane {

namespace {

constexpr std::uint8_t low_nibble = 0x0F;
constexpr std::uint8_t high_nibble = 0xF0;

// The plainest cartridge: NROM, horizontal mirroring, no battery.
constexpr unsigned guessed_mapper = 0;
constexpr mirroring_kind guessed_mirroring = mirroring_kind::horizontal;
constexpr bool guessed_battery = false;

template <typename T>
T chosen(const std::optional<T>& given, const std::optional<T>& recorded, T guess, guessed_field field,
         std::vector<guessed_field>& guessed) {
    if (given) return *given;
    if (recorded) return *recorded;
    guessed.push_back(field);
    return guess;
}

}  // namespace

image_header rebuilt_ines_header(const rebuilt_fields& fields) {
    image_header h;
    std::copy(image_magic.begin(), image_magic.end(), h.bytes.begin() + magic_offset);
    h.bytes[prg_count_offset] = static_cast<std::uint8_t>(fields.prg_banks);
    h.bytes[chr_count_offset] = static_cast<std::uint8_t>(fields.chr_banks);
    std::uint8_t flags = static_cast<std::uint8_t>((fields.mapper & low_nibble) << 4);
    if (fields.mirroring == mirroring_kind::vertical) flags |= flag_vertical_mirroring;
    if (fields.mirroring == mirroring_kind::four_screen) flags |= flag_four_page_vram;
    if (fields.battery) flags |= flag_battery_ram;
    h.bytes[flags_offset] = flags;
    h.bytes[mapper_high_offset] = static_cast<std::uint8_t>(fields.mapper & high_nibble);
    return h;
}

chosen_fields choose_fields(unsigned prg_banks, unsigned chr_banks, const known_fields& recorded,
                            const known_fields& given) {
    chosen_fields c;
    c.fields.prg_banks = prg_banks;
    c.fields.chr_banks = chr_banks;
    c.fields.mapper = chosen(given.mapper, recorded.mapper, guessed_mapper, guessed_field::mapper, c.guessed);
    c.fields.mirroring =
        chosen(given.mirroring, recorded.mirroring, guessed_mirroring, guessed_field::mirroring, c.guessed);
    c.fields.battery = chosen(given.battery, recorded.battery, guessed_battery, guessed_field::battery, c.guessed);
    return c;
}

}  // namespace tolvane
