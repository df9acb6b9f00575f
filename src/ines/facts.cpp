#include "ines/facts.hpp"

#include <algorithm>
#include <array>

#include "ines/mappers.hpp"

namespace tolvane {

namespace {

constexpr std::uint8_t form_bits = 0x0C;  // byte 7 bits 2-3
constexpr std::uint8_t nes2_bits = 0x08;

// Bytes after what the header claims that the format accounts for: a PlayChoice-10 image's PROM
// after its INST-ROM [INES, PC10], and NES 2.0's miscellaneous ROMs, which run to the end of the
// file [NES2].
bool extra_bytes_explained(const header_facts& f) {
    if (f.form == header_form::nes2) return f.cart.misc_roms != 0;
    return f.playchoice && f.file_size == saturating_add(f.claimed_length, playchoice_prom_size);
}

struct verdict_rule {
    verdict which;
    bool (*applies)(const header_facts& f);
};

constexpr std::array<verdict_rule, 12> verdict_rules = {{
    {verdict::truncated, [](const header_facts& f) { return f.file_size < f.claimed_length; }},
    {verdict::extra_bytes,
     [](const header_facts& f) { return f.file_size > f.claimed_length && !extra_bytes_explained(f); }},
    {verdict::no_prg, [](const header_facts& f) { return f.prg.bytes == 0; }},
    {verdict::trainer, [](const header_facts& f) { return f.cart.trainer; }},
    {verdict::tag,
     [](const header_facts& f) {
         return (f.form == header_form::ines || f.form == header_form::ines_07) && !is_short_nes2(f) && !f.tag_empty;
     }},
    {verdict::nes2, [](const header_facts& f) { return f.form == header_form::nes2; }},
    {verdict::ines_07, [](const header_facts& f) { return f.form == header_form::ines_07 && !is_short_nes2(f); }},
    {verdict::short_nes2, [](const header_facts& f) { return is_short_nes2(f); }},
    {verdict::dirty, [](const header_facts& f) { return f.form == header_form::dirty && !is_short_nes2(f); }},
    {verdict::archaic, [](const header_facts& f) { return f.form == header_form::archaic; }},
    {verdict::vs_system, [](const header_facts& f) { return f.vs_system; }},
    {verdict::playchoice, [](const header_facts& f) { return f.playchoice; }},
}};

// The next part of the file: length bytes from where the last one ended.
byte_range next_area(const byte_range& before, std::uint64_t length) { return {before.end(), length}; }

void lay_out_areas(const image_header& h, header_facts& f) {
    f.trainer_area = {header_size, trainer_length(h)};
    f.prg_area = next_area(f.trainer_area, f.prg.bytes);
    f.chr_area = next_area(f.prg_area, f.chr.bytes);
    f.inst_area = next_area(f.chr_area, playchoice_inst_size(h, f.form));
    if (f.form == header_form::nes2 && f.cart.misc_roms != 0) {
        // From the end of CHR to the end of the file; a PlayChoice-10 image's INST-ROM is its first.
        const std::uint64_t start = f.chr_area.end();
        f.misc_area = {start, f.file_size > start ? f.file_size - start : 0};
    } else {
        f.misc_area = {f.inst_area.end(), 0};
    }
}

// The bits NES 2.0 reserves in bytes 12 to 15, which are zero in any NES 2.0 header [NES2]:
// byte 12 beyond the timing, byte 14 beyond the misc ROM count, byte 15 beyond the expansion
// device (bits 0-6: the devices from $40 on set bit 6, so bit 7 alone). Text left by an old tool
// ("HACKED BY" from byte 7, whose 'H' looks like the identifier) sets them, so they tell its
// leftovers from the fields of a cut NES 2.0 file.

bool nes2_reserved_bits_clear(const image_header& h) {
    for (const auto& [offset, bits] : nes2_reserved_bits) {
        if ((h.bytes[offset] & bits) != 0) return false;
    }
    return true;
}

}  // namespace

std::uint64_t byte_range::end() const { return saturating_add(offset, length); }

bool header_facts::has(verdict v) const { return std::find(verdicts.begin(), verdicts.end(), v) != verdicts.end(); }

header_facts decode_header(const image_header& h, std::uint64_t file_size) {
    header_facts f;
    f.form = form_of(h, file_size);
    f.nes2_identifier = (h.bytes[mapper_high_offset] & form_bits) == nes2_bits && nes2_reserved_bits_clear(h);
    f.file_size = file_size;
    f.cart = read_cartridge(h, f.form);

    f.prg = rom_size_of(h, f.form, rom_area::prg);
    f.chr = rom_size_of(h, f.form, rom_area::chr);
    f.bank_fit = bank_counts_fit(h, f.form);

    f.highest_mapper = highest_mapper(f.form);
    f.highest_submapper = highest_submapper(f.form);
    f.has_submapper = f.highest_submapper != 0;
    f.mapper_name = mapper_description(f.cart.mapper);

    f.tag_empty = tag_is_empty(h);

    f.console_text = console_description(h, f.form);
    f.vs_system = is_vs_system(h, f.form);
    f.playchoice = is_playchoice(h, f.form);

    lay_out_areas(h, f);
    f.logical_length = logical_length(h, f.form);
    f.claimed_length = claimed_length(h, f.form);
    if (is_short_nes2(f)) {
        f.nes2_claimed_length = claimed_length(h, header_form::nes2);
    }

    for (const verdict_rule& rule : verdict_rules) {
        if (rule.applies(f)) f.verdicts.push_back(rule.which);
    }
    return f;
}

bool is_short_nes2(const header_facts& f) { return f.nes2_identifier && f.form != header_form::nes2; }

byte_range rom_data_area(const header_facts& f) {
    return {f.prg_area.offset, saturating_add(f.prg.bytes, f.chr.bytes)};
}

std::string mapper_text(const header_facts& f) {
    std::string text = std::to_string(f.cart.mapper);
    if (f.has_submapper) {
        text += '.';
        text += std::to_string(f.cart.submapper);
    }
    return text;
}

}  // namespace tolvane
