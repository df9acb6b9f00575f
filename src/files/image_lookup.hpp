#pragma once

// An image's checksums as the header database keys them: PRG and CHR ROM and everything after
// the header, with the PRG and CHR ROM together as info has always given them, in one read of
// the file; and the lookup of an image in the database, which takes only the ones it needs.

#include <cstdint>
#include <functional>

#include "files/checksums.hpp"
#include "files/header_database.hpp"
#include "ines/facts.hpp"

namespace tolvane {

struct image_digests {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;  // the system's error for cannot_read
    std::uint64_t bytes_read = 0;
    std::uint32_t file_crc32 = 0;
    range_checksums rom_data;      // PRG and CHR as the header sizes them
    range_checksums prg;
    range_checksums chr;
    range_checksums after_header;  // to the end of the file; headerless: all of it
    range_checksums whole;         // all of the file
};

// Reads fd (of size bytes, as fstat gave it: never further) from its start to its end. facts is
// the decoded header, or null for a file without the iNES magic, all of which is then the ROM.
image_digests digest_image(checksummer& sums, int fd, std::uint64_t size, const header_facts* facts);

// An image looked up in the header database.
struct image_lookup {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;
    std::uint64_t bytes_read = 0;
    image_keys keys;
    database_match match;
};

// The same keys for a lookup, taken as the lookup needs them: everything after the header (and
// cut to the length the header claims) in one pass, without CRC32s; the PRG and CHR ROM only
// when those find nothing, from the bytes the checksummer still holds. A PRG ROM right after the
// header is hashed in the first pass, and the CHR then only where some record has that PRG ROM.
// keys.prg and keys.chr are set where the two were looked up.
image_lookup look_up_image(const header_database& db, checksummer& sums, int fd, std::uint64_t size,
                           const header_facts* facts);

// The database, asked for only once the first keys are taken, so that a run's threads can hash
// files while another reads it; null when there is none, and then nothing is looked up.
using database_source = std::function<const header_database*()>;
image_lookup look_up_image(const database_source& db, checksummer& sums, int fd, std::uint64_t size,
                           const header_facts* facts);

}  // namespace tolvane
