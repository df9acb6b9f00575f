#include "files/header_database.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "files/checksums.hpp"
#include "files/database_cache.hpp"
#include "files/huge_pages.hpp"
#include "files/xml_file.hpp"
#include "ines/cartridge_fields.hpp"
#include "ines/forms.hpp"

namespace tolvane {

const sha1_value sha1_of_nothing = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b, 0x0d, 0x32, 0x55,
                                    0xbf, 0xef, 0x95, 0x60, 0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};

namespace {

constexpr const char* database_file = "/tolvane/nes20db.xml";
constexpr const char* default_data_home = "/.local/share";
constexpr const char* root_element = "nes20db";
constexpr const char* game_element = "game";
constexpr unsigned highest_timing = 3;
// A record that is kept takes more bytes of the file than this (<game>, <rom> and <prgrom> with
// their SHA-1s, <pcb>): room for the file's size over it is reserved, so the records are never
// moved while they are read. Only the pages the records fill are touched. Past the cap (a file far
// larger than any real database), the storage grows as it must.
constexpr std::size_t smallest_record = 128;
constexpr std::size_t most_reserved = std::size_t{1} << 18;

// --- The index ----------------------------------------------------------------------------

// A key's first eight bytes as a number that orders as the key does.
std::uint64_t prefix_of(const sha1_value& key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = prefix << 8 | key[i];
    return prefix;
}

// The keys of a record in each index: the ROM's SHA-1; the PRG's and the CHR's (or nothing's).
struct record_keys {
    const sha1_value* key;
    const sha1_value* second;
};
record_keys keys_of(const header_record& r, bool prg_and_chr) {
    if (!prg_and_chr) return {&r.rom.sha1, &sha1_of_nothing};
    return {&r.prg.sha1, r.chr.present ? &r.chr.sha1 : &sha1_of_nothing};
}

int compare_keys(const record_keys& a, const record_keys& b) {
    if (const int c = std::memcmp(a.key->data(), b.key->data(), a.key->size()); c != 0) return c;
    return std::memcmp(a.second->data(), b.second->data(), a.second->size());
}

// --- Reading the XML ------------------------------------------------------------------------

// The attributes the reader takes, each element's found in one pass over them: the text of each
// as it stands, or null when it is missing.
enum attribute_name : std::size_t {
    attr_size, attr_sha1, attr_crc32, attr_mapper, attr_submapper, attr_mirroring, attr_battery, attr_type,
    attr_region, attr_number, attr_hardware, attr_ppu, attribute_count,
};
constexpr std::array<const char*, attribute_count> attribute_names = {
    "size", "sha1", "crc32", "mapper", "submapper", "mirroring", "battery", "type", "region", "number", "hardware", "ppu",
};
using attribute_values = std::array<const char*, attribute_count>;

// Which of attribute_names name is, told by its first letters and then compared whole; or
// attribute_count.
std::size_t attribute_index(const char* name) {
    std::size_t i = attribute_count;
    switch (name[0]) {
    case 's': i = name[1] == 'i' ? attr_size : name[1] == 'h' ? attr_sha1 : attr_submapper; break;
    case 'c': i = attr_crc32; break;
    case 'm': i = name[1] == 'a' ? attr_mapper : attr_mirroring; break;
    case 'b': i = attr_battery; break;
    case 't': i = attr_type; break;
    case 'r': i = attr_region; break;
    case 'n': i = attr_number; break;
    case 'h': i = attr_hardware; break;
    case 'p': i = attr_ppu; break;
    default: return attribute_count;
    }
    return std::strcmp(name, attribute_names[i]) == 0 ? i : attribute_count;
}

// The parts of a game the reader takes, found as the attributes are.
enum part_name : std::size_t {
    part_prgrom, part_chrrom, part_rom, part_trainer, part_miscrom, part_prgram, part_prgnvram, part_chrram,
    part_chrnvram, part_pcb, part_console, part_expansion, part_vs, part_count,
};
constexpr std::array<const char*, part_count> part_names = {
    "prgrom", "chrrom", "rom", "trainer", "miscrom", "prgram", "prgnvram", "chrram", "chrnvram", "pcb", "console",
    "expansion", "vs",
};

std::size_t part_index(const char* name) {
    std::size_t i = part_count;
    switch (name[0]) {
    case 'p':
        if (name[1] == 'c') {
            i = part_pcb;
        } else {
            i = name[3] == 'r' && name[4] == 'o' ? part_prgrom : name[3] == 'r' ? part_prgram : part_prgnvram;
        }
        break;
    case 'c':
        if (name[1] == 'o') {
            i = part_console;
        } else {
            i = name[3] == 'r' && name[4] == 'o' ? part_chrrom : name[3] == 'r' ? part_chrram : part_chrnvram;
        }
        break;
    case 'r': i = part_rom; break;
    case 't': i = part_trainer; break;
    case 'm': i = part_miscrom; break;
    case 'e': i = part_expansion; break;
    case 'v': i = part_vs; break;
    default: return part_count;
    }
    return std::strcmp(name, part_names[i]) == 0 ? i : part_count;
}

// Where a record states each field: its row's part and attribute, found once rather than by
// name for every part of every game.
struct stated_place {
    cartridge_field field;
    std::size_t part;
    std::size_t attribute;
};
using stated_place_table = std::array<stated_place, cartridge_fields.size()>;

const stated_place_table& stated_places() {
    static const stated_place_table places = [] {
        stated_place_table table{};
        for (std::size_t i = 0; i < cartridge_fields.size(); ++i) {
            const field_row& row = cartridge_fields[i];
            table[i] = {row.field, part_index(row.db_element), attribute_index(row.db_attribute)};
        }
        return table;
    }();
    return places;
}

attribute_values attributes_of(const char** attributes) {
    attribute_values values{};
    for (; *attributes != nullptr; attributes += 2) {
        const std::size_t i = attribute_index(attributes[0]);
        if (i != attribute_count) values[i] = attributes[1];
    }
    return values;
}

// Decimal digits only (no sign, blanks or base prefix), at most highest.
template <typename T>
bool parse_number(const char* text, T highest, T& value) {
    if (text == nullptr || *text == '\0') return false;
    T n = 0;
    for (; *text != '\0'; ++text) {
        const unsigned digit = static_cast<unsigned char>(*text) - unsigned{'0'};
        if (digit > 9 || digit > highest || n > (highest - digit) / 10) return false;
        n = static_cast<T>(n * 10 + digit);
    }
    value = n;
    return true;
}

// Each byte's value as a hex digit in either case, or -1: one look for each digit of a SHA-1.
constexpr std::array<std::int8_t, 256> hex_digits = [] {
    std::array<std::int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c) {
        digits[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                    : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                           : std::int8_t{-1};
    }
    return digits;
}();

int hex_digit(char c) { return hex_digits[static_cast<std::uint8_t>(c)]; }

// Hex digits in either case, exactly two per byte. The text's end is no digit, so a short text
// stops the loop before it is passed.
bool parse_sha1(const char* text, sha1_value& sha1) {
    if (text == nullptr) return false;
    sha1_value read;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const int high = hex_digit(text[2 * i]);
        if (high < 0) return false;
        const int low = hex_digit(text[2 * i + 1]);
        if (low < 0) return false;
        read[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (text[2 * read.size()] != '\0') return false;
    sha1 = read;
    return true;
}

// Exactly eight hex digits in either case.
bool parse_crc32(const char* text, std::uint32_t& crc) {
    if (text == nullptr) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (text[8] != '\0') return false;
    crc = value;
    return true;
}

// The mirroring letters: H, V and 4 for byte 6's bits 3 and 0 = 00, 01 and 10; mappers 30 and
// 218 use the pair their own way and the database names the other values so.
struct mirroring_letter {
    unsigned mapper;  // any_mapper: every other mapper
    char letter;
    bool four_screen;
    bool vertical;
};
constexpr unsigned any_mapper = ~0u;
constexpr std::array<mirroring_letter, 11> mirroring_letters = {{
    {30, 'H', false, false},
    {30, 'V', false, true},
    {30, '1', true, false},
    {30, '4', true, true},
    {218, 'H', false, false},
    {218, 'V', false, true},
    {218, '0', true, false},
    {218, '1', true, true},
    {any_mapper, 'H', false, false},
    {any_mapper, 'V', false, true},
    {any_mapper, '4', true, false},
}};

bool parse_mirroring(const char* text, unsigned mapper, cartridge& c) {
    if (text == nullptr || std::strlen(text) != 1) return false;
    const bool own_rules = mapper == 30 || mapper == 218;
    for (const mirroring_letter& m : mirroring_letters) {
        if (m.mapper != (own_rules ? mapper : any_mapper) || m.letter != text[0]) continue;
        c.four_screen = m.four_screen;
        c.vertical_mirroring = m.vertical;
        return true;
    }
    return false;
}

// Every field's element and attribute (its row of cartridge_fields, which a skipped record's
// reason names) is among those the reader takes.
constexpr bool reads_every_field_place() {
    for (const field_row& row : cartridge_fields) {
        const auto element = std::find(part_names.begin(), part_names.end(), std::string_view(row.db_element));
        const auto attribute = std::find(attribute_names.begin(), attribute_names.end(), std::string_view(row.db_attribute));
        if (element == part_names.end() || attribute == attribute_names.end()) return false;
    }
    return true;
}
static_assert(reads_every_field_place());

// The fields every record states, by an element or by leaving it out (no CHR ROM, no trainer, no
// RAM of a kind, no misc ROM); the others where the record gives their attribute (at their rows'
// places in cartridge_fields).
constexpr field_set stated_by_every_record = {
    cartridge_field::mapper,   cartridge_field::prg_rom,   cartridge_field::chr_rom, cartridge_field::mirroring,
    cartridge_field::trainer,  cartridge_field::prg_ram,   cartridge_field::prg_nvram, cartridge_field::chr_ram,
    cartridge_field::chr_nvram, cartridge_field::misc_roms,
};

// <rom> is everything after the header: the trainer, PRG, CHR and misc ROM, in that order. A sum
// past the largest size is no size at all.
bool rom_is_its_parts(const header_record& r) {
    std::uint64_t sum = 0;
    for (const rom_checksums* part : {&r.trainer, &r.prg, &r.chr, &r.misc}) {
        if (!part->present) continue;
        if (part->size > ~std::uint64_t{0} - sum) return false;
        sum += part->size;
    }
    return sum == r.rom.size;
}

struct xml_reader {
    const expat_api* api = nullptr;
    XML_Parser parser = nullptr;
    database_load* out = nullptr;

    unsigned depth = 0;
    bool stopped = false;  // not a database: out->message says why
    unsigned long stop_line = 0;
    unsigned long stop_column = 0;

    bool in_game = false;
    bool has_name = false;
    bool bad = false;  // a value was not known: the record is skipped
    unsigned long game_line = 0;
    header_record record;
    skipped_record problem;
    bool has_pcb = false;

    // The first problem of the record; the rest of it is still read, for the next record.
    void skip(skipped_record why) {
        if (bad) return;
        bad = true;
        problem = std::move(why);
    }
    void unknown(const char* element, const char* attribute_name, const char* value) {
        skip({game_line, element, attribute_name, value != nullptr ? value : "", skip_reason::unknown_value});
    }
    void missing(const char* element) { skip({game_line, "", element, "", skip_reason::missing_part}); }

    void stop(const std::string& message) {
        if (stopped) return;
        stopped = true;
        out->message = message;
        stop_line = api->line_number(parser);
        stop_column = api->column_number(parser) + 1;
        api->stop_parser(parser, XML_FALSE);
    }

    void rom_part(const char* element, const attribute_values& attributes, rom_checksums& part) {
        part.present = true;
        const char* size = attributes[attr_size];
        if (!parse_number<std::uint64_t>(size, ~std::uint64_t{0}, part.size)) unknown(element, "size", size);
        const char* sha1 = attributes[attr_sha1];
        if (!parse_sha1(sha1, part.sha1)) unknown(element, "sha1", sha1);
        const char* crc = attributes[attr_crc32];
        if (crc != nullptr && !parse_crc32(crc, part.crc32)) unknown(element, "crc32", crc);
    }

    void ram_part(const char* element, const attribute_values& attributes, std::uint32_t& bytes) {
        const char* size = attributes[attr_size];
        if (!parse_number<std::uint32_t>(size, 0xFFFFFFFFu, bytes)) unknown(element, "size", size);
    }

    template <typename T>
    void number(const char* element, const attribute_values& attributes, attribute_name name, T highest, T& value,
                bool required) {
        const char* text = attributes[name];
        if (text == nullptr && !required) return;
        if (!parse_number<T>(text, highest, value)) unknown(element, attribute_names[name], text);
    }

    void pcb(const attribute_values& attributes) {
        has_pcb = true;
        cartridge& c = record.cart;
        number<unsigned>("pcb", attributes, attr_mapper, highest_mapper(header_form::nes2), c.mapper, true);
        number<unsigned>("pcb", attributes, attr_submapper, highest_submapper_value, c.submapper, false);
        const char* mirroring = attributes[attr_mirroring];
        if (!parse_mirroring(mirroring, c.mapper, c)) unknown("pcb", "mirroring", mirroring);
        unsigned battery = 0;
        number<unsigned>("pcb", attributes, attr_battery, 1u, battery, false);
        c.battery = battery != 0;
    }

    void console(const attribute_values& attributes) {
        cartridge& c = record.cart;
        unsigned type = 0;
        number<unsigned>("console", attributes, attr_type, highest_console_nibble, type, false);
        // 0 to 2 are byte 7's own console types; from 3 on, extended types in byte 13.
        if (type <= 2) {
            c.console = type == 0 ? console_type::nes : type == 1 ? console_type::vs_system : console_type::playchoice;
        } else {
            c.console = console_type::extended;
            c.extended_console = type;
        }
        unsigned region = 0;
        number<unsigned>("console", attributes, attr_region, highest_timing, region, false);
        c.timing = static_cast<timing_mode>(region);
    }

    void game_part(const char* name, const char** given) {
        const std::size_t part = part_index(name);
        if (part == part_count) return;  // a part this reader does not use
        cartridge& c = record.cart;
        const attribute_values attributes = attributes_of(given);
        switch (static_cast<part_name>(part)) {
        case part_prgrom: rom_part(name, attributes, record.prg); break;
        case part_chrrom: rom_part(name, attributes, record.chr); break;
        case part_rom: rom_part(name, attributes, record.rom); break;
        case part_trainer:
            rom_part(name, attributes, record.trainer);
            if (!bad && record.trainer.size != trainer_size) unknown(name, "size", attributes[attr_size]);
            break;
        case part_miscrom:
            rom_part(name, attributes, record.misc);
            c.misc_roms = 1;
            number<unsigned>(name, attributes, attr_number, highest_misc_roms, c.misc_roms, false);
            break;
        case part_prgram: ram_part(name, attributes, c.prg_ram); break;
        case part_prgnvram: ram_part(name, attributes, c.prg_nvram); break;
        case part_chrram: ram_part(name, attributes, c.chr_ram); break;
        case part_chrnvram: ram_part(name, attributes, c.chr_nvram); break;
        case part_pcb: pcb(attributes); break;
        case part_console: console(attributes); break;
        case part_expansion:
            number<unsigned>(name, attributes, attr_type, highest_expansion_device, c.expansion_device, false);
            break;
        case part_vs:
            number<unsigned>(name, attributes, attr_hardware, highest_console_nibble, c.vs_hardware, false);
            number<unsigned>(name, attributes, attr_ppu, highest_console_nibble, c.vs_ppu, false);
            break;
        case part_count: break;
        }
        for (const stated_place& at : stated_places()) {
            if (at.part == part && at.attribute != attribute_count && attributes[at.attribute] != nullptr) {
                c.stated = c.stated.with(at.field);
            }
        }
    }

    void begin_game() {
        in_game = true;
        has_name = false;
        bad = false;
        has_pcb = false;
        record = header_record();
        record.cart.stated = stated_by_every_record;
        game_line = api->line_number(parser);
    }

    void end_game() {
        in_game = false;
        if (!record.rom.present) missing("rom");
        if (!record.prg.present) missing("prgrom");
        if (!has_pcb) missing("pcb");
        if (!bad && !rom_is_its_parts(record)) {
            skip({game_line, "rom", "size", std::to_string(record.rom.size), skip_reason::rom_not_its_parts});
        }
        cartridge& c = record.cart;
        c.prg_rom = record.prg.size;
        c.chr_rom = record.chr.present ? record.chr.size : 0;
        c.trainer = record.trainer.present;
        if (!bad) {
            // Every record kept can be written as a header, of values the format defines.
            std::optional<encoding_refusal> refused = encode_nes2(c).refused;
            if (!refused) refused = undefined_value(c);
            if (refused) {
                const field_row& row = row_of(refused->field);
                unknown(row.db_element, row.db_attribute, std::to_string(refused->value).c_str());
            }
        }
        if (bad) {
            ++out->skipped;
            if (out->first_skipped.size() < skipped_described) out->first_skipped.push_back(problem);
            return;
        }
        out->database.add(std::move(record));
    }
};

void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
    xml_reader& r = *static_cast<xml_reader*>(user);
    const unsigned depth = r.depth++;
    if (depth == 0) {
        if (std::strcmp(name, root_element) != 0) {
            r.stop(std::string("the root element is <") + name + ">, not <" + root_element + ">");
        }
        return;
    }
    if (depth == 1 && std::strcmp(name, game_element) == 0) {
        r.begin_game();
    } else if (depth == 2 && r.in_game) {
        r.game_part(name, attributes);
    }
}

void on_end(void* user, const XML_Char*) {
    xml_reader& r = *static_cast<xml_reader*>(user);
    --r.depth;
    if (r.depth == 1 && r.in_game) r.end_game();
}

// The first comment inside a game holds its entry's name.
void on_comment(void* user, const XML_Char* text) {
    xml_reader& r = *static_cast<xml_reader*>(user);
    if (!r.in_game || r.depth != 2 || r.has_name) return;
    std::string_view name = text;
    const std::size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return;
    name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
    r.record.name = std::string(name);
    r.has_name = true;
}

}  // namespace

void header_database::reserve(std::size_t records) {
    records_.reserve(records);
    advise_huge_pages(records_.data(), records_.capacity() * sizeof(header_record));
}

void header_database::add(header_record record) { records_.push_back(std::move(record)); }

void header_database::index() {
    for (const bool prg_and_chr : {false, true}) {
        std::vector<key_entry>& entries = prg_and_chr ? by_prg_chr_ : by_rom_;
        entries.clear();
        entries.reserve(records_.size());
        for (std::size_t i = 0; i < records_.size(); ++i) {
            entries.push_back({prefix_of(*keys_of(records_[i], prg_and_chr).key), i});
        }
        // By key, the records of one key in file order. Only entries of one prefix look at the
        // records' keys whole.
        std::sort(entries.begin(), entries.end(), [&](const key_entry& a, const key_entry& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            const int c = compare_keys(keys_of(records_[a.record], prg_and_chr), keys_of(records_[b.record], prg_and_chr));
            return c != 0 ? c < 0 : a.record < b.record;
        });
    }
}

std::vector<std::size_t> header_database::lookup(bool prg_and_chr, const sha1_value& key,
                                                 const sha1_value& second) const {
    const std::vector<key_entry>& entries = prg_and_chr ? by_prg_chr_ : by_rom_;
    const record_keys wanted{&key, &second};
    const std::uint64_t prefix = prefix_of(key);
    const auto order = [&](const key_entry& entry) {
        if (entry.prefix != prefix) return entry.prefix < prefix ? -1 : 1;
        return compare_keys(keys_of(records_[entry.record], prg_and_chr), wanted);
    };
    std::vector<std::size_t> found;
    auto at = std::partition_point(entries.begin(), entries.end(), [&](const key_entry& e) { return order(e) < 0; });
    for (; at != entries.end() && order(*at) == 0; ++at) found.push_back(at->record);
    return found;
}

std::vector<std::size_t> header_database::with_rom(const sha1_value& sha1) const {
    return lookup(false, sha1, sha1_of_nothing);
}

std::vector<std::size_t> header_database::with_prg_and_chr(const sha1_value& prg, const sha1_value& chr) const {
    return lookup(true, prg, chr);
}

bool header_database::has_prg(const sha1_value& prg) const {
    const std::uint64_t prefix = prefix_of(prg);
    auto at = std::partition_point(by_prg_chr_.begin(), by_prg_chr_.end(),
                                   [&](const key_entry& e) { return e.prefix < prefix; });
    for (; at != by_prg_chr_.end() && at->prefix == prefix; ++at) {
        if (records_[at->record].prg.sha1 == prg) return true;
    }
    return false;
}

std::optional<std::string> database_path(const std::optional<std::string>& given) {
    if (given) return given;
    const char* chosen = std::getenv("TOLVANE_DB");
    if (chosen != nullptr && *chosen != '\0') return std::string(chosen);
    const std::optional<std::string> path = default_database_path();
    struct stat info;
    if (!path || stat(path->c_str(), &info) != 0) return std::nullopt;
    return path;
}

std::optional<std::string> default_database_path() {
    // A relative XDG_DATA_HOME is not valid, and is ignored as the XDG rules say.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data_home != nullptr && data_home[0] == '/') {
        folder = data_home;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') return std::nullopt;
        folder = home;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();  // one '/' between the two
        folder += default_data_home;
    }
    return folder + database_file;
}

bool is_kept_record(const header_record& r) {
    const cartridge& c = r.cart;
    if (!r.rom.present || !r.prg.present || !rom_is_its_parts(r)) return false;
    if (r.trainer.present && r.trainer.size != trainer_size) return false;
    if (c.prg_rom != r.prg.size || c.chr_rom != (r.chr.present ? r.chr.size : 0) || c.trainer != r.trainer.present) {
        return false;
    }
    if (!r.misc.present && c.misc_roms != 0) return false;
    // The console types the reader makes: byte 7's own, or an extended type from 3 on.
    const bool extended = c.console == console_type::extended;
    if (c.console < console_type::nes || c.console > console_type::extended || (extended ? c.extended_console <= 2 : c.extended_console != 0)) return false;
    if (c.timing < timing_mode::ntsc || c.timing > timing_mode::dendy) return false;
    return encode_nes2(c).header.has_value() && !undefined_value(c).has_value();
}

database_load load_database(const std::string& path, const std::optional<std::string>& cache_folder) {
    database_load out;
    xml_reader reader;
    reader.out = &out;
    // The size is only a bound for the room reserved: the read itself refuses what it must.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
        out.database.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size / smallest_record, most_reserved)));
    }
    // The SHA-1 of the bytes the parser would read, taken from the same read; with it, a cache.
    std::optional<sha1_value> source;
    std::optional<database_load> cached;
    const auto before_parse = [&](std::string_view bytes) {
        if (!cache_folder) return true;
        sha1_value sha1;
        const std::span<const std::uint8_t> whole(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (sha1_of_parts(std::span(&whole, 1), sha1) != checksum_outcome::ok) return true;
        source = sha1;
        cached = read_database_cache(*cache_folder, sha1);
        return !cached.has_value();
    };
    const xml_read read = read_xml_file(
        path,
        [&reader](const expat_api& api, XML_Parser parser) {
            reader.api = &api;
            reader.parser = parser;
            api.set_user_data(parser, &reader);
            api.set_element_handler(parser, on_start, on_end);
            api.set_comment_handler(parser, on_comment);
        },
        before_parse);
    if (cached && read.outcome == xml_outcome::ok) return std::move(*cached);
    if (!read_into(read, reader.stopped, reader.stop_line, reader.stop_column, out)) {
        out.database = header_database();
        return out;
    }
    out.database.index();
    // Whether or not it could be written, the load is what was parsed.
    if (cache_folder && source) write_database_cache(*cache_folder, out, *source, path);
    return out;
}

database_match match_image(const header_database& db, const image_keys& keys) {
    database_match match;
    match.records = db.with_rom(keys.after_header);
    match.key = match_key::rom;
    if (match.records.empty() && keys.cut_to_claimed) {
        match.records = db.with_rom(*keys.cut_to_claimed);
        match.key = match_key::rom_cut_to_claimed;
    }
    if (match.records.empty() && !keys.headerless && keys.prg && keys.chr) {
        match.records = db.with_prg_and_chr(*keys.prg, *keys.chr);
        match.key = match_key::prg_and_chr;
    }
    if (match.records.empty()) return match;
    const header_record& first = db.record(match.records.front());
    const bool same_headers = std::all_of(match.records.begin(), match.records.end(),
                                          [&](std::size_t i) { return db.record(i).cart == first.cart; });
    match.outcome = same_headers ? match_outcome::found : match_outcome::ambiguous;
    switch (match.key) {
    case match_key::rom: match.proven_length = keys.after_header_size; break;
    case match_key::rom_cut_to_claimed: match.proven_length = keys.claimed_size; break;
    case match_key::prg_and_chr:
        match.proven_length = keys.chr_end > header_size ? keys.chr_end - header_size : 0;
        break;
    }
    if (keys.after_header_size > match.proven_length) {
        match.trailing_bytes = keys.after_header_size - match.proven_length;
    }
    return match;
}

}  // namespace tolvane
