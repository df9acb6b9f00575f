#pragma once

// An image's checksums as the header database keys them, in one read of the file: PRG and CHR
// ROM, everything after the header as the file stands and cut to the length the header claims,
// and the PRG and CHR ROM together as info has always given them.

#include <cstdint>

#include "files/checksums.hpp"
#include "files/header_database.hpp"
#include "ines/facts.hpp"

namespace tolvane {

struct image_digests {
    checksum_outcome outcome = checksum_outcome::ok;
    int error = 0;  // the system's error for cannot_read
    std::uint32_t file_crc32 = 0;
    range_checksums rom_data;      // PRG and CHR as the header sizes them
    range_checksums prg;
    range_checksums chr;
    range_checksums after_header;  // to the end of the file; headerless: all of it
    image_keys keys;               // what the database lookup takes, from the above
};

// Reads fd from its start to its end. facts is the decoded header, or null for a file without
// the iNES magic, all of which is then the ROM.
image_digests digest_image(checksummer& sums, int fd, const header_facts* facts);

}  // namespace tolvane
