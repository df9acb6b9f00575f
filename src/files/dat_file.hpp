#pragma once

// A DAT the user supplies (the Logiqx XML datafile that ROM managers read, as No-Intro publishes
// them): read with the same expat reader as the header database, its kind told from its header,
// and its ROM entries indexed by SHA-1 and by CRC32 with the size. It is never fetched, and
// neither is any DTD it names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/xml_outcome.hpp"
#include "ines/header.hpp"
#include "ines/header_record.hpp"

namespace tolvane {

// What a DAT's checksums cover: what follows the 16-byte header (its header names a header
// skipper, or its name says "Headerless"), the whole file (its name says "Headered"), or not
// known (both are tried, and the match says which).
enum class dat_kind { headerless, headered, unknown };

// A rom's status; good where the DAT gives none.
enum class dat_status { good, verified, baddump, nodump };

struct dat_rom {
    std::string game;         // the <game> or <machine> name
    std::string description;  // the game's <description>, or empty
    std::string name;         // the rom's file name
    std::uint64_t size = 0;
    std::optional<std::uint32_t> crc32;
    std::optional<sha1_value> sha1;
    dat_status status = dat_status::good;
    std::optional<image_header> header;  // the headered form's header, where the rom gives it
    unsigned long line = 0;
};

// What is wrong in a rom that was left out.
enum class dat_skip_reason {
    bad_value,    // attribute and value say which
    missing,      // attribute names what the rom lacks (size; both checksums)
    too_long,     // a name or a value past the reader's limit
};

struct dat_skipped {
    unsigned long line = 0;
    std::string attribute;
    std::string value;  // as it stands, cut to a few dozen bytes; empty when missing
    dat_skip_reason reason = dat_skip_reason::bad_value;
};

// The longest name (a game's, a rom's) and description taken: a rom name is a file name, which
// no file system here holds longer.
inline constexpr std::size_t dat_name_limit = 255;
inline constexpr std::size_t dat_text_limit = 4096;

class dat_file {
public:
    std::string name;  // the header's <name>
    std::string description;
    std::string version;
    std::string skipper;  // <clrmamepro header="..."/>, or empty
    dat_kind kind = dat_kind::unknown;

    const std::vector<dat_rom>& roms() const { return roms_; }
    // Whether any rom is found by its CRC32 alone (has no SHA-1); of this size.
    bool has_crc32_only() const { return !by_crc32_.empty(); }
    bool has_crc32_only(std::uint64_t size) const;
    const dat_rom& rom(std::size_t index) const { return roms_[index]; }

    // The roms with this SHA-1, in file order; then the roms without a SHA-1 that have this
    // CRC32 and size. A rom with a SHA-1 is never found by its CRC32: the SHA-1 decides.
    std::vector<std::size_t> with_sha1(const sha1_value& sha1) const;
    std::vector<std::size_t> with_crc32(std::uint32_t crc32, std::uint64_t size) const;

    // Adds a rom; index() must follow the last one, and leaves out each rom the same as one
    // before it (the same game, name, size, checksums, status and header): how many it left out.
    void add(dat_rom rom);
    std::size_t index();

private:
    std::vector<dat_rom> roms_;
    std::vector<std::pair<sha1_value, std::size_t>> by_sha1_;
    std::vector<std::tuple<std::uint32_t, std::uint64_t, std::size_t>> by_crc32_;
};

// The kind that a DAT's header says: a skipper named, or "Headerless" in its name (in any letter
// case), is headerless; "Headered" headered; else unknown.
dat_kind dat_kind_of(const std::string& name, const std::string& skipper);

using dat_outcome = xml_outcome;

struct dat_load {
    dat_outcome outcome = dat_outcome::ok;
    int error = 0;
    unsigned long line = 0;  // malformed: 1-based
    unsigned long column = 0;
    std::string message;     // malformed: the parser's words, or what is not a DAT
    std::size_t skipped = 0;
    std::vector<dat_skipped> first_skipped;  // the first few, for the message
    std::size_t duplicates = 0;              // roms left out as the same as one before
    dat_file dat;
};

inline constexpr std::size_t dat_skipped_described = 3;

// Reads the DAT at path: a regular file only. The root must be <datafile>; <game> and <machine>
// alike hold roms. A rom with a value that is not what it should be (a size not a number, a
// checksum not its number of hex digits), with neither a SHA-1 nor a CRC32, or with a name or
// value past the limits, is skipped and counted; a nodump rom without checksums is left out
// silently (nothing can match it). Elements and attributes the reader does not use are ignored.
dat_load load_dat(const std::string& path);

// An image's keys for a DAT, taken in one read: the whole file, and what follows its header
// (for a file without the iNES magic, the whole file too).
struct dat_keys {
    bool has_header = false;
    sha1_value whole_sha1{};
    std::uint32_t whole_crc32 = 0;
    std::uint64_t whole_size = 0;
    sha1_value rest_sha1{};  // after the header
    std::uint32_t rest_crc32 = 0;
    std::uint64_t rest_size = 0;
};

// Which of an image's keys found the rom.
enum class dat_key { whole_file, after_header };

struct dat_match {
    bool found = false;
    dat_key key = dat_key::whole_file;
    std::vector<std::size_t> roms;  // every rom the key found, file order, SHA-1 ones first
};

// Looks the image up by the keys the DAT's kind says, the whole file first where both are tried.
dat_match match_dat(const dat_file& dat, const dat_keys& keys);

// The keys' lookup for one key.
std::vector<std::size_t> roms_with(const dat_file& dat, const sha1_value& sha1, std::uint32_t crc32,
                                   std::uint64_t size);

}  // namespace tolvane

#include "files/checksums.hpp"

namespace tolvane {

struct dat_keys_read {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;
    std::uint64_t bytes_read = 0;
    dat_keys keys;
};

// Which of an image's keys a run needs: the DATs' kinds say which SHA-1s, and CRC32s only for a
// DAT with roms that have no SHA-1. All of them by default.
struct dat_needs {
    bool whole = true;
    bool after_header = true;
    bool crc32 = true;
};

// An image's keys in one read of fd (of size bytes, from its start): the whole file and, where it
// has a header, what follows it, as needs asks. again: the file was read last through the
// checksummer, whose bytes are taken where it still holds them all. known_rest: the SHA-1 of what
// follows the header (the whole file without one) taken already, by the header database's lookup.
dat_keys_read take_dat_keys(checksummer& sums, int fd, std::uint64_t size, bool has_header, bool again = false,
                            const dat_needs& needs = {}, const sha1_value* known_rest = nullptr);

}  // namespace tolvane
