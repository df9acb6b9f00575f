#include "ines/losses.hpp"

#include <array>

namespace tolvane {

namespace {

// The mapper each FAM layout is laid out for: none for the small ones, UNROM's for the others.
constexpr unsigned small_layout_mapper = 0;
constexpr unsigned switched_layout_mapper = 2;

unsigned implied_mapper(const header_facts& f, output_format format) {
    if (format == output_format::pasofami) return small_layout_mapper;
    const fam_layout layout = classify_source(f);
    return layout == fam_layout::layout_4 || layout == fam_layout::layout_5 ? switched_layout_mapper
                                                                            : small_layout_mapper;
}

bool has_nes2_fields(const header_facts& f) {
    if (f.form != header_form::nes2) return false;
    const cartridge& n = f.cart;
    return n.submapper != 0 || n.prg_ram != 0 || n.prg_nvram != 0 || n.chr_ram != 0 || n.chr_nvram != 0 ||
           n.timing != timing_mode::ntsc || n.misc_roms != 0 || n.expansion_device != 0;
}

struct loss_rule {
    loss what;
    bool (*applies)(const header_facts& f, output_format format);
};

constexpr std::array<loss_rule, 8> loss_rules = {{
    {loss::mapper,
     [](const header_facts& f, output_format format) { return f.cart.mapper != implied_mapper(f, format); }},
    {loss::mirroring,
     [](const header_facts& f, output_format format) { return format == output_format::fam && !f.cart.four_screen; }},
    {loss::battery, [](const header_facts& f, output_format) { return f.cart.battery; }},
    {loss::four_screen, [](const header_facts& f, output_format) { return f.cart.four_screen; }},
    {loss::console, [](const header_facts& f, output_format) { return f.cart.console != console_type::nes; }},
    {loss::inst_rom, [](const header_facts& f, output_format) { return f.inst_area.length != 0; }},
    {loss::nes2_fields, [](const header_facts& f, output_format) { return has_nes2_fields(f); }},
    {loss::tag, [](const header_facts& f, output_format) { return f.has(verdict::tag); }},
}};

}  // namespace

std::vector<loss> conversion_losses(const header_facts& f, output_format format) {
    std::vector<loss> lost;
    for (const loss_rule& rule : loss_rules) {
        if (rule.applies(f, format)) lost.push_back(rule.what);
    }
    return lost;
}

}  // namespace tolvane
