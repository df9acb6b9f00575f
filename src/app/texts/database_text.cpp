#include "app/texts/database_text.hpp"

#include <array>

#include "app/texts/dialogue.hpp"
#include "app/texts/messages.hpp"
#include "app/texts/text_layout.hpp"
#include "ines/cartridge_fields.hpp"

namespace tolvane {

namespace {

constexpr std::array<const char*, 4> mirroring_words = {text::mirroring_horizontal, text::mirroring_vertical,
                                                        text::mirroring_four_screen, text::mirroring_both_bits};

std::string named_or_reserved(const char* name, std::uint64_t value) {
    return name != nullptr ? name : formatted(text::reserved_value, static_cast<long>(value));
}

std::string console_text(std::uint64_t value) {
    const auto type = static_cast<console_type>(value >> 4);
    if (type != console_type::extended) return console_name(type);
    const unsigned extended = value & 0x0F;
    return named_or_reserved(extended_console_name(extended), extended);
}

}  // namespace

const char* field_text(cartridge_field field) { return row_of(field).name; }
const char* field_json_name(cartridge_field field) { return row_of(field).json_name; }

std::string value_text(cartridge_field field, std::uint64_t value) {
    switch (row_of(field).kind) {
    case field_kind::number: return std::to_string(value);
    case field_kind::size: return compact_size(value);
    case field_kind::mirroring: return mirroring_words[value & 3];
    case field_kind::on_off: return value != 0 ? text::value_on : text::value_off;
    case field_kind::console: return console_text(value);
    case field_kind::vs_ppu: return named_or_reserved(vs_ppu_name(static_cast<unsigned>(value)), value);
    case field_kind::vs_hardware: return named_or_reserved(vs_hardware_name(static_cast<unsigned>(value)), value);
    case field_kind::timing: return timing_name(static_cast<timing_mode>(value & 3));
    }
    return "";
}

std::string differences_text(std::span<const field_difference> differences) {
    std::string all;
    for (const field_difference& d : differences) {
        if (!all.empty()) all += ", ";
        all += formatted(text::difference, field_text(d.field), value_text(d.field, d.header).c_str(),
                         value_text(d.field, d.database).c_str());
    }
    return all;
}

std::string quoted_bytes(std::span<const std::uint8_t> bytes) {
    std::size_t length = bytes.size();
    while (length != 0 && bytes[length - 1] == 0) --length;
    std::string text = "\"";
    constexpr char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            text += static_cast<char>(b);
        } else {
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 0x0F];
        }
    }
    return text + "\"";
}

std::string leftovers_place(const header_leftovers& leftovers) {
    const std::string bytes = quoted_bytes(leftovers.bytes);
    if (leftovers.first == leftovers.last) {
        return formatted(text::leftovers_byte, static_cast<long>(leftovers.first), bytes.c_str());
    }
    return formatted(text::leftovers_bytes, static_cast<long>(leftovers.first), static_cast<long>(leftovers.last),
                     bytes.c_str());
}

std::string leftovers_text(const header_leftovers& leftovers) {
    return formatted(text::leftovers, leftovers_place(leftovers).c_str());
}

std::vector<std::string> comparison_items(const header_comparison& c) {
    std::vector<std::string> items;
    for (const field_difference& d : c.differences) items.push_back(differences_text({&d, 1}));
    if (c.leftovers) items.push_back(leftovers_text(*c.leftovers));
    return items;
}

std::string comparison_text(const header_comparison& c) { return joined_items(comparison_items(c)); }

namespace {

// Each RAM size an iNES header implies that the NES 2.0 header it replaces stated: not lost.
struct implied_ram {
    cartridge_field field;
    const char* words;
};
constexpr std::array<implied_ram, 3> implied_rams = {{
    {cartridge_field::prg_nvram, text::implied_prg_nvram},
    {cartridge_field::prg_ram, text::implied_prg_ram},
    {cartridge_field::chr_ram, text::implied_chr_ram},
}};

}  // namespace

std::string joined_items(const std::vector<std::string>& items) {
    std::string all;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        if (!all.empty()) all += ", ";
        all += item;
    }
    return all;
}

std::vector<std::string> header_change_items(const image_header& old_header, const header_facts& old_facts,
                                             const image_header& new_header, const header_facts& new_facts) {
    std::vector<std::string> items;
    const cartridge old_cart = with_console_read_plainly(old_facts.cart);
    const cartridge new_cart = with_console_read_plainly(new_facts.cart);
    const bool old_nes2 = old_facts.form == header_form::nes2;
    const bool new_nes2 = new_facts.form == header_form::nes2;
    std::string form_change;
    if (old_facts.form != new_facts.form) {
        form_change = formatted(text::form_change, form_name(old_facts.form), form_name(new_facts.form));
    }
    std::vector<field_difference> differences;
    std::vector<encoding_refusal> added;
    if (!old_nes2 && new_nes2) {
        // What the iNES header had no place for is added, not changed.
        differences = cartridge_differences(old_cart, new_cart, compared_fields(old_cart, new_cart, false));
        added = database_additions(old_cart, new_cart, false);
    } else if (old_nes2 && !new_nes2) {
        // RAM the iNES header implies is kept: only what it cannot say is lost.
        const cartridge implied = with_ines_implications(new_cart, new_facts);
        differences = cartridge_differences(old_cart, implied);
        std::string kept;
        for (const implied_ram& r : implied_rams) {
            const std::uint64_t value = field_value(implied, r.field);
            if (value != 0 && field_value(new_cart, r.field) == 0 && field_value(old_cart, r.field) == value) {
                if (!kept.empty()) kept += ", ";
                kept += r.words;
            }
        }
        if (!kept.empty()) form_change = formatted(text::implied_in_parentheses, form_change.c_str(), kept.c_str());
    } else {
        differences = cartridge_differences(old_cart, new_cart);
    }
    for (const field_difference& d : differences) items.push_back(differences_text({&d, 1}));
    const std::optional<header_leftovers> old_leftovers = leftovers_of(old_header, old_facts);
    if (old_leftovers && old_leftovers != leftovers_of(new_header, new_facts)) {
        items.push_back(leftovers_text(*old_leftovers));
    }
    if (old_cart.console == new_cart.console && old_facts.cart.console != new_facts.cart.console) {
        items.push_back(text::console_encoding);
    }
    if (!form_change.empty()) items.push_back(form_change);
    if (!added.empty()) items.push_back(formatted(text::fix_adds, fields_text(added).c_str()));
    return items;
}

std::string fields_text(std::span<const encoding_refusal> fields) {
    std::string all;
    for (const encoding_refusal& f : fields) {
        if (!all.empty()) all += ", ";
        all += formatted(text::would_add_item, field_text(f.field), value_text(f.field, f.value).c_str());
    }
    return all;
}

std::string database_problem(const database_load& load, const std::string& path) {
    switch (load.outcome) {
    case database_outcome::ok: return "";
    case database_outcome::cannot_open:
        return with_reason(formatted(text::db_cannot_open, path.c_str()).c_str(), error_text(load.error));
    case database_outcome::not_regular: return formatted(text::db_not_regular, path.c_str());
    case database_outcome::cannot_read:
        return with_reason(formatted(text::db_cannot_read, path.c_str()).c_str(), error_text(load.error));
    case database_outcome::malformed:
        return formatted(text::db_malformed, path.c_str(), static_cast<long>(load.line), static_cast<long>(load.column),
                         load.message.c_str());
    case database_outcome::unavailable: return text::db_unavailable;
    }
    return "";
}

std::string skipped_text(const database_load& load, const std::string& path) {
    if (load.skipped == 0) return "";
    std::string described;
    for (const skipped_record& s : load.first_skipped) {
        if (!described.empty()) described += "; ";
        const auto line = static_cast<long>(s.line);
        switch (s.reason) {
        case skip_reason::missing_part: described += formatted(text::db_skipped_missing, line, s.attribute.c_str()); break;
        case skip_reason::rom_not_its_parts:
            described += formatted(text::db_skipped_rom_size, line, s.value.c_str());
            break;
        case skip_reason::unknown_value:
            described += formatted(text::db_skipped_value, line, s.element.c_str(), s.attribute.c_str(), s.value.c_str());
            break;
        }
    }
    if (load.skipped > load.first_skipped.size()) described += text::db_skipped_more;
    if (load.skipped == 1) return formatted(text::db_skipped_one, path.c_str(), described.c_str());
    return formatted(text::db_skipped, path.c_str(), static_cast<long>(load.skipped), described.c_str());
}

}  // namespace tolvane
