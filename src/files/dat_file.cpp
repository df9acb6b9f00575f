#include "files/dat_file.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>

#include <unistd.h>

#include <cerrno>

#include "files/xml_file.hpp"

namespace tolvane {

namespace {

constexpr const char* root_element = "datafile";
// A value quoted in a skipped rom's message is cut to this many bytes.
constexpr std::size_t quoted_value_limit = 48;

struct status_word {
    const char* word;
    dat_status status;
};
constexpr std::array<status_word, 4> status_words = {{
    {"good", dat_status::good},
    {"verified", dat_status::verified},
    {"baddump", dat_status::baddump},
    {"nodump", dat_status::nodump},
}};

const char* attribute(const char** attributes, const char* name) {
    for (; *attributes != nullptr; attributes += 2) {
        if (std::strcmp(attributes[0], name) == 0) return attributes[1];
    }
    return nullptr;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly two hex digits per byte, in either case; with blanks, spaces between them allowed.
template <std::size_t N>
bool parse_hex(std::string_view text, std::array<std::uint8_t, N>& out, bool blanks) {
    std::size_t at = 0;
    int high = -1;
    for (const char c : text) {
        if (blanks && c == ' ') {
            if (high >= 0) return false;  // a byte's two digits stay together
            continue;
        }
        const int digit = hex_digit(c);
        if (digit < 0 || at == N) return false;
        if (high < 0) {
            high = digit;
        } else {
            out[at++] = static_cast<std::uint8_t>(high * 16 + digit);
            high = -1;
        }
    }
    return at == N && high < 0;
}

bool parse_crc32(std::string_view text, std::uint32_t& crc) {
    std::array<std::uint8_t, 4> b{};
    if (!parse_hex(text, b, false)) return false;
    crc = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    return true;
}

bool parse_size(std::string_view text, std::uint64_t& size) {
    if (text.empty()) return false;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), size, 10);
    return error == std::errc() && stop == text.data() + text.size();
}

bool contains_word(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto at = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                [&](char a, char b) { return lower(a) == lower(b); });
    return at != text.end();
}

std::string quoted(const char* value) {
    std::string v = value != nullptr ? value : "";
    if (v.size() > quoted_value_limit) v = v.substr(0, quoted_value_limit) + "...";
    return v;
}

struct dat_reader {
    const expat_api* api = nullptr;
    XML_Parser parser = nullptr;
    dat_load* out = nullptr;

    unsigned depth = 0;
    bool stopped = false;
    unsigned long stop_line = 0;
    unsigned long stop_column = 0;

    // What the character data now read goes into, or null.
    std::string* text = nullptr;
    bool text_too_long = false;

    bool in_header = false;
    bool in_game = false;
    std::string game;
    bool game_name_bad = false;  // missing or too long: its roms are skipped
    std::string game_name_value;
    std::string description;
    std::vector<dat_rom> game_roms;  // the game's, until its description is known

    void stop(const std::string& message) {
        if (stopped) return;
        stopped = true;
        out->message = message;
        stop_line = api->line_number(parser);
        stop_column = api->column_number(parser) + 1;
        api->stop_parser(parser, XML_FALSE);
    }

    unsigned long line() const { return api->line_number(parser); }

    void skip(dat_skipped why) {
        ++out->skipped;
        if (out->first_skipped.size() < dat_skipped_described) out->first_skipped.push_back(std::move(why));
    }

    void rom(const char** attributes) {
        const unsigned long at = line();
        if (game_name_bad) {
            skip({at, "name", quoted(game_name_value.c_str()),
                  game_name_value.empty() ? dat_skip_reason::missing : dat_skip_reason::too_long});
            return;
        }
        dat_rom r;
        r.game = game;
        r.line = at;
        const char* name = attribute(attributes, "name");
        if (name == nullptr || *name == '\0') return skip({at, "name", "", dat_skip_reason::missing});
        if (std::strlen(name) > dat_name_limit) return skip({at, "name", quoted(name), dat_skip_reason::too_long});
        r.name = name;
        const char* size = attribute(attributes, "size");
        if (size == nullptr) return skip({at, "size", "", dat_skip_reason::missing});
        if (!parse_size(size, r.size)) return skip({at, "size", quoted(size), dat_skip_reason::bad_value});
        if (const char* status = attribute(attributes, "status")) {
            const auto known = std::find_if(status_words.begin(), status_words.end(),
                                            [&](const status_word& s) { return std::strcmp(s.word, status) == 0; });
            if (known == status_words.end()) return skip({at, "status", quoted(status), dat_skip_reason::bad_value});
            r.status = known->status;
        }
        if (const char* sha1 = attribute(attributes, "sha1")) {
            sha1_value v{};
            if (!parse_hex(sha1, v, false)) return skip({at, "sha1", quoted(sha1), dat_skip_reason::bad_value});
            r.sha1 = v;
        }
        if (const char* crc = attribute(attributes, "crc")) {
            std::uint32_t v = 0;
            if (!parse_crc32(crc, v)) return skip({at, "crc", quoted(crc), dat_skip_reason::bad_value});
            r.crc32 = v;
        }
        if (const char* header = attribute(attributes, "header")) {
            image_header h;
            if (!parse_hex(header, h.bytes, true) || !has_magic(h)) {
                return skip({at, "header", quoted(header), dat_skip_reason::bad_value});
            }
            r.header = h;
        }
        if (!r.sha1 && !r.crc32) {
            // A rom never dumped has nothing to match; any other rom must have a checksum.
            if (r.status != dat_status::nodump) skip({at, "sha1", "", dat_skip_reason::missing});
            return;
        }
        game_roms.push_back(std::move(r));
    }

    void begin_text(std::string& into) {
        into.clear();
        text = &into;
        text_too_long = false;
    }

    void begin_game(const char** attributes) {
        in_game = true;
        game.clear();
        description.clear();
        game_roms.clear();
        const char* name = attribute(attributes, "name");
        game_name_value = name != nullptr ? name : "";
        game_name_bad = name == nullptr || *name == '\0' || std::strlen(name) > dat_name_limit;
        if (!game_name_bad) game = name;
    }

    void end_game() {
        in_game = false;
        for (dat_rom& r : game_roms) {
            r.description = description;
            out->dat.add(std::move(r));
        }
        game_roms.clear();
    }

    void start(const char* name, const char** attributes) {
        const unsigned d = depth++;
        const std::string_view n = name;
        if (d == 0) {
            if (n != root_element) stop(std::string("the root element is <") + name + ">, not <" + root_element + ">");
            return;
        }
        if (d == 1) {
            if (n == "header") in_header = true;
            if (n == "game" || n == "machine") begin_game(attributes);
            return;
        }
        if (d != 2) return;
        if (in_header) {
            if (n == "name") begin_text(out->dat.name);
            if (n == "description") begin_text(out->dat.description);
            if (n == "version") begin_text(out->dat.version);
            if (n == "clrmamepro") {
                const char* skipper = attribute(attributes, "header");
                if (skipper != nullptr) out->dat.skipper = std::string(skipper).substr(0, dat_name_limit);
            }
        } else if (in_game) {
            if (n == "description") begin_text(description);
            if (n == "rom") rom(attributes);
        }
    }

    void end() {
        const unsigned d = --depth;
        if (d == 2) text = nullptr;
        if (d == 1) {
            if (in_game) end_game();
            in_header = false;
        }
    }

    void characters(const char* data, int length) {
        if (text == nullptr || text_too_long) return;
        const auto n = static_cast<std::size_t>(length);
        if (text->size() + n > dat_text_limit) {
            // Text past the limit is cut: it only names, never keys.
            text->append(data, dat_text_limit - text->size());
            text_too_long = true;
            return;
        }
        text->append(data, n);
    }
};

void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<dat_reader*>(user)->start(name, attributes);
}
void on_end(void* user, const XML_Char*) { static_cast<dat_reader*>(user)->end(); }
void on_characters(void* user, const XML_Char* data, int length) {
    static_cast<dat_reader*>(user)->characters(data, length);
}

}  // namespace

dat_kind dat_kind_of(const std::string& name, const std::string& skipper) {
    if (!skipper.empty() || contains_word(name, "headerless")) return dat_kind::headerless;
    if (contains_word(name, "headered")) return dat_kind::headered;
    return dat_kind::unknown;
}

void dat_file::add(dat_rom rom) { roms_.push_back(std::move(rom)); }

std::size_t dat_file::index() {
    // The same rom twice (a DAT merged from two) is one rom: the first in file order stays.
    std::vector<std::size_t> order(roms_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto key = [this](std::size_t i) {
        const dat_rom& r = roms_[i];
        return std::tuple(std::string_view(r.game), std::string_view(r.name), r.size, r.crc32, r.sha1, r.status,
                          r.header ? std::optional(r.header->bytes) : std::nullopt);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return key(a) < key(b) || (key(a) == key(b) && a < b);
    });
    std::vector<bool> repeated(roms_.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (key(order[i - 1]) == key(order[i])) repeated[order[i]] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < roms_.size(); ++i) {
        if (repeated[i]) continue;
        if (kept != i) roms_[kept] = std::move(roms_[i]);
        ++kept;
    }
    const std::size_t removed = roms_.size() - kept;
    roms_.resize(kept);

    by_sha1_.clear();
    by_crc32_.clear();
    for (std::size_t i = 0; i < roms_.size(); ++i) {
        const dat_rom& r = roms_[i];
        if (r.sha1) {
            by_sha1_.emplace_back(*r.sha1, i);
        } else if (r.crc32) {
            by_crc32_.emplace_back(*r.crc32, r.size, i);
        }
    }
    std::sort(by_sha1_.begin(), by_sha1_.end());
    std::sort(by_crc32_.begin(), by_crc32_.end());
    return removed;
}

std::vector<std::size_t> dat_file::with_sha1(const sha1_value& sha1) const {
    std::vector<std::size_t> found;
    for (auto at = std::lower_bound(by_sha1_.begin(), by_sha1_.end(), std::pair(sha1, std::size_t{0}));
         at != by_sha1_.end() && at->first == sha1; ++at) {
        found.push_back(at->second);
    }
    return found;
}

bool dat_file::has_crc32_only(std::uint64_t size) const {
    return std::any_of(by_crc32_.begin(), by_crc32_.end(), [size](const auto& e) { return std::get<1>(e) == size; });
}

std::vector<std::size_t> dat_file::with_crc32(std::uint32_t crc32, std::uint64_t size) const {
    std::vector<std::size_t> found;
    for (auto at = std::lower_bound(by_crc32_.begin(), by_crc32_.end(), std::tuple(crc32, size, std::size_t{0}));
         at != by_crc32_.end() && std::get<0>(*at) == crc32 && std::get<1>(*at) == size; ++at) {
        found.push_back(std::get<2>(*at));
    }
    return found;
}

dat_load load_dat(const std::string& path) {
    dat_load out;
    dat_reader reader;
    reader.out = &out;
    const xml_read read = read_xml_file(path, [&reader](const expat_api& api, XML_Parser parser) {
        reader.api = &api;
        reader.parser = parser;
        api.set_user_data(parser, &reader);
        api.set_element_handler(parser, on_start, on_end);
        api.set_character_data_handler(parser, on_characters);
    });
    if (!read_into(read, reader.stopped, reader.stop_line, reader.stop_column, out)) {
        out.dat = dat_file();
        return out;
    }
    dat_file& dat = out.dat;
    dat.kind = dat_kind_of(dat.name, dat.skipper);
    out.duplicates = dat.index();
    return out;
}

std::vector<std::size_t> roms_with(const dat_file& dat, const sha1_value& sha1, std::uint32_t crc32,
                                   std::uint64_t size) {
    std::vector<std::size_t> found = dat.with_sha1(sha1);
    const std::vector<std::size_t> by_crc = dat.with_crc32(crc32, size);
    found.insert(found.end(), by_crc.begin(), by_crc.end());
    return found;
}

dat_match match_dat(const dat_file& dat, const dat_keys& keys) {
    dat_match m;
    const auto try_key = [&](dat_key key) {
        if (m.found) return;
        m.roms = key == dat_key::whole_file ? roms_with(dat, keys.whole_sha1, keys.whole_crc32, keys.whole_size)
                                            : roms_with(dat, keys.rest_sha1, keys.rest_crc32, keys.rest_size);
        m.found = !m.roms.empty();
        m.key = key;
    };
    switch (dat.kind) {
    case dat_kind::headered: try_key(dat_key::whole_file); break;
    case dat_kind::headerless: try_key(dat_key::after_header); break;
    case dat_kind::unknown:
        try_key(dat_key::whole_file);
        try_key(dat_key::after_header);
        break;
    }
    if (!m.found) m.roms.clear();
    return m;
}

dat_keys_read take_dat_keys(checksummer& sums, int fd, std::uint64_t size, bool has_header, bool again,
                            const dat_needs& needs, const sha1_value* known_rest) {
    dat_keys_read out;
    dat_keys& k = out.keys;
    k.has_header = has_header;
    k.whole_size = size;
    k.rest_size = has_header ? (size > header_size ? size - header_size : 0) : size;
    // A file without a header is its own headerless form: one key for both.
    const bool rest_wanted = needs.after_header || !has_header;
    const bool whole_wanted = needs.whole && has_header;
    const bool rest_known = known_rest != nullptr && !needs.crc32;
    if (rest_known) k.rest_sha1 = *known_rest;
    std::array<byte_range, 2> ranges{};
    std::size_t count = 0;
    std::size_t whole_at = 0;
    std::size_t rest_at = 0;
    if (whole_wanted) {
        whole_at = count;
        ranges[count++] = to_end_of_file(0);
    }
    if (rest_wanted && !rest_known) {
        rest_at = count;
        ranges[count++] = to_end_of_file(has_header ? header_size : 0);
    }
    if (count != 0) {
        if (!again && lseek(fd, 0, SEEK_SET) != 0) {
            out.outcome = checksum_outcome::cannot_read;
            out.error = errno;
            return out;
        }
        const std::span<const byte_range> asked(ranges.data(), count);
        const ranges_result r =
            again ? sums.checksum_again(fd, asked, size, needs.crc32) : sums.checksum(fd, asked, size, needs.crc32);
        out.outcome = r.outcome;
        out.error = r.error;
        out.bytes_read = r.bytes_read;
        if (r.outcome != checksum_outcome::ok) return out;
        if (whole_wanted) {
            k.whole_sha1 = r.ranges[whole_at].sha1;
            k.whole_crc32 = r.ranges[whole_at].crc32;
        }
        if (rest_wanted && !rest_known) {
            k.rest_sha1 = r.ranges[rest_at].sha1;
            k.rest_crc32 = r.ranges[rest_at].crc32;
        }
    }
    if (!has_header) {
        k.whole_sha1 = k.rest_sha1;
        k.whole_crc32 = k.rest_crc32;
    }
    return out;
}

}  // namespace tolvane
