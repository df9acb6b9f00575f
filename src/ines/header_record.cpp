#include "ines/header_record.hpp"

#include <array>

namespace tolvane {

namespace {

// Every field in the order the differences list them.
constexpr std::array<cartridge_field, 17> all_fields = {
    cartridge_field::mapper,    cartridge_field::submapper,   cartridge_field::prg_rom,
    cartridge_field::chr_rom,   cartridge_field::mirroring,   cartridge_field::battery,
    cartridge_field::trainer,   cartridge_field::console,     cartridge_field::vs_ppu,
    cartridge_field::vs_hardware, cartridge_field::timing,    cartridge_field::prg_ram,
    cartridge_field::prg_nvram, cartridge_field::chr_ram,     cartridge_field::chr_nvram,
    cartridge_field::misc_roms, cartridge_field::expansion_device,
};

// The fields an iNES header holds. Its console is compared where the record's is one iNES has
// bits for; an extended console type is beyond iNES.
bool ines_holds(cartridge_field field, const cartridge& record) {
    switch (field) {
    case cartridge_field::mapper:
    case cartridge_field::prg_rom:
    case cartridge_field::chr_rom:
    case cartridge_field::mirroring:
    case cartridge_field::battery:
    case cartridge_field::trainer: return true;
    case cartridge_field::console: return record.console != console_type::extended;
    default: return false;
    }
}

}  // namespace

bool holds_misc_rom(const header_record& r, std::uint64_t proven) { return !r.misc.present || r.rom.size <= proven; }

std::vector<field_difference> cartridge_differences(const cartridge& a, const cartridge& b) {
    std::vector<field_difference> differences;
    for (const cartridge_field field : all_fields) {
        const std::uint64_t first = field_value(a, field);
        const std::uint64_t second = field_value(b, field);
        if (first != second) differences.push_back({field, first, second});
    }
    return differences;
}

header_comparison compare_with_record(const image_header& h, const header_facts& f, const cartridge& record) {
    header_comparison result;
    const cartridge header = describe_cartridge(h, f);
    const bool nes2 = f.form == header_form::nes2;
    for (const field_difference& d : cartridge_differences(header, record)) {
        if (nes2 || ines_holds(d.field, record)) result.differences.push_back(d);
    }
    if (!nes2) result.nes2_would_add = beyond_ines(record);
    return result;
}

}  // namespace tolvane
