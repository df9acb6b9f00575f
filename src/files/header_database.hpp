#pragma once

// The header database the user supplies (the community's NES 2.0 XML database): where it is,
// reading it with a real XML parser (expat, loaded on first use), indexing its records by the
// checksums they key an image on, and finding an image's record. It is never fetched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/xml_outcome.hpp"
#include "ines/header_record.hpp"

namespace tolvane {

// The database's records, and their indices by the keys an image is looked up by.
class header_database {
public:
    const std::vector<header_record>& records() const { return records_; }
    const header_record& record(std::size_t index) const { return records_[index]; }

    // The records whose ROM (everything after the header) has this SHA-1, in file order.
    std::vector<std::size_t> with_rom(const sha1_value& sha1) const;
    // The records whose PRG and CHR ROM have these SHA-1s (no CHR ROM: the SHA-1 of nothing).
    std::vector<std::size_t> with_prg_and_chr(const sha1_value& prg, const sha1_value& chr) const;
    // Whether some record's PRG ROM has this SHA-1: where none has, with_prg_and_chr finds
    // nothing whatever the CHR, which then need not be hashed.
    bool has_prg(const sha1_value& prg) const;

    // Room for this many records before the first add.
    void reserve(std::size_t records);
    // Adds a record; index() must follow the last one.
    void add(header_record record);
    void index();

private:
    // A record's place in an index: the first eight bytes of its key, to sort and search by
    // without reading the record; the key is read whole from the record where they tie.
    struct key_entry {
        std::uint64_t prefix;
        std::size_t record;
    };
    std::vector<std::size_t> lookup(bool prg_and_chr, const sha1_value& key, const sha1_value& second) const;
    std::vector<header_record> records_;
    std::vector<key_entry> by_rom_;
    std::vector<key_entry> by_prg_chr_;
};

// The SHA-1 of no bytes at all: the CHR key of a record without CHR ROM.
extern const sha1_value sha1_of_nothing;

// Where the database is: the given path (--db), else TOLVANE_DB when set and not empty, else
// $XDG_DATA_HOME/tolvane/nes20db.xml (XDG's default ~/.local/share when XDG_DATA_HOME is unset,
// empty or not an absolute path) when it exists. None when no database is configured.
std::optional<std::string> database_path(const std::optional<std::string>& given);
// The last of those places, whether or not a file is there; none without HOME (and without an
// absolute XDG_DATA_HOME).
std::optional<std::string> default_database_path();

enum class skip_reason {
    unknown_value,      // element, attribute and value say which
    missing_part,       // attribute names the element the record lacks
    rom_not_its_parts,  // value is the <rom> size, which is not trainer, PRG, CHR and misc ROM together
};

// A record left out, with where it starts and what in it is wrong.
struct skipped_record {
    unsigned long line = 0;
    std::string element;    // "pcb"; empty for a part the record lacks
    std::string attribute;  // "mirroring"
    std::string value;      // as it stands; empty when missing
    skip_reason reason = skip_reason::unknown_value;
};

using database_outcome = xml_outcome;

struct database_load {
    database_outcome outcome = database_outcome::ok;
    int error = 0;
    unsigned long line = 0;  // malformed: 1-based
    unsigned long column = 0;
    std::string message;     // malformed: the parser's words, or what is not a database
    std::size_t skipped = 0;
    std::vector<skipped_record> first_skipped;  // the first few, for the message
    header_database database;
};

// How many skipped records are described one by one.
inline constexpr std::size_t skipped_described = 3;

// Reads the database at path: a regular file only, never blocking on a FIFO. A record with a
// value the format does not know (or reserves, or that no NES 2.0 header can hold; or no PRG
// ROM at all), or whose <rom> size is
// not the sum of its parts, is skipped and counted; elements and attributes the reader does not
// use are ignored. With a cache folder, the records of a database read before come from its
// cache there (files/database_cache), found by the SHA-1 of the bytes read, and a database
// parsed is cached there; the load is the same either way, and a cache that cannot be written
// changes nothing.
database_load load_database(const std::string& path, const std::optional<std::string>& cache_folder = std::nullopt);

// Whether a record is one the reader keeps: a <rom>, PRG ROM and a <pcb>; a <rom> that is its
// parts; a cartridge whose sizes and trainer are its parts', of values the format defines, that
// an NES 2.0 header can hold. What a cache gives is checked by it.
bool is_kept_record(const header_record& r);

// The checksums of an image that the database keys on, taken in one read of the file.
struct image_keys {
    bool headerless = false;         // no iNES magic: all of the file is the ROM
    sha1_value after_header{};       // everything after the header (headerless: the whole file)
    std::uint64_t after_header_size = 0;
    std::optional<sha1_value> cut_to_claimed;  // up to the length the header claims, when shorter
    std::uint64_t claimed_size = 0;            // its size
    std::optional<sha1_value> prg;             // when the file holds them
    std::optional<sha1_value> chr;
    std::uint64_t chr_end = 0;                 // the file offset where CHR ends, by the header
};

enum class match_outcome { found, not_found, ambiguous };
enum class match_key { rom, rom_cut_to_claimed, prg_and_chr };

struct database_match {
    match_outcome outcome = match_outcome::not_found;
    match_key key = match_key::rom;
    std::vector<std::size_t> records;  // every record with the key; the first is the one found
    // The bytes after the header that the key's SHA-1 covered: all of them, the length the header
    // claims, or up to the end of CHR where the header places it. Only these are the record's.
    std::uint64_t proven_length = 0;
    // Bytes of the file after those (trailing garbage, or unproven for the PRG and CHR key).
    std::uint64_t trailing_bytes = 0;
};

// Looks the image up by the SHA-1 of everything after its header, as the file stands and then
// cut to the length its header claims, and then by the SHA-1s of its PRG and CHR ROM together.
// Records with the same key and different headers make the match ambiguous.
database_match match_image(const header_database& db, const image_keys& keys);

}  // namespace tolvane
