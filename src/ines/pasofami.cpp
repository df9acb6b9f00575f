#include "ines/pasofami.hpp"

#include <cstring>
#include <string_view>

namespace tolvane {

namespace {

// Descriptor fields: offset, then the text of a small and of a large image.
struct prm_field {
    std::size_t offset;
    std::string_view small;
    std::string_view large;
};
constexpr std::array<prm_field, 6> prm_fields = {{
    {1, "    ", "TT C"},
    {5, "           ", "           "},
    {16, "S", " "},
    {17, " ", "M"},
    {18, "         ", "         "},
    {27, "S022", "X022"},
}};
constexpr std::size_t prm_trailer_offset = 31;
constexpr std::string_view prm_trailer{"A\r\n1234567890123456789012345678901234\r\n\x1A", 40};
static_assert(prm_trailer.size() == 40);
static_assert(prm_trailer_offset + prm_trailer.size() == prm_size);

constexpr char prm_set_mirroring = 'H';
constexpr char prm_clear_mirroring = 'V';
constexpr unsigned largest_small_chr_count = 4;

}  // namespace

prm_descriptor build_prm_descriptor(const image_header& h) {
    const bool large = prg_bank_count(h) > largest_small_prg_count ||
                       chr_bank_count(h) > largest_small_chr_count;
    prm_descriptor d{};
    d[0] = static_cast<std::uint8_t>(has_flag(h, flag_vertical_mirroring) ? prm_set_mirroring
                                                                         : prm_clear_mirroring);
    for (const prm_field& field : prm_fields) {
        const std::string_view text = large ? field.large : field.small;
        std::memcpy(d.data() + field.offset, text.data(), text.size());
    }
    std::memcpy(d.data() + prm_trailer_offset, prm_trailer.data(), prm_trailer.size());
    return d;
}

bool pasofami_has_part(const image_header& h, pasofami_part part) {
    return part != pasofami_part::chr || chr_bank_count(h) != 0;
}

write_status write_pasofami_part(pasofami_part part, const image_header& h, output_sink& out) {
    switch (part) {
    case pasofami_part::prm: {
        const prm_descriptor descriptor = build_prm_descriptor(h);
        return out.put(descriptor);
    }
    case pasofami_part::prg: return out.copy(prg_bank_offset(0), prg_size(h));
    case pasofami_part::chr: return out.copy(chr_bank_offset(h, 0), chr_size(h));
    }
    return write_status::ok;
}

std::optional<bool> prm_vertical_mirroring(const prm_descriptor& d) {
    if (d[0] == prm_set_mirroring) return true;
    if (d[0] == prm_clear_mirroring) return false;
    return std::nullopt;
}

}  // namespace tolvane
