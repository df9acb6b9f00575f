#pragma once

// The fields of a cartridge as one table: for each cartridge_field the words that name it (in
// the lines of check, fix, set and undo, in JSON, on the editor's field screen, in the manual),
// the option of tolvane set that writes it, where the header database gives it, how its value
// reads, the header bits that hold it, and its value. Every reader of a field's name takes it
// from here, so that a new field is a row.
//   [INES]  https://www.nesdev.org/wiki/INES
//   [NES2]  https://www.nesdev.org/wiki/NES_2.0

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ines/header_encoding.hpp"

namespace tolvane {

// How a field's value (field_value's number) reads in words.
enum class field_kind { number, size, mirroring, on_off, console, vs_ppu, vs_hardware, timing };

// Bits of the 16 header bytes: a byte and the mask of its bits; a mask of 0 is no place.
struct header_bits {
    std::uint8_t byte = 0;
    std::uint8_t mask = 0;
};
inline constexpr std::size_t most_header_places = 3;
using header_places = std::array<header_bits, most_header_places>;

// One thing of a field a user sets or reads on its own: mirroring has two (byte 6's mirroring
// bit and its four-screen bit), every other field one.
struct field_part {
    const char* set_option = nullptr;    // tolvane set's option for it, without "--"; nullptr: none
    const char* info_key = nullptr;      // its key in info --json; nullptr: no part
    const char* screen_label = nullptr;  // its row on the editor's field screen
    const char* info_column = nullptr;   // its column's heading in info's table; nullptr: none
};
inline constexpr std::size_t most_field_parts = 2;

struct field_row {
    cartridge_field field;
    const char* name;       // as the lines say it: "PRG-NVRAM"
    const char* json_name;  // as check's and fix's JSON name it: "prg_nvram"
    std::array<field_part, most_field_parts> parts;
    const char* db_element;    // the header database's element that gives it: <prgnvram size="...">
    const char* db_attribute;
    field_kind kind;
    header_places nes2_bits;  // where NES 2.0 holds it
    header_places ines_bits;  // where iNES 1.0 holds it; no place: iNES cannot say it
    const char* manual_words;  // what the manual's list of the fields says it is
    std::uint64_t (*value)(const cartridge& c);
    // How the header database's comparison takes it beyond whether a header states it: on
    // NES 2.0, whether a 0 in the header leaves it unspecified; where the header does not state
    // it, whether the record's value is added even when it is 0 (else only a value other than 0).
    bool unspecified_when_0 = false;
    bool added_when_0 = false;
};

// A few rows' value rules, shared.
constexpr std::uint64_t mirroring_value(const cartridge& c) {
    return (c.vertical_mirroring ? 1u : 0u) | (c.four_screen ? 2u : 0u);
}
// The console type, with the extended type folded in: console_type << 4 | extended type.
constexpr std::uint64_t console_value(const cartridge& c) {
    return (static_cast<std::uint64_t>(c.console) << 4) |
           (c.console == console_type::extended ? c.extended_console : 0);
}

// In the order of cartridge_field.
inline constexpr std::array<field_row, 17> cartridge_fields = {{
    {cartridge_field::mapper, "mapper", "mapper", {{{"mapper", "mapper", "Mapper", "Mapper"}}}, "pcb", "mapper",
     field_kind::number, {{{6, 0xF0}, {7, 0xF0}, {8, 0x0F}}}, {{{6, 0xF0}, {7, 0xF0}}}, "The mapper number",
     [](const cartridge& c) -> std::uint64_t { return c.mapper; }},
    {cartridge_field::submapper, "submapper", "submapper", {{{"submapper", "submapper", "Submapper"}}}, "pcb",
     "submapper", field_kind::number, {{{8, 0xF0}}}, {}, "The submapper number",
     [](const cartridge& c) -> std::uint64_t { return c.submapper; }, false, true},
    {cartridge_field::prg_rom, "PRG ROM", "prg_rom", {{{nullptr, "prg_size", "PRG-ROM", "PRG"}}}, "prgrom", "size",
     field_kind::size, {{{4, 0xFF}, {9, 0x0F}}}, {{{4, 0xFF}}}, "The size of the PRG ROM",
     [](const cartridge& c) -> std::uint64_t { return c.prg_rom; }},
    {cartridge_field::chr_rom, "CHR ROM", "chr_rom", {{{nullptr, "chr_size", "CHR-ROM", "CHR"}}}, "chrrom", "size",
     field_kind::size, {{{5, 0xFF}, {9, 0xF0}}}, {{{5, 0xFF}}}, "The size of the CHR ROM (0: CHR-RAM)",
     [](const cartridge& c) -> std::uint64_t { return c.chr_rom; }},
    {cartridge_field::mirroring, "mirroring", "mirroring",
     {{{"mirroring", "mirroring", "Mirroring", "Mir"}, {"four-screen", "four_screen", "4-Page VRAM"}}}, "pcb", "mirroring",
     field_kind::mirroring, {{{6, 0x09}}}, {{{6, 0x09}}}, "Horizontal, vertical or four-screen mirroring",
     mirroring_value},
    {cartridge_field::battery, "battery", "battery", {{{"battery", "battery", "Battery"}}}, "pcb", "battery",
     field_kind::on_off, {{{6, 0x02}}}, {{{6, 0x02}}}, "Battery-backed RAM",
     [](const cartridge& c) -> std::uint64_t { return c.battery ? 1 : 0; }},
    {cartridge_field::trainer, "trainer", "trainer", {{{nullptr, "trainer", "Trainer"}}}, "trainer", "size",
     field_kind::on_off, {{{6, 0x04}}}, {{{6, 0x04}}}, "A 512-byte trainer before the PRG ROM",
     [](const cartridge& c) -> std::uint64_t { return c.trainer ? 1 : 0; }},
    {cartridge_field::console, "console", "console", {{{"console", "console", "Console type", "Console"}}}, "console", "type",
     field_kind::console, {{{7, 0x03}, {13, 0x0F}}}, {{{7, 0x03}}}, "The console type, extended types included",
     console_value},
    {cartridge_field::vs_ppu, "Vs. PPU", "vs_ppu", {{{"vs-ppu", "vs_ppu", "Vs. PPU"}}}, "vs", "ppu",
     field_kind::vs_ppu, {{{13, 0x0F}}}, {}, "A Vs. System's PPU type",
     [](const cartridge& c) -> std::uint64_t { return c.vs_ppu; }},
    {cartridge_field::vs_hardware, "Vs. hardware", "vs_hardware", {{{"vs-hardware", "vs_hardware", "Vs. hardware"}}},
     "vs", "hardware", field_kind::vs_hardware, {{{13, 0xF0}}}, {}, "A Vs. System's hardware type",
     [](const cartridge& c) -> std::uint64_t { return c.vs_hardware; }},
    {cartridge_field::timing, "timing", "timing", {{{"timing", "timing", "Timing"}}}, "console", "region",
     field_kind::timing, {{{12, 0x03}}}, {}, "The CPU/PPU timing",
     [](const cartridge& c) -> std::uint64_t { return static_cast<std::uint64_t>(c.timing); }},
    {cartridge_field::prg_ram, "PRG-RAM", "prg_ram", {{{"prg-ram", "prg_ram", "PRG-RAM"}}}, "prgram", "size",
     field_kind::size, {{{10, 0x0F}}}, {}, "PRG RAM that is not battery-backed, in bytes",
     [](const cartridge& c) -> std::uint64_t { return c.prg_ram; }},
    {cartridge_field::prg_nvram, "PRG-NVRAM", "prg_nvram", {{{"prg-nvram", "prg_nvram", "PRG-NVRAM"}}}, "prgnvram",
     "size", field_kind::size, {{{10, 0xF0}}}, {}, "Battery-backed PRG RAM, in bytes",
     [](const cartridge& c) -> std::uint64_t { return c.prg_nvram; }},
    {cartridge_field::chr_ram, "CHR-RAM", "chr_ram", {{{"chr-ram", "chr_ram", "CHR-RAM"}}}, "chrram", "size",
     field_kind::size, {{{11, 0x0F}}}, {}, "CHR RAM that is not battery-backed, in bytes",
     [](const cartridge& c) -> std::uint64_t { return c.chr_ram; }},
    {cartridge_field::chr_nvram, "CHR-NVRAM", "chr_nvram", {{{"chr-nvram", "chr_nvram", "CHR-NVRAM"}}}, "chrnvram",
     "size", field_kind::size, {{{11, 0xF0}}}, {}, "Battery-backed CHR RAM, in bytes",
     [](const cartridge& c) -> std::uint64_t { return c.chr_nvram; }},
    {cartridge_field::misc_roms, "misc ROMs", "misc_roms", {{{nullptr, "misc_roms", "Misc. ROMs"}}}, "miscrom",
     "number", field_kind::number, {{{14, 0x03}}}, {}, "The number of miscellaneous ROMs",
     [](const cartridge& c) -> std::uint64_t { return c.misc_roms; }},
    {cartridge_field::expansion_device, "expansion device", "expansion_device",
     {{{"expansion", "expansion_device", "Expansion device"}}}, "expansion", "type", field_kind::number,
     {{{15, 0x7F}}}, {}, "The default expansion device",
     [](const cartridge& c) -> std::uint64_t { return c.expansion_device; }, true, false},
}};

// The rows stand in the order of cartridge_field, so that a field's row is found by its value.
constexpr bool rows_in_field_order() {
    for (std::size_t i = 0; i < cartridge_fields.size(); ++i) {
        if (static_cast<std::size_t>(cartridge_fields[i].field) != i) return false;
    }
    return true;
}
static_assert(rows_in_field_order());
static_assert(cartridge_fields.size() == static_cast<std::size_t>(cartridge_field::expansion_device) + 1);

constexpr const field_row& row_of(cartridge_field field) { return cartridge_fields[static_cast<std::size_t>(field)]; }

// The parts of a row that it has (info_key set).
constexpr std::size_t part_count(const field_row& row) {
    std::size_t n = 0;
    while (n < row.parts.size() && row.parts[n].info_key != nullptr) ++n;
    return n;
}

// tolvane set's option for a field's part, without "--"; for the command table's rows. A part
// without one is a build error where it is asked for.
constexpr const char* set_option_of(cartridge_field field, std::size_t part = 0) {
    const char* option = row_of(field).parts[part].set_option;
    if (option == nullptr) throw "the field has no option of tolvane set";
    return option;
}

// A part's heading in info's table.
constexpr const char* info_column_of(cartridge_field field, std::size_t part = 0) {
    const char* heading = row_of(field).parts[part].info_column;
    if (heading == nullptr) throw "the field has no column of info's table";
    return heading;
}

// A part's key in info --json.
constexpr const char* info_key_of(cartridge_field field, std::size_t part = 0) {
    return row_of(field).parts[part].info_key;
}

// The row and part whose set option is name (without "--"); none when no row has it.
struct field_part_place {
    const field_row* row = nullptr;
    std::size_t part = 0;
};
constexpr field_part_place part_with_set_option(std::string_view name) {
    for (const field_row& row : cartridge_fields) {
        for (std::size_t i = 0; i < part_count(row); ++i) {
            if (row.parts[i].set_option != nullptr && name == row.parts[i].set_option) return {&row, i};
        }
    }
    return {};
}

// Whether every mask of places is 0: the form has no place for the field.
constexpr bool has_no_place(const header_places& places) {
    for (const header_bits& b : places) {
        if (b.mask != 0) return false;
    }
    return true;
}

// The fields iNES states (ines_stated, the comparison's precision on the iNES forms) are the rows
// with a place in iNES 1.0.
constexpr bool ines_states_its_places() {
    for (const field_row& row : cartridge_fields) {
        if (ines_stated.has(row.field) == has_no_place(row.ines_bits)) return false;
    }
    return true;
}
static_assert(ines_states_its_places());

}  // namespace tolvane
