#include "ines/to_nes.hpp"

namespace tolvane {

namespace {

// The plainest cartridge: NROM, horizontal mirroring, no battery.
constexpr unsigned guessed_mapper = 0;
constexpr mirroring_kind guessed_mirroring = mirroring_kind::horizontal;
constexpr bool guessed_battery = false;

void set_mirroring(cartridge& c, mirroring_kind kind) {
    c.vertical_mirroring = kind == mirroring_kind::vertical;
    c.four_screen = kind == mirroring_kind::four_screen;
}

// A source that records its ROM sizes and, having no trainer, says so.
cartridge with_sizes(std::uint64_t prg_rom, std::uint64_t chr_rom) {
    cartridge c;
    c.prg_rom = prg_rom;
    c.chr_rom = chr_rom;
    c.stated = {cartridge_field::prg_rom, cartridge_field::chr_rom, cartridge_field::trainer};
    return c;
}

// Field from's value of field into c.
void take(cartridge& c, const cartridge& from, cartridge_field field) {
    switch (field) {
    case cartridge_field::mapper: c.mapper = from.mapper; break;
    case cartridge_field::mirroring:
        c.vertical_mirroring = from.vertical_mirroring;
        c.four_screen = from.four_screen;
        break;
    case cartridge_field::battery: c.battery = from.battery; break;
    default: break;
    }
}

}  // namespace

cartridge fam_cartridge(const fam_contents& contents) {
    cartridge c = with_sizes(contents.prg_banks.size() * std::uint64_t{prg_bank_size},
                             contents.chr_banks * std::uint64_t{chr_bank_size});
    c.mapper = contents.mapper;
    c.stated = c.stated.with(cartridge_field::mapper);
    return c;
}

cartridge pasofami_cartridge(const prm_descriptor& descriptor, unsigned prg_banks, unsigned chr_banks) {
    cartridge c = with_sizes(prg_banks * std::uint64_t{prg_bank_size}, chr_banks * std::uint64_t{chr_bank_size});
    if (const std::optional<bool> vertical = prm_vertical_mirroring(descriptor)) {
        set_mirroring(c, *vertical ? mirroring_kind::vertical : mirroring_kind::horizontal);
        c.stated = c.stated.with(cartridge_field::mirroring);
    }
    return c;
}

cartridge given_cartridge(std::optional<unsigned> mapper, std::optional<mirroring_kind> mirroring,
                          std::optional<bool> battery) {
    cartridge c;
    c.stated = {};
    if (mapper) {
        c.mapper = *mapper;
        c.stated = c.stated.with(cartridge_field::mapper);
    }
    if (mirroring) {
        set_mirroring(c, *mirroring);
        c.stated = c.stated.with(cartridge_field::mirroring);
    }
    if (battery) {
        c.battery = *battery;
        c.stated = c.stated.with(cartridge_field::battery);
    }
    return c;
}

cartridge chosen_cartridge(const cartridge& recorded, const cartridge& given) {
    cartridge c = recorded;
    cartridge guess;
    guess.mapper = guessed_mapper;
    set_mirroring(guess, guessed_mirroring);
    guess.battery = guessed_battery;
    for (const cartridge_field field : guessed_fields) {
        if (given.stated.has(field)) {
            // A submapper is the recorded mapper's: another mapper has none.
            if (field == cartridge_field::mapper && given.mapper != recorded.mapper) c.submapper = 0;
            take(c, given, field);
            c.stated = c.stated.with(field);
        } else if (!recorded.stated.has(field)) {
            take(c, guess, field);
        }
    }
    return c;
}

std::vector<cartridge_field> guessed(const cartridge& c) {
    std::vector<cartridge_field> fields;
    for (const cartridge_field field : guessed_fields) {
        if (!c.stated.has(field)) fields.push_back(field);
    }
    return fields;
}

}  // namespace tolvane
