#pragma once

// A cartridge described by its parts, and the 16 header bytes that say it: in NES 2.0, which
// holds every part, and in iNES 1.0 where the description fits one. The reverse, a header read
// back into a cartridge, is read_cartridge (held by decode_header as header_facts::cart). Pure
// functions over values.
//   [INES]  https://www.nesdev.org/wiki/INES
//   [NES2]  https://www.nesdev.org/wiki/NES_2.0

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "ines/forms.hpp"
#include "ines/header.hpp"

namespace tolvane {

struct header_facts;

// Each part of the description, for a refusal and for a difference between two descriptions.
enum class cartridge_field {
    mapper,
    submapper,
    prg_rom,
    chr_rom,
    mirroring,  // bits 0 and 3 of byte 6 together: vertical + 2 * four_screen
    battery,
    trainer,
    console,    // the console type, with the extended type folded in (extended: 3 + type)
    vs_ppu,
    vs_hardware,
    timing,
    prg_ram,
    prg_nvram,
    chr_ram,
    chr_nvram,
    misc_roms,
    expansion_device,
};
inline constexpr std::size_t cartridge_field_count = static_cast<std::size_t>(cartridge_field::expansion_device) + 1;

// A set of fields, one bit each: those a source states, or those two values are compared in.
class field_set {
public:
    constexpr field_set() = default;
    constexpr field_set(std::initializer_list<cartridge_field> fields) {
        for (const cartridge_field field : fields) bits_ |= bit(field);
    }
    static constexpr field_set all() { return of_bits(bit_count_mask); }
    // The set of bits() gave; bits beyond the fields are dropped.
    static constexpr field_set of_bits(std::uint32_t bits) {
        field_set s;
        s.bits_ = bits & bit_count_mask;
        return s;
    }
    constexpr std::uint32_t bits() const { return bits_; }
    constexpr bool has(cartridge_field field) const { return (bits_ & bit(field)) != 0; }
    constexpr field_set with(cartridge_field field) const { return of_bits(bits_ | bit(field)); }
    constexpr field_set without(cartridge_field field) const { return of_bits(bits_ & ~bit(field)); }
    friend constexpr field_set operator&(field_set a, field_set b) { return of_bits(a.bits_ & b.bits_); }
    friend constexpr field_set operator|(field_set a, field_set b) { return of_bits(a.bits_ | b.bits_); }
    friend constexpr bool operator==(field_set, field_set) = default;

private:
    static constexpr std::uint32_t bit_count_mask = (std::uint32_t{1} << cartridge_field_count) - 1;
    static constexpr std::uint32_t bit(cartridge_field field) {
        return std::uint32_t{1} << static_cast<unsigned>(field);
    }
    std::uint32_t bits_ = 0;
};

// Everything a header can say about a cartridge, as raw values: the NES 2.0 reading of them, and
// which of them the source states. A field it leaves unspecified holds 0 (false, NES/Famicom,
// NTSC) until something else fills it.
struct cartridge {
    unsigned mapper = 0;
    unsigned submapper = 0;
    std::uint64_t prg_rom = 0;  // bytes
    std::uint64_t chr_rom = 0;
    // Byte 6 bits 0 and 3 as they stand: vertical mirroring and four-screen VRAM for most
    // mappers; mappers 30 and 218 give the pair meanings of their own.
    bool vertical_mirroring = false;
    bool four_screen = false;
    bool battery = false;
    bool trainer = false;
    // Byte 7 bits 0-1 (NES 2.0 also allows vs_and_playchoice from iNES, which it cannot hold)
    // and byte 13: the extended console type, or a Vs. System's PPU and hardware.
    console_type console = console_type::nes;
    unsigned extended_console = 0;
    unsigned vs_ppu = 0;
    unsigned vs_hardware = 0;
    timing_mode timing = timing_mode::ntsc;
    std::uint32_t prg_ram = 0;  // bytes: 0, or 64 << shift for a shift of 1 to 15
    std::uint32_t prg_nvram = 0;
    std::uint32_t chr_ram = 0;
    std::uint32_t chr_nvram = 0;
    unsigned misc_roms = 0;
    unsigned expansion_device = 0;
    // The fields the source states: a value made whole (for a header to be written) states every
    // one; a header read states those its form holds (stated_by_form), a database record those it
    // gives, a FAM file or Pasofami set those it records.
    field_set stated = field_set::all();

    friend bool operator==(const cartridge&, const cartridge&) = default;
};

// The largest values the NES 2.0 fields hold.
constexpr unsigned highest_submapper_value = 15;
constexpr unsigned highest_console_nibble = 15;  // extended type, Vs. PPU, Vs. hardware
constexpr unsigned highest_misc_roms = 3;
constexpr unsigned highest_ram_shift = 15;

// One part's value as a number, by the rule its field gives above.
std::uint64_t field_value(const cartridge& c, cartridge_field field);

// What a header cannot hold: the field and the value it was asked to hold.
struct encoding_refusal {
    cartridge_field field;
    std::uint64_t value;
    friend bool operator==(const encoding_refusal&, const encoding_refusal&) = default;
};

struct encoded_header {
    std::optional<image_header> header;   // when it could be written
    std::optional<encoding_refusal> refused;
};

// The NES 2.0 header: every part of c. Sizes are written as bank counts where they are whole
// banks of at most 0xEFF, else in the exponent form where that holds them exactly; RAM sizes
// must be 0 or 64 << shift. Refused, with the first part it cannot hold, otherwise.
encoded_header encode_nes2(const cartridge& c);

// The parts of c beyond what an iNES 1.0 header says, even by what it implies: a submapper,
// RAM other than the 8 KB of PRG-RAM (battery-backed with the battery bit) and the 8 KB of
// CHR-RAM of an image without CHR ROM that iNES implies, timing other than NTSC or
// multi-region, the Vs. PPU and hardware, an extended console type, miscellaneous ROMs other
// than a PlayChoice-10's INST-ROM, and an expansion device other than the standard controllers.
// Each with c's value; empty when iNES says all of c.
std::vector<encoding_refusal> beyond_ines(const cartridge& c);

// What an iNES 1.0 header can hold of c: c with each part beyond_ines left out (no submapper,
// no RAM sizes but what iNES implies, NTSC timing, no Vs. PPU or hardware, no misc ROMs but a
// PlayChoice-10's INST-ROM, no expansion device), by the same rules. An extended console type,
// without which iNES cannot say the cartridge at all, stays, as do the mapper and sizes:
// encode_ines refuses those.
cartridge within_ines(const cartridge& c);

// The iNES 1.0 header, bytes 8 to 15 zero, where c fits one: a mapper of at most 255, whole
// banks of at most 255, a console iNES has bits for, and nothing beyond_ines. Refused, with the
// first part that does not fit, otherwise.
encoded_header encode_ines(const cartridge& c);

// What an iNES header implies, said outright as NES 2.0 says it: 8 KB of PRG-RAM (PRG-NVRAM with
// the battery bit), without CHR ROM 8 KB of CHR-RAM, and a PlayChoice-10's INST-ROM as one misc
// ROM where the file holds it. c describes the iNES header f decodes; a value it already gives
// stays.
cartridge with_ines_implications(cartridge c, const header_facts& f);

// A PlayChoice-10 cartridge, however its console type is encoded.
bool is_playchoice_cartridge(const cartridge& c);

// The battery bit an iNES header gives c: on where c has NVRAM, off where its PRG-RAM is the 8 KB
// an iNES header without the bit implies, else c's battery (iNES implies 8 KB of PRG-NVRAM with
// the bit and 8 KB of PRG-RAM without it).
bool ines_battery(const cartridge& c);

// A value of c that NES 2.0 reserves or whose table does not define it: a console type of 13 to
// 15, a Vs. PPU or Vs. hardware type the format marks reserved, an expansion device past the
// format's list; or a PRG ROM of no bytes, which no cartridge has. The field and the value as the
// database numbers it (the console type by the extended console type table); none when every
// value is defined.
std::optional<encoding_refusal> undefined_value(const cartridge& c);

// The fields an iNES header states: the mapper, the sizes, mirroring, battery, trainer and the
// console bits of byte 7. Not the submapper, RAM sizes, timing, Vs. types, misc ROMs or an
// expansion device, which it has no place for (what it implies of RAM is with_ines_implications).
inline constexpr field_set ines_stated = {
    cartridge_field::mapper,  cartridge_field::prg_rom, cartridge_field::chr_rom, cartridge_field::mirroring,
    cartridge_field::battery, cartridge_field::trainer, cartridge_field::console,
};

// The fields a header of this form states: NES 2.0 every one (its expansion device of 0 says
// "unspecified", which a comparison reads as such); iNES and iNES 0.7 ines_stated; a dirty or
// archaic header, whose byte 7 is not read, ines_stated without the console (its mapper is byte
// 6's nibble alone).
field_set stated_by_form(header_form form);

// A header described as a cartridge, by its form's reading: the parts the form does not state
// are 0. decode_header holds it as header_facts::cart.
cartridge read_cartridge(const image_header& h, header_form form);

}  // namespace tolvane

// A decoded header holds its cartridge; whoever describes or encodes one mostly reads a decoded
// header too. Included last, so that facts.hpp finds the cartridge declared either way round.
#include "ines/facts.hpp"
